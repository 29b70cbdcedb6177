#include "Utf8Validator.h"

#include "Utf8Scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The reference: one byte at a time, runs of ASCII skipped eight at a time.
bool scalarValid(const uchar *p, qsizetype size)
{
    constexpr quint64 Highs = 0x8080808080808080ull;
    const uchar *const end = p + size;
    Utf8Scanner scanner;
    while (p < end) {
        if (scanner.atBoundary()) {
            quint64 word;
            while (end - p >= 8 && (std::memcpy(&word, p, 8), !(word & Highs)))
                p += 8;
            while (p < end && *p < 0x80)
                ++p;
            if (p == end)
                break;
        }
        const Utf8Scanner::Step step = scanner.feed(*p++);
        if (step == Utf8Scanner::Step::InvalidByte || step == Utf8Scanner::Step::Interrupted)
            return false;
    }
    return scanner.atBoundary();
}

#if defined(__x86_64__)

// The vector check looks at each byte together with the one before it, through three tables
// indexed by half-bytes: the high and the low half of the byte before, and the high half of
// the byte itself. Each kind of fault has a bit of its own, set in each table for the half-byte
// values of its pairs, so the three looked-up values ANDed together are zero exactly for a good
// pair. Whether a continuation byte is wanted two or three bytes after a lead of three or four
// bytes is checked apart, by comparison, and folded into the bit of two continuation bytes.
struct Fault
{
    uint8_t bit;
    // Sets of half-byte values, one bit per value.
    uint16_t beforeHigh;
    uint16_t beforeLow;
    uint16_t high;
};

constexpr uint16_t halves(int first, int last)
{
    return uint16_t(((2u << last) - 1) & ~((1u << first) - 1));
}

constexpr uint16_t AnyHalf = halves(0x0, 0xF);
constexpr uint16_t Ascii = halves(0x0, 0x7);
constexpr uint16_t Continuation = halves(0x8, 0xB);
constexpr uint16_t Lead = halves(0xC, 0xF);
// The bit that the comparison for third and fourth bytes flips.
constexpr uint8_t TwoContinuations = 0x80;

constexpr Fault Faults[] = {
    { 0x01, Lead, AnyHalf, Ascii | Lead }, // a lead byte, then no continuation byte
    { 0x02, Ascii, AnyHalf, Continuation }, // an ASCII byte, then a continuation byte
    { 0x04, halves(0xC, 0xC), halves(0x0, 0x1), Continuation }, // C0, C1: overlong
    { 0x08, halves(0xE, 0xE), halves(0x0, 0x0), halves(0x8, 0x9) }, // E0 80..9F: overlong
    { 0x10, halves(0xE, 0xE), halves(0xD, 0xD), halves(0xA, 0xB) }, // ED A0..BF: surrogate
    // F0 80..8F is overlong; F5..FF 80..8F lies above U+10FFFF.
    { 0x20, halves(0xF, 0xF), halves(0x0, 0x0) | halves(0x5, 0xF), halves(0x8, 0x8) },
    { 0x40, halves(0xF, 0xF), halves(0x4, 0xF), halves(0x9, 0xB) }, // F4..FF 90..BF: too large
    { TwoContinuations, Continuation, AnyHalf, Continuation },
};

using Table = std::array<uint8_t, 16>;

constexpr Table tableOf(uint16_t Fault::*halvesOf)
{
    Table table {};
    for (const Fault &fault : Faults) {
        for (int value = 0; value < 16; ++value) {
            if ((fault.*halvesOf >> value) & 1)
                table[value] |= fault.bit;
        }
    }
    return table;
}

alignas(16) constexpr Table ByteBeforeHigh = tableOf(&Fault::beforeHigh);
alignas(16) constexpr Table ByteBeforeLow = tableOf(&Fault::beforeLow);
alignas(16) constexpr Table ByteHigh = tableOf(&Fault::high);

// Subtracted (saturating) from the last block of a step: non-zero where a lead byte near its
// end still waits for continuation bytes.
alignas(32) constexpr uint8_t WaitingAtEnd[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF,
};

