// Encoding recognition and conversion on arbitrary bytes: loading and saving in the recognised
// encoding changes nothing, the recogniser's choice follows its order of tests, text converted
// to any encoding and back is the same text wherever nothing had to be replaced, and the vector
// checks of UTF-8 answer as the byte-at-a-time reading does.
#include "FuzzCheck.h"

#include "core/EncodingRecognizer.h"
#include "core/TextConverter.h"
#include "core/TextEncoding.h"
#include "core/Utf8Validator.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace {

using Kind = TextEncoding::Kind;
using Order = TextEncoding::ByteOrder;

const TextEncoding AllEncodings[] = {
    TextEncoding(Kind::Utf8),
    TextEncoding(Kind::Utf16, Order::BigEndian),
    TextEncoding(Kind::Utf16, Order::LittleEndian),
    TextEncoding(Kind::Utf32, Order::BigEndian),
    TextEncoding(Kind::Utf32, Order::LittleEndian),
    TextEncoding(Kind::Ansi),
    TextEncoding(Kind::Ascii),
};

// Plain one-unit-at-a-time tests, to hold the recogniser's word-wise ones against.
bool isUtf16(QByteArrayView bytes, bool big)
{
    if (bytes.size() % 2)
        return false;
    bool highPending = false;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const uchar top = uchar(bytes[big ? i : i + 1]);
        const bool high = top >= 0xD8 && top <= 0xDB;
        const bool low = top >= 0xDC && top <= 0xDF;
        if (highPending != low)
            return false;
        highPending = high;
    }
    return !highPending;
}

bool isUtf32(QByteArrayView bytes, bool big)
{
    if (bytes.size() % 4)
        return false;
    for (qsizetype i = 0; i < bytes.size(); i += 4) {
        char32_t unit = 0;
        for (int k = 0; k < 4; ++k)
            unit = unit << 8 | uchar(bytes[big ? i + k : i + 3 - k]);
        if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF))
            return false;
    }
    return true;
}

bool isAnsi(QByteArrayView bytes)
{
    for (char c : bytes) {
        const uchar b = uchar(c);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            return false;
    }
    return true;
}

// Every level this processor runs, held against the scalar reading and Qt's: the same verdict,
// and what the vector check clears alone is whole well-formed characters, all of valid data.
void checkUtf8Levels(QByteArrayView bytes)
{
    using Level = Utf8Validator::Level;
    const bool plain = Utf8Validator::isValid(bytes, Level::Scalar);
    FUZZ_CHECK(plain == bytes.isValidUtf8());
    for (Level level : { Level::Sse41, Level::Avx2 }) {
        if (!Utf8Validator::supports(level))
            continue;
        FUZZ_CHECK(Utf8Validator::isValid(bytes, level) == plain);
        const qsizetype cleared = Utf8Validator::clearedPrefix(bytes, level);
        FUZZ_CHECK(cleared >= 0 && cleared <= bytes.size());
        FUZZ_CHECK(Utf8Validator::isValid(bytes.first(cleared), Level::Scalar));
        FUZZ_CHECK(!plain || cleared == bytes.size());
    }
}

void checkRecognized(const QByteArray &bytes)
{
    const TextEncoding encoding = EncodingRecognizer::Recognize(bytes);
    FUZZ_CHECK(TextEncoding::fromName(encoding.label()).has_value());

    // Loading and saving again gives the same bytes, with nothing replaced.
    const QByteArray text = TextConverter::toUtf8(bytes, encoding);
    FUZZ_CHECK(QByteArrayView(text).isValidUtf8());
    const TextConverter::Encoded saved = TextConverter::fromUtf8(text, encoding);
    FUZZ_CHECK(saved.replaced == 0);
    FUZZ_CHECK(saved.bytes == bytes);

    // The first test in the order that accepts the bytes decides.
    const bool utf8 = QByteArrayView(bytes).isValidUtf8();
    const bool utf16 = isUtf16(bytes, true) || isUtf16(bytes, false);
    const bool utf32 = isUtf32(bytes, true) || isUtf32(bytes, false);
    const bool utf32Marked
        = (bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)) && isUtf32(bytes, true))
        || (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) && isUtf32(bytes, false));
    switch (encoding.kind()) {
    case Kind::Utf8:
        FUZZ_CHECK(utf8);
        break;
    case Kind::Utf16:
        FUZZ_CHECK(!utf8 && !utf32Marked);
        break;
    case Kind::Utf32:
        FUZZ_CHECK(!utf8 && (!utf16 || utf32Marked));
        break;
    case Kind::Ansi:
        FUZZ_CHECK(!utf8 && !utf16 && !utf32);
        break;
    case Kind::Ascii:
        FUZZ_CHECK(!utf8 && !utf16 && !utf32 && !isAnsi(bytes));
        break;
    }
}

// The input as the editor's text, saved in every encoding and read back.
void checkConverted(const QByteArray &text)
{
    const bool wellFormed = QByteArrayView(text).isValidUtf8();
    for (const TextEncoding &encoding : AllEncodings) {
        const TextConverter::Encoded saved = TextConverter::fromUtf8(text, encoding);
        const QByteArray loaded = TextConverter::toUtf8(saved.bytes, encoding);
        if (encoding.kind() != Kind::Utf8)
            FUZZ_CHECK(QByteArrayView(loaded).isValidUtf8());
        if (encoding.kind() == Kind::Utf16 || encoding.kind() == Kind::Utf32)
            FUZZ_CHECK((saved.replaced == 0) == wellFormed);
        if (!wellFormed)
            FUZZ_CHECK(saved.replaced > 0 || encoding.kind() == Kind::Utf8);
        if (saved.replaced == 0)
            FUZZ_CHECK(loaded == text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Raw data, not a copy: reading past the end is caught by the sanitizer.
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    checkUtf8Levels(bytes);
    checkRecognized(bytes);
    checkConverted(bytes);
    return 0;
}
