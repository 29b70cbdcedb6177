/*
 * Shapes one line of the view with QTextLayout, so that text needing shaping or bidirectional
 * order is drawn and hit as Qt lays it out, while callers still work in the line's bytes. The line
 * is cut into stretches of about kStretchBytes, each laid out on its own and kept in a small
 * most-recently-used list that any edit clears. When wrapping, stretch `index` owns the rows from
 * index * kRowStride on, one per Qt line; without wrapping, all is row 0, and each stretch is
 * placed and scaled onto the columns the grid (mGrid) gives its bytes. Each stretch maps its
 * UTF-16 units back to bytes through unitBytes.
 */
#include "ParagraphLayout.h"

#include "ComplexText.h"
#include "TextCells.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Kept stretches: enough for the rows of a screen and the Left or Right that leaves them.
constexpr size_t kKeptStretches = 8;
// How far past a stretch's nominal start a blank is looked for to cut at.
constexpr qsizetype kBlankSearch = 1024;
// A width no stretch reaches, for a line that is not wrapped.
constexpr double kUnbounded = double(1 << 22);

// A UTF-8 continuation byte has 10 in its top two bits; no stretch is cut before one.
bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Whether a stretch may start with this character: not one that belongs to the character
// before it (a combining mark, a joiner, a variation selector).
bool startsCharacter(char32_t c)
{
    // U+200C and U+200D are format characters, not marks, so the category test below would not
    // catch them.
    if (c == 0x200C || c == 0x200D)
        return false;
    const QChar::Category category = QChar::category(c);
    return category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
        && category != QChar::Mark_Enclosing;
}

} // namespace

// One stretch of the line, bytes [start, end), laid out by itself; `index` counts stretches from
// the line's start.
struct ParagraphLayout::Stretch
{
    qint64 index = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    // Without wrapping, a line of several stretches gives each the columns the grid gives its
    // bytes: it starts at x0 and is drawn `scale` times its width, so that the stretches meet.
    double x0 = 0;
    double scale = 1;
    bool rightToLeft = false;
    QTextLayout layout;
    // The line's byte at which each UTF-16 unit of the layout's text starts, and its end.
    std::vector<qsizetype> unitBytes;

    // The first unit whose byte is at or after `byte`, so a byte inside a multi-byte character
    // maps to the unit of the character after it.
    int unitOf(qsizetype byte) const
    {
        return int(std::lower_bound(unitBytes.begin(), unitBytes.end(), byte) - unitBytes.begin());
    }
    // Clamped, so that a position Qt gives past either end maps to the stretch's first byte or to
    // its end.
    qsizetype byteOf(int unit) const
    {
        return unitBytes[size_t(std::clamp<int>(unit, 0, int(unitBytes.size()) - 1))];
    }
    // The two are inverses. Example: with x0 = 80 and scale 0.5, layout x 20 is line x 90, and
    // line x 90 is layout x 20.
    double lineX(double layoutX) const { return x0 + layoutX * scale; }
    double layoutX(double lineX) const { return (lineX - x0) / scale; }
    // A row past the layout's lines gives its last line, and a negative row gives its first.
    QTextLine rowLine(qint64 row) const
    {
        // Qt gives even an empty text one line.
        return layout.lineAt(std::clamp<int>(int(row), 0, qMax(0, layout.lineCount() - 1)));
    }
};

// A wrap width of 0 or less means no wrapping; every test below is written as <= 0 or > 0.
ParagraphLayout::ParagraphLayout(const Metrics &metrics, qint64 wrapColumns)
    : mMetrics(metrics)
    , mWrapColumns(wrapColumns)
{
}

ParagraphLayout::~ParagraphLayout() = default;
ParagraphLayout::ParagraphLayout(ParagraphLayout &&) noexcept = default;
ParagraphLayout &ParagraphLayout::operator=(ParagraphLayout &&) noexcept = default;

// All kept stretches are dropped: a stretch's end is the next stretch's start, found by looking
// past that stretch's nominal start, so an edit at `byte` can move the end of a stretch that
// begins before it.
void ParagraphLayout::editedFrom(QByteArrayView line, qsizetype byte)
{
    mGrid.editedFrom(line, byte);
    mStretches.clear();
}

