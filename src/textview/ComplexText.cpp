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
        QChar::Script_Arabic,
        QChar::Script_Syriac,
        QChar::Script_Thaana,
        QChar::Script_Nko,
        QChar::Script_Mongolian,
        QChar::Script_Devanagari,
        QChar::Script_Bengali,
        QChar::Script_Gurmukhi,
        QChar::Script_Gujarati,
        QChar::Script_Oriya,
        QChar::Script_Tamil,
        QChar::Script_Telugu,
        QChar::Script_Kannada,
        QChar::Script_Malayalam,
        QChar::Script_Sinhala,
        QChar::Script_Thai,
        QChar::Script_Lao,
        QChar::Script_Tibetan,
        QChar::Script_Myanmar,
        QChar::Script_Khmer,
        QChar::Script_Limbu,
        QChar::Script_Buginese,
        QChar::Script_NewTaiLue,
        QChar::Script_SylotiNagri,
        QChar::Script_Balinese,
        QChar::Script_PhagsPa,
        QChar::Script_Sundanese,
        QChar::Script_Lepcha,
        QChar::Script_Saurashtra,
        QChar::Script_Rejang,
        QChar::Script_Cham,
        QChar::Script_TaiTham,
        QChar::Script_TaiViet,
        QChar::Script_Javanese,
        QChar::Script_MeeteiMayek,
        QChar::Script_Kaithi,
        QChar::Script_Batak,
        QChar::Script_Brahmi,
        QChar::Script_Chakma,
        QChar::Script_Sharada,
        QChar::Script_Takri,
        QChar::Script_Grantha,
        QChar::Script_Khojki,
        QChar::Script_Mahajani,
        QChar::Script_Modi,
        QChar::Script_Siddham,
        QChar::Script_Khudawadi,
        QChar::Script_Tirhuta,
        QChar::Script_Ahom,
        QChar::Script_Bhaiksuki,
        QChar::Script_Marchen,
        QChar::Script_Newa,
        QChar::Script_MasaramGondi,
        QChar::Script_Soyombo,
        QChar::Script_ZanabazarSquare,
        QChar::Script_Dogra,
        QChar::Script_GunjalaGondi,
        QChar::Script_Makasar,
        QChar::Script_Nandinagari,
        QChar::Script_DivesAkuru,
        QChar::Script_Tagalog,
        QChar::Script_Hanunoo,
        QChar::Script_Buhid,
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

// Whether a sequence with this lead byte (and the byte after it) may hold such a character.
// Latin to Armenian (lead bytes below D6), the CJK, kana and Hangul blocks (E3..E9, EB..ED),
// private use (EE), emoji (F0 9F) and the planes above (F1..F4) never do. Lead bytes are never
// inside another sequence, so the bytes around a candidate do not matter.
bool candidate(unsigned char b, unsigned char next)
{
    return (b >= 0xD6 && b <= 0xE2) || b == 0xEA || b == 0xEF || (b == 0xF0 && next != 0x9F);
}

bool needsParagraphAt(const char *data, qsizetype size)
{
    const ComplexText::Decoded decoded = ComplexText::decode(data, size);
    return decoded.length > 0 && ComplexText::needsParagraph(decoded.codePoint);
}

} // namespace

ComplexText::Decoded ComplexText::decode(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    const unsigned char b = bytes[0];
    if (b < 0x80)
        return { b, 1 };
    int length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, least = 0x10000;
    } else {
        return {};
    }
    if (length > size)
        return {};
    for (int k = 1; k < length; ++k) {
        if ((bytes[k] & 0xC0) != 0x80)
            return {};
        c = c << 6 | (bytes[k] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return {};
    return { c, length };
}

bool ComplexText::needsParagraph(char32_t codePoint)
{
    if (codePoint < 0x0590 || codePoint >= kTableEnd)
        return false;
    return table().test(codePoint);
}

bool ComplexText::needsParagraph(QByteArrayView text)
{
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // 16 lead bytes at a time: D6..E2, EA, EF, and F0 unless 9F follows.
    const __m128i low = _mm_set1_epi8(char(0xD6));
    const __m128i high = _mm_set1_epi8(char(0xE2));
    const __m128i ea = _mm_set1_epi8(char(0xEA));
    const __m128i ef = _mm_set1_epi8(char(0xEF));
    const __m128i f0 = _mm_set1_epi8(char(0xF0));
    const __m128i emoji = _mm_set1_epi8(char(0x9F));
    // Whether the 16 bytes at `at` (and the one after them) hold such a character.
    const auto found16 = [&](qsizetype at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at + 1));
        const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(v, low), high), v);
        const __m128i single = _mm_or_si128(_mm_cmpeq_epi8(v, ea), _mm_cmpeq_epi8(v, ef));
        const __m128i plane1
            = _mm_andnot_si128(_mm_cmpeq_epi8(after, emoji), _mm_cmpeq_epi8(v, f0));
        unsigned mask
            = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(inRange, single), plane1)));
        for (; mask != 0; mask &= mask - 1) {
            const qsizetype lead = at + __builtin_ctz(mask);
            if (needsParagraphAt(data + lead, size - lead))
                return true;
        }
        return false;
    };
    while (i + 65 <= size) {
        // ASCII, the usual case of a huge line, 64 bytes at a time at memory speed.
        const auto *block = reinterpret_cast<const __m128i *>(data + i);
        const __m128i any
            = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                           _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
        if (_mm_movemask_epi8(any) != 0) {
            for (int k = 0; k < 4; ++k) {
                if (found16(i + 16 * k))
                    return true;
            }
        }
        i += 64;
    }
    for (; i + 17 <= size; i += 16) {
        if (found16(i))
            return true;
    }
#endif
    for (; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        const auto next = i + 1 < size ? static_cast<unsigned char>(data[i + 1]) : 0;
        if (candidate(b, next) && needsParagraphAt(data + i, size - i))
            return true;
    }
    return false;
}
