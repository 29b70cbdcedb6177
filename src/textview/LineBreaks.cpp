#include "LineBreaks.h"

#include "TextCells.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace {

// Line-breaking classes of the ASCII characters (controls count as combining marks, vertical
// tab and form feed as mandatory breaks; exclamation, solidus and closing brace behave alike, as
// do the prefix and postfix signs).
enum Class : quint8 { AL, NU, SP, BA, HY, IS, EX, PR, CP, OP, QU, CM, BK, kClasses, SOT };

constexpr std::array<quint8, 128> makeClasses()
{
    std::array<quint8, 128> c {};
    for (int i = 0; i < 128; ++i)
        c[size_t(i)] = AL;
    for (int i = 0; i < 0x20; ++i)
        c[size_t(i)] = CM;
    c[0x7F] = CM;
    c['\t'] = BA;
    c['\v'] = BK;
    c['\f'] = BK;
    c[' '] = SP;
    for (int i = '0'; i <= '9'; ++i)
        c[size_t(i)] = NU;
    c['|'] = BA;
    c['-'] = HY;
    for (char i : { ',', '.', ':', ';' })
        c[size_t(i)] = IS;
    for (char i : { '!', '/', '?', '}' })
        c[size_t(i)] = EX;
    for (char i : { '$', '%', '+', '\\' })
        c[size_t(i)] = PR;
    c[')'] = CP;
    c[']'] = CP;
    for (char i : { '(', '[', '{' })
        c[size_t(i)] = OP;
    c['"'] = QU;
    c['\''] = QU;
    return c;
}

constexpr std::array<quint8, 128> kClass = makeClasses();

// Whether a row may end between the last character that is not a space (row) and the
// character at hand (column): directly after it, or after spaces that follow it. '/' is an
// opportunity. The class before the first character of a row is taken as a letter.
//                                  AL NU SP BA HY IS EX PR CP OP QU CM BK
constexpr const char *kDirect[] = { ".............", // AL
                                    ".............", // NU
                                    "//.//.././//.", // SP (not used: spaces are counted apart)
                                    "//....././...", // BA
                                    "/.....././...", // HY
                                    "./....././...", // IS
                                    "//....././...", // EX
                                    "......././...", // PR
                                    "......././...", // CP
                                    ".............", // OP
                                    ".............", // QU
                                    ".............", // CM (not used: a mark takes its base's class)
                                    "/////////////" }; // BK
constexpr const char *kAfterSpaces[] = { "//.//.././//.", // AL
                                         "/..//.././//.", // NU
                                         "//.//.././//.", // SP
                                         "//.//.././//.", // BA
                                         "/..//.././//.", // HY
                                         "//.//.././//.", // IS
                                         "//.//.././//.", // EX
                                         "/..//.././//.", // PR
                                         "//.//.././//.", // CP
                                         ".............", // OP
                                         "//.//../..//.", // QU
                                         "//.//.././//.", // CM
                                         "//.//.././//." }; // BK

constexpr bool valid(const char *const (&table)[kClasses])
{
    for (const char *row : table) {
        for (int i = 0; i < kClasses; ++i) {
            if (row[i] != '.' && row[i] != '/')
                return false;
        }
        if (row[kClasses] != '\0')
            return false;
    }
    return true;
}
static_assert(valid(kDirect) && valid(kAfterSpaces));

// Reads ASCII text from its first character on, one character at a time. Its state is small:
// the class of the last character that is not a space, whether spaces followed it, and whether
// it was the text's first.
class AsciiReader
{
public:
    static constexpr int kStates = 2 * 2 * (SOT + 1);

    constexpr AsciiReader() = default;
    constexpr explicit AsciiReader(int state)
        : mLast(quint8(state % (SOT + 1)))
        , mSpaces(state / (SOT + 1) % 2 != 0)
        , mFirst(state / (2 * (SOT + 1)) != 0)
    {
    }
    constexpr quint8 state() const
    {
        return quint8(mLast + (SOT + 1) * (mSpaces ? 1 : 0) + 2 * (SOT + 1) * (mFirst ? 1 : 0));
    }