// Stretch `index` nominally starts at index * kStretchBytes, and the cut moves forward from there.
// Stretch 0 always starts at 0, and an index past the line gives the line's size, which callers
// read as "no such stretch".
qsizetype ParagraphLayout::stretchStart(QByteArrayView line, qint64 index)
{
    const qsizetype size = line.size();
    if (index <= 0)
        return 0;
    const qsizetype from = qsizetype(index) * kStretchBytes;
    if (from >= size)
        return size;
    const auto *data = reinterpret_cast<const unsigned char *>(line.data());
    // After a blank, where a wrapped row would end anyway.
    const qsizetype blankLimit = qMin(size, from + kBlankSearch);
    // First choice: just after the first space or tab within kBlankSearch bytes. Example: a space
    // at 2 * kStretchBytes + 10 makes stretch 2 start at 2 * kStretchBytes + 11.
    for (qsizetype i = from; i < blankLimit; ++i) {
        if (data[i] == ' ' || data[i] == '\t')
            return i + 1;
    }
    // Else at the first character that does not lean on the one before it.
    for (qsizetype i = from; i < size && i < from + 64; ++i) {
        if (continuation(data[i]))
            continue;
        const ComplexText::Decoded decoded = ComplexText::decode(line.data() + i, size - i);
        if (decoded.length == 0 || startsCharacter(decoded.codePoint))
            return i;
    }
    // Failing both, the first byte that is not a continuation byte, so that at least no UTF-8
    // sequence is cut apart.
    qsizetype i = from;
    while (i < size && continuation(data[i]))
        ++i;
    return i;
}

// Cuts only move forward, so the stretch holding `byte` is at most byte / kStretchBytes; the loop
// steps down until a stretch starts at or before `byte` and inside the line. The line's size
// therefore gives the last non-empty stretch, and an empty line gives stretch 0.
qint64 ParagraphLayout::stretchOf(QByteArrayView line, qsizetype byte)
{
    byte = std::clamp<qsizetype>(byte, 0, line.size());
    qint64 index = byte / kStretchBytes;
    while (index > 0) {
        const qsizetype start = stretchStart(line, index);
        if (start <= byte && start < line.size())
            break;
        --index;
    }
    return index;
}

qint64 ParagraphLayout::stretchCount(QByteArrayView line)
{
    return stretchOf(line, line.size()) + 1;
}

