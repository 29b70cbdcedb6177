#include "TextConverter.h"

#include "LargeAllocation.h"
#include "Utf8Scanner.h"

#include <cstring>

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr char32_t MaxCodePoint = 0x10FFFF;

// Code page 1252 from 0x80 to 0x9F; 0 marks the five bytes it leaves undefined. Every other
// byte has the code point of its own value.
constexpr char16_t Cp1252Block[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0, //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t cp1252ToUnicode(uchar byte)
{
    if (byte >= 0x80 && byte < 0xA0) {
        const char16_t mapped = Cp1252Block[byte - 0x80];
        return mapped ? mapped : byte;
    }
    return byte;
}

// The code page 1252 byte for a code point, or -1 when it has none.
int unicodeToCp1252(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return int(codePoint);
    if (codePoint < 0xA0) // U+0080..U+009F: only the undefined bytes stand for themselves
        return Cp1252Block[codePoint - 0x80] == 0 ? int(codePoint) : -1;
    for (int i = 0; i < 32; ++i) {
        if (Cp1252Block[i] != 0 && Cp1252Block[i] == codePoint)
            return 0x80 + i;
    }
    return -1;
}

bool isSurrogate(char32_t value)
{
    return value >= 0xD800 && value <= 0xDFFF;
}

char *putUtf8(char *out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}

bool bigEndian(const TextEncoding &encoding)
{
    return encoding.byteOrder() == TextEncoding::ByteOrder::BigEndian;
}

char32_t readUnit16(const uchar *p, bool big)
{
    return big ? char32_t(p[0] << 8 | p[1]) : char32_t(p[1] << 8 | p[0]);
}

char32_t readUnit32(const uchar *p, bool big)
{
    return big ? char32_t(p[0]) << 24 | char32_t(p[1]) << 16 | char32_t(p[2]) << 8 | p[3]
               : char32_t(p[3]) << 24 | char32_t(p[2]) << 16 | char32_t(p[1]) << 8 | p[0];
}

// A result array written through a raw pointer into room reserved up front, then cut to size.
// The loops keep the pointer in a local variable: stores through a char pointer may alias any
// object, so a pointer kept in memory would be reloaded after every byte.
class Output
{
public:
    explicit Output(qsizetype room)
        : mBytes(LargeAllocation::uninitialized(room))
    {
    }
    char *begin() { return mBytes.data(); }
    QByteArray finish(const char *end)
    {
        mBytes.truncate(end - mBytes.constData());
        return std::move(mBytes);
    }

private:
    QByteArray mBytes;
};

constexpr quint64 HighBits = 0x8080808080808080ull;

QByteArray utf16ToUtf8(const QByteArray &bytes, bool big)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype units = bytes.size() / 2;
    // A unit gives at most 3 bytes; a pair (two units) gives 4.
    Output output(units * 3 + 3);
    char *out = output.begin();
    for (qsizetype i = 0; i < units; ++i) {
        const char32_t unit = readUnit16(p + 2 * i, big);
        if (unit < 0x80) {
            *out++ = char(unit);
        } else if (!isSurrogate(unit)) {
            out = putUtf8(out, unit);
        } else if (unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = readUnit16(p + 2 * (i + 1), big);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out = putUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
            } else {
                out = putUtf8(out, ReplacementCharacter);
            }
        } else {
            out = putUtf8(out, ReplacementCharacter);
        }
    }
    if (bytes.size() % 2)
        out = putUtf8(out, ReplacementCharacter);
    return output.finish(out);
}

QByteArray utf32ToUtf8(const QByteArray &bytes, bool big)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype units = bytes.size() / 4;
    Output output(units * 4 + 3);
    char *out = output.begin();
    for (qsizetype i = 0; i < units; ++i) {
        const char32_t unit = readUnit32(p + 4 * i, big);
        const bool valid = unit <= MaxCodePoint && !isSurrogate(unit);
        out = putUtf8(out, valid ? unit : ReplacementCharacter);
    }
    if (bytes.size() % 4)
        out = putUtf8(out, ReplacementCharacter);
    return output.finish(out);
}

