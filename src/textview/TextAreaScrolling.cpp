// Layout of the rows on screen, scrolling and the geometry of positions.
#include "TextArea.h"

#include "TextCells.h"
#include "TextNavigation.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

// ---- geometry ----

int TextArea::visibleRowCount() const
{
    return qMax(1, viewport()->height() / mRowHeight);
}

qint64 TextArea::visibleColumnCount() const
{
    return qMax<qint64>(1, qint64(viewport()->width() / mAdvance));
}

qint64 TextArea::wrapColumnsForWidth() const
{
    return qMax<qint64>(2, qint64(viewport()->width() / mAdvance));
}

bool TextArea::wrapWidthChanged() const
{
    // Paragraphs fill the width to the pixel, so a change within a cell lays them out anew.
    return wrapColumnsForWidth() != mLayout.wrapColumns()
        || double(viewport()->width()) != mLayout.wrapWidth();
}

void TextArea::relayout()
{
    // The first byte shown stays at the top when the rows are counted anew.
    const qsizetype topByte = mLayout.rowStartPosition(mTop);
    mLayout.setWrapColumns(mWrapping ? wrapColumnsForWidth() : 0, viewport()->width());
    const TextLayoutModel::Place place = mLayout.place(topByte);
    mTop = { place.line, place.row };
    if (mWrapping)
        mLeftColumn = 0;
    invalidateScreen();
    clampTop();
    updateScrollBars();
}

void TextArea::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (mWrapping && wrapWidthChanged()) {
        relayout();
    } else if (mBarsStale) {
        invalidateScreen();
        clampTop();
        updateScrollBars();
    }
}

void TextArea::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (mWrapping && wrapWidthChanged())
        relayout();
    else {
        invalidateScreen();
        clampTop();
        updateScrollBars();
    }
}

void TextArea::setTop(TextLayoutModel::RowRef top)
{
    mTop = top;
    clampTop();
    invalidateScreen();
    updateScrollBars();
}

void TextArea::clampTop()
{
    if (!isVisible()) {
        mBarsStale = true;
        return;
    }
    if (!mLayout.lineExists(mTop.line))
        mTop = { mLayout.lineCount() - 1, 0 };
    if (!mLayout.rowExists(mTop))
        mTop.row = 0;
    // No empty space below the text: the last page ends with the last row.
    TextLayoutModel::RowRef probe = mTop;
    const int rows = visibleRowCount();
    int seen = 1;
    while (seen < rows && mLayout.nextRow(probe))
        ++seen;
    if (seen < rows) {
        TextLayoutModel::RowRef top = probe;
        for (int i = 1; i < rows && mLayout.previousRow(top); ++i) { }
        mTop = top;
    }
}

void TextArea::updateScrollBars()
{
    // A hidden area does not count its rows: it does when it is shown.
    if (!isVisible()) {
        mBarsStale = true;
        return;
    }
    mBarsStale = false;
    mSyncingBars = true;
    QScrollBar *vertical = verticalScrollBar();
    const int rows = visibleRowCount();
    // The top row first: its blocks are read for it, and the count of all rows then includes
    // them rather than an extrapolation made before.
    const qint64 top = mLayout.estimatedRowsBefore(mTop);
    const qint64 total = mLayout.estimatedTotalRows();
    const qint64 maximum = qMax<qint64>(0, total - rows);
    vertical->setRange(0, int(qMin<qint64>(INT_MAX, qMax(maximum, top))));
    vertical->setPageStep(rows);
    vertical->setValue(int(qMin<qint64>(INT_MAX, top)));

    updateHorizontalBar();
    mSyncingBars = false;
}

void TextArea::updateHorizontalBar()
{
    QScrollBar *horizontal = horizontalScrollBar();
    if (mWrapping) {
        horizontal->setRange(0, 0);
        return;
    }
    const qint64 columns = visibleColumnCount();
    // One cell more than the widest line, for the caret after its end. The lines counted by
    // their cells are those on screen while this bar is hidden: were they only those it leaves
    // room for, showing the bar could take the line that needs it off screen, and the bar would
    // hide, and show again, without end.
    const int rowsWithoutBar = qMax(1, maximumViewportSize().height() / mRowHeight);
    const qint64 widest = mLayout.widestColumns(mTop.line, rowsWithoutBar + 1) + 1;
    qint64 hmax = qMax<qint64>(0, widest - columns);
    // Lines off screen count by their bytes, which may be more than their cells: a line that
    // comes on screen narrower than counted takes the view back to its end rather than leave
    // it blank. Text being composed may reach past every line.
    if (mPreedit.isEmpty())
        mLeftColumn = qMin(mLeftColumn, hmax);
    else
        hmax = qMax(hmax, mLeftColumn);
    const bool syncing = std::exchange(mSyncingBars, true);
    horizontal->setRange(0, int(qMin<qint64>(INT_MAX, hmax)));
    horizontal->setPageStep(int(qMin<qint64>(INT_MAX, columns)));
    horizontal->setValue(int(qMin<qint64>(INT_MAX, mLeftColumn)));
    mSyncingBars = syncing;
}

