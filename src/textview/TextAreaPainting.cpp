// Painting, the caret's blinking and focus.
#include "TextArea.h"

#include "TextRowPainter.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>

#include <limits>

namespace {

// Draws the text being composed (none: `composed` is empty) at `x` on the row at `top`, on the
// paper colour where it stands over text, then the caret after it. Text that would reach past
// `right` (a wrapped row's edge) moves left to end there, over the text before it, so that
// what is being composed stays in sight.
void drawComposedAndCaret(QPainter &painter, const QWidget &area, const QString &composed,
                          QPointF at, double baseline, int rowHeight, bool caretShown, bool cover,
                          double right)
{
    double x = at.x();
    if (!composed.isEmpty()) {
        QFont underlined = area.font();
        underlined.setUnderline(true);
        const double width = QFontMetricsF(area.font()).horizontalAdvance(composed);
        if (x + width + 1 > right) {
            x = qMax(0.0, right - width - 1);
            cover = true;
        }
        painter.save();
        if (cover)
            painter.fillRect(QRectF(x, at.y(), width, rowHeight),
                             area.palette().color(QPalette::Base));
        painter.setFont(underlined);
        painter.drawText(QPointF(x, at.y() + baseline), composed);
        painter.restore();
        x += width;
    }
    if (caretShown)
        painter.fillRect(QRectF(x, at.y(), 1, rowHeight), area.palette().color(QPalette::Text));
}

} // namespace

// ---- painting ----

void TextArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.setFont(font());
    const std::vector<ScreenRow> &rows = screenRows();
    const TextLayoutModel::Place caret = caretPlace();
    for (size_t i = 0; i < rows.size(); ++i)
        paintRow(painter, rows[i], int(i), caret);
}

void TextArea::paintRow(QPainter &painter, const ScreenRow &row, int index,
                        const TextLayoutModel::Place &caret)
{
    const double top = double(index) * mRowHeight;
    const QByteArrayView text = mLayout.lineText(row.ref.line);
    const qsizetype lineStart = mLayout.lineStart(row.ref.line);
    const bool onCaretRow = caret.line == row.ref.line && caret.row == row.ref.row;
    if (mLayout.isParagraph(row.ref.line)) {
        paintParagraphRow(painter, row, index, onCaretRow ? &caret : nullptr);
        return;
    }
    LineLayout &layout = mLayout.layoutOf(row.ref.line);
    const qint64 left = mWrapping ? 0 : mLeftColumn;
    const qint64 until = mWrapping ? LineLayout::kNoWrap : left + visibleColumnCount() + 1;
    const LineLayout::State from = layout.drawFrom(text, row.ref.row, left);
    const bool focused = mFocused;
    const bool selectionShown = mFocused || mFocusInPopup;
    const TextRowPainter rowPainter(painter, { mAdvance, mRowHeight, mBaseline, left }, mBoxFont);

    std::vector<LineLayout::Piece> pieces;
    qint64 endColumn = 0;
    layout.forEachPiece(text, from, row.ref.row, until, [&](const LineLayout::Piece &piece) {
        pieces.push_back(piece);
        endColumn = piece.column + piece.cells;
    });

    // The selection behind the text, shown only while the area has the focus or has lent it to
    // a popup such as its context menu.
    if (selectionShown && mRectangular) {
        const TextLayoutModel::Place a = mLayout.place(mAnchor);
        const TextLayoutModel::Place c = mLayout.place(mCaret);
        if (row.ref.line >= qMin(a.line, c.line) && row.ref.line <= qMax(a.line, c.line))
            rowPainter.fillColumns(qMin(a.column, c.column), qMax(a.column, c.column), top);
    } else if (selectionShown && mAnchor != mCaret) {
        const qsizetype selStart = qMin(mAnchor, mCaret);
        const qsizetype selEnd = qMax(mAnchor, mCaret);
        rowPainter.fillSelection(pieces, selStart - lineStart, selEnd - lineStart, top);
        // A selected line end shows as one more cell.
        const bool lastRow = mLayout.rowEndPosition(row.ref) >= row.lineEnd;
        if (lastRow && selStart <= row.lineEnd && selEnd > row.lineEnd)
            rowPainter.fillColumns(endColumn, endColumn + 1, top);
    }

    // Text being composed by an input method goes in at the caret: the rest of the row moves
    // right to make room for it.
    const bool composing = focused && !mPreedit.isEmpty() && onCaretRow;
    const double composedWidth
        = composing ? QFontMetricsF(font()).horizontalAdvance(mPreedit) : 0.0;
    rowPainter.drawPieces(pieces, text.data(), top, composing ? mCaret - lineStart : -1,
                          composedWidth);

    // The caret, after the text being composed.
    if (!focused || !onCaretRow)
        return;
    drawComposedAndCaret(painter, *this, composing ? mPreedit : QString(),
                         QPointF(rowPainter.x(caret.column), top), mBaseline, mRowHeight,
                         mCaretShown, false, composedRight());
}

