#include "UrlCodec.h"

#include "HexDigits.h"
#include "LargeAllocation.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr const char *digits = HexDigits::Upper;

constexpr bool isUnreserved(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

// Every byte's encoded form in the first bytes of four, and how many of them count: the
// encoder copies four bytes and moves on by the count, with no branch on the byte.
struct Encoded
{
    std::array<char, 4> text;
    uint8_t length;
};

constexpr std::array<Encoded, 256> makeEncodedTable()
{
    std::array<Encoded, 256> table {};
    for (int c = 0; c < 256; ++c) {
        if (isUnreserved(c))
            table[c] = { { char(c), 0, 0, 0 }, 1 };
        else
            table[c] = { { '%', digits[c >> 4], digits[c & 0x0F], 0 }, 3 };
    }
    return table;
}
constexpr auto encodedTable = makeEncodedTable();

#if defined(__x86_64__)
// The vector encoder takes 16 bytes at a time. It tells the unreserved bytes by their two
// nibbles: each table gives a byte the set of high nibbles (one bit each, 2 to 7) under which
// it is unreserved, and the byte is unreserved where both sets meet.
struct NibbleSets
{
    std::array<uint8_t, 16> low;
    std::array<uint8_t, 16> high;
};

constexpr NibbleSets makeNibbleSets()
{
    NibbleSets sets {};
    for (int c = 0; c < 128; ++c) {
        if (isUnreserved(c)) {
            sets.low[c & 0x0F] |= uint8_t(1 << (c >> 4));
            sets.high[c >> 4] |= uint8_t(1 << (c >> 4));
        }
    }
    return sets;
}
constexpr NibbleSets nibbleSets = makeNibbleSets();

// Where the 16 bytes mix both kinds, each group of four is shuffled out of one register that
// holds the group's first characters (the byte or '%'), then its high digits, then its low
// digits. For each pattern of escaped bytes in the group, the shuffle and the length it writes.
struct GroupShuffle
{
    std::array<uint8_t, 16> order;
    uint8_t length;
};

constexpr std::array<GroupShuffle, 16> makeGroupShuffles()
{
    std::array<GroupShuffle, 16> shuffles {};
    for (int escaped = 0; escaped < 16; ++escaped) {
        GroupShuffle &s = shuffles[escaped];
        int k = 0;
        for (int i = 0; i < 4; ++i) {
            s.order[k++] = uint8_t(i);
            if (escaped & (1 << i)) {
                s.order[k++] = uint8_t(4 + i);
                s.order[k++] = uint8_t(8 + i);
            }
        }
        s.length = uint8_t(k);
        for (; k < 16; ++k)
            s.order[k] = 0x80; // zero
    }
    return shuffles;
}
constexpr auto groupShuffles = makeGroupShuffles();

// Where all 16 bytes are escaped: the 48 characters as three registers, each the high digits
// and the low digits shuffled into place, and '%' between them.
struct Triples
{
    std::array<std::array<uint8_t, 16>, 3> high;
    std::array<std::array<uint8_t, 16>, 3> low;
    std::array<std::array<uint8_t, 16>, 3> percent;
};

constexpr Triples makeTriples()
{
    Triples t {};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 16; ++j) {
            const int byte = (16 * k + j) / 3;
            const int place = (16 * k + j) % 3;
            t.high[k][j] = place == 1 ? uint8_t(byte) : 0x80;
            t.low[k][j] = place == 2 ? uint8_t(byte) : 0x80;
            t.percent[k][j] = place == 0 ? '%' : 0;
        }
    }
    return t;
}
constexpr Triples triples = makeTriples();

__attribute__((target("ssse3"))) inline __m128i load(const void *p)
{
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
}

__attribute__((target("ssse3"))) inline void store(char *out, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
}

