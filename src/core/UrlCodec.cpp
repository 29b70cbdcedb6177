#include "UrlCodec.h"

#include "HexDigits.h"
#include "LargeAllocation.h"

#include <array>
#include <cstdint>
#include <cstring>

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

constexpr uint8_t notHex = HexDigits::NotHex;
constexpr const auto &hexTable = HexDigits::Values;

} // namespace

QByteArray UrlCodec::encode(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return {};
    // One spare byte for the four-byte copy of the last byte.
    QByteArray result = LargeAllocation::uninitialized(3 * n + 1);
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = in + n;
    char *const outBegin = result.data();
    char *out = outBegin;
    for (; in != end; ++in) {
        const Encoded &e = encodedTable[*in];
        std::memcpy(out, e.text.data(), 4);
        out += e.length;
    }
    result.truncate(out - outBegin);
    return result;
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
