#include "TextCells.h"

#include "Utf8Sequence.h"

#include <QChar>

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Properties of the Basic Multilingual Plane, one byte per code point, built once.
enum : quint8 { kWide = 1, kExtends = 2 };

bool isWideCodePoint(char32_t c)
{
    // East Asian Wide and Fullwidth, and the emoji shown with emoji presentation by default.
    struct Range
    {
        char32_t from, to;
    };
    static constexpr Range ranges[] = {
        { 0x1100, 0x115F },   { 0x231A, 0x231B },   { 0x2329, 0x232A },   { 0x23E9, 0x23EC },
        { 0x23F0, 0x23F0 },   { 0x23F3, 0x23F3 },   { 0x25FD, 0x25FE },   { 0x2614, 0x2615 },
        { 0x2648, 0x2653 },   { 0x267F, 0x267F },   { 0x2693, 0x2693 },   { 0x26A1, 0x26A1 },
        { 0x26AA, 0x26AB },   { 0x26BD, 0x26BE },   { 0x26C4, 0x26C5 },   { 0x26CE, 0x26CE },
        { 0x26D4, 0x26D4 },   { 0x26EA, 0x26EA },   { 0x26F2, 0x26F3 },   { 0x26F5, 0x26F5 },
        { 0x26FA, 0x26FA },   { 0x26FD, 0x26FD },   { 0x2705, 0x2705 },   { 0x270A, 0x270B },
        { 0x2728, 0x2728 },   { 0x274C, 0x274C },   { 0x274E, 0x274E },   { 0x2753, 0x2755 },
        { 0x2757, 0x2757 },   { 0x2795, 0x2797 },   { 0x27B0, 0x27B0 },   { 0x27BF, 0x27BF },
        { 0x2B1B, 0x2B1C },   { 0x2B50, 0x2B50 },   { 0x2B55, 0x2B55 },   { 0x2E80, 0x303E },
        { 0x3041, 0x33FF },   { 0x3400, 0x4DBF },   { 0x4E00, 0x9FFF },   { 0xA000, 0xA4CF },
        { 0xA960, 0xA97F },   { 0xAC00, 0xD7A3 },   { 0xF900, 0xFAFF },   { 0xFE10, 0xFE19 },
        { 0xFE30, 0xFE6F },   { 0xFF00, 0xFF60 },   { 0xFFE0, 0xFFE6 },   { 0x16FE0, 0x16FE4 },
        { 0x17000, 0x18CFF }, { 0x1B000, 0x1B2FF }, { 0x1F004, 0x1F004 }, { 0x1F0CF, 0x1F0CF },
        { 0x1F18E, 0x1F18E }, { 0x1F191, 0x1F19A }, { 0x1F200, 0x1F2FF }, { 0x1F300, 0x1F64F },
        { 0x1F680, 0x1F6FF }, { 0x1F7E0, 0x1F7EB }, { 0x1F90C, 0x1F9FF }, { 0x1FA70, 0x1FAFF },
        { 0x20000, 0x2FFFD }, { 0x30000, 0x3FFFD },
    };
    for (const Range &range : ranges) {
        if (c < range.from)
            return false;
        if (c <= range.to)
            return true;
    }
    return false;
}

bool extendsCluster(char32_t c)
{
    if (c == 0x200C || c == 0x200D) // zero-width non-joiner and joiner
        return true;
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) // variation selectors
        return true;
    if (c >= 0x1F3FB && c <= 0x1F3FF) // emoji skin tones
        return true;
    if (c >= 0xE0020 && c <= 0xE007F) // emoji tag sequences
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

const std::array<quint8, 0x10000> &bmpTable()
{
    static const std::array<quint8, 0x10000> table = [] {
        std::array<quint8, 0x10000> t {};
        for (char32_t c = 0x80; c < 0x10000; ++c)
            t[c] = quint8((isWideCodePoint(c) ? kWide : 0) | (extendsCluster(c) ? kExtends : 0));
        return t;
    }();
    return table;
}

// Built when the library loads, so that a lookup is a plain array read.
const std::array<quint8, 0x10000> &gBmp = bmpTable();

inline quint8 properties(char32_t c)
{
    if (c < 0x10000)
        return gBmp[c];
    return quint8((isWideCodePoint(c) ? kWide : 0) | (extendsCluster(c) ? kExtends : 0));
}

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

bool isC1(char32_t c)
{
    return c >= 0x80 && c <= 0x9F;
}

