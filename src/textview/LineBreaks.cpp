#include "LineBreaks.h"

#include "TextCells.h"

#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace {

// Line-breaking classes of the ASCII characters (controls count as combining marks, vertical
// tab and form feed as mandatory breaks; exclamation, solidus and closing brace behave alike, as
// do the prefix and postfix signs).
enum Class : quint8 { AL, NU, SP, BA, HY, IS, EX, PR, CP, OP, QU, CM, BK, TB, kClasses, SOT };

constexpr std::array<quint8, 128> makeClasses()
{
    std::array<quint8, 128> c {};
    for (int i = 0; i < 128; ++i)
        c[size_t(i)] = AL;
    for (int i = 0; i < 0x20; ++i)
        c[size_t(i)] = CM;
    c[0x7F] = CM;
    c['\t'] = TB;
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

// Whether a row may end directly after the last character (row) before the character at hand
// (column); '/' is an opportunity. After blanks a row may always end, as in Qt's layout, which
// ends a row after any blank whatever follows it.
//                                  AL NU SP BA HY IS EX PR CP OP QU CM BK TB
constexpr const char *kDirect[]
    = { "..............", // AL
        "..............", // NU
        "//.//.././//..", // SP (not used: blanks are counted apart)
        "//....././....", // BA
        "/.....././....", // HY
        "./....././....", // IS
        "//....././....", // EX
        "......././....", // PR
        "......././....", // CP
        "..............", // OP
        "..............", // QU
        "..............", // CM (not used: a mark takes its base's class)
        "//////////////", // BK
        ".............." }; // TB (not used: a tab is a blank)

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
static_assert(valid(kDirect));

// Reads ASCII text from its first character on, one character at a time. Its state is small:
// the class of the last character that is not a blank, and which blank followed it last.
class AsciiReader
{
public:
    static constexpr int kStates = 3 * (SOT + 1);

    constexpr AsciiReader() = default;
    constexpr explicit AsciiReader(int state)
        : mLast(quint8(state % (SOT + 1)))
        , mBlank(quint8(state / (SOT + 1)))
    {
    }
    constexpr quint8 state() const { return quint8(mLast + (SOT + 1) * mBlank); }

    // Whether a row may end before a character of class `c`; then takes it in.
    constexpr bool breakBefore(quint8 c)
    {
        if (c == SP || c == TB) {
            // A tab is a blank that takes room, so that a row may end after it even when it
            // starts the row; a row may not end after spaces alone, nor before a blank.
            if (c == TB && mLast == SOT)
                mLast = BA;
            mBlank = c == SP ? kSpace : kTab;
            return false;
        }
        if (mLast == SOT) {
            // Nothing before the first character, or only spaces: no row may end there.
            mLast = c == CM ? quint8(AL) : c;
            mBlank = kNone;
            return false;
        }
        const bool result = mBlank != kNone || kDirect[mLast][c] == '/';
        // A mark takes the class of the character it follows (a tab's is BA), unless that is a
        // space or a mandatory break.
        if (c == CM)
            c = mBlank == kTab ? quint8(BA) : mBlank == kSpace || mLast == BK ? quint8(AL) : mLast;
        mLast = c;
        mBlank = kNone;
        return result;
    }

private:
    enum : quint8 { kNone, kSpace, kTab };
    quint8 mLast = SOT;
    quint8 mBlank = kNone;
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
template<typename Visit> void readAscii(const char *data, qsizetype size, Visit visit)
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
qsizetype lastUnicodeBreak(QByteArrayView line, qsizetype from, qsizetype limit,
                           bool withContext = true)
{
    constexpr qsizetype kLookAhead = 16;
    // Qt reads the opportunities of a whole paragraph, and those of a number depend on the
    // characters before it: the text is read from a little before the row.
    constexpr qsizetype kContext = 32;
    const auto *bytes = reinterpret_cast<const unsigned char *>(line.data());
    qsizetype context = withContext ? qMax<qsizetype>(0, from - kContext) : from;
    while (context < from && (bytes[context] & 0xC0) == 0x80)
        ++context;
    QList<std::pair<qsizetype, qsizetype>> starts; // (UTF-16 offset, byte) of each cluster
    qsizetype at = context;
    qsizetype units = 0;
    bool valid = true;
    while (at < line.size() && (at <= limit || at < limit + kLookAhead)) {
        const TextCells::Cluster cluster = TextCells::next(line.data() + at, line.size() - at);
        starts.append({ units, at });
        valid = valid && cluster.kind != TextCells::Kind::Invalid;
        // UTF-16 units: one a code point, two beyond the Basic Multilingual Plane.
        for (qsizetype i = at; i < at + cluster.bytes; ++i)
            units += ((bytes[i] & 0xC0) != 0x80 ? 1 : 0) + (bytes[i] >= 0xF0 ? 1 : 0);
        at += cluster.bytes;
    }
    // A byte-order mark is a character of the row like any other (Qt's plain decoding would
    // drop one at the start).
    const auto decode = [&](qsizetype start, qsizetype end) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::ConvertInitialBom
                                   | QStringConverter::Flag::Stateless);
        return QString(decoder(QByteArrayView(line.data() + start, end - start)));
    };
    QString text;
    if (valid) {
        text = decode(context, at);
    } else {
        // A byte that is not UTF-8 is one replacement character of its own.
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const qsizetype start = starts[i].second;
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1].second : at;
            starts[i].first = text.size();
            if (end - start == 1 && bytes[start] >= 0x80)
                text += QChar(QChar::ReplacementCharacter);
            else
                text += decode(start, end);
        }
    }
    const auto byteAt = [&](qsizetype byte) {
        return std::find_if(starts.begin(), starts.end(),
                            [&](const auto &s) { return s.second == byte; });
    };
    const auto limitAt = byteAt(limit);
    const auto fromAt = byteAt(from);
    if (limitAt == starts.end())
        return -1;
    if (fromAt == starts.end()) // the context's clusters do not meet the row's start
        return context < from ? lastUnicodeBreak(line, from, limit, false) : -1;
    // As in Qt's layout: a row ends at an opportunity of Unicode line breaking or after any
    // blank that is not a no-break space, never before a blank, and never holds spaces alone
    // (a tab takes room).
    const auto blank = [&](qsizetype unit) {
        const QChar c = text.at(unit);
        return c == u'\t'
            || (c.isSpace() && c.category() != QChar::Other_Control
                && c.decompositionTag() != QChar::NoBreak);
    };
    qsizetype firstInk = fromAt->first;
    while (firstInk < text.size() && blank(firstInk) && text.at(firstInk) != u'\t')
        ++firstInk;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (auto it = limitAt; it != starts.begin() && it->first > firstInk; --it) {
        const qsizetype unit = it->first;
        finder.setPosition(int(unit));
        if (!blank(unit) && (finder.isAtBoundary() || blank(unit - 1)))
            return it->second;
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
    // A control that starts a row takes the class of the character before it: Qt reads that
    // in context.
    const bool leaningStart = from > 0 && static_cast<unsigned char>(line[from]) < 0x80
        && kClass[static_cast<unsigned char>(line[from])] == CM;
    if (!leaningStart && readByTable(line.data() + from, checked)) {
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