// Each step checks this many bytes and branches once on the result.
constexpr qsizetype StepSize = 64;

struct Tables128
{
    __m128i before;
    __m128i beforeLow;
    __m128i high;
};

__attribute__((target("sse4.1"))) inline __m128i faults128(__m128i input, __m128i previous,
                                                           const Tables128 &t)
{
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i before1 = _mm_alignr_epi8(input, previous, 15);
    const __m128i before2 = _mm_alignr_epi8(input, previous, 14);
    const __m128i before3 = _mm_alignr_epi8(input, previous, 13);
    const __m128i pair = _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(t.before, _mm_and_si128(_mm_srli_epi16(before1, 4), low)),
                      _mm_shuffle_epi8(t.beforeLow, _mm_and_si128(before1, low))),
        _mm_shuffle_epi8(t.high, _mm_and_si128(_mm_srli_epi16(input, 4), low)));
    // Bit 7 where the byte is the third of a lead E0..FF or the fourth of a lead F0..FF.
    const __m128i wanted = _mm_and_si128(_mm_or_si128(_mm_subs_epu8(before2, _mm_set1_epi8(0x60)),
                                                      _mm_subs_epu8(before3, _mm_set1_epi8(0x70))),
                                         _mm_set1_epi8(char(TwoContinuations)));
    return _mm_xor_si128(pair, wanted);
}

// The offset of the first step of 64 bytes in which the check finds a fault, or `size`. The
// data is taken to start at a character boundary; its last, short step is read from a copy
// padded with zero bytes, so a character cut off by the end counts as a fault there.
__attribute__((target("sse4.1"))) qsizetype firstFaultySse41(const uchar *data, qsizetype size)
{
    const Tables128 t { _mm_load_si128(reinterpret_cast<const __m128i *>(ByteBeforeHigh.data())),
                        _mm_load_si128(reinterpret_cast<const __m128i *>(ByteBeforeLow.data())),
                        _mm_load_si128(reinterpret_cast<const __m128i *>(ByteHigh.data())) };
    const __m128i waitingAtEnd
        = _mm_load_si128(reinterpret_cast<const __m128i *>(WaitingAtEnd + 16));
    __m128i previous = _mm_setzero_si128();
    __m128i waiting = _mm_setzero_si128();
    alignas(16) uchar padded[StepSize];
    for (qsizetype at = 0; at < size; at += StepSize) {
        const uchar *p = data + at;
        if (size - at < StepSize) {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, p, size_t(size - at));
            p = padded;
        }
        __m128i block[4];
        for (int i = 0; i < 4; ++i)
            block[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        const __m128i all
            = _mm_or_si128(_mm_or_si128(block[0], block[1]), _mm_or_si128(block[2], block[3]));
        // Plain ASCII is good unless the step before left a character waiting for bytes.
        __m128i fault = waiting;
        if (_mm_movemask_epi8(all) != 0) {
            fault = _mm_setzero_si128();
            for (int i = 0; i < 4; ++i) {
                fault = _mm_or_si128(fault, faults128(block[i], previous, t));
                previous = block[i];
            }
            waiting = _mm_subs_epu8(block[3], waitingAtEnd);
        } else {
            previous = block[3];
            waiting = _mm_setzero_si128();
        }
        if (!_mm_testz_si128(fault, fault))
            return at;
    }
    // A character may wait for bytes when the data ends exactly at the end of a step.
    return _mm_testz_si128(waiting, waiting) ? size : (size - 1) / StepSize * StepSize;
}

struct Tables256
{
    __m256i before;
    __m256i beforeLow;
    __m256i high;
};

