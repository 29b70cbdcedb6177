#pragma once

#include "DecodeResult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Maps a command selector to the encoder, decoder or digest it names. Selectors are compared
// without regard to letter case, in the order of each table; the first equal one decides.
class CodecDispatch
{
public:
    // "to_base64", "to_hex", "to_quoted", "to_url"; any other selector gives nothing. Every
    // encoder writes ASCII only, whatever the bytes, so its result is shown without a scan.
    static std::optional<QByteArray> EncodeData(const QString &selector, QByteArrayView bytes);
    // "from_base64", "from_hex", "from_quoted", "from_url"; any other selector gives no bytes
    // and no error. The text is the editor's text as UTF-8 bytes.
    static DecodeResult DecodeData(const QString &selector, QByteArrayView text);
    // "to_crc32", "to_md5", "to_SHA1", "to_SHA256", "to_SHA3_256", "to_SHA512", "to_SHA3_512":
    // the digest as lower-case hex text. Any other selector gives nothing, as does a failure
    // of the crypto library.
    static std::optional<QByteArray> HashData(const QString &selector, QByteArrayView bytes);
};