using Decoded = Utf8Sequence::CodePoint;

// What simpleRun() counts for each code point below U+0800: its cells, 0 for a mark that
// joins the character before, kNotSimple for a control character.
constexpr quint8 kNotSimple = 0xFF;

std::array<quint8, 0x800> simpleTable()
{
    std::array<quint8, 0x800> table {};
    for (char32_t c = 0; c < 0x800; ++c) {
        if (c < 0x20 || c == 0x7F || isC1(c))
            table[c] = kNotSimple;
        else if (properties(c) & kExtends)
            table[c] = 0;
        else
            table[c] = (properties(c) & kWide) ? 2 : 1;
    }
    return table;
}

const std::array<quint8, 0x800> &gSimple = simpleTable();

// Whether a cluster starts at bytes[at] whatever precedes it: a control character or a stray
// byte is a cluster of its own, and any other character starts one unless it extends the one
// before (a mark, a joiner, a variation selector), pairs with it (a regional indicator) or
// follows a zero-width joiner (the character after a joiner belongs to its sequence).
bool startsClusterAlways(const unsigned char *bytes, qsizetype size, qsizetype at)
{
    if (at == 0)
        return true;
    const Decoded d = Utf8Sequence::decode(bytes + at, size - at);
    if (d.length == 0 || d.value < 0x20 || d.value == 0x7F || isC1(d.value))
        return true;
    if (at >= 3 && bytes[at - 3] == 0xE2 && bytes[at - 2] == 0x80 && bytes[at - 1] == 0x8D)
        return false; // after U+200D
    if (d.value < 0x80)
        return true;
    return !(properties(d.value) & kExtends) && !isRegionalIndicator(d.value);
}

} // namespace

qsizetype TextCells::printableAsciiRun(const char *data, qsizetype size)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // A byte ends the run when, read as signed, it is below 0x20 (controls and every byte of
    // 0x80 and above) or when it is DEL.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i stop = _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b < 0x20 || b >= 0x7F)
            return i;
    }
    return size;
}

TextCells::Cluster TextCells::next(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char b0 = p[0];
    if (b0 >= 0x20 && b0 < 0x7F && (size == 1 || p[1] < 0x80))
        return { 1, 1, Kind::Ascii, b0 };
    if (b0 == '\t')
        return { 1, 0, Kind::Tab, b0 };
    if (b0 < 0x20 || b0 == 0x7F)
        return { 1, kControlCells, Kind::Control, b0 };
    const Decoded first = Utf8Sequence::decode(p, size);
    if (first.length == 0)
        return { 1, kByteCells, Kind::Invalid, b0 };
    if (isC1(first.value))
        return { first.length, kControlCells, Kind::Control, first.value };

    // A printable ASCII character followed by a combining mark is one cluster of one cell.
    Cluster cluster { first.length, (properties(first.value) & kWide) ? 2 : 1, Kind::Other,
                      first.value };
    bool joinNext = false;
    bool regionalPair = isRegionalIndicator(first.value);
    while (cluster.bytes < size) {
        const Decoded d = Utf8Sequence::decode(p + cluster.bytes, size - cluster.bytes);
        if (d.length == 0 || d.value < 0x20 || d.value == 0x7F || isC1(d.value))
            break;
        if (joinNext) {
            // The character after a zero-width joiner belongs to the same emoji sequence.
            joinNext = false;
            cluster.bytes += d.length;
            continue;
        }
        if (regionalPair && isRegionalIndicator(d.value)) {
            // Two regional indicators make one flag.
            regionalPair = false;
            cluster.bytes += d.length;
            cluster.cells = 2;
            continue;
        }
        if (d.value < 0x80 || !(properties(d.value) & kExtends))
            break;
        if (d.value == 0xFE0F)
            cluster.cells = 2; // emoji presentation
        joinNext = d.value == 0x200D;
        regionalPair = false;
        cluster.bytes += d.length;
    }
    return cluster;
}

namespace {

// Whether data[0, 16) is printable ASCII and whole two-byte characters (U+0080 to U+07FF), the
// last one reaching into data[16] perhaps; data[17] must be readable.
bool simpleBlock(const unsigned char *data)
{
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 1));
    const auto lead = [](__m128i x) {
        return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(char(0xC1))),
                             _mm_cmplt_epi8(x, _mm_set1_epi8(char(0xE0))));
    };
    const auto continuation = [](__m128i x) {
        return _mm_cmplt_epi8(x, _mm_set1_epi8(char(0xC0)));
    };
    const __m128i ascii = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
    const __m128i allowed = _mm_or_si128(ascii, _mm_or_si128(lead(v), continuation(v)));
    return _mm_movemask_epi8(allowed) == 0xFFFF
        && _mm_movemask_epi8(lead(v)) == _mm_movemask_epi8(continuation(w))
        && (_mm_movemask_epi8(continuation(v)) & 1) == 0;
