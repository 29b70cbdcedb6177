#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The checksums and cryptographic digests Vexlor shows for the data.
class Digests
{
public:
    enum class Algorithm {
        Crc32, // IEEE 802.3, the 4 bytes most significant first
        Md5,
        Sha1,
        Sha256,
        Sha3_256,
        Sha512,
        Sha3_512,
    };

    // The digest bytes; nothing only when the crypto library fails.
    static std::optional<QByteArray> digest(Algorithm algorithm, QByteArrayView bytes);
    // The digest as lower-case hex text.
    static std::optional<QByteArray> hexDigest(Algorithm algorithm, QByteArrayView bytes);
    // How many bytes the algorithm's digest has.
    static qsizetype size(Algorithm algorithm);
};
