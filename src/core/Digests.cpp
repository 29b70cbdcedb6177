/*
 * Produces checksums and digests of a byte view. CRC-32 goes to Crc32 and is laid out as four
 * bytes; every other algorithm goes through OpenSSL's one-shot EVP_Digest with a handle from a
 * process-wide table. hexDigest wraps digest, and size gives the fixed lengths without computing
 * anything.
 */
#include "Digests.h"

#include "Crc32.h"

#include <openssl/evp.h>

#include <array>

namespace {

// Looking an algorithm up in OpenSSL's providers is costly, so each is fetched once and
// kept for the life of the process.
const EVP_MD *fetched(Digests::Algorithm algorithm)
{
    // Static initialisation runs the lambda once, even across threads. The Crc32 slot stays null,
    // as does any fetch that fails, and digest reports a null handle as nothing.
    static const std::array<EVP_MD *, 7> table = [] {
        std::array<EVP_MD *, 7> mds {};
        mds[int(Digests::Algorithm::Md5)] = EVP_MD_fetch(nullptr, "MD5", nullptr);
        mds[int(Digests::Algorithm::Sha1)] = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        mds[int(Digests::Algorithm::Sha256)] = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        mds[int(Digests::Algorithm::Sha3_256)] = EVP_MD_fetch(nullptr, "SHA3-256", nullptr);
        mds[int(Digests::Algorithm::Sha512)] = EVP_MD_fetch(nullptr, "SHA512", nullptr);
        mds[int(Digests::Algorithm::Sha3_512)] = EVP_MD_fetch(nullptr, "SHA3-512", nullptr);
        return mds;
    }();
    return table[size_t(algorithm)];
}

QByteArray crc32(QByteArrayView bytes)
{
    const quint32 crc = Crc32::compute(bytes);
    QByteArray digest(4, Qt::Uninitialized);
    // Most significant byte first: 0x12345678 gives the bytes 12 34 56 78.
    digest[0] = char(crc >> 24);
    digest[1] = char(crc >> 16);
    digest[2] = char(crc >> 8);
    digest[3] = char(crc);
    return digest;
}

} // namespace

qsizetype Digests::size(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::Crc32:
        return 4;
    case Algorithm::Md5:
        return 16;
    case Algorithm::Sha1:
        return 20;
    case Algorithm::Sha256:
    case Algorithm::Sha3_256:
        return 32;
    case Algorithm::Sha512:
    case Algorithm::Sha3_512:
        return 64;
    }
    return 0;
}

std::optional<QByteArray> Digests::digest(Algorithm algorithm, QByteArrayView bytes)
{
    if (algorithm == Algorithm::Crc32)
        return crc32(bytes);
    const EVP_MD *md = fetched(algorithm);
    if (!md)
        return std::nullopt;
    // Sized for the longest digest OpenSSL produces, then cut to the length EVP_Digest reports,
    // such as 32 for SHA-256.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()),
                   reinterpret_cast<unsigned char *>(digest.data()), &length, md, nullptr)
        != 1)
        return std::nullopt;
    digest.truncate(length);
    return digest;
}

std::optional<QByteArray> Digests::hexDigest(Algorithm algorithm, QByteArrayView bytes)
{
    const std::optional<QByteArray> raw = digest(algorithm, bytes);
    if (!raw)
        return std::nullopt;
    // Twice the raw length: a CRC-32 gives 8 characters, and SHA-512 gives 128.
    return raw->toHex();
}