// A kept stretch is rotated to the back, so the front always holds the least recently used one,
// dropped once kKeptStretches are kept. The returned reference lives until a later call drops that
// stretch or an edit clears the list.
ParagraphLayout::Stretch &ParagraphLayout::stretch(QByteArrayView line, qint64 index)
{
    for (size_t i = 0; i < mStretches.size(); ++i) {
        if (mStretches[i]->index == index) {
            if (i + 1 != mStretches.size()) // the newest last
                std::rotate(mStretches.begin() + qsizetype(i),
                            mStretches.begin() + qsizetype(i) + 1, mStretches.end());
            return *mStretches.back();
        }
    }
    if (mStretches.size() >= kKeptStretches)
        mStretches.erase(mStretches.begin());
    auto made = std::make_unique<Stretch>();
    Stretch &s = *made;
    s.index = index;
    s.start = stretchStart(line, index);
    // The next stretch's start is this one's end; qMax keeps the range from being negative.
    s.end = qMax(s.start, stretchStart(line, index + 1));

    // The text as the grid shows it: a stray byte as a replacement character, control
    // characters other than tab as their pictures.
    QString text;
    text.reserve(s.end - s.start);
    s.unitBytes.reserve(size_t(s.end - s.start) + 1);
    for (qsizetype at = s.start; at < s.end;) {
        const ComplexText::Decoded decoded = ComplexText::decode(line.data() + at, s.end - at);
        char32_t c = decoded.codePoint;
        int length = decoded.length;
        // An undecodable byte becomes one replacement character covering one byte, so every byte
        // of the stretch belongs to some unit.
        if (length == 0) {
            c = QChar::ReplacementCharacter;
            length = 1;
        } else if (c < 0x20 && c != '\t') {
            // These are the Control Pictures: NUL shows as U+2400, and DEL below as U+2421.
            c = 0x2400 + c;
        } else if (c == 0x7F) {
            c = 0x2421;
        }
        const char32_t units[] = { c };
        const QString piece = QString::fromUcs4(units, 1);
        // A character beyond the Basic Multilingual Plane takes two UTF-16 units, and both map to
        // its first byte.
        for (qsizetype k = 0; k < piece.size(); ++k)
            s.unitBytes.push_back(at);
        text += piece;
        at += length;
    }
    // The end entry lets unitOf and byteOf map the position after the last character.
    s.unitBytes.push_back(s.end);
    s.rightToLeft = text.isRightToLeft();

    QTextOption option;
    // Absolute left alignment makes even right-to-left text start at x 0, where the grid's columns
    // start.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(mWrapColumns > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                        : QTextOption::NoWrap);
    option.setTabStopDistance(TextCells::kTabStop * mMetrics.advance);
    s.layout.setFont(mMetrics.font);
    s.layout.setTextOption(option);
    s.layout.setText(text);
    s.layout.setCacheEnabled(true);
    // Example: 80 columns at an advance of 8 give 640 when the metrics set no wrap width.
    const double width = mWrapColumns <= 0 ? kUnbounded
        : mMetrics.wrapWidth > 0           ? mMetrics.wrapWidth
                                           : double(mWrapColumns) * mMetrics.advance;
    s.layout.beginLayout();
    // Each row gets the whole width; createLine returns an invalid line once all the text is
    // placed.
    for (int row = 0;; ++row) {
        QTextLine textLine = s.layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(width);
        // Each row on the view's rows, its baseline on theirs.
        textLine.setPosition(
            QPointF(0, double(row) * mMetrics.rowHeight + mMetrics.baseline - textLine.ascent()));
    }
    s.layout.endLayout();
    // Without wrapping, a line of several stretches places each at the grid column of its start
    // and scales it to the columns the grid gives its bytes. Example: columns 100 and 160 at
    // advance 8 give x0 = 800 and span 480; a natural width of 500 then gives scale 0.96. A line
    // of one stretch keeps x0 = 0 and scale 1.
    if (mWrapColumns <= 0 && (index > 0 || s.end < line.size())) {
        s.x0 = double(mGrid.locate(line, s.start).column) * mMetrics.advance;
        const double span = double(mGrid.locate(line, s.end).column) * mMetrics.advance - s.x0;
        const double width = s.rowLine(0).horizontalAdvance();
        if (span > 0 && width > 0)
            s.scale = span / width;
    }
    mStretches.push_back(std::move(made));
    return *mStretches.back();
}

// At least one row, even for a layout with no lines.
int ParagraphLayout::rowsIn(QByteArrayView line, qint64 index)
{
    return qMax(1, stretch(line, index).layout.lineCount());
}

// Rows leave gaps: row index * kRowStride + k exists only while k is below that stretch's line
// count, and only while the stretch starts inside the line.
bool ParagraphLayout::rowExists(QByteArrayView line, qint64 row)
{
    if (mWrapColumns <= 0)
        return row == 0;
    const qint64 index = row / kRowStride;
    if (row < 0 || (index > 0 && stretchStart(line, index) >= line.size()))
        return false;
    return row % kRowStride < rowsIn(line, index);
}

// Past its stretch's last line, the row jumps to the first row of the next stretch. Example with
// stride S: the last of 3 lines of stretch 1 is row S + 2, and the next row is 2S.
bool ParagraphLayout::nextRow(QByteArrayView line, qint64 &row)
{
    if (mWrapColumns <= 0)
        return false;
    const qint64 index = row / kRowStride;
    if (row % kRowStride + 1 < rowsIn(line, index)) {
        ++row;
        return true;
    }
    if (stretchStart(line, index + 1) >= line.size())
        return false;
    row = (index + 1) * kRowStride;
    return true;
}