// Encodes the whole blocks of 16 bytes and returns where the output ends; the stores of 16
// bytes may write up to 12 bytes past it.
__attribute__((target("ssse3"))) char *encodeBlocks(const unsigned char *&in,
                                                    const unsigned char *end, char *out)
{
    const __m128i lowSets = load(nibbleSets.low.data());
    const __m128i highSets = load(nibbleSets.high.data());
    const __m128i hexDigits = load(digits);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i percent = _mm_set1_epi8('%');
    for (; end - in >= 16; in += 16) {
        const __m128i bytes = load(in);
        const __m128i low = _mm_and_si128(bytes, nibble);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
        const __m128i escaped = _mm_cmpeq_epi8(
            _mm_and_si128(_mm_shuffle_epi8(lowSets, low), _mm_shuffle_epi8(highSets, high)),
            _mm_setzero_si128());
        const unsigned mask = unsigned(_mm_movemask_epi8(escaped));
        if (mask == 0) { // a run of plain words
            store(out, bytes);
            out += 16;
            continue;
        }
        const __m128i highDigits = _mm_shuffle_epi8(hexDigits, high);
        const __m128i lowDigits = _mm_shuffle_epi8(hexDigits, low);
        if (mask == 0xFFFF) { // binary data
            for (int k = 0; k < 3; ++k) {
                const __m128i digitPair
                    = _mm_or_si128(_mm_shuffle_epi8(highDigits, load(triples.high[k].data())),
                                   _mm_shuffle_epi8(lowDigits, load(triples.low[k].data())));
                store(out + 16 * k, _mm_or_si128(digitPair, load(triples.percent[k].data())));
            }
            out += 48;
            continue;
        }
        const __m128i first
            = _mm_or_si128(_mm_andnot_si128(escaped, bytes), _mm_and_si128(escaped, percent));
        // first[0..3] high[0..3] first[4..7] high[4..7], and the same for bytes 8 to 15.
        const __m128i front = _mm_unpacklo_epi32(first, highDigits);
        const __m128i back = _mm_unpackhi_epi32(first, highDigits);
        const __m128i groups[4] = {
            _mm_unpacklo_epi64(front, lowDigits),
            _mm_unpackhi_epi64(front, _mm_slli_si128(lowDigits, 4)),
            _mm_unpacklo_epi64(back, _mm_srli_si128(lowDigits, 8)),
            _mm_unpackhi_epi64(back, _mm_srli_si128(lowDigits, 4)),
        };
        for (int g = 0; g < 4; ++g) {
            const GroupShuffle &s = groupShuffles[(mask >> (4 * g)) & 0x0F];
            store(out, _mm_shuffle_epi8(groups[g], load(s.order.data())));
            out += s.length;
        }
    }
    return out;
}
#endif

constexpr uint8_t notHex = HexDigits::NotHex;
constexpr const auto &hexTable = HexDigits::Values;

} // namespace

QByteArray UrlCodec::encode(QByteArrayView bytes)
{
    return encode(bytes, bestLevel());
}

QByteArray UrlCodec::encode(QByteArrayView bytes, Level level)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return {};
    // Room for the four-byte copy of the last byte and for the vector stores, which write up
    // to 16 bytes from where they start.
    QByteArray result = LargeAllocation::uninitialized(3 * n + 16);
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = in + n;
    char *const outBegin = result.data();
    char *out = outBegin;
#if defined(__x86_64__)
    if (level != Level::Scalar && supports(level))
        out = encodeBlocks(in, end, out);
#else
    Q_UNUSED(level);
#endif
    for (; in != end; ++in) {
        const Encoded &e = encodedTable[*in];
        std::memcpy(out, e.text.data(), 4);
        out += e.length;
    }
    result.truncate(out - outBegin);
    return result;
}

UrlCodec::Level UrlCodec::bestLevel()
{
#if defined(__x86_64__)
    static const Level best = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") ? Level::Ssse3 : Level::Scalar;
    }();
    return best;
#else
    return Level::Scalar;
#endif
}

bool UrlCodec::supports(Level level)
{
    return int(level) <= int(bestLevel());
}

DecodeResult UrlCodec::decode(QByteArrayView text)
{
    DecodeResult result;
    const qsizetype n = text.size();
    if (n == 0)
        return result;

    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *const end = p + n;
    result.bytes = LargeAllocation::uninitialized(n);
    char *const outBegin = result.bytes.data();
    char *out = outBegin;
    while (p != end) {
        const unsigned char c = *p;
        if (c == '%' && end - p >= 3) {
            const uint8_t high = hexTable[p[1]];
            const uint8_t low = hexTable[p[2]];
            if (high != notHex && low != notHex) {
                *out++ = char((high << 4) | low);
                p += 3;
                continue;
            }
        }
        *out++ = char(c);
        ++p;
    }
    result.bytes.truncate(out - outBegin);
    return result;
}