void TextArea::scrollContentsBy(int dx, int dy)
{
    if (mSyncingBars)
        return;
    if (dy != 0) {
        mTop = mLayout.rowAtEstimate(verticalScrollBar()->value());
        clampTop();
        // The lines that came on screen are counted by their cells now.
        updateHorizontalBar();
    }
    if (dx != 0)
        mLeftColumn = horizontalScrollBar()->value();
    invalidateScreen();
    viewport()->update();
}

void TextArea::ensureCaretVisible()
{
    const TextLayoutModel::Place place = caretPlace();
    const TextLayoutModel::RowRef caretRow { place.line, place.row };
    const int rows = visibleRowCount();
    if (caretRow < mTop) {
        mTop = caretRow;
    } else {
        TextLayoutModel::RowRef probe = mTop;
        int seen = 0;
        while (probe != caretRow && seen < rows && mLayout.nextRow(probe))
            ++seen;
        if (probe != caretRow || seen >= rows) {
            TextLayoutModel::RowRef top = caretRow;
            for (int i = 1; i < rows && mLayout.previousRow(top); ++i) { }
            mTop = top;
        }
    }
    if (!mWrapping) {
        const qint64 columns = visibleColumnCount();
        qint64 caretColumn = place.column;
        if (!mPreedit.isEmpty())
            caretColumn += mPreedit.size();
        if (caretColumn < mLeftColumn)
            mLeftColumn = qMax<qint64>(0, caretColumn - columns / 4);
        else if (caretColumn >= mLeftColumn + columns)
            mLeftColumn = caretColumn - columns + 1; // the caret's cell at the right edge
    }
    invalidateScreen();
    updateScrollBars();
    viewport()->update();
}

void TextArea::invalidateScreen()
{
    mScreenValid = false;
}

const std::vector<TextArea::ScreenRow> &TextArea::screenRows() const
{
    if (mScreenValid)
        return mScreen;
    mScreen.clear();
    const int rows = viewport()->height() / mRowHeight + 1;
    const qint64 columns = visibleColumnCount();
    TextLayoutModel::RowRef ref = mTop;
    const LineIndex &lines = mDocument->lines();
    for (int i = 0; i < rows; ++i) {
        ScreenRow row;
        row.ref = ref;
        row.lineEnd = lines.lineEnd(ref.line);
        ParagraphLayout *paragraph = mWrapping ? nullptr : mLayout.paragraphOf(ref.line);
        if (mWrapping) {
            row.start = mLayout.rowStartPosition(ref);
            row.end = mLayout.rowEndPosition(ref);
        } else if (paragraph) {
            // A paragraph's bytes are not in the order of their columns: the stretches shown.
            const auto [from, to] = paragraph->shownBytes(mLayout.lineText(ref.line), ref.row,
                                                          double(mLeftColumn) * mAdvance,
                                                          double(mLeftColumn + columns) * mAdvance);
            row.start = mLayout.lineStart(ref.line) + from;
            row.end = mLayout.lineStart(ref.line) + to;
        } else {
            row.start = mLayout.positionAt(ref, double(mLeftColumn));
            row.end = mLayout.positionAt(ref, double(mLeftColumn + columns));
        }
        mScreen.push_back(row);
        if (!mLayout.nextRow(ref))
            break;
    }
    mScreenValid = true;
    return mScreen;
}

int TextArea::screenRowOf(qsizetype position) const
{
    return screenRowOf(mLayout.place(position));
}

int TextArea::screenRowOf(const TextLayoutModel::Place &place) const
{
    const std::vector<ScreenRow> &rows = screenRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].ref.line == place.line && rows[i].ref.row == place.row)
            return int(i);
    }
    return -1;
}

QPointF TextArea::gridPoint(qint64 column, int screenRow) const
{
    return QPointF(double(column - (mWrapping ? 0 : mLeftColumn)) * mAdvance,
                   double(screenRow) * mRowHeight);
}

QRect TextArea::caretRect() const
{
    const TextLayoutModel::Place place = caretPlace();
    const int index = screenRowOf(place);
    const double x = place.x - (mWrapping ? 0.0 : double(mLeftColumn) * mAdvance);
    return QRect(qRound(x), qMax(0, index) * mRowHeight, 1, mRowHeight);
}

TextArea::RowSpan TextArea::rowSpanAt(qsizetype position) const
{
    const TextLayoutModel::Place place = mLayout.place(position);
    const TextLayoutModel::RowRef row { place.line, place.row };
    return { mLayout.rowStartPosition(row), mLayout.rowEndPosition(row) };
}

