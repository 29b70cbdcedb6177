#include "EncodingRecognizer.h"

#include "Utf8Validator.h"

#include <algorithm>
#include <cstring>

namespace {

using Kind = TextEncoding::Kind;
using Order = TextEncoding::ByteOrder;

// The tests after UTF-8 read one cache-sized piece of the data before any moves on to the next,
// so large data comes from memory once more at most. A multiple of 4, so no UTF-16 or UTF-32
// unit is ever split.
constexpr qsizetype ChunkSize = 64 * 1024;

constexpr quint64 Ones = 0x0101010101010101ull;
constexpr quint64 Highs = 0x8080808080808080ull;

quint64 load64(const uchar *p)
{
    quint64 word;
    std::memcpy(&word, p, 8);
    return word;
}

// Non-zero when some byte of the word is zero.
quint64 zeroByte(quint64 word)
{
    return (word - Ones) & ~word & Highs;
}

// True when some byte b of the data has (b & mask) == value.
bool anyByteMatching(const uchar *p, qsizetype n, uchar mask, uchar value)
{
    const quint64 wideMask = Ones * mask;
    const quint64 wideValue = Ones * value;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        if (zeroByte((load64(p + i) & wideMask) ^ wideValue))
            return true;
    }
    for (; i < n; ++i) {
        if ((p[i] & mask) == value)
            return true;
    }
    return false;
}

bool allAscii(const uchar *p, qsizetype n)
{
    quint64 seen = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8)
        seen |= load64(p + i);
    for (; i < n; ++i)
        seen |= p[i];
    return (seen & Highs) == 0;
}

// What one piece of the data is known to hold, worked out once for all tests.
struct Piece
{
    const uchar *data;
    qsizetype size;
    bool ascii; // no byte above 0x7F
    bool surrogateBytes; // some byte 0xD8 to 0xDF, the high byte of a UTF-16 surrogate
};

struct Utf16Test
{
    bool big;
    bool alive;
    bool highPending = false; // the last unit was a high surrogate waiting for its low half

    void feed(const Piece &piece)
    {
        // Without bytes 0xD8 to 0xDF there is no surrogate in either byte order.
        if (!piece.surrogateBytes && !highPending)
            return;
        const uchar *p = piece.data;
        const int high = big ? 0 : 1;
        for (qsizetype i = 0; i < piece.size; i += 2) {
            const uchar top = p[i + high];
            if ((top & 0xF8) != 0xD8) {
                if (highPending) {
                    alive = false;
                    return;
                }
            } else if (top < 0xDC) {
                if (highPending) {
                    alive = false;
                    return;
                }
                highPending = true;
            } else if (highPending) {
                highPending = false;
            } else {
                alive = false;
                return;
            }
        }
    }
    bool valid() const { return alive && !highPending; }
};

struct Utf32Test
{
    bool big;
    bool alive;

    void feed(const Piece &piece)
    {
        const uchar *p = piece.data;
        for (qsizetype i = 0; i < piece.size; i += 4) {
            const quint32 unit = big
                ? quint32(p[i]) << 24 | quint32(p[i + 1]) << 16 | quint32(p[i + 2]) << 8 | p[i + 3]
                : quint32(p[i + 3]) << 24 | quint32(p[i + 2]) << 16 | quint32(p[i + 1]) << 8 | p[i];
            if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF)) {
                alive = false;
                return;
            }
        }
    }
    bool valid() const { return alive; }
};

// Code page 1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined; every other byte is valid.
struct AnsiTest
{
    bool alive = true;

    static bool undefined(uchar byte)
    {
        return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
    }

    void feed(const Piece &piece)
    {
        if (piece.ascii)
            return;
        const uchar *p = piece.data;
        qsizetype i = 0;
        // The five lie in 0x80..0x9F; words without such a byte are skipped whole.
        for (; i + 8 <= piece.size; i += 8) {
            if (!zeroByte((load64(p + i) & (Ones * 0xE0)) ^ (Ones * 0x80)))
                continue;
            for (int k = 0; k < 8; ++k) {
                if (undefined(p[i + k])) {
                    alive = false;
                    return;
                }
            }
        }
        for (; i < piece.size; ++i) {
            if (undefined(p[i])) {
                alive = false;
                return;
            }
        }
    }
    bool valid() const { return alive; }
};