// Each byte's UTF-8 form, packed as up to three bytes (lowest first) and a length in the top
// byte. Built once per single-byte encoding.
struct SingleByteTable
{
    quint32 entry[256];

    explicit SingleByteTable(bool ansi)
    {
        for (int byte = 0; byte < 256; ++byte) {
            char bytes[4] = {};
            const char32_t cp = ansi ? cp1252ToUnicode(uchar(byte)) : char32_t(byte);
            const auto length = quint32(putUtf8(bytes, cp) - bytes);
            entry[byte] = quint32(uchar(bytes[0])) | quint32(uchar(bytes[1])) << 8
                | quint32(uchar(bytes[2])) << 16 | length << 24;
        }
    }
};

QByteArray singleByteToUtf8(const QByteArray &bytes, bool ansi)
{
    static const SingleByteTable ansiTable(true);
    static const SingleByteTable latin1Table(false);
    const SingleByteTable &table = ansi ? ansiTable : latin1Table;

    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    // Code page 1252 reaches U+2122 (three UTF-8 bytes); Latin-1 needs two at most. Every
    // character is stored as three bytes and the cursor moved by its length, so one byte
    // of room more is needed at the end.
    Output output(bytes.size() * (ansi ? 3 : 2) + 1);
    char *out = output.begin();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        quint64 word;
        if (n - i >= 8 && (std::memcpy(&word, p + i, 8), (word & HighBits) == 0)) {
            std::memcpy(out, &word, 8);
            out += 8;
            i += 8;
            continue;
        }
        const quint32 entry = table.entry[p[i++]];
        const char three[3]
            = { char(entry & 0xFF), char((entry >> 8) & 0xFF), char((entry >> 16) & 0xFF) };
        std::memcpy(out, three, 3);
        out += entry >> 24;
    }
    return output.finish(out);
}