bool ParagraphLayout::previousRow(QByteArrayView line, qint64 &row)
{
    if (mWrapColumns <= 0)
        return false;
    const qint64 index = row / kRowStride;
    if (row % kRowStride > 0) {
        --row;
        return true;
    }
    if (index == 0)
        return false;
    // Across a stretch's edge: the last line of the stretch before.
    row = (index - 1) * kRowStride + rowsIn(line, index - 1) - 1;
    return true;
}

qint64 ParagraphLayout::lastRow(QByteArrayView line)
{
    if (mWrapColumns <= 0)
        return 0;
    const qint64 index = stretchCount(line) - 1;
    return index * kRowStride + rowsIn(line, index) - 1;
}

ParagraphLayout::Place ParagraphLayout::locate(QByteArrayView line, qsizetype byte)
{
    const qint64 index = stretchOf(line, byte);
    const Stretch &s = stretch(line, index);
    const int unit = s.unitOf(byte);
    // Unwrapped, x goes through the stretch's offset and scale; wrapped stretches keep x0 = 0 and
    // scale 1, so Qt's x is used as is below.
    if (mWrapColumns <= 0)
        return { 0, s.lineX(s.rowLine(0).cursorToX(unit)) };
    QTextLine textLine = s.layout.lineForTextPosition(unit);
    // When Qt finds no line for the unit, the stretch's last line is used.
    if (!textLine.isValid())
        textLine = s.rowLine(s.layout.lineCount() - 1);
    return { index * kRowStride + textLine.lineNumber(), textLine.cursorToX(unit) };
}

ParagraphLayout::Place ParagraphLayout::locateAtRowEnd(QByteArrayView line, qsizetype byte)
{
    if (mWrapColumns <= 0)
        return locate(line, byte);
    const qint64 index = stretchOf(line, byte);
    const Stretch &s = stretch(line, index);
    const int unit = s.unitOf(byte);
    const QTextLine textLine = s.layout.lineForTextPosition(unit);
    // Only a byte that is exactly the first unit of a line other than the stretch's first moves
    // back; a stretch's first row is never carried to the end of the stretch before.
    if (!textLine.isValid() || textLine.lineNumber() == 0 || textLine.textStart() != unit
        || s.byteOf(unit) != byte)
        return locate(line, byte);
    const QTextLine before = s.layout.lineAt(textLine.lineNumber() - 1);
    return { index * kRowStride + before.lineNumber(), before.cursorToX(unit) };
}

qsizetype ParagraphLayout::rowStart(QByteArrayView line, qint64 row)
{
    if (mWrapColumns <= 0)
        return row == 0 ? 0 : line.size();
    const qint64 index = row / kRowStride;
    if (index > 0 && stretchStart(line, index) >= line.size())
        return line.size();
    const Stretch &s = stretch(line, index);
    const qint64 within = row % kRowStride;
    // A row number in the gap past the stretch's lines gives the stretch's end.
    if (within >= s.layout.lineCount())
        return s.end;
    return s.byteOf(s.rowLine(within).textStart());
}

qsizetype ParagraphLayout::rowEnd(QByteArrayView line, qint64 row)
{
    if (mWrapColumns <= 0)
        return line.size();
    const qint64 index = row / kRowStride;
    if (index > 0 && stretchStart(line, index) >= line.size())
        return line.size();
    const Stretch &s = stretch(line, index);
    const qint64 within = row % kRowStride;
    if (within + 1 < s.layout.lineCount())
        return s.byteOf(s.rowLine(within + 1).textStart());
    // The last line of a stretch ends where the next stretch starts.
    return s.end;
}

qsizetype ParagraphLayout::hit(QByteArrayView line, qint64 row, double x)
{
    if (mWrapColumns > 0) {
        const Stretch &s = stretch(line, row / kRowStride);
        // Wrapped stretches are not offset or scaled, so x goes to Qt unchanged.
        return s.byteOf(s.rowLine(row % kRowStride).xToCursor(x));
    }
    // The stretch under x, found through the grid's columns that place the stretches.
    const qsizetype guess = mGrid.hit(line, 0, qMax(0.0, x / mMetrics.advance));
    const Stretch &s = stretch(line, stretchOf(line, guess));
    // x is turned into the stretch's own layout x before Qt's hit test.
    return s.byteOf(s.rowLine(0).xToCursor(s.layoutX(x)));
}