bool startsWith(QByteArrayView bytes, std::initializer_list<uchar> mark)
{
    if (bytes.size() < qsizetype(mark.size()))
        return false;
    qsizetype i = 0;
    for (uchar byte : mark) {
        if (uchar(bytes[i++]) != byte)
            return false;
    }
    return true;
}

} // namespace

TextEncoding EncodingRecognizer::Recognize(QByteArrayView bytes)
{
    // Nearly all text is UTF-8, and the UTF-8 test alone runs at memory speed: it goes first,
    // over the whole data, and the others run only when it fails.
    if (Utf8Validator::isValid(bytes))
        return TextEncoding(Kind::Utf8);

    const qsizetype size = bytes.size();
    Utf16Test utf16be { true, size % 2 == 0 };
    Utf16Test utf16le { false, size % 2 == 0 };
    Utf32Test utf32be { true, size % 4 == 0 };
    Utf32Test utf32le { false, size % 4 == 0 };
    AnsiTest ansi;

    // The UTF-16 and UTF-32 tests with a mark are the tests of the mark's byte order, so each
    // byte order is tested once and serves both rows.
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype offset = 0; offset < size; offset += ChunkSize) {
        const bool anyAlive
            = utf16be.alive || utf16le.alive || utf32be.alive || utf32le.alive || ansi.alive;
        if (!anyAlive)
            break;
        Piece piece { data + offset, std::min(ChunkSize, size - offset), false, false };
        piece.ascii = allAscii(piece.data, piece.size);
        piece.surrogateBytes = !piece.ascii && anyByteMatching(piece.data, piece.size, 0xF8, 0xD8);
        if (utf16be.alive)
            utf16be.feed(piece);
        if (utf16le.alive)
            utf16le.feed(piece);
        if (utf32be.alive)
            utf32be.feed(piece);
        if (utf32le.alive)
            utf32le.feed(piece);
        if (ansi.alive)
            ansi.feed(piece);
    }

    // UTF-16 can read nearly any even number of bytes, a UTF-32 file included (its zero bytes
    // become U+0000 characters). Valid UTF-32 behind a UTF-32 mark is therefore not taken as
    // UTF-16, or a UTF-32 file could never be recognised as such.
    const bool utf32beMarked = startsWith(bytes, { 0x00, 0x00, 0xFE, 0xFF }) && utf32be.valid();
    const bool utf32leMarked = startsWith(bytes, { 0xFF, 0xFE, 0x00, 0x00 }) && utf32le.valid();
    if (!utf32beMarked && !utf32leMarked) {
        if (startsWith(bytes, { 0xFE, 0xFF }) && utf16be.valid())
            return TextEncoding(Kind::Utf16, Order::BigEndian);
        if (startsWith(bytes, { 0xFF, 0xFE }) && utf16le.valid())
            return TextEncoding(Kind::Utf16, Order::LittleEndian);
        if (utf16be.valid())
            return TextEncoding(Kind::Utf16, Order::BigEndian);
        if (utf16le.valid())
            return TextEncoding(Kind::Utf16, Order::LittleEndian);
    }
    if (utf32beMarked)
        return TextEncoding(Kind::Utf32, Order::BigEndian);
    if (utf32leMarked)
        return TextEncoding(Kind::Utf32, Order::LittleEndian);
    if (utf32be.valid())
        return TextEncoding(Kind::Utf32, Order::BigEndian);
    if (utf32le.valid())
        return TextEncoding(Kind::Utf32, Order::LittleEndian);
    if (ansi.valid())
        return TextEncoding(Kind::Ansi);
    return TextEncoding(Kind::Ascii);
}
