#include "ComplexText.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <bitset>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Code points below this are kept in the table; above it (emoji, the CJK planes, tags, private
// use) no script joins or runs right to left.
constexpr char32_t kTableEnd = 0x1F000;

bool joinsOrReorders(QChar::Script script)
{
    static constexpr std::array scripts {
        QChar::Script_Arabic,       QChar::Script_Syriac,         QChar::Script_Thaana,
        QChar::Script_Nko,          QChar::Script_Mongolian,      QChar::Script_Devanagari,
        QChar::Script_Bengali,      QChar::Script_Gurmukhi,       QChar::Script_Gujarati,
        QChar::Script_Oriya,        QChar::Script_Tamil,          QChar::Script_Telugu,
        QChar::Script_Kannada,      QChar::Script_Malayalam,      QChar::Script_Sinhala,
        QChar::Script_Thai,         QChar::Script_Lao,            QChar::Script_Tibetan,
        QChar::Script_Myanmar,      QChar::Script_Khmer,          QChar::Script_Limbu,
        QChar::Script_Buginese,     QChar::Script_NewTaiLue,      QChar::Script_SylotiNagri,
        QChar::Script_Balinese,     QChar::Script_PhagsPa,        QChar::Script_Sundanese,
        QChar::Script_Lepcha,       QChar::Script_Saurashtra,     QChar::Script_Rejang,
        QChar::Script_Cham,         QChar::Script_TaiTham,        QChar::Script_TaiViet,
        QChar::Script_Javanese,     QChar::Script_MeeteiMayek,    QChar::Script_Kaithi,
        QChar::Script_Batak,        QChar::Script_Brahmi,         QChar::Script_Chakma,
        QChar::Script_Sharada,      QChar::Script_Takri,          QChar::Script_Grantha,
        QChar::Script_Khojki,       QChar::Script_Mahajani,       QChar::Script_Modi,
        QChar::Script_Siddham,      QChar::Script_Khudawadi,      QChar::Script_Tirhuta,
        QChar::Script_Ahom,         QChar::Script_Bhaiksuki,      QChar::Script_Marchen,
        QChar::Script_Newa,         QChar::Script_MasaramGondi,   QChar::Script_Soyombo,
        QChar::Script_ZanabazarSquare, QChar::Script_Dogra,       QChar::Script_GunjalaGondi,
        QChar::Script_Makasar,      QChar::Script_Nandinagari,    QChar::Script_DivesAkuru,
        QChar::Script_Tagalog,      QChar::Script_Hanunoo,        QChar::Script_Buhid,
        QChar::Script_Tagbanwa,
    };
    return std::find(scripts.begin(), scripts.end(), script) != scripts.end();
}

bool computed(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return true;
    default:
        return joinsOrReorders(QChar::script(c));
    }
}

const std::bitset<kTableEnd> &table()
{
    static const std::bitset<kTableEnd> bits = [] {
        std::bitset<kTableEnd> made;
        // Below U+0590 (Latin, Greek, Cyrillic, Armenian, combining marks) nothing qualifies.
        for (char32_t c = 0x0590; c < kTableEnd; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            if (computed(c))
                made.set(c);
        }
        return made;
    }();
    return bits;
}

// By lead byte: whether a sequence may hold such a character (0: never; its length otherwise).
// Latin to Armenian (C2..D5), the CJK and kana blocks (E3..E9), Hangul syllables and private
// use (EB..EE) and the planes past the first supplementary one (F1..F4) are skipped unread.
constexpr int leadClass(unsigned char b)
{
    if (b >= 0xD6 && b <= 0xDF)
        return 2;
    if (b == 0xE0 || b == 0xE1 || b == 0xE2 || b == 0xEA || b == 0xEF)
        return 3;
    if (b == 0xF0)
        return 4;
    return 0;
}

bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

bool ComplexText::needsParagraph(char32_t codePoint)
{
    if (codePoint < 0x0590 || codePoint >= kTableEnd)
        return false;
    return table().test(codePoint);
}

bool ComplexText::needsParagraph(QByteArrayView text)
{
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
#if defined(__SSE2__)
        // Runs of ASCII at memory speed.
        while (i + 16 <= size) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            const int mask = _mm_movemask_epi8(v);
            if (mask != 0) {
                i += __builtin_ctz(unsigned(mask));
                break;
            }
            i += 16;
        }
        if (i >= size)
            break;
#endif
        const unsigned char b = data[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        const int length = leadClass(b);
        if (length == 0) {
            // Skipped: over its continuation bytes only, so a stray byte hides nothing after it.
            ++i;
            while (i < size && continuation(data[i]) && i < size)
                ++i;
            continue;
        }
        if (i + length > size) {
            ++i;
            continue;
        }
        char32_t c = 0;
        bool valid = true;
        for (int k = 1; k < length; ++k)
            valid = valid && continuation(data[i + k]);
        if (!valid) {
            ++i;
            continue;
        }
        if (length == 2)
            c = char32_t(b & 0x1F) << 6 | char32_t(data[i + 1] & 0x3F);
        else if (length == 3)
            c = char32_t(b & 0x0F) << 12 | char32_t(data[i + 1] & 0x3F) << 6
                | char32_t(data[i + 2] & 0x3F);
        else
            c = char32_t(b & 0x07) << 18 | char32_t(data[i + 1] & 0x3F) << 12
                | char32_t(data[i + 2] & 0x3F) << 6 | char32_t(data[i + 3] & 0x3F);
        if (needsParagraph(c))
            return true;
        i += length;
    }
    return false;
}