// Decodes UTF-8 into a sink: runs of ASCII go to sink.ascii(), other characters to sink.put(),
// and each ill-formed sequence (its longest valid beginning, as the Unicode standard advises)
// to sink.invalid(). Returns the number of ill-formed sequences.
template<typename Sink> qsizetype decodeUtf8(const QByteArray &utf8, Sink &sink)
{
    const auto *p = reinterpret_cast<const uchar *>(utf8.constData());
    const uchar *const end = p + utf8.size();
    Utf8Scanner scanner;
    qsizetype invalid = 0;
    while (p < end) {
        if (scanner.atBoundary()) {
            const uchar *run = p;
            quint64 word;
            while (end - p >= 8) {
                std::memcpy(&word, p, 8);
                if (word & HighBits)
                    break;
                p += 8;
            }
            while (p < end && *p < 0x80)
                ++p;
            if (p > run)
                sink.ascii(run, p - run);
            if (p == end)
                break;
        }
        // Complete two- and three-byte characters are read directly; everything else, and
        // every doubtful case, goes through the scanner.
        if (scanner.atBoundary() && end - p >= 3) {
            const uchar c = p[0];
            if (c >= 0xC2 && c <= 0xDF && (p[1] & 0xC0) == 0x80) {
                sink.put(char32_t(c & 0x1F) << 6 | (p[1] & 0x3F));
                p += 2;
                continue;
            }
            if ((c & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
                const char32_t cp
                    = char32_t(c & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
                if (cp >= 0x800 && !isSurrogate(cp)) {
                    sink.put(cp);
                    p += 3;
                    continue;
                }
            }
        }
        switch (scanner.feed(*p)) {
        case Utf8Scanner::Step::Complete:
            sink.put(scanner.codePoint());
            ++p;
            break;
        case Utf8Scanner::Step::Pending:
            ++p;
            break;
        case Utf8Scanner::Step::InvalidByte:
            ++p;
            sink.invalid();
            ++invalid;
            break;
        case Utf8Scanner::Step::Interrupted: // the byte is read again as a new start
            sink.invalid();
            ++invalid;
            break;
        }
    }
    if (!scanner.atBoundary()) {
        sink.invalid();
        ++invalid;
    }
    return invalid;
}

struct Utf16Sink
{
    char *out;
    bool big;

    void unit(char16_t u)
    {
        if (big) {
            *out++ = char(u >> 8);
            *out++ = char(u & 0xFF);
        } else {
            *out++ = char(u & 0xFF);
            *out++ = char(u >> 8);
        }
    }
    void ascii(const uchar *p, qsizetype n)
    {
        char *o = out;
        const int first = big ? 0 : 1;
        for (qsizetype i = 0; i < n; ++i) {
            o[2 * i + first] = 0;
            o[2 * i + 1 - first] = char(p[i]);
        }
        out = o + 2 * n;
    }
    void put(char32_t cp)
    {
        if (cp < 0x10000) {
            unit(char16_t(cp));
        } else {
            unit(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            unit(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    void invalid() { put(ReplacementCharacter); }
};

struct Utf32Sink
{
    char *out;
    bool big;

    void ascii(const uchar *p, qsizetype n)
    {
        char *o = out;
        const int last = big ? 3 : 0;
        for (qsizetype i = 0; i < n; ++i) {
            std::memset(o + 4 * i, 0, 4);
            o[4 * i + last] = char(p[i]);
        }
        out = o + 4 * n;
    }
    void put(char32_t cp)
    {
        const char b[4]
            = { char(cp >> 24), char((cp >> 16) & 0xFF), char((cp >> 8) & 0xFF), char(cp & 0xFF) };
        for (int i = 0; i < 4; ++i)
            *out++ = big ? b[i] : b[3 - i];
    }
    void invalid() { put(ReplacementCharacter); }
};

struct SingleByteSink
{
    char *out;
    bool ansi;
    qsizetype unrepresentable = 0;

    void ascii(const uchar *p, qsizetype n)
    {
        std::memcpy(out, p, size_t(n));
        out += n;
    }
    void put(char32_t cp)
    {
        const int byte = ansi ? unicodeToCp1252(cp) : (cp <= 0xFF ? int(cp) : -1);
        if (byte < 0) {
            *out++ = '?';
            ++unrepresentable;
        } else {
            *out++ = char(byte);
        }
    }
    void invalid() { *out++ = '?'; }
};

} // namespace

QByteArray TextConverter::toUtf8(const QByteArray &bytes, const TextEncoding &encoding)
{
    switch (encoding.kind()) {
    case TextEncoding::Kind::Utf8:
        return bytes;
    case TextEncoding::Kind::Utf16:
        return utf16ToUtf8(bytes, bigEndian(encoding));
    case TextEncoding::Kind::Utf32:
        return utf32ToUtf8(bytes, bigEndian(encoding));
    case TextEncoding::Kind::Ansi:
        return singleByteToUtf8(bytes, true);
    case TextEncoding::Kind::Ascii:
        return singleByteToUtf8(bytes, false);
    }
    return bytes;
}

TextConverter::Encoded TextConverter::fromUtf8(const QByteArray &utf8, const TextEncoding &encoding)
{
    Encoded result;
    switch (encoding.kind()) {
    case TextEncoding::Kind::Utf8:
        result.bytes = utf8;
        break;
    case TextEncoding::Kind::Utf16: {
        // Each input byte yields at most two output bytes (a 4-byte sequence gives a pair).
        Output output(utf8.size() * 2);
        Utf16Sink sink { output.begin(), bigEndian(encoding) };
        result.replaced = decodeUtf8(utf8, sink);
        result.bytes = output.finish(sink.out);
        break;
    }
    case TextEncoding::Kind::Utf32: {
        Output output(utf8.size() * 4);
        Utf32Sink sink { output.begin(), bigEndian(encoding) };
        result.replaced = decodeUtf8(utf8, sink);
        result.bytes = output.finish(sink.out);
        break;
    }
    case TextEncoding::Kind::Ansi:
    case TextEncoding::Kind::Ascii: {
        Output output(utf8.size());
        SingleByteSink sink { output.begin(), encoding.kind() == TextEncoding::Kind::Ansi };
        result.replaced = decodeUtf8(utf8, sink);
        result.replaced += sink.unrepresentable;
        result.bytes = output.finish(sink.out);
        break;
    }
    }
    return result;
}