// Returns the byte of the next caret stop in the given direction, or -1 where the stretch's layout
// offers no further stop that way.
qsizetype ParagraphLayout::step(QByteArrayView line, qsizetype byte, bool forward)
{
    const Stretch &s = stretch(line, stretchOf(line, byte));
    const int unit = s.unitOf(byte);
    // Qt may offer a stop between the two units of a character beyond the Basic Multilingual
    // Plane (an emoji among Indic or Thai letters); bytes have no place there, so the step goes
    // on to the next stop that is one.
    for (int at = unit;;) {
        const int to
            = forward ? s.layout.nextCursorPosition(at) : s.layout.previousCursorPosition(at);
        if (to == at)
            return -1;
        if (s.byteOf(to) != byte)
            return s.byteOf(to);
        at = to;
    }
}

// With several stretches, the grid's columns at the line's end set the width, since the stretches
// are scaled to them; a single stretch gives Qt's natural width.
double ParagraphLayout::unwrappedWidth(QByteArrayView line)
{
    if (stretchCount(line) > 1)
        return double(mGrid.locate(line, line.size()).column) * mMetrics.advance;
    return stretch(line, 0).rowLine(0).naturalTextWidth();
}

bool ParagraphLayout::rightToLeft(QByteArrayView line, qsizetype byte)
{
    return stretch(line, stretchOf(line, byte)).rightToLeft;
}

std::pair<double, double> ParagraphLayout::characterSpan(QByteArrayView line, qsizetype byte)
{
    const Stretch &s = stretch(line, stretchOf(line, byte));
    const int unit = s.unitOf(byte);
    QTextLine textLine = mWrapColumns > 0 ? s.layout.lineForTextPosition(unit) : s.rowLine(0);
    if (!textLine.isValid())
        textLine = s.rowLine(s.layout.lineCount() - 1);
    const double a = s.lineX(textLine.cursorToX(unit));
    const int next = s.layout.nextCursorPosition(unit);
    // At the stretch's last stop there is no character, and one cell's advance from the caret is
    // given.
    if (next == unit)
        return { a, a + mMetrics.advance };
    // The glyphs the character's units make: a caret between runs of both directions stands
    // at one side only, so carets do not give a character's edges there.
    QRectF box;
    for (const QGlyphRun &run : textLine.glyphRuns(unit, next - unit))
        box = box.united(run.boundingRect());
    if (box.width() > 0)
        return { s.lineX(box.left()), s.lineX(box.right()) };
    const double b = s.lineX(textLine.cursorToX(next));
    // Adding 1 lets qFuzzyCompare treat values near 0; carets at the same x give a span one unit
    // wide.
    if (qFuzzyCompare(a + 1, b + 1))
        return { a, a + 1 };
    return { qMin(a, b), qMax(a, b) };
}

std::pair<qsizetype, qsizetype> ParagraphLayout::shownBytes(QByteArrayView line, qint64 row,
                                                            double from, double to)
{
    // Unwrapped, the range is widened to whole stretches, since each stretch is drawn whole; qMax
    // keeps its end from falling before `first`.
    if (mWrapColumns > 0)
        return { rowStart(line, row), rowEnd(line, row) };
    const qsizetype first = mGrid.hit(line, 0, qMax(0.0, from / mMetrics.advance));
    const qsizetype last = mGrid.hit(line, 0, qMax(0.0, to / mMetrics.advance));
    return { stretchStart(line, stretchOf(line, first)),
             qMax(stretchStart(line, stretchOf(line, last) + 1), first) };
}

// Rows the bytes before the stretch would take at one cell a byte, rounded up; called only when
// wrapping. Example: start 1000 at 80 columns gives (1000 + 79) / 80 = 13.
qint64 ParagraphLayout::estimateBefore(QByteArrayView line, qint64 index) const
{
    const qsizetype start = index > 0 ? stretchStart(line, index) : 0;
    return (start + mWrapColumns - 1) / mWrapColumns;
}

