/*
 * Three tables pair each selector with an encoder, a decoder or a digest algorithm. One template
 * lookup serves all three: it walks a table in order and returns the first entry whose selector
 * matches, or null. Each public call turns that null into its own empty result and otherwise calls
 * the entry found.
 */
#include "CodecDispatch.h"

#include "Base64Codec.h"
#include "Digests.h"
#include "HexCodec.h"
#include "QuotedPrintableCodec.h"
#include "UrlCodec.h"

#include <QLatin1StringView>

namespace {

struct Encoder
{
    QLatin1StringView selector;
    // Same signature as every codec's encode, so each table row holds the function itself.
    QByteArray (*run)(QByteArrayView);
};
const Encoder encoders[] = {
    { QLatin1StringView("to_base64"), &Base64Codec::encode },
    { QLatin1StringView("to_hex"), &HexCodec::encode },
    { QLatin1StringView("to_quoted"), &QuotedPrintableCodec::encode },
    { QLatin1StringView("to_url"), &UrlCodec::encode },
};

struct Decoder
{
    QLatin1StringView selector;
    DecodeResult (*run)(QByteArrayView);
};
const Decoder decoders[] = {
    { QLatin1StringView("from_base64"), &Base64Codec::decode },
    { QLatin1StringView("from_hex"), &HexCodec::decode },
    { QLatin1StringView("from_quoted"), &QuotedPrintableCodec::decode },
    { QLatin1StringView("from_url"), &UrlCodec::decode },
};

struct Digest
{
    QLatin1StringView selector;
    Digests::Algorithm algorithm;
};
const Digest digests[] = {
    { QLatin1StringView("to_crc32"), Digests::Algorithm::Crc32 },
    { QLatin1StringView("to_md5"), Digests::Algorithm::Md5 },
    { QLatin1StringView("to_SHA1"), Digests::Algorithm::Sha1 },
    { QLatin1StringView("to_SHA256"), Digests::Algorithm::Sha256 },
    { QLatin1StringView("to_SHA3_256"), Digests::Algorithm::Sha3_256 },
    { QLatin1StringView("to_SHA512"), Digests::Algorithm::Sha512 },
    { QLatin1StringView("to_SHA3_512"), Digests::Algorithm::Sha3_512 },
};

// N is deduced from the array, so adding a table row needs no count anywhere else.
template<typename Entry, size_t N>
const Entry *find(const Entry (&table)[N], const QString &selector)
{
    for (const Entry &entry : table) {
        // Case is ignored: "TO_BASE64" and "To_Base64" both find the "to_base64" entry.
        if (selector.compare(entry.selector, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

std::optional<QByteArray> CodecDispatch::EncodeData(const QString &selector, QByteArrayView bytes)
{
    if (const Encoder *encoder = find(encoders, selector))
        return encoder->run(bytes);
    return std::nullopt;
}

DecodeResult CodecDispatch::DecodeData(const QString &selector, QByteArrayView text)
{
    if (const Decoder *decoder = find(decoders, selector))
        return decoder->run(text);
    return {};
}

std::optional<QByteArray> CodecDispatch::HashData(const QString &selector, QByteArrayView bytes)
{
    if (const Digest *digest = find(digests, selector))
        return Digests::hexDigest(digest->algorithm, bytes);
    return std::nullopt;
}