#else
    (void)data;
    return false;
#endif
}

} // namespace

TextCells::Run TextCells::simpleRun(const char *data, qsizetype size, qsizetype byteLimit,
                                    qint64 cellLimit)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto widthAt = [p](qsizetype at) {
        return p[at] < 0x80 ? gSimple[p[at]]
                            : gSimple[char32_t(p[at] & 0x1F) << 6 | (p[at + 1] & 0x3F)];
    };
    qsizetype i = 0;
    qint64 cells = 0;
    while (i < size) {
        // Sixteen bytes at a time where they hold nothing else, far from the limits.
        if (i > 0 && i + 18 <= size && i + 17 <= byteLimit && cells + 40 <= cellLimit
            && simpleBlock(p + i)) {
            unsigned sum = 0;
            unsigned control = 0;
            for (int k = 0; k < 16; ++k) {
                // Without branches: a lead byte counts its character, ASCII one, a
                // continuation byte nothing.
                const unsigned b = p[i + k];
                const unsigned leadWidth = gSimple[(b & 0x1F) << 6 | (p[i + k + 1] & 0x3F)];
                const unsigned isLead = unsigned(b >= 0xC0);
                const unsigned width = isLead * leadWidth + unsigned(b < 0x80);
                sum += width;
                control |= isLead & unsigned(leadWidth == kNotSimple);
            }
            if (control == 0) {
                cells += sum;
                i += (p[i + 15] >= 0xC0) ? 17 : 16;
                continue;
            }
        }
        const unsigned char b = p[i];
        qsizetype length = 1;
        if (b >= 0x80) {
            if (b < 0xC2 || b >= 0xE0 || i + 1 >= size || (p[i + 1] & 0xC0) != 0x80)
                break;
            length = 2;
        }
        const quint8 width = widthAt(i);
        if (width == kNotSimple)
            break;
        if (width > 0) {
            if (i >= byteLimit || cells >= cellLimit)
                return { i, cells };
        } else if (i == 0) {
            break; // a mark with no character of the run before it
        }
        cells += width;
        i += length;
    }
    // An ASCII byte never joins the cluster before it; anything else might: the run then ends
    // before its last cluster, its last character with cells and the marks after it.
    if (i >= size || p[i] < 0x80)
        return { i, cells };
    while (i > 0) {
        const qsizetype start = p[i - 1] < 0x80 ? i - 1 : i - 2;
        const quint8 width = widthAt(start);
        cells -= width;
        i = start;
        if (width > 0)
            break;
    }
    return { i, cells };
}

qsizetype TextCells::previousLength(const char *data, qsizetype size)
{
    if (size <= 0)
        return 0;
    // Clusters are found going forward, so walk forward from the nearest position before
    // `size` that starts a cluster whatever precedes it, to the last cluster before `size`. A
    // run of characters that each may belong to the one before (marks, regional indicators)
    // is walked from its start, so that its clusters are the ones a forward walk finds; a run
    // longer than the look-back is walked from the look-back's edge, to keep a step cheap.
    constexpr qsizetype kLookBack = 4096;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    const qsizetype limit = qMax<qsizetype>(0, size - kLookBack);
    qsizetype start = Utf8Sequence::start(data, size, size - 1);
    while (start > limit && !startsClusterAlways(bytes, size, start))
        start = Utf8Sequence::start(data, size, start - 1);
    qsizetype at = start;
    qsizetype last = start;
    while (at < size) {
        last = at;
        at += next(data + at, size - at).bytes;
    }
    return size - last;
}

QString TextCells::boxLabel(const Cluster &cluster)
{
    static const char *const names[]
        = { "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
            "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
            "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US" };
    if (cluster.kind == Kind::Control && cluster.first < 0x20)
        return QLatin1String(names[cluster.first]);
    if (cluster.kind == Kind::Control && cluster.first == 0x7F)
        return QStringLiteral("DEL");
    // C1 controls and stray bytes show their value in hexadecimal.
    return QStringLiteral("%1").arg(uint(cluster.first), 2, 16, QLatin1Char('0')).toUpper();
}
