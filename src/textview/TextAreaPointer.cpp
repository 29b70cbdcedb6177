// Mouse, wheel, context menu and drops.
#include "TextArea.h"

#include "TextNavigation.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <memory>

namespace {

// The word, run of blanks or sign at `position`, read around it rather than in the whole text.
TextNavigation::Range wordAt(const TextDocument &document, qsizetype position)
{
    // The two ends come from two separate calls to near, one lambda taking the start of
    // TextNavigation::wordAt and the other its end.
    return { document.near([](const QByteArray &text,
                              qsizetype at) { return TextNavigation::wordAt(text, at).start; },
                           position),
             document.near([](const QByteArray &text,
                              qsizetype at) { return TextNavigation::wordAt(text, at).end; },
                           position) };
}

} // namespace

// ---- mouse ----

void TextArea::mousePressEvent(QMouseEvent *event)
{
    // Only the left button selects here; other presses go to the base class, and the middle button
    // acts on release instead.
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const qsizetype position = positionAt(point);
    // mMousePoint keeps the last pointer point, which autoScrollStep reads while the button is
    // held past an edge.
    mMousePoint = point;
    mMouseSelecting = true;
    mDocument->breakUndoGroup();
    // A press counts as the third click only while the timer started by the double click still
    // runs and within the start-drag distance (Manhattan length) of the double click's point.
    if (mTripleClickTimer.isActive()
        && (point - mTripleClickPoint).manhattanLength()
            < QApplication::styleHints()->startDragDistance()) {
        // A third click selects the line with its terminator.
        mTripleClickTimer.stop();
        const LineIndex &lines = mDocument->lines();
        const qsizetype line = lines.lineOf(position);
        // Unit::Line with this origin makes mouseMoveEvent extend the selection by whole lines
        // from the clicked line.
        mUnit = Unit::Line;
        mOriginStart = lines.lineStart(line);
        mOriginEnd = lines.lineNextStart(line);
        mRectangular = false;
        applySelection(mOriginStart, mOriginEnd, false);
        ensureCaretVisible();
        return;
    }
    mUnit = Unit::Character;
    // Alt is read now but stored only after the caret moves, so a plain click collapses the
    // selection with the flag cleared before it becomes rectangular.
    const bool rectangular = event->modifiers() & Qt::AltModifier;
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift keeps the current anchor and extends to the clicked position.
        applySelection(mAnchor, position, false);
    } else {
        mRectangular = false;
        applySelection(position, position, false);
    }
    mRectangular = rectangular;
    ensureCaretVisible();
}

void TextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const qsizetype position = positionAt(point);
    const TextNavigation::Range word = wordAt(*mDocument, position);
    mUnit = Unit::Word;
    mOriginStart = word.start;
    mOriginEnd = word.end;
    mMouseSelecting = true;
    mRectangular = false;
    applySelection(word.start, word.end, false);
    mTripleClickPoint = point;
    // The timer runs for one double-click interval; a press within it near mTripleClickPoint is
    // taken as a triple click in mousePressEvent.
    mTripleClickTimer.start(QApplication::doubleClickInterval(), this);
}