// The stretch's own estimated rows, at least 1. Example: next start 2000 at 80 columns gives 2079
// / 80 = 25, less 13 before, so 12.
qint64 ParagraphLayout::estimateSpan(QByteArrayView line, qint64 index) const
{
    const qsizetype end = stretchStart(line, index + 1);
    return qMax<qint64>(1, (end + mWrapColumns - 1) / mWrapColumns - estimateBefore(line, index));
}

qint64 ParagraphLayout::estimatedRowsBefore(QByteArrayView line, qint64 row)
{
    if (mWrapColumns <= 0)
        return 0;
    const qint64 index = row / kRowStride;
    const qint64 rows = rowsIn(line, index);
    const qint64 within = qMin(row % kRowStride, rows - 1);
    // Example: 13 rows before, span 12, 4 real lines, row 2 within: 13 + 2 * 12 / 4 = 19.
    return estimateBefore(line, index) + within * estimateSpan(line, index) / rows;
}

qint64 ParagraphLayout::rowAtEstimate(QByteArrayView line, qint64 rows)
{
    if (mWrapColumns <= 0)
        return 0;
    // The stretch whose bytes the count reaches, then the row that count stands for in it
    // (the inverse of the share above).
    const qint64 index = stretchOf(
        line, qsizetype(qMin<qint64>(qMax<qint64>(0, rows) * mWrapColumns, line.size())));
    const qint64 span = estimateSpan(line, index);
    const qint64 into = std::clamp<qint64>(rows - estimateBefore(line, index), 0, span - 1);
    const qint64 count = rowsIn(line, index);
    // Example: 19 rows at 80 columns reach byte 1520, in the stretch from 1000 to 2000; into = 19
    // - 13 = 6, and (6 * 4 + 11) / 12 = 2, the row the estimate above came from.
    return index * kRowStride + qMin(count - 1, (into * count + span - 1) / span);
}

void ParagraphLayout::draw(QPainter &painter, QByteArrayView line, qint64 row, QPointF origin,
                           double from, double to, qsizetype selFrom, qsizetype selTo,
                           const QColor &selection)
{
    const double rowHeight = mMetrics.rowHeight;
    painter.save();
    painter.setClipRect(QRectF(origin.x() + from, origin.y(), to - from, rowHeight),
                        Qt::IntersectClip);
    std::vector<qint64> indices;
    qint64 within = 0;
    // Wrapped, only the row's stretch is drawn, its line `within` shifted up onto the view's row;
    // unwrapped, every stretch that the shown x range touches.
    if (mWrapColumns > 0) {
        indices.push_back(row / kRowStride);
        within = row % kRowStride;
    } else {
        const auto [first, last] = shownBytes(line, row, from, to);
        for (qint64 i = stretchOf(line, first); i <= stretchOf(line, last); ++i)
            indices.push_back(i);
    }
    for (const qint64 index : indices) {
        const Stretch &s = stretch(line, index);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype a = qMax(selFrom, s.start);
        const qsizetype b = qMin(selTo, s.end);
        if (a < b) {
            QTextLayout::FormatRange range;
            // The selection, clipped to the stretch's bytes, is turned into its units.
            range.start = s.unitOf(a);
            range.length = s.unitOf(b) - range.start;
            range.format.setBackground(selection);
            // Selected text keeps the painter's pen colour; only the background changes.
            range.format.setForeground(painter.pen().color());
            selections.push_back(range);
        }
        // Only the row's own line: the others start below the row or end above it.
        painter.save();
        // Offset and scaled so the stretch lands on its grid columns; the rectangle given to Qt is
        // in layout coordinates, so `from` goes through layoutX and the width is divided by the
        // scale.
        painter.translate(origin.x() + s.x0, origin.y() - double(within) * rowHeight);
        painter.scale(s.scale, 1);
        const double top = double(within) * rowHeight;
        s.layout.draw(&painter, QPointF(0, 0), selections,
                      QRectF(s.layoutX(from), top + 1, (to - from) / s.scale, rowHeight - 2));
        painter.restore();
    }
    painter.restore();
}
