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
// Carry-less multiplication folds the data into 128-bit lanes that stay congruent to it modulo
// the CRC polynomial. Moving a lane forward over `bits` bits of data multiplies its low half by
// x^(bits+32) and its high half by x^(bits-32) modulo the polynomial, in the CRC's reflected
// bit order; the lane then adds onto the data that lies that far ahead.

constexpr quint64 Polynomial = 0x104C11DB7;

constexpr quint64 reflectedPower(int power)
{
    quint64 remainder = 1;
    for (int i = 0; i < power; ++i) {
        remainder <<= 1;
        if (remainder >> 32)
            remainder ^= Polynomial;
    }
    quint64 reflected = 0;
    for (int i = 0; i < 32; ++i) {
        if ((remainder >> i) & 1)
            reflected |= quint64(1) << (31 - i);
    }
    return reflected << 1;
}

struct FoldFactors
{
    quint64 low;
    quint64 high;
};

constexpr FoldFactors factorsOver(int bits)
{
    return { reflectedPower(bits + 32), reflectedPower(bits - 32) };
}

constexpr FoldFactors Over16Bytes = factorsOver(128);
constexpr FoldFactors Over64Bytes = factorsOver(512);
constexpr FoldFactors Over128Bytes = factorsOver(1024);
// The factors of the 64- and 16-byte folds as they are commonly published.
static_assert(Over64Bytes.low == 0x154442bd4 && Over64Bytes.high == 0x1c6e41596);
static_assert(Over16Bytes.low == 0x1751997d0 && Over16Bytes.high == 0x0ccaa009e);

inline __m128i factors128(FoldFactors f)
{
    return _mm_set_epi64x(qint64(f.high), qint64(f.low));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i lane, __m128i factors,
                                                             __m128i ahead)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, factors, 0x00),
                                       _mm_clmulepi64_si128(lane, factors, 0x11)),
                         ahead);
}

inline __m128i load(const unsigned char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// The register's value enters as the first 32 bits of the data: all ones at the start.
inline __m128i entering(quint32 reg)
{
    return _mm_cvtsi32_si128(int(reg));
}

// Folds the lanes, oldest first, into one, then the rest of the data 16 bytes at a time. The
// folded 16 bytes, then the last few, go through zlib with a register of zero (zlib inverts
// what it is given).
__attribute__((target("pclmul,sse4.1"))) quint32 finish(const __m128i *lanes, int count,
                                                        const unsigned char *p, size_t n)
{
    const __m128i over16 = factors128(Over16Bytes);
    __m128i x = lanes[0];
    for (int i = 1; i < count; ++i)
        x = fold(x, over16, lanes[i]);
    for (; n >= 16; p += 16, n -= 16)
        x = fold(x, over16, load(p));
    unsigned char folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(folded), x);
    const quint32 crc = zlibCrc(0xFFFFFFFFu, folded, sizeof folded);
    return zlibCrc(crc, p, n);
}

// Four 128-bit lanes, 64 bytes a step, from a register of `reg`. Needs 64 bytes at least.
__attribute__((target("pclmul,sse4.1"))) quint32 foldedCrc128(const unsigned char *p, size_t n,
                                                              quint32 reg)
{
    const __m128i over64 = factors128(Over64Bytes);
    __m128i x[4]
        = { _mm_xor_si128(load(p), entering(reg)), load(p + 16), load(p + 32), load(p + 48) };
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x[0] = fold(x[0], over64, load(p));
        x[1] = fold(x[1], over64, load(p + 16));
        x[2] = fold(x[2], over64, load(p + 32));
        x[3] = fold(x[3], over64, load(p + 48));
    }
    return finish(x, 4, p, n);
}

// Four 256-bit lanes, 128 bytes a step: the wide multiplication folds two 128-bit lanes at
// once, and the loads keep pace with memory. Needs 128 bytes at least.
__attribute__((target("vpclmulqdq,pclmul,avx2"))) inline __m256i load256(const unsigned char *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

__attribute__((target("vpclmulqdq,pclmul,avx2"))) inline __m256i
fold256(__m256i lane, __m256i factors, const unsigned char *ahead)
{
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(lane, factors, 0x00),
                                             _mm256_clmulepi64_epi128(lane, factors, 0x11)),
                            load256(ahead));
}

