#include "Crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VEXLOR_CRC32_FOLDING 1
#include <immintrin.h>
#endif

namespace {

quint32 zlibCrc(quint32 crc, const unsigned char *p, size_t n)
{
    return quint32(crc32_z(crc, p, z_size_t(n)));
}

#ifdef VEXLOR_CRC32_FOLDING
// Carry-less multiplication folds the data 64 bytes at a time into four 128-bit lanes that
// stay congruent to it modulo the CRC polynomial, about three times as fast as zlib's tables.
// The constants are x^(512±32) and x^(128±32) modulo the polynomial, bit-reflected.

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i lane, __m128i constants,
                                                             __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00),
                                       _mm_clmulepi64_si128(lane, constants, 0x11)),
                         next);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i load(const unsigned char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

__attribute__((target("pclmul,sse4.1"))) quint32 foldedCrc(const unsigned char *p, size_t n)
{
    const __m128i by64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i by16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    // The initial register value of all ones enters as the first 32 bits of the data.
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(-1));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x0 = fold(x0, by64, load(p));
        x1 = fold(x1, by64, load(p + 16));
        x2 = fold(x2, by64, load(p + 32));
        x3 = fold(x3, by64, load(p + 48));
    }
    x0 = fold(x0, by16, x1);
    x0 = fold(x0, by16, x2);
    x0 = fold(x0, by16, x3);

    // The remaining 16 bytes of the folded value, then the tail, go through zlib with a
    // register of zero (zlib inverts what it is given).
    unsigned char folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(folded), x0);
    const quint32 crc = zlibCrc(0xFFFFFFFFu, folded, sizeof folded);
    return zlibCrc(crc, p, n);
}

bool canFold()
{
    static const bool supported
        = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}
#endif

} // namespace

quint32 Crc32::compute(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto n = size_t(bytes.size());
#ifdef VEXLOR_CRC32_FOLDING
    if (n >= 128 && canFold())
        return foldedCrc(p, n);
#endif
    return zlibCrc(0, p, n);
}
