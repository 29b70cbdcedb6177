#include "TextConverter.h"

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
class Output
{
public:
    explicit Output(qsizetype room)
        : mBytes(room, Qt::Uninitialized)
        , mOut(mBytes.data())
    {
    }
    char *&cursor() { return mOut; }
    QByteArray finish()
    {
        mBytes.truncate(mOut - mBytes.constData());
        return std::move(mBytes);
    }

private:
    QByteArray mBytes;
    char *mOut;
};

QByteArray utf16ToUtf8(const QByteArray &bytes, bool big)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype units = bytes.size() / 2;
    // A unit gives at most 3 bytes; a pair (two units) gives 4.
    Output output(units * 3 + 3);
    char *&out = output.cursor();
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
    return output.finish();
}

QByteArray utf32ToUtf8(const QByteArray &bytes, bool big)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype units = bytes.size() / 4;
    Output output(units * 4 + 3);
    char *&out = output.cursor();
    for (qsizetype i = 0; i < units; ++i) {
        const char32_t unit = readUnit32(p + 4 * i, big);
        const bool valid = unit <= MaxCodePoint && !isSurrogate(unit);
        out = putUtf8(out, valid ? unit : ReplacementCharacter);
    }
    if (bytes.size() % 4)
        out = putUtf8(out, ReplacementCharacter);
    return output.finish();
}

QByteArray singleByteToUtf8(const QByteArray &bytes, bool ansi)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    // Code page 1252 reaches U+2122 (three UTF-8 bytes); Latin-1 needs two at most.
    Output output(bytes.size() * (ansi ? 3 : 2));
    char *&out = output.cursor();
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
        const uchar byte = p[i];
        if (byte < 0x80)
            *out++ = char(byte);
        else
            out = putUtf8(out, ansi ? cp1252ToUnicode(byte) : char32_t(byte));
    }
    return output.finish();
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
                if (word & 0x8080808080808080ull)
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
        for (qsizetype i = 0; i < n; ++i)
            unit(p[i]);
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
        for (qsizetype i = 0; i < n; ++i)
            put(p[i]);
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
        Utf16Sink sink { output.cursor(), bigEndian(encoding) };
        result.replaced = decodeUtf8(utf8, sink);
        output.cursor() = sink.out;
        result.bytes = output.finish();
        break;
    }
    case TextEncoding::Kind::Utf32: {
        Output output(utf8.size() * 4);
        Utf32Sink sink { output.cursor(), bigEndian(encoding) };
        result.replaced = decodeUtf8(utf8, sink);
        output.cursor() = sink.out;
        result.bytes = output.finish();
        break;
    }
    case TextEncoding::Kind::Ansi:
    case TextEncoding::Kind::Ascii: {
        Output output(utf8.size());
        SingleByteSink sink { output.cursor(), encoding.kind() == TextEncoding::Kind::Ansi };
        result.replaced = decodeUtf8(utf8, sink);
        result.replaced += sink.unrepresentable;
        output.cursor() = sink.out;
        result.bytes = output.finish();
        break;
    }
    }
    return result;
}