__attribute__((target("vpclmulqdq,pclmul,avx2"))) quint32 foldedCrc256(const unsigned char *p,
                                                                       size_t n, quint32 reg)
{
    const __m256i over128 = _mm256_broadcastsi128_si256(factors128(Over128Bytes));
    __m256i x[4] = { _mm256_xor_si256(load256(p), _mm256_zextsi128_si256(entering(reg))),
                     load256(p + 32), load256(p + 64), load256(p + 96) };
    p += 128;
    n -= 128;
    for (; n >= 128; p += 128, n -= 128) {
        x[0] = fold256(x[0], over128, p);
        x[1] = fold256(x[1], over128, p + 32);
        x[2] = fold256(x[2], over128, p + 64);
        x[3] = fold256(x[3], over128, p + 96);
    }
    __m128i lanes[8];
    for (int i = 0; i < 4; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(lanes + 2 * i), x[i]);
    return finish(lanes, 8, p, n);
}

// Two 512-bit lanes, 128 bytes a step. Needs 128 bytes at least.
__attribute__((target("vpclmulqdq,pclmul,avx512f"))) inline __m512i
fold512(__m512i lane, __m512i factors, const unsigned char *ahead)
{
    // 0x96: the exclusive or of all three.
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(lane, factors, 0x00),
                                     _mm512_clmulepi64_epi128(lane, factors, 0x11),
                                     _mm512_loadu_si512(ahead), 0x96);
}

__attribute__((target("vpclmulqdq,pclmul,avx512f"))) quint32 foldedCrc512(const unsigned char *p,
                                                                          size_t n, quint32 reg)
{
    const auto low = qint64(Over128Bytes.low);
    const auto high = qint64(Over128Bytes.high);
    const __m512i over128 = _mm512_set4_epi64(high, low, high, low);
    __m512i x[2] = { _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_zextsi128_si512(entering(reg))),
                     _mm512_loadu_si512(p + 64) };
    p += 128;
    n -= 128;
    for (; n >= 128; p += 128, n -= 128) {
        x[0] = fold512(x[0], over128, p);
        x[1] = fold512(x[1], over128, p + 64);
    }
    __m128i lanes[8];
    _mm512_storeu_si512(lanes, x[0]);
    _mm512_storeu_si512(lanes + 4, x[1]);
    return finish(lanes, 8, p, n);
}
#endif

} // namespace

quint32 Crc32::compute(QByteArrayView bytes)
{
    return compute(bytes, bestLevel());
}

quint32 Crc32::compute(QByteArrayView bytes, Level level)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto n = size_t(bytes.size());
    if (!supports(level))
        level = bestLevel();
#ifdef VEXLOR_CRC32_FOLDING
    if (level >= Level::Vpclmul256) {
        // A wide load that straddles two cache lines costs two: where the data is long
        // enough, zlib takes the bytes before the first line and the lanes start on it.
        size_t head = size_t(-reinterpret_cast<quintptr>(p)) % 64;
        if (n < head + 128)
            head = 0;
        if (n - head >= 128) {
            const quint32 reg = ~zlibCrc(0, p, head);
            return level == Level::Vpclmul512 ? foldedCrc512(p + head, n - head, reg)
                                              : foldedCrc256(p + head, n - head, reg);
        }
    }
    // Data too short for a level's first step goes to the level below.
    if (level >= Level::Pclmul && n >= 64)
        return foldedCrc128(p, n, 0xFFFFFFFFu);
#endif
    return zlibCrc(0, p, n);
}

Crc32::Level Crc32::bestLevel()
{
#ifdef VEXLOR_CRC32_FOLDING
    static const Level best = [] {
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("pclmul") || !__builtin_cpu_supports("sse4.1"))
            return Level::Table;
        if (!__builtin_cpu_supports("vpclmulqdq") || !__builtin_cpu_supports("avx2"))
            return Level::Pclmul;
        if (!__builtin_cpu_supports("avx512f"))
            return Level::Vpclmul256;
        return Level::Vpclmul512;
    }();
    return best;
#else
    return Level::Table;
#endif
}

bool Crc32::supports(Level level)
{
    return int(level) <= int(bestLevel());
}
