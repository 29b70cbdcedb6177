#include "HexCodec.h"

#include "HexDigits.h"
#include "LargeAllocation.h"

#include "ByteText.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr const char *digits = HexDigits::Upper;

constexpr std::array<std::array<char, 2>, 256> makePairTable()
{
    std::array<std::array<char, 2>, 256> table {};
    for (int i = 0; i < 256; ++i)
        table[i] = { digits[i >> 4], digits[i & 0x0F] };
    return table;
}
constexpr auto pairTable = makePairTable();

// The value of a digit, or one of these for the other characters.
constexpr uint8_t isSpace = 16;
constexpr uint8_t isBad = 17;

constexpr std::array<uint8_t, 256> makeValueTable()
{
    std::array<uint8_t, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = HexDigits::Values[c] == HexDigits::NotHex ? isBad : HexDigits::Values[c];
    for (unsigned char c : { ' ', '\t', '\n', '\v', '\f', '\r' })
        table[c] = isSpace;
    return table;
}
constexpr auto valueTable = makeValueTable();

// A digit pair decodes with two lookups and one OR; a non-digit sets a bit above the byte.
constexpr uint16_t notDigit = 0x100;
constexpr std::array<uint16_t, 256> makeShiftedTable(int shift)
{
    std::array<uint16_t, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = valueTable[c] < 16 ? uint16_t(valueTable[c] << shift) : notDigit;
    return table;
}
constexpr auto highNibble = makeShiftedTable(4);
constexpr auto lowNibble = makeShiftedTable(0);

#ifdef __SSE2__
// Sixteen bytes to 32 digits: split the nibbles, add '0', and add the gap between '9' and 'A'
// where a nibble is above 9.
inline void encode16(const unsigned char *in, char *out)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low4);
    const __m128i low = _mm_and_si128(bytes, low4);
    const auto toDigit = [](__m128i nibble) {
        const __m128i above9 = _mm_cmpgt_epi8(nibble, _mm_set1_epi8(9));
        return _mm_add_epi8(_mm_add_epi8(nibble, _mm_set1_epi8('0')),
                            _mm_and_si128(above9, _mm_set1_epi8('A' - '9' - 1)));
    };
    const __m128i hi = toDigit(high);
    const __m128i lo = toDigit(low);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(hi, lo));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi8(hi, lo));
}
#endif

} // namespace

QByteArray HexCodec::encode(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return {};
    QByteArray result = LargeAllocation::uninitialized(2 * n);
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = in + n;
    char *out = result.data();
#ifdef __SSE2__
    for (; end - in >= 16; in += 16, out += 32)
        encode16(in, out);
#endif
    for (; in != end; ++in, out += 2)
        std::memcpy(out, pairTable[*in].data(), 2);
    return result;
}

DecodeResult HexCodec::decode(QByteArrayView text)
{
    DecodeResult result;
    const qsizetype n = text.size();
    if (n == 0)
        return result;

    const auto *const begin = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *const end = begin + n;
    const unsigned char *p = begin;
    // A byte-order mark before the text (it stays in the text when a file that has one is
    // shown) is not part of the encoded data.
    p += ByteText::byteOrderMarkLength(text);
    result.bytes = LargeAllocation::uninitialized(n / 2 + 1);
    char *const outBegin = result.bytes.data();
    char *out = outBegin;

    const unsigned char *pending = nullptr; // the first digit of an unfinished pair
    uint8_t pendingValue = 0;
    while (true) {
        // Clean digit pairs; whitespace and errors fall through to the step below.
        if (!pending) {
            while (end - p >= 2) {
                const uint16_t v = highNibble[p[0]] | lowNibble[p[1]];
                if (v & notDigit)
                    break;
                *out++ = char(v);
                p += 2;
            }
        }
        if (p == end)
            break;
        const uint8_t v = valueTable[*p];
        if (v < 16) {
            if (pending) {
                *out++ = char((pendingValue << 4) | v);
                pending = nullptr;
            } else {
                pending = p;
                pendingValue = v;
            }
        } else if (v == isBad) {
            result.bytes.clear();
            result.error = QStringLiteral("invalid hex character '%1' at position %2")
                               .arg(ByteText::characterAt(text, p - begin))
                               .arg(ByteText::characterIndex(text, p - begin));
            return result;
        }
        ++p;
    }

    if (pending) {
        const qsizetype count = (out - outBegin) * 2 + 1;
        result.bytes.clear();
        result.error
            = QStringLiteral("odd number of hex digits (%1): unpaired digit at position %2")
                  .arg(count)
                  .arg(ByteText::characterIndex(text, pending - begin));
        return result;
    }
    result.bytes.truncate(out - outBegin);
    return result;
}
