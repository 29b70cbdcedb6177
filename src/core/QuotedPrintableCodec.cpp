#include "QuotedPrintableCodec.h"

#include "HexDigits.h"
#include "LargeAllocation.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

constexpr const char *digits = HexDigits::Upper;

enum Kind : uint8_t { Literal, Escaped, Blank, LineFeed, CarriageReturn };

constexpr std::array<uint8_t, 256> makeKindTable()
{
    std::array<uint8_t, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 33 && c <= 126 && c != '=') ? Literal : Escaped;
    table[' '] = Blank;
    table['\t'] = Blank;
    table['\n'] = LineFeed;
    table['\r'] = CarriageReturn;
    return table;
}
constexpr auto kindTable = makeKindTable();

constexpr uint8_t notHex = HexDigits::NotHex;
constexpr const auto &hexTable = HexDigits::Values;

// Whether a hard line break (LF or CRLF) or the end of the data starts at p.
inline bool lineEndsAt(const unsigned char *p, const unsigned char *end)
{
    return p == end || *p == '\n' || (*p == '\r' && end - p >= 2 && p[1] == '\n');
}

// Reads what starts with the "=" at p: an escape, a soft line break, or a stray "=" kept as it
// is. Returns where the text goes on.
inline const unsigned char *takeEquals(const unsigned char *p, const unsigned char *end, char *&out)
{
    if (end - p >= 3) {
        const uint8_t high = hexTable[p[1]];
        const uint8_t low = hexTable[p[2]];
        if (high != notHex && low != notHex) {
            *out++ = char((high << 4) | low);
            return p + 3;
        }
    }
    const unsigned char *q = p + 1;
    while (q != end && (*q == ' ' || *q == '\t'))
        ++q;
    if (q != end && *q == '\n')
        return q + 1;
    if (end - q >= 2 && q[0] == '\r' && q[1] == '\n')
        return q + 2;
    *out++ = '=';
    return p + 1;
}

#if defined(__x86_64__)
constexpr qsizetype Window = 64;

// One bit for each "=" among the 64 bytes at p.
inline quint64 equalsSigns(const unsigned char *p)
{
    const __m128i equals = _mm_set1_epi8('=');
    quint64 signs = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        signs |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, equals)))) << (16 * i);
    }
    return signs;
}

// Copies n bytes, at most 64, 16 at a time: up to 16 bytes beyond n are read and written.
inline void copyRun(char *out, const unsigned char *from, qsizetype n)
{
    qsizetype k = 0;
    do {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + k)));
        k += 16;
    } while (k < n);
}
#endif

} // namespace

QByteArray QuotedPrintableCodec::encode(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return {};
    // At worst every byte becomes =XX; a soft break comes after at least 73 characters.
    const qsizetype worst = 3 * n;
    QByteArray result = LargeAllocation::uninitialized(worst + 2 * (worst / 73 + 1));

    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + n;
    char *const outBegin = result.data();
    char *out = outBegin;
    // The "=" of a soft break counts as a character of its line.
    constexpr qsizetype contentWidth = LineLength - 1;
    qsizetype column = 0;

    for (; p != end; ++p) {
        const unsigned char c = *p;
        bool escape;
        switch (kindTable[c]) {
        case Literal:
            escape = false;
            break;
        case Blank:
            // Trailing whitespace would be stripped in transit.
            escape = lineEndsAt(p + 1, end);
            break;
        case LineFeed:
            *out++ = '\n';
            column = 0;
            continue;
        case CarriageReturn:
            if (end - p >= 2 && p[1] == '\n') {
                *out++ = '\r';
                *out++ = '\n';
                ++p;
                column = 0;
                continue;
            }
            escape = true;
            break;
        default:
            escape = true;
            break;
        }
        const qsizetype width = escape ? 3 : 1;
        // The last piece of a line may take the place the "=" would need.
        if (column + width > contentWidth
            && !(column + width <= LineLength && lineEndsAt(p + 1, end))) {
            *out++ = '=';
            *out++ = '\n';
            column = 0;
        }
        if (escape) {
            out[0] = '=';
            out[1] = digits[c >> 4];
            out[2] = digits[c & 0x0F];
            out += 3;
        } else {
            *out++ = char(c);
        }
        column += width;
    }
    result.truncate(out - outBegin);
    return result;
}

DecodeResult QuotedPrintableCodec::decode(QByteArrayView text)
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

#if defined(__x86_64__)
    // The "=" signs of 64 bytes are found at once; the runs between them are copied 16 bytes at
    // a time, the escapes read in between. The copies read and write up to 16 bytes beyond the
    // window, which the input holds, and the output too, as it never runs ahead of the input.
    while (end - p >= Window + 16) {
        quint64 signs = equalsSigns(p);
        qsizetype taken = 0; // bytes of the window read so far
        while (signs) {
            const int sign = std::countr_zero(signs);
            copyRun(out, p + taken, sign - taken);
            out += sign - taken;
            const unsigned char *const q = p + sign;
            const uint8_t high = hexTable[q[1]];
            const uint8_t low = hexTable[q[2]];
            if (((high | low) & 0xF0) == 0) {
                *out++ = char((high << 4) | low);
                taken = sign + 3;
                // Hex digits are no "=" signs: only the one just read is passed.
                signs &= signs - 1;
                continue;
            }
            taken = takeEquals(q, end, out) - p;
            signs = taken >= Window ? 0 : signs & (~quint64(0) << taken);
        }
        if (taken < Window) {
            copyRun(out, p + taken, Window - taken);
            out += Window - taken;
            taken = Window;
        }
        p += taken;
    }
#endif
    while (p != end) {
        const auto *equals
            = static_cast<const unsigned char *>(std::memchr(p, '=', size_t(end - p)));
        if (!equals)
            equals = end;
        std::memcpy(out, p, size_t(equals - p));
        out += equals - p;
        p = equals;
        if (p != end)
            p = takeEquals(p, end, out);
    }
    result.bytes.truncate(out - outBegin);
    return result;
}