__attribute__((target("avx2"))) inline __m256i faults256(__m256i input, __m256i previous,
                                                         const Tables256 &t)
{
    const __m256i low = _mm256_set1_epi8(0x0F);
    // The last 16 bytes of the previous block and the first 16 of this one, so that each lane
    // can take the bytes before its own from the lane before.
    const __m256i seam = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i before1 = _mm256_alignr_epi8(input, seam, 15);
    const __m256i before2 = _mm256_alignr_epi8(input, seam, 14);
    const __m256i before3 = _mm256_alignr_epi8(input, seam, 13);
    const __m256i pair = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(t.before, _mm256_and_si256(_mm256_srli_epi16(before1, 4), low)),
            _mm256_shuffle_epi8(t.beforeLow, _mm256_and_si256(before1, low))),
        _mm256_shuffle_epi8(t.high, _mm256_and_si256(_mm256_srli_epi16(input, 4), low)));
    const __m256i wanted
        = _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(before2, _mm256_set1_epi8(0x60)),
                                           _mm256_subs_epu8(before3, _mm256_set1_epi8(0x70))),
                           _mm256_set1_epi8(char(TwoContinuations)));
    return _mm256_xor_si256(pair, wanted);
}

__attribute__((target("avx2"))) __m256i broadcastTable(const Table &table)
{
    return _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i *>(table.data())));
}

// As firstFaultySse41, two blocks of 32 bytes per step.
__attribute__((target("avx2"))) qsizetype firstFaultyAvx2(const uchar *data, qsizetype size)
{
    const Tables256 t { broadcastTable(ByteBeforeHigh), broadcastTable(ByteBeforeLow),
                        broadcastTable(ByteHigh) };
    const __m256i waitingAtEnd = _mm256_load_si256(reinterpret_cast<const __m256i *>(WaitingAtEnd));
    __m256i previous = _mm256_setzero_si256();
    __m256i waiting = _mm256_setzero_si256();
    alignas(32) uchar padded[StepSize];
    for (qsizetype at = 0; at < size; at += StepSize) {
        const uchar *p = data + at;
        if (size - at < StepSize) {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, p, size_t(size - at));
            p = padded;
        }
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
        __m256i fault = waiting;
        if (_mm256_movemask_epi8(_mm256_or_si256(first, second)) != 0) {
            fault = _mm256_or_si256(faults256(first, previous, t), faults256(second, first, t));
            waiting = _mm256_subs_epu8(second, waitingAtEnd);
        } else {
            waiting = _mm256_setzero_si256();
        }
        previous = second;
        if (!_mm256_testz_si256(fault, fault))
            return at;
    }
    return _mm256_testz_si256(waiting, waiting) ? size : (size - 1) / StepSize * StepSize;
}

#endif

} // namespace

bool Utf8Validator::isValid(QByteArrayView bytes)
{
    return isValid(bytes, bestLevel());
}

bool Utf8Validator::isValid(QByteArrayView bytes, Level level)
{
    const qsizetype cleared = clearedPrefix(bytes, level);
    return scalarValid(reinterpret_cast<const uchar *>(bytes.data()) + cleared,
                       bytes.size() - cleared);
}

Utf8Validator::Level Utf8Validator::bestLevel()
{
#if defined(__x86_64__)
    static const Level best = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2"))
            return Level::Avx2;
        if (__builtin_cpu_supports("sse4.1"))
            return Level::Sse41;
        return Level::Scalar;
    }();
    return best;
#else
    return Level::Scalar;
#endif
}

bool Utf8Validator::supports(Level level)
{
    // Every processor with AVX2 has SSE4.1.
    return int(level) <= int(bestLevel());
}

qsizetype Utf8Validator::clearedPrefix(QByteArrayView bytes, Level level)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    if (!supports(level))
        level = bestLevel();
    qsizetype clean = 0;
    switch (level) {
    case Level::Scalar:
        return 0;
#if defined(__x86_64__)
    case Level::Sse41:
        clean = firstFaultySse41(p, size);
        break;
    case Level::Avx2:
        clean = firstFaultyAvx2(p, size);
        break;
#else
    default:
        return 0;
#endif
    }
    if (clean == size)
        return size;
    // Before `clean` every character is well-formed, but the last may be waiting for bytes
    // behind it: go back to where it starts, at most three continuation bytes.
    for (qsizetype k = clean - 1; k >= std::max<qsizetype>(0, clean - 4); --k) {
        if ((p[k] & 0xC0) != 0x80)
            return k;
    }
    return 0;
}