    // Whether a row may end before a character of class `c`; then takes it in.
    constexpr bool breakBefore(quint8 c)
    {
        if (c == SP) {
            // A mandatory break comes before spaces too.
            const bool result = mLast == BK && !mSpaces;
            mSpaces = true;
            return result;
        }
        if (mLast == SOT && !mSpaces) {
            mLast = c == CM ? quint8(AL) : c;
            mFirst = true;
            return false;
        }
        // Spaces keep a number after a number, a sign or a hyphen together, except after the
        // text's very first character.
        const quint8 last = mLast == SOT || (mFirst && mSpaces && c == NU) ? quint8(AL) : mLast;
        const bool result = (mSpaces ? kAfterSpaces : kDirect)[last][c] == '/';
        mFirst = false;
        // A mark takes the class of the character it follows, unless that is a space or a
        // mandatory break.
        if (c == CM)
            c = mSpaces || last == BK ? quint8(AL) : last;
        mLast = c;
        mSpaces = false;
        return result;
    }

private:
    quint8 mLast = SOT;
    bool mSpaces = false;
    bool mFirst = false;
};

// The reader as a table, one step a character: the next state, with the top bit set where a
// row may end before the character.
constexpr auto kStep = [] {
    std::array<std::array<quint8, kClasses>, AsciiReader::kStates> step {};
    for (int state = 0; state < AsciiReader::kStates; ++state) {
        if (state % (SOT + 1) == kClasses)
            continue; // no class of that number: never reached
        for (quint8 c = 0; c < kClasses; ++c) {
            AsciiReader reader(state);
            const bool breaks = reader.breakBefore(c);
            step[size_t(state)][c] = quint8(reader.state() | (breaks ? 0x80 : 0));
        }
    }
    return step;
}();
static_assert(AsciiReader::kStates <= 0x80);

// The opportunities in data[0..size), read from data[0] on; `visit` takes each offset.
template<typename Visit>
void readAscii(const char *data, qsizetype size, Visit visit)
{
    quint8 state = AsciiReader().state();
    for (qsizetype i = 0; i < size; ++i) {
        const quint8 next = kStep[state][kClass[static_cast<unsigned char>(data[i]) & 0x7F]];
        if (next & 0x80)
            visit(i);
        state = next & 0x7F;
    }
}

// What decides whether the table may read a text: digits, signs (anything but letters, digits
// and blanks) and bytes beyond ASCII.
enum : quint8 { kDigit = 1, kSign = 2, kBeyond = 4 };

constexpr std::array<quint8, 256> makeFlags()
{
    std::array<quint8, 256> f {};
    for (int b = 0; b < 256; ++b) {
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        if (b >= 0x80)
            f[size_t(b)] = kBeyond;
        else if (b >= '0' && b <= '9')
            f[size_t(b)] = kDigit;
        else if (!letter && b != ' ' && b != '\t')
            f[size_t(b)] = kSign;
    }
    return f;
}

constexpr std::array<quint8, 256> kFlags = makeFlags();

// Whether the table reads the text as Qt does: ASCII, and digits only among letters and blanks
// (around other signs, numbers follow rules of their own).
bool readByTable(const char *data, qsizetype size)
{
    quint8 seen = 0;
    for (qsizetype i = 0; i < size; ++i)
        seen |= kFlags[static_cast<unsigned char>(data[i])];
    return !(seen & kBeyond) && (seen & (kDigit | kSign)) != (kDigit | kSign);
}