QRect TextArea::characterRect(qsizetype position) const
{
    if (position < 0 || position > mDocument->size())
        return {};
    const int index = screenRowOf(position);
    if (index < 0)
        return {};
    const TextLayoutModel::Place place = mLayout.place(position);
    if (ParagraphLayout *paragraph = mLayout.paragraphOf(place.line)) {
        // The edges Qt's layout gives the character, whichever way its text runs.
        const qsizetype start = mLayout.lineStart(place.line);
        const auto [left, right]
            = paragraph->characterSpan(mLayout.lineText(place.line), position - start);
        const double shift = mWrapping ? 0.0 : double(mLeftColumn) * mAdvance;
        const QRect rect(qRound(left - shift), index * mRowHeight, qMax(1, qRound(right - left)),
                         mRowHeight);
        return rect.intersects(viewport()->rect()) ? rect : QRect();
    }
    const LineIndex &lines = mDocument->lines();
    const qsizetype lineEnd = lines.lineEnd(place.line);
    qint64 cells = 1;
    if (position < lineEnd) {
        const QByteArrayView rest = mDocument->span(position, lineEnd);
        const TextCells::Cluster cluster = TextCells::next(rest.data(), rest.size());
        cells = cluster.kind == TextCells::Kind::Tab ? TextCells::tabCells(place.column)
                                                     : cluster.cells;
    }
    const QPointF at = gridPoint(place.column, index);
    const QRect rect(qRound(at.x()), qRound(at.y()), qMax(1, qRound(double(cells) * mAdvance)),
                     mRowHeight);
    if (!rect.intersects(viewport()->rect()))
        return {};
    return rect;
}

qsizetype TextArea::positionAt(const QPoint &viewportPoint) const
{
    const std::vector<ScreenRow> &rows = screenRows();
    if (rows.empty())
        return 0;
    const int index = viewportPoint.y() < 0 ? 0 : viewportPoint.y() / mRowHeight;
    if (index >= int(rows.size()))
        return index >= visibleRowCount() ? rows.back().end : rows.back().lineEnd;
    const double column
        = qMax(0.0, viewportPoint.x() / mAdvance) + double(mWrapping ? 0 : mLeftColumn);
    return mLayout.positionAt(rows[size_t(index)].ref, column);
}

qsizetype TextArea::firstVisiblePosition() const
{
    const std::vector<ScreenRow> &rows = screenRows();
    return rows.empty() ? 0 : rows.front().start;
}

qsizetype TextArea::endVisiblePosition() const
{
    const std::vector<ScreenRow> &rows = screenRows();
    if (rows.empty())
        return 0;
    const size_t shown = qMin(rows.size(), size_t(visibleRowCount()) + 1);
    return rows[shown - 1].end;
}

TextArea::ViewPlace TextArea::viewPlace() const
{
    // Scrolled sideways, the character at the left edge: the bytes a paragraph's row shows
    // start with its stretch, which may lie many wrapped rows before it.
    const qsizetype first = !mWrapping && mLeftColumn > 0
        ? mLayout.positionAt(mTop, double(mLeftColumn))
        : firstVisiblePosition();
    const int caretRow = screenRowOf(mCaret);
    const int caretX = caretRect().x();
    const bool caretShown = caretRow >= 0 && caretRow < visibleRowCount() && caretX >= 0
        && caretX < viewport()->width();
    return { mAnchor, mCaret, mRectangular, first, caretShown };
}

void TextArea::setViewPlace(const ViewPlace &place)
{
    mRectangular = false;
    applySelection(place.anchor, place.caret, false);
    mRectangular = place.rectangular;
    const qsizetype firstVisible = std::clamp<qsizetype>(place.firstVisible, 0, mDocument->size());
    const TextLayoutModel::Place first = mLayout.place(firstVisible);
    mTop = { first.line, first.row };
    // Sideways, the first character stays in view: from the line's start if it is on the
    // first screen of columns, else at the left edge. A caret stands right of a character
    // that runs right to left: its left edge is the paragraph's to tell.
    double left = first.x;
    if (ParagraphLayout *paragraph = mWrapping ? nullptr : mLayout.paragraphOf(first.line))
        left = paragraph
                   ->characterSpan(mLayout.lineText(first.line),
                                   firstVisible - mLayout.lineStart(first.line))
                   .first;
    const qint64 column = qint64(std::floor(left / mAdvance));
    mLeftColumn = mWrapping || column < visibleColumnCount() ? 0 : column;
    clampTop();
    if (place.caretShown)
        return ensureCaretVisible();
    invalidateScreen();
    updateScrollBars();
    viewport()->update();
}