void TextArea::mouseMoveEvent(QMouseEvent *event)
{
    // Moves select only while a left-button selection begun by a press here is in progress.
    if (!mMouseSelecting || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    mMousePoint = event->position().toPoint();
    const QRect area = viewport()->rect();
    // Outside the viewport the auto-scroll timer fires every 50 ms; it is started only when
    // inactive, so repeated moves do not restart its interval.
    if (area.contains(mMousePoint))
        mAutoScrollTimer.stop();
    else if (!mAutoScrollTimer.isActive())
        mAutoScrollTimer.start(50, this);
    // The point is clamped into the viewport so positionAt reads a row on screen; for example y =
    // -30 becomes 0, the top row.
    const QPoint inside(std::clamp(mMousePoint.x(), 0, qMax(0, area.width() - 1)),
                        std::clamp(mMousePoint.y(), 0, qMax(0, area.height() - 1)));
    const qsizetype position = positionAt(inside);
    switch (mUnit) {
    case Unit::Character:
        applySelection(mAnchor, position, false);
        break;
    case Unit::Word: {
        const TextNavigation::Range word = wordAt(*mDocument, position);
        // Before the origin word, the anchor moves to the origin's end so that word stays selected
        // while the selection reaches back to the start of the word under the pointer; otherwise
        // it runs from the origin's start to the further end.
        if (position < mOriginStart)
            applySelection(mOriginEnd, word.start, false);
        else
            applySelection(mOriginStart, qMax(word.end, mOriginEnd), false);
        break;
    }
    case Unit::Line: {
        const LineIndex &lines = mDocument->lines();
        const qsizetype line = lines.lineOf(position);
        // The same rule as for words, with line starts and the starts of the next lines.
        if (position < mOriginStart)
            applySelection(mOriginEnd, lines.lineStart(line), false);
        else
            applySelection(mOriginStart, qMax(lines.lineNextStart(line), mOriginEnd), false);
        break;
    }
    }
}

void TextArea::wheelEvent(QWheelEvent *event)
{
    // Vertical turns scroll by rows through the layout, not by scroll bar values (which are
    // estimates where rows were not laid out yet).
    const QPoint delta = event->angleDelta();
    // Turns with no vertical part, mostly sideways turns, and turns with Ctrl or Shift go to the
    // base class.
    if (delta.y() == 0 || qAbs(delta.x()) > qAbs(delta.y())
        || (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A notch is 120 units; the remainder carries fractions between events. With 3 lines per
    // notch, 120 gives 3 rows and remainder 0, while a touchpad delta of 20 gives 60, no row, kept
    // for the next event. Positive deltas move up.
    mWheelRemainder += delta.y() * QApplication::wheelScrollLines();
    const int rows = mWheelRemainder / 120;
    mWheelRemainder -= rows * 120;
    TextLayoutModel::RowRef top = mTop;
    for (int i = 0; i < qAbs(rows); ++i) {
        // The loop stops early at the first or last row when the layout has no further row.
        if (!(rows < 0 ? mLayout.nextRow(top) : mLayout.previousRow(top)))
            break;
    }
    setTop(top);
    viewport()->update();
    event->accept();
}

void TextArea::autoScrollStep()
{
    // Dragging past an edge scrolls towards it, a row or a few columns per step.
    const QRect area = viewport()->rect();
    TextLayoutModel::RowRef top = mTop;
    // One row per step, however far past the edge the pointer is.
    if (mMousePoint.y() < 0)
        mLayout.previousRow(top);
    else if (mMousePoint.y() >= area.height())
        mLayout.nextRow(top);
    // Sideways scrolling happens only without wrapping, four columns a step, never left of column
    // 0.
    if (!mWrapping) {
        if (mMousePoint.x() < 0)
            mLeftColumn = qMax<qint64>(0, mLeftColumn - 4);
        else if (mMousePoint.x() >= area.width())
            mLeftColumn += 4;
    }
    setTop(top);
    viewport()->update();
    const QPoint inside(std::clamp(mMousePoint.x(), 0, qMax(0, area.width() - 1)),
                        std::clamp(mMousePoint.y(), 0, qMax(0, area.height() - 1)));
    // Only character selections follow the scroll here; word and line selections change on the
    // next mouse move.
    if (mUnit == Unit::Character)
        applySelection(mAnchor, positionAt(inside), false);
}

void TextArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        mMouseSelecting = false;
        mAutoScrollTimer.stop();
        // What the mouse selected becomes the X11 selection, for a middle click elsewhere.
        offerPrimarySelection();
        return;
    }
    // A middle click pastes the selection clipboard at the pointer, only when the area is editable
    // and the platform has a selection clipboard; the caret moves there even when the text is
    // empty.
    if (event->button() == Qt::MiddleButton && !mReadOnly
        && QGuiApplication::clipboard()->supportsSelection()) {
        const QByteArray text = QGuiApplication::clipboard()->text(QClipboard::Selection).toUtf8();
        const qsizetype position = positionAt(event->position().toPoint());
        mRectangular = false;
        applySelection(position, position, false);
        if (!text.isEmpty())
            edit(position, position, text, TextDocument::EditKind::Other);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// ---- context menu, drops, cursor ----

QMenu *TextArea::createContextMenu(QWidget *parent)
{
    // A hidden area gives no menu, and contextMenuEvent then ignores the event.
    if (isHidden())
        return nullptr;
    auto *menu = new QMenu(parent);
    const auto addItem = [this, menu](const QString &text) {
        QAction *action = menu->addAction(text);
        // Each item only reports its label through contextMenuItemChosen; the menu itself edits
        // nothing.
        connect(action, &QAction::triggered, this,
                [this, text] { emit contextMenuItemChosen(text); });
    };
    addItem(QStringLiteral("Cut"));
    addItem(QStringLiteral("Copy"));
    addItem(QStringLiteral("Paste"));
    menu->addSeparator();
    addItem(QStringLiteral("Select All"));
    return menu;
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu is owned here and deleted once exec returns.
    const std::unique_ptr<QMenu> menu(createContextMenu(this));
    if (!menu) {
        event->ignore();
        return;
    }
    menu->exec(event->globalPos());
    event->accept();
}

void TextArea::setDropFilter(DropFilter filter)
{
    mDropFilter = std::move(filter);
}

QString TextArea::droppedPath(const QMimeData *data) const
{
    // Without a filter no drop is accepted; a filter returning an empty path rejects the data too.
    return mDropFilter ? mDropFilter(data) : QString();
}

void TextArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Enter and move run the same check, so the drag is accepted only over data the filter maps to
    // a path.
    if (!droppedPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void TextArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void TextArea::dropEvent(QDropEvent *event)
{
    const QString path = droppedPath(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Only the path is emitted; a drop does not change the text.
    emit fileDropped(path);
}

void TextArea::enterEvent(QEnterEvent *event)
{
    viewport()->setCursor(Qt::IBeamCursor);
    QAbstractScrollArea::enterEvent(event);
}