// The last opportunity in (0, size) of text read from data[0]. After a letter that is not the
// text's first character the reader is always in the same state, so the text is read backwards
// from its end a stretch at a time, each from the letter before it: most rows need their last
// word read, not the whole row.
qsizetype lastAsciiBreak(const char *data, qsizetype size)
{
    const quint8 afterLetter = [] {
        AsciiReader reader;
        reader.breakBefore(AL);
        reader.breakBefore(AL);
        return reader.state();
    }();
    for (qsizetype end = size - 1; end > 0;) {
        qsizetype letter = end - 1;
        while (letter > 0 && kClass[static_cast<unsigned char>(data[letter]) & 0x7F] != AL)
            --letter;
        qsizetype last = -1;
        const qsizetype from = letter > 0 ? letter + 1 : 0;
        quint8 state = letter > 0 ? afterLetter : AsciiReader().state();
        for (qsizetype i = from; i <= end; ++i) {
            const quint8 next = kStep[state][kClass[static_cast<unsigned char>(data[i]) & 0x7F]];
            if (next & 0x80)
                last = i;
            state = next & 0x7F;
        }
        if (last >= 0 || letter <= 0)
            return last;
        end = letter;
    }
    return -1;
}

// Through Qt: the row's text from its start to a few characters past the limit, clusters
// decoded one by one (a byte that is not UTF-8 reads as U+FFFD), then the boundary finder's
// last opportunity that falls on a cluster boundary.
qsizetype lastUnicodeBreak(QByteArrayView line, qsizetype from, qsizetype limit)
{
    constexpr qsizetype kLookAhead = 16;
    QList<std::pair<qsizetype, qsizetype>> starts; // (UTF-16 offset, byte) of each cluster
    qsizetype at = from;
    qsizetype units = 0;
    bool valid = true;
    const auto *bytes = reinterpret_cast<const unsigned char *>(line.data());
    while (at < line.size() && (at <= limit || at < limit + kLookAhead)) {
        const TextCells::Cluster cluster = TextCells::next(line.data() + at, line.size() - at);
        starts.append({ units, at });
        valid = valid && cluster.kind != TextCells::Kind::Invalid;
        // UTF-16 units: one a code point, two beyond the Basic Multilingual Plane.
        for (qsizetype i = at; i < at + cluster.bytes; ++i)
            units += ((bytes[i] & 0xC0) != 0x80 ? 1 : 0) + (bytes[i] >= 0xF0 ? 1 : 0);
        at += cluster.bytes;
    }
    QString text;
    if (valid) {
        text = QString::fromUtf8(line.data() + from, at - from);
    } else {
        // A byte that is not UTF-8 is one replacement character of its own.
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const qsizetype start = starts[i].second;
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1].second : at;
            starts[i].first = text.size();
            if (end - start == 1 && bytes[start] >= 0x80)
                text += QChar(QChar::ReplacementCharacter);
            else
                text += QString::fromUtf8(line.data() + start, end - start);
        }
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    const auto limitAt = std::find_if(starts.begin(), starts.end(),
                                      [&](const auto &s) { return s.second == limit; });
    if (limitAt == starts.end())
        return -1;
    finder.setPosition(int(limitAt->first));
    qsizetype position = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
    while (position > 0) {
        const auto it = std::lower_bound(
            starts.begin(), starts.end(), position,
            [](const auto &s, qsizetype value) { return s.first < value; });
        if (it != starts.end() && it->first == position)
            return it->second;
        position = finder.toPreviousBoundary();
    }
    return -1;
}

} // namespace

qsizetype LineBreaks::lastBreak(QByteArrayView line, qsizetype from, qsizetype limit)
{
    if (limit <= from || limit >= line.size())
        return -1;
    // Numbers look a few characters ahead ("+(1"): the table reads the row only when they are
    // not there either.
    constexpr qsizetype kNumberLookAhead = 4;
    const qsizetype checked = qMin(line.size(), limit + kNumberLookAhead) - from;
    if (readByTable(line.data() + from, checked)) {
        const qsizetype found = lastAsciiBreak(line.data() + from, limit + 1 - from);
        return found < 0 ? -1 : from + found;
    }
    return lastUnicodeBreak(line, from, limit);
}

qsizetype LineBreaks::unbreakableRun(const char *data, qsizetype size)
{
    qsizetype i = 0;
    for (; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 || (kClass[b] != AL && kClass[b] != NU))
            break;
    }
    return i;
}

QList<qsizetype> LineBreaks::asciiBreaks(QByteArrayView text)
{
    QList<qsizetype> breaks;
    readAscii(text.data(), text.size(), [&](qsizetype at) { breaks.append(at); });
    return breaks;
}