void TextArea::paintParagraphRow(QPainter &painter, const ScreenRow &row, int index,
                                 const TextLayoutModel::Place *caret)
{
    // Laid out by Qt as a paragraph: order, shaping and selection are its layout's.
    const double top = double(index) * mRowHeight;
    const qint64 left = mWrapping ? 0 : mLeftColumn;
    const double shift = double(left) * mAdvance;
    const TextRowPainter rowPainter(painter, { mAdvance, mRowHeight, mBaseline, left }, mBoxFont);
    const qsizetype selStart = qMin(mAnchor, mCaret);
    const qsizetype selEnd = qMax(mAnchor, mCaret);
    // Shown as on the grid's rows: while the area has the focus or has lent it to a popup.
    const bool selectionShown = mFocused || mFocusInPopup;
    const bool selected = selectionShown && !mRectangular && selStart != selEnd;
    if (selectionShown && mRectangular) {
        // A rectangle takes columns, whatever order the text runs in.
        const TextLayoutModel::Place a = mLayout.place(mAnchor);
        const TextLayoutModel::Place c = mLayout.place(mCaret);
        if (row.ref.line >= qMin(a.line, c.line) && row.ref.line <= qMax(a.line, c.line))
            rowPainter.fillColumns(qMin(a.column, c.column), qMax(a.column, c.column), top);
    }
    // A selected line end shows as one more cell beyond the line's last character.
    const bool endSelected = selected && selStart <= row.lineEnd && selEnd > row.lineEnd
        && mLayout.rowEndPosition(row.ref) >= row.lineEnd;
    const double endX = endSelected ? mLayout.place(row.lineEnd).x - shift : 0.0;
    // Fetched last: finding other lines' places may make the model lay out others instead.
    ParagraphLayout *paragraph = mLayout.paragraphOf(row.ref.line);
    if (!paragraph)
        return;
    const QByteArrayView text = mLayout.lineText(row.ref.line);
    if (endSelected) {
        const bool backwards = paragraph->rightToLeft(text, text.size());
        painter.fillRect(QRectF(endX - (backwards ? mAdvance : 0.0), top, mAdvance, mRowHeight),
                         TextRowPainter::selectionColour());
    }
    const qsizetype lineStart = mLayout.lineStart(row.ref.line);
    painter.setPen(palette().color(QPalette::Text));
    paragraph->draw(painter, text, row.ref.row, QPointF(-shift, top), shift,
                    shift + viewport()->width(), selected ? selStart - lineStart : 0,
                    selected ? selEnd - lineStart : 0, TextRowPainter::selectionColour());
    // Text being composed stands over the paragraph at the caret until it is committed.
    if (mFocused && caret)
        drawComposedAndCaret(painter, *this, mPreedit, QPointF(caret->x - shift, top), mBaseline,
                             mRowHeight, mCaretShown, true, composedRight());
}

double TextArea::composedRight() const
{
    // A row that does not wrap scrolls sideways to show what is composed; a wrapped one cannot.
    return mWrapping ? double(viewport()->width()) : std::numeric_limits<double>::infinity();
}

// ---- caret blinking, focus ----

void TextArea::restartBlink()
{
    mCaretShown = true;
    const int period = QApplication::cursorFlashTime();
    if (period > 0)
        mBlinkTimer.start(period / 2, this);
    else
        mBlinkTimer.stop();
}

void TextArea::stopBlink()
{
    mBlinkTimer.stop();
    mCaretShown = true;
}

void TextArea::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == mBlinkTimer.timerId()) {
        mCaretShown = !mCaretShown;
        viewport()->update(caretRect().adjusted(-2, 0, 2, 0));
        return;
    }
    if (event->timerId() == mAutoScrollTimer.timerId()) {
        autoScrollStep();
        return;
    }
    if (event->timerId() == mTripleClickTimer.timerId()) {
        mTripleClickTimer.stop();
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

// The selection and the caret are shown only while the area has the focus.
void TextArea::focusInEvent(QFocusEvent *event)
{
    mFocused = true;
    mFocusInPopup = false;
    restartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TextArea::focusOutEvent(QFocusEvent *event)
{
    mFocused = false;
    mFocusInPopup = event->reason() == Qt::PopupFocusReason;
    stopBlink();
    mMouseSelecting = false;
    mAutoScrollTimer.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}
