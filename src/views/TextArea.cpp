/*
 * Implements a scrollable editor widget over a UTF-8 TextDocument, where the caret and the anchor
 * are byte positions. Key, mouse, wheel and input-method events become caret moves or calls to
 * edit(), which changes the document with mOwnEdit set. The document's changed signal reaches
 * onDocumentChanged(), which updates the layout model, shifts the caret and anchor for edits made
 * elsewhere, and marks a change that reportPendingChange() turns into one userTextChanged after
 * the current event, unless a CodeWrite guard is active. Painting walks a cached list of screen
 * rows that starts at mTop and mLeftColumn. Scroll bars come from the layout's row estimates and
 * are left stale while the area is hidden.
 */
#include "TextArea.h"

#include "DroppedFile.h"
#include "MonospaceFont.h"
#include "TextAreaAccessible.h"
#include "TextNavigation.h"
#include "TextRowPainter.h"
#include "Utf8Text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Marks a stretch of writes from code, so that the document's change notices are not taken
// for the user's edits.
class CodeWrite
{
public:
    // A scope guard on mCodeWrites: while any guard is alive, onDocumentChanged() schedules no
    // userTextChanged. Guards nest because each one adds one and removes one.
    explicit CodeWrite(int &counter)
        : mCounter(counter)
    {
        ++mCounter;
    }
    ~CodeWrite() { --mCounter; }
    CodeWrite(const CodeWrite &) = delete;
    CodeWrite &operator=(const CodeWrite &) = delete;

private:
    int &mCounter;
};

// Fixed black on white, put into the palette in the constructor and used directly when painting,
// whatever the desktop's colours are.
const QColor kText(0, 0, 0);
const QColor kPaper(255, 255, 255);

// How far around the caret an input method sees the text.
constexpr qsizetype kSurroundingBytes = 1024;
// A selection handed to an input method is cut at this size.
constexpr qsizetype kImSelectionBytes = 64 * 1024;

// Steps `units` UTF-16 code units from `from` in UTF-8 `text` (negative: backwards).
qsizetype stepUtf16(const QByteArray &text, qsizetype from, qsizetype units)
{
    qsizetype at = from;
    const auto lead = [&](qsizetype i) {
        return (static_cast<uchar>(text[i]) & 0xC0) != 0x80;
    };
    // Forward: a lead byte's high bits give its sequence length, and a four-byte sequence is a
    // surrogate pair in UTF-16, so it counts two units. Example: "aé😀" from 0 with 3 units: 'a'
    // goes to 1 (2 left), é's two bytes go to 3 (1 left), the emoji's four bytes go to 7 (-1
    // left). A count that ends inside a pair takes the whole character.
    while (units > 0 && at < text.size()) {
        const auto b = static_cast<uchar>(text[at]);
        const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        units -= length == 4 ? 2 : 1;
        at = qMin(text.size(), at + length);
        while (at < text.size() && !lead(at) && length > 1 && at - from < 4)
            ++at;
    }
    // Backward: goes back to the previous lead byte, skipping continuation bytes (10xxxxxx), and
    // counts two units when that lead byte starts a four-byte sequence.
    while (units < 0 && at > 0) {
        --at;
        while (at > 0 && !lead(at))
            --at;
        units += static_cast<uchar>(text[at]) >= 0xF0 ? 2 : 1;
    }
    return at;
}

// Where Backspace cuts into the cluster [clusterStart, end): its last code point only, as Qt's
// text edits do, so that a combining accent can be typed again without retyping its letter.
// A line end, a control character or a stray byte goes whole.
qsizetype lastCodePointStart(const QByteArray &text, qsizetype clusterStart, qsizetype end)
{
    // One-byte clusters and clusters of any kind but Other are removed whole. Otherwise the cut
    // starts where TextNavigation::sequenceStart puts the cluster's last byte, and qMax keeps it
    // from going before the cluster's start.
    if (end - clusterStart < 2
        || TextCells::next(text.constData() + clusterStart, end - clusterStart).kind
            != TextCells::Kind::Other)
        return clusterStart;
    return qMax(clusterStart, TextNavigation::sequenceStart(text, end - 1));
}

} // namespace

// Sets up a focusable, input-method-enabled area that paints its whole viewport itself (opaque, no
// automatic background) and accepts drops on both the widget and the viewport. It starts with an
// empty document it owns and without wrapping.
TextArea::TextArea(const QString &fontFamily, QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Key compression is off, so each key press reaches keyPressEvent on its own and becomes its
    // own edit.
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, kPaper);
    colours.setColor(QPalette::Text, kText);
    setPalette(colours);
    applyFont(MonospaceFont::Named(fontFamily, 14));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The layout model gets its document here; setWrapping() below relies on that, because
    // relayout() asks the layout for places and positions.
    attachDocument(new TextDocument(this));
    setWrapping(false);
    TextAreaAccessible::install();
}

TextArea::~TextArea() = default;

// Sets up the cell grid: a cell is the advance of 'x' (8 when the font reports none), and a row is
// 110% of the line spacing. Example: line spacing 17 gives rows of round(18.7) = 19 pixels, and
// the baseline at (19 - 17) / 2 + ascent, which centres the line in the row.
void TextArea::applyFont(const QFont &font)
{
    setFont(font);
    const QFontMetricsF metrics(font);
    mAdvance = metrics.horizontalAdvance(QLatin1Char('x'));
    if (mAdvance <= 0)
        mAdvance = 8;
    mRowHeight = qMax(1, qRound(1.1 * metrics.lineSpacing()));
    mBaseline = (mRowHeight - metrics.lineSpacing()) / 2.0 + metrics.ascent();
    mBoxFont = font;
    // The smaller font handed to TextRowPainter is 60% of the real pixel size, at least 6: a
    // 14-pixel font gives round(8.4) = 8.
    mBoxFont.setPixelSize(qMax(6, qRound(QFontInfo(font).pixelSize() * 0.6)));
    // Scroll bar values count rows and columns (see updateScrollBars()), so one step is one row or
    // one column.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    invalidateScreen();
}

int TextArea::rowHeight() const
{
    return mRowHeight;
}

// Only this area's connections to the previous document are cut, and the caller deletes it. The
// new document is reparented to this area so that it goes with it, and the layout is pointed at
// it.
void TextArea::attachDocument(TextDocument *document)
{
    if (mDocument)
        disconnect(mDocument, nullptr, this, nullptr);
    mDocument = document;
    mDocument->setParent(this);
    connect(mDocument, &TextDocument::changed, this, &TextArea::onDocumentChanged);
    mLayout.setDocument(mDocument);
    invalidateScreen();
}

// ---- text in and out ----

QByteArray TextArea::bytes() const
{
    return mDocument->bytes();
}

qsizetype TextArea::byteLength() const
{
    return mDocument->size();
}

TextDocument *TextArea::document() const
{
    return mDocument;
}

void TextArea::setBytes(const QByteArray &utf8)
{
    {
        // The guard ends before the view is reset, so a change notice raised by setText()
        // schedules no userTextChanged. The view then returns to the top left with the caret at 0
        // and any composed text dropped.
        const CodeWrite guard(mCodeWrites);
        mDocument->setText(utf8);
    }
    mTop = {};
    mLeftColumn = 0;
    mPreedit.clear();
    applySelection(0, 0, false);
    updateScrollBars();
}

QByteArray TextArea::selectedBytes() const
{
    if (mRectangular) {
        // Each line's piece of the rectangle, each followed by a line end.
        const TextLayoutModel::Place a = mLayout.place(mAnchor);
        const TextLayoutModel::Place c = mLayout.place(mCaret);
        const qint64 left = qMin(a.column, c.column);
        const qint64 right = qMax(a.column, c.column);
        QByteArray text;
        for (qsizetype line = qMin(a.line, c.line); line <= qMax(a.line, c.line); ++line) {
            const qsizetype from = mLayout.positionAt({ line, 0 }, double(left));
            const qsizetype to = mLayout.positionAt({ line, 0 }, double(right));
            text += mDocument->bytes().mid(from, to - from);
            text += '\n';
        }
        return text;
    }
    const qsizetype start = qMin(mAnchor, mCaret);
    const qsizetype end = qMax(mAnchor, mCaret);
    if (start == end)
        return {};
    // When everything is selected, the document's bytes are returned as they are, without mid().
    if (start == 0 && end == mDocument->size())
        return mDocument->bytes();
    return mDocument->bytes().mid(start, end - start);
}

// An edit from code that counts as the user's: it has kind Other, and userTextChanged is emitted
// at once instead of after the current event.
void TextArea::replaceSelection(const QByteArray &utf8)
{
    edit(qMin(mAnchor, mCaret), qMax(mAnchor, mCaret), utf8, TextDocument::EditKind::Other);
    reportPendingChange();
}

void TextArea::selectEverything()
{
    selectAll();
}

void TextArea::selectAll()
{
    applySelection(0, mDocument->size(), false);
}

void TextArea::setWrapping(bool on)
{
    // The layout's own flag is compared too, so a mismatch between mWrapping and the layout also
    // leads to relayout(). Wrapping hides the horizontal scroll bar because lines never pass the
    // width.
    const bool changed = on != mWrapping || mLayout.wrapping() != on;
    mWrapping = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (changed)
        relayout();
}

bool TextArea::isWrapping() const
{
    return mWrapping;
}

void TextArea::takeDocumentFrom(TextArea *source)
{
    if (!source || source == this)
        return;
    // Moves the source's document, and whatever history it keeps, into this area. The source gets
    // a fresh empty document and is reset to its start. The guard covers only this area's counter.
    const CodeWrite guard(mCodeWrites);
    TextDocument *old = mDocument;
    TextDocument *moved = source->mDocument;
    // Read before the source's layout is pointed at its new empty document, then handed to this
    // area's layout together with the moved document.
    const qsizetype longest = source->mLayout.knownLongestLineBytes();
    source->attachDocument(new TextDocument(source));
    source->mTop = {};
    source->mLeftColumn = 0;
    source->applySelection(0, 0, false);
    source->updateScrollBars();
    attachDocument(moved);
    mLayout.setKnownLongestLineBytes(longest);
    // Deleted only after attachDocument() has disconnected it and the layout has moved to the
    // moved document. Both areas emit documentReplaced only once both are in their final state.
    delete old;
    // As with a text set from code, the area shows the text from its start.
    mTop = {};
    mLeftColumn = 0;
    applySelection(0, 0, false);
    updateScrollBars();
    emit source->documentReplaced();
    emit documentReplaced();
}

void TextArea::resetDocument()
{
    // Empties the area by swapping in a new document instead of calling setText(), so whatever
    // history the old document kept is deleted with it.
    const CodeWrite guard(mCodeWrites);
    TextDocument *old = mDocument;
    attachDocument(new TextDocument(this));
    delete old;
    mTop = {};
    mLeftColumn = 0;
    mPreedit.clear();
    applySelection(0, 0, false);
    updateScrollBars();
    emit documentReplaced();
}

// ---- editing ----

bool TextArea::isUndoAvailable() const
{
    return mDocument->canUndo();
}

bool TextArea::isRedoAvailable() const
{
    return mDocument->canRedo();
}

bool TextArea::hasSelectedText() const
{
    return mAnchor != mCaret;
}

bool TextArea::isReadOnly() const
{
    return mReadOnly;
}

void TextArea::setReadOnly(bool readOnly)
{
    mReadOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

void TextArea::restoreAfterHistory(const TextDocument::Range &range)
{
    // Undo and redo are the user's edits. As in Qt's own text edits, the caret goes to the end
    // of what they touched, with nothing selected, so that typing on inserts there.
    applySelection(range.end, range.end, false);
    ensureCaretVisible();
    reportPendingChange();
}

void TextArea::undo()
{
    if (mReadOnly || !mDocument->canUndo())
        return;
    // mOwnEdit keeps onDocumentChanged() from shifting the caret; restoreAfterHistory() places it
    // at the end of the range instead.
    mOwnEdit = true;
    const TextDocument::Range range = mDocument->undo();
    mOwnEdit = false;
    restoreAfterHistory(range);
}

void TextArea::redo()
{
    if (mReadOnly || !mDocument->canRedo())
        return;
    mOwnEdit = true;
    const TextDocument::Range range = mDocument->redo();
    mOwnEdit = false;
    restoreAfterHistory(range);
}

void TextArea::copy()
{
    if (!hasSelectedText())
        return;
    QGuiApplication::clipboard()->setText(Utf8Text::decode(selectedBytes()));
}

void TextArea::cut()
{
    if (mReadOnly || !hasSelectedText())
        return;
    copy();
    // The range is empty, so only a selection can be removed here.
    deleteSelectionOr(mCaret, mCaret);
    reportPendingChange();
}

void TextArea::paste()
{
    // The clipboard's text exactly: "\r\n" and a lone "\r" are the user's bytes too.
    if (mReadOnly)
        return;
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    // An empty clipboard with nothing selected does nothing; with a selection, an empty clipboard
    // deletes the selection.
    if (text.isEmpty() && !hasSelectedText())
        return;
    edit(qMin(mAnchor, mCaret), qMax(mAnchor, mCaret), text, TextDocument::EditKind::Other);
    reportPendingChange();
}

void TextArea::edit(qsizetype from, qsizetype to, QByteArrayView text, TextDocument::EditKind kind)
{
    if (mRectangular) {
        mRectangular = false;
        viewport()->update();
        if (text.isEmpty()) {
            // Cutting or deleting a rectangle removes its piece of each line, last line first
            // so that the earlier pieces keep their places.
            const TextLayoutModel::Place a = mLayout.place(mAnchor);
            const TextLayoutModel::Place c = mLayout.place(mCaret);
            const double left = double(qMin(a.column, c.column));
            const double right = double(qMax(a.column, c.column));
            qsizetype caret = mCaret;
            mOwnEdit = true;
            // A caret left where the rectangle was would lie inside removed text. It goes to the
            // start of the topmost line's piece instead, because that line is handled last.
            for (qsizetype line = qMax(a.line, c.line); line >= qMin(a.line, c.line); --line) {
                const qsizetype start = mLayout.positionAt({ line, 0 }, left);
                const qsizetype end = mLayout.positionAt({ line, 0 }, right);
                if (end > start)
                    mDocument->replace(start, end - start, {}, kind);
                caret = start;
            }
            mOwnEdit = false;
            applySelection(caret, caret, false);
            ensureCaretVisible();
            return;
        }
        // Anything typed over a rectangle goes in at its corner, as at a plain caret.
        from = to = mCaret;
    }
    // A reversed range collapses to an empty one at `from`: from 10 and to 4 give 10 and 10.
    from = std::clamp<qsizetype>(from, 0, mDocument->size());
    to = std::clamp<qsizetype>(to, from, mDocument->size());
    // Nothing to do: the selection is left untouched and the document gets no empty edit.
    if (from == to && text.isEmpty())
        return;
    mOwnEdit = true;
    mDocument->replace(from, to - from, text, kind);
    mOwnEdit = false;
    // The caret lands after the inserted text: inserting "ab" at 5 puts it at 7, with nothing
    // selected.
    const qsizetype caret = from + text.size();
    applySelection(caret, caret, false);
    ensureCaretVisible();
}

void TextArea::insertTyped(const QByteArray &text, TextDocument::EditKind kind)
{
    if (mReadOnly)
        return;
    edit(qMin(mAnchor, mCaret), qMax(mAnchor, mCaret), text, kind);
}

void TextArea::deleteSelectionOr(qsizetype from, qsizetype to)
{
    if (mReadOnly)
        return;
    // A rectangular selection skips the first branch. Any non-empty range then reaches edit(),
    // whose rectangular branch removes the rectangle instead of that range.
    if (hasSelectedText() && !mRectangular)
        edit(qMin(mAnchor, mCaret), qMax(mAnchor, mCaret), {}, TextDocument::EditKind::Deleting);
    else if (from != to)
        edit(qMin(from, to), qMax(from, to), {}, TextDocument::EditKind::Deleting);
}

void TextArea::onDocumentChanged(qsizetype position, qsizetype removed, qsizetype added)
{
    // The layout always follows the document. The caret follows only edits that edit() did not
    // make, because edit() places the caret itself.
    mLayout.documentChanged(position, removed, added);
    if (!mOwnEdit) {
        // An edit made elsewhere (assistive technology, code): positions after it move along.
        const auto shift = [&](qsizetype p) {
            // Example with an edit at 10 removing 3 and adding 5: 15 becomes 17, and 12, inside
            // the removed bytes, becomes 10. With nothing removed, a position at exactly 10 stays
            // put, so text inserted at the caret lands after it.
            if (p >= position + removed && !(removed == 0 && p == position))
                return p + added - removed;
            if (p > position)
                return position;
            return p;
        };
        const qsizetype caret = mCaret;
        const qsizetype anchor = mAnchor;
        mAnchor = std::clamp<qsizetype>(shift(mAnchor), 0, mDocument->size());
        mCaret = std::clamp<qsizetype>(shift(mCaret), 0, mDocument->size());
        if (mCaret != caret)
            emit cursorPositionChanged();
        if (mCaret != caret || mAnchor != anchor)
            emit selectionChanged();
        // The edit may have removed the top line, so the view starts over at the first line.
        if (!mLayout.lineExists(mTop.line))
            mTop = {};
    }
    invalidateScreen();
    // Only one queued call is pending at a time, and reportPendingChange() clears the flag. Many
    // edits inside one event therefore give one userTextChanged.
    if (mCodeWrites == 0) {
        if (!mChangePending) {
            mChangePending = true;
            // Edits are reported right after the event that made them (see event() and
            // viewportEvent()); this catches one made any other way.
            QMetaObject::invokeMethod(this, &TextArea::reportPendingChange, Qt::QueuedConnection);
        }
    }
    // edit() ends with ensureCaretVisible(), which already places the view and refreshes the bars;
    // other edits are clamped here.
    if (!mOwnEdit) {
        clampTop();
        updateScrollBars();
    }
}

void TextArea::reportPendingChange()
{
    // Emits at most once per change marked in onDocumentChanged(). The call queued there finds the
    // flag already cleared when the event already reported the change.
    if (!mChangePending)
        return;
    mChangePending = false;
    emit userTextChanged();
}

bool TextArea::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The keys the area handles itself win over application shortcuts of the same keys.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver these keys to keyPressEvent instead of to
        // shortcuts. Printable keys without Ctrl, Meta or Alt are claimed too, so that single-key
        // shortcuts do not eat typing.
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)
            || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo)
            || key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll)
            || key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y)
            || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z)
            || (!key->text().isEmpty() && key->text().at(0).isPrint()
                && !(key->modifiers()
                     & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)))) {
            event->accept();
            return true;
        }
    }
    // Every event the widget handles ends by reporting its edits, so userTextChanged comes right
    // after the key press, drop or input-method event that made them.
    const bool handled = QAbstractScrollArea::event(event);
    reportPendingChange();
    return handled;
}

bool TextArea::viewportEvent(QEvent *event)
{
    // Mouse, wheel and drop events reach the viewport, not the widget, so they report their edits
    // here.
    const bool handled = QAbstractScrollArea::viewportEvent(event);
    reportPendingChange();
    return handled;
}

bool TextArea::focusNextPrevChild(bool next)
{
    // Tab is typed into the text; only Shift+Tab (Backtab) leaves the area.
    if (next)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- caret and selection ----

qsizetype TextArea::caretPosition() const
{
    return mCaret;
}

qsizetype TextArea::anchorPosition() const
{
    return mAnchor;
}

void TextArea::setSelection(qsizetype anchor, qsizetype caret)
{
    // The rectangular flag is cleared before applySelection(), so the signals and the repaint see
    // a plain selection; setRectangularSelection() sets it again afterwards.
    const QByteArray &text = mDocument->bytes();
    mRectangular = false;
    applySelection(TextNavigation::sequenceStart(text, anchor),
                   TextNavigation::sequenceStart(text, caret), false);
    ensureCaretVisible();
}

void TextArea::setRectangularSelection(qsizetype anchor, qsizetype caret)
{
    setSelection(anchor, caret);
    mRectangular = true;
    viewport()->update();
}

bool TextArea::hasRectangularSelection() const
{
    return mRectangular;
}

void TextArea::applySelection(qsizetype anchor, qsizetype caret, bool keepColumn)
{
    anchor = std::clamp<qsizetype>(anchor, 0, mDocument->size());
    caret = std::clamp<qsizetype>(caret, 0, mDocument->size());
    const bool caretMoved = caret != mCaret;
    // Moving an empty caret is not a selection change. Example: from 5/5 to 7/7, the first test
    // holds but the second does not, so only cursorPositionChanged is emitted.
    const bool selectionChanged
        = (anchor != mAnchor || caret != mCaret) && (anchor != caret || mAnchor != mCaret);
    mAnchor = anchor;
    mCaret = caret;
    // Only vertical moves keep the preferred column; any other move forgets it, and verticalMove()
    // then takes the column from the caret again.
    if (!keepColumn)
        mPreferredColumn = -1;
    mCaretShown = true;
    // The caret is shown right away and the blink starts over, so it never vanishes just as it
    // moves. Input methods hear of the move only while the area has the focus.
    if (mFocused)
        restartBlink();
    viewport()->update();
    if (mFocused)
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition
                                               | Qt::ImAnchorPosition | Qt::ImSurroundingText
                                               | Qt::ImCurrentSelection);
    if (caretMoved)
        emit cursorPositionChanged();
    if (selectionChanged)
        emit this->selectionChanged();
}

void TextArea::moveCaret(qsizetype position, bool select, bool keepColumn)
{
    if (!select)
        mRectangular = false;
    // The document is told to break its undo group only when the caret really moves.
    if (position != mCaret)
        mDocument->breakUndoGroup();
    applySelection(select ? mAnchor : position, position, keepColumn);
    ensureCaretVisible();
}

qsizetype TextArea::verticalMove(qsizetype position, qint64 rows)
{
    const TextLayoutModel::Place place = mLayout.place(position);
    // The column is taken on the first vertical move and kept across later ones. Example: from
    // column 20, Down onto a 5-column line and Down again aims at column 20, not at the short
    // line's end.
    if (mPreferredColumn < 0)
        mPreferredColumn = double(place.column);
    TextLayoutModel::RowRef row { place.line, place.row };
    bool moved = false;
    for (qint64 i = 0; i < qAbs(rows); ++i) {
        if (!(rows > 0 ? mLayout.nextRow(row) : mLayout.previousRow(row)))
            break;
        moved = true;
    }
    // When no row lies that way, the caret goes to the start or the end of the whole text.
    if (!moved)
        return rows > 0 ? mDocument->size() : 0;
    return mLayout.positionAt(row, mPreferredColumn);
}

qsizetype TextArea::rowHome(qsizetype position)
{
    const TextLayoutModel::Place place = mLayout.place(position);
    const qsizetype start = mLayout.rowStartPosition({ place.line, place.row });
    // Home again on a wrapped row goes on to the start of the line.
    if (start == position && place.row > 0)
        return mLayout.lineStart(place.line);
    return start;
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    using Kind = TextDocument::EditKind;
    // The line index is used by End and by the rectangle's Right arrow to find line ends.
    const LineIndex &lines = mDocument->lines();
    const auto lineEndOf = [&](qsizetype p) {
        return lines.lineEnd(lines.lineOf(p));
    };
    const auto key = [event](QKeySequence::StandardKey k) {
        return event->matches(k);
    };
    const QKeyCombination combination = event->keyCombination();
    const bool alt = event->modifiers() & Qt::AltModifier;

    if (key(QKeySequence::Undo)) {
        undo();
    } else if (key(QKeySequence::Redo) || combination == QKeyCombination(Qt::CTRL, Qt::Key_Y)
               || combination == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z)) {
        // Ctrl+Y and Ctrl+Shift+Z redo on every platform, besides the platform's own Redo key.
        redo();
    } else if (key(QKeySequence::Copy)) {
        copy();
    } else if (key(QKeySequence::Cut)) {
        cut();
    } else if (key(QKeySequence::Paste)) {
        paste();
    } else if (key(QKeySequence::SelectAll)) {
        selectAll();
    } else if (alt && (event->modifiers() & Qt::ShiftModifier)
               && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right
                   || event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // Alt+Shift with the arrows grows a rectangular selection.
        const qsizetype anchor = mRectangular ? mAnchor : mCaret;
        // A rectangle starts with its corner at the caret; a plain selection's anchor is dropped.
        qsizetype to = mCaret;
        if (event->key() == Qt::Key_Left)
            to = TextNavigation::previousCluster(mDocument->bytes(), mCaret);
        else if (event->key() == Qt::Key_Right)
            to = qMin(TextNavigation::nextCluster(mDocument->bytes(), mCaret), lineEndOf(mCaret));
        else
            to = verticalMove(mCaret, event->key() == Qt::Key_Up ? -1 : 1);
        // Right cannot pass the line's end, so a rectangle never reaches onto the next line.
        moveCaret(to, true, event->key() == Qt::Key_Up || event->key() == Qt::Key_Down);
        // Set after moveCaret(), which kept the old anchor, so that the corner stays where the
        // rectangle began.
        mAnchor = anchor;
        mRectangular = true;
        viewport()->update();
    } else if (key(QKeySequence::MoveToNextChar) || key(QKeySequence::SelectNextChar)) {
        const bool select = key(QKeySequence::SelectNextChar);
        // Without Shift, an arrow collapses a selection to its end on that side instead of moving
        // one character.
        if (!select && hasSelectedText())
            moveCaret(qMax(mAnchor, mCaret), false);
        else
            moveCaret(TextNavigation::nextCluster(mDocument->bytes(), mCaret), select);
    } else if (key(QKeySequence::MoveToPreviousChar) || key(QKeySequence::SelectPreviousChar)) {
        const bool select = key(QKeySequence::SelectPreviousChar);
        if (!select && hasSelectedText())
            moveCaret(qMin(mAnchor, mCaret), false);
        else
            moveCaret(TextNavigation::previousCluster(mDocument->bytes(), mCaret), select);
    } else if (key(QKeySequence::MoveToNextWord) || key(QKeySequence::SelectNextWord)) {
        moveCaret(TextNavigation::nextWord(mDocument->bytes(), mCaret),
                  key(QKeySequence::SelectNextWord));
    } else if (key(QKeySequence::MoveToPreviousWord) || key(QKeySequence::SelectPreviousWord)) {
        moveCaret(TextNavigation::previousWord(mDocument->bytes(), mCaret),
                  key(QKeySequence::SelectPreviousWord));
    } else if (key(QKeySequence::MoveToNextLine) || key(QKeySequence::SelectNextLine)) {
        moveCaret(verticalMove(mCaret, 1), key(QKeySequence::SelectNextLine), true);
    } else if (key(QKeySequence::MoveToPreviousLine) || key(QKeySequence::SelectPreviousLine)) {
        moveCaret(verticalMove(mCaret, -1), key(QKeySequence::SelectPreviousLine), true);
    } else if (key(QKeySequence::MoveToNextPage) || key(QKeySequence::SelectNextPage)) {
        // A page is the visible rows less one, so one row stays on screen: 20 visible rows move
        // 19. The new top is set before moveCaret(), so that ensureCaretVisible() finds the caret
        // on the new page.
        const int page = qMax(1, visibleRowCount() - 1);
        TextLayoutModel::RowRef top = mTop;
        for (int i = 0; i < page && mLayout.nextRow(top); ++i) { }
        const qsizetype to = verticalMove(mCaret, page);
        setTop(top);
        moveCaret(to, key(QKeySequence::SelectNextPage), true);
    } else if (key(QKeySequence::MoveToPreviousPage) || key(QKeySequence::SelectPreviousPage)) {
        const int page = qMax(1, visibleRowCount() - 1);
        TextLayoutModel::RowRef top = mTop;
        for (int i = 0; i < page && mLayout.previousRow(top); ++i) { }
        const qsizetype to = verticalMove(mCaret, -page);
        setTop(top);
        moveCaret(to, key(QKeySequence::SelectPreviousPage), true);
    } else if (key(QKeySequence::MoveToStartOfLine) || key(QKeySequence::SelectStartOfLine)
               || key(QKeySequence::MoveToStartOfBlock) || key(QKeySequence::SelectStartOfBlock)) {
        const bool select
            = key(QKeySequence::SelectStartOfLine) || key(QKeySequence::SelectStartOfBlock);
        moveCaret(rowHome(mCaret), select);
    } else if (key(QKeySequence::MoveToEndOfLine) || key(QKeySequence::SelectEndOfLine)
               || key(QKeySequence::MoveToEndOfBlock) || key(QKeySequence::SelectEndOfBlock)) {
        const bool select
            = key(QKeySequence::SelectEndOfLine) || key(QKeySequence::SelectEndOfBlock);
        // End goes to the end of the whole line, even on a wrapped row, while Home stops at the
        // row's start first.
        moveCaret(lineEndOf(mCaret), select);
    } else if (key(QKeySequence::MoveToStartOfDocument)
               || key(QKeySequence::SelectStartOfDocument)) {
        moveCaret(0, key(QKeySequence::SelectStartOfDocument));
    } else if (key(QKeySequence::MoveToEndOfDocument) || key(QKeySequence::SelectEndOfDocument)) {
        moveCaret(mDocument->size(), key(QKeySequence::SelectEndOfDocument));
    } else if (key(QKeySequence::DeleteStartOfWord)) {
        deleteSelectionOr(TextNavigation::previousWord(mDocument->bytes(), mCaret), mCaret);
    } else if (key(QKeySequence::DeleteEndOfWord)) {
        deleteSelectionOr(mCaret, TextNavigation::nextWord(mDocument->bytes(), mCaret));
    } else if (event->key() == Qt::Key_Backspace
               && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        // Backspace counts only with no modifier, Shift or the keypad flag; other combinations go
        // through the DeleteStartOfWord test or on to plain text.
        deleteSelectionOr(
            lastCodePointStart(mDocument->bytes(),
                               TextNavigation::previousCluster(mDocument->bytes(), mCaret), mCaret),
            mCaret);
    } else if (key(QKeySequence::Delete)) {
        deleteSelectionOr(mCaret, TextNavigation::nextCluster(mDocument->bytes(), mCaret));
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insertTyped(QByteArray("\n"), Kind::Typing);
    } else if (event->key() == Qt::Key_Tab
               && !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        insertTyped(QByteArray("\t"), Kind::Typing);
    } else {
        const QString text = event->text();
        // With Ctrl, Meta or Alt a key is a command (a menu's mnemonic, say), not text.
        const bool command
            = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
        // Surrogates count as printable, so a character outside the Basic Multilingual Plane
        // arrives as a pair and is inserted whole.
        const bool printable = !text.isEmpty()
            && std::all_of(text.begin(), text.end(),
                           [](QChar c) { return c.isPrint() || c.isSurrogate(); });
        if (printable && !command) {
            insertTyped(text.toUtf8(), Kind::Typing);
        } else {
            // An ignored key goes on to the parent widget, so menu mnemonics and shortcuts still
            // work.
            event->ignore();
            return;
        }
    }
    event->accept();
}

// ---- input methods ----

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    const QByteArray &text = mDocument->bytes();
    if (!mReadOnly && (!event->commitString().isEmpty() || event->replacementLength() != 0)) {
        qsizetype from = qMin(mAnchor, mCaret);
        qsizetype to = qMax(mAnchor, mCaret);
        // The replacement range is counted in UTF-16 units from the caret and converted to bytes.
        // Example: caret at 2 in "ab", start -2 and length 2 replace bytes 0 to 2. Without a
        // replacement, the commit string replaces the selection.
        if (event->replacementLength() != 0 || event->replacementStart() != 0) {
            from = stepUtf16(text, mCaret, event->replacementStart());
            to = stepUtf16(text, from, event->replacementLength());
        }
        edit(from, to, event->commitString().toUtf8(), TextDocument::EditKind::Typing);
    }
    // Composed text is only drawn and never enters the document until the input method commits it.
    if (mPreedit != event->preeditString()) {
        mPreedit = event->preeditString();
        ensureCaretVisible();
        viewport()->update();
    }
    event->accept();
}

QString TextArea::surroundingText(qsizetype &windowStart) const
{
    // A bounded stretch of the caret's line around the caret, cut at character starts.
    const QByteArray &text = mDocument->bytes();
    const LineIndex &lines = mDocument->lines();
    const qsizetype line = lines.lineOf(mCaret);
    // The window is at most 1024 bytes on each side of the caret, inside the caret's line.
    qsizetype start = qMax(lines.lineStart(line), mCaret - kSurroundingBytes);
    qsizetype end = qMin(lines.lineEnd(line), mCaret + kSurroundingBytes);
    // Moves the start past continuation bytes, so that decoding begins on a character.
    while (start < mCaret && (static_cast<uchar>(text[start]) & 0xC0) == 0x80)
        ++start;
    end = TextNavigation::sequenceStart(text, end);
    windowStart = start;
    return Utf8Text::decode(text, start, end);
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const auto unitsBetween = [this](qsizetype from, qsizetype to) {
        return Utf8Text::decode(mDocument->bytes(), from, to).size();
    };
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        const QRect rect = caretRect();
        // Input methods expect widget coordinates, while caretRect() gives viewport coordinates.
        return QRect(viewport()->mapTo(this, rect.topLeft()), rect.size());
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition: {
        qsizetype start = 0;
        surroundingText(start);
        // Counted in UTF-16 units from the window's start, the same text that ImSurroundingText
        // returns.
        return int(unitsBetween(start, mCaret));
    }
    case Qt::ImSurroundingText: {
        qsizetype start = 0;
        return surroundingText(start);
    }
    case Qt::ImCurrentSelection: {
        const qsizetype from = qMin(mAnchor, mCaret);
        // The selection handed to an input method stops 64 KiB after its start.
        const qsizetype to = qMin(qMax(mAnchor, mCaret), from + kImSelectionBytes);
        return Utf8Text::decode(mDocument->bytes(), from, to);
    }
    case Qt::ImAnchorPosition: {
        qsizetype start = 0;
        const QString window = surroundingText(start);
        // An anchor outside the window is clamped to its edges: one before the window reports 0.
        const qsizetype anchor
            = std::clamp<qsizetype>(mAnchor, start, start + window.toUtf8().size());
        return int(unitsBetween(start, anchor));
    }
    case Qt::ImHints:
        // Multi-line text without predictions.
        return int(Qt::ImhMultiLine | Qt::ImhNoPredictiveText);
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- geometry ----

int TextArea::visibleRowCount() const
{
    // Whole rows only, and at least one, so that page moves and clamping always have a row to
    // count.
    return qMax(1, viewport()->height() / mRowHeight);
}

qint64 TextArea::visibleColumnCount() const
{
    return qMax<qint64>(1, qint64(viewport()->width() / mAdvance));
}

qint64 TextArea::wrapColumnsForWidth() const
{
    // At least two columns, so that even a very narrow area wraps at a usable width: 300 pixels at
    // 8.4 per cell give 35.
    return qMax<qint64>(2, qint64(viewport()->width() / mAdvance));
}

void TextArea::relayout()
{
    // The first byte shown stays at the top when the rows are counted anew.
    const qsizetype topByte = mLayout.rowStartPosition(mTop);
    // A width of 0 columns tells the layout not to wrap.
    mLayout.setWrapColumns(mWrapping ? wrapColumnsForWidth() : 0);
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
    // A width change while hidden leaves the wrap width out of date; otherwise only the work that
    // was put off while hidden is done.
    if (mWrapping && wrapColumnsForWidth() != mLayout.wrapColumns()) {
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
    if (mWrapping && wrapColumnsForWidth() != mLayout.wrapColumns())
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
    // Row counts depend on the viewport's height, which is not settled while hidden; showEvent()
    // catches up.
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
    // Example: with 10 visible rows and only 3 rows after the top, seen ends at 4. The top is then
    // moved back 9 rows from the last row, so that the last row ends the page.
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
    // Setting the values below would call scrollContentsBy(); the flag keeps those calls from
    // moving the view again.
    mSyncingBars = true;
    QScrollBar *vertical = verticalScrollBar();
    const int rows = visibleRowCount();
    const qint64 total = mLayout.estimatedTotalRows();
    const qint64 top = mLayout.estimatedRowsBefore(mTop.line) + mTop.row;
    const qint64 maximum = qMax<qint64>(0, total - rows);
    // The maximum is at least the current top, because the estimates can put the top past total -
    // rows, and the value would be cut off.
    vertical->setRange(0, int(qMin<qint64>(INT_MAX, qMax(maximum, top))));
    vertical->setPageStep(rows);
    vertical->setValue(int(qMin<qint64>(INT_MAX, top)));

    QScrollBar *horizontal = horizontalScrollBar();
    if (mWrapping) {
        horizontal->setRange(0, 0);
    } else {
        const qint64 columns = visibleColumnCount();
        // One column more than the longest line leaves room for the caret after its last
        // character.
        const qint64 widest = mLayout.longestLineBytes() + 1;
        // The range always includes the current left column, so a caret scrolled past the estimate
        // keeps its place.
        const qint64 hmax = qMax<qint64>(qMax<qint64>(0, widest - columns), mLeftColumn);
        horizontal->setRange(0, int(qMin<qint64>(INT_MAX, hmax)));
        horizontal->setPageStep(int(qMin<qint64>(INT_MAX, columns)));
        horizontal->setValue(int(qMin<qint64>(INT_MAX, mLeftColumn)));
    }
    mSyncingBars = false;
}

void TextArea::scrollContentsBy(int dx, int dy)
{
    if (mSyncingBars)
        return;
    if (dy != 0) {
        // The vertical bar's value is an estimated row number; the layout turns it back into a
        // line and row.
        mTop = mLayout.rowAtEstimate(verticalScrollBar()->value());
        clampTop();
    }
    if (dx != 0)
        mLeftColumn = horizontalScrollBar()->value();
    invalidateScreen();
    viewport()->update();
}

void TextArea::ensureCaretVisible()
{
    const TextLayoutModel::Place place = mLayout.place(mCaret);
    const TextLayoutModel::RowRef caretRow { place.line, place.row };
    const int rows = visibleRowCount();
    // A caret above the view becomes the top row. Otherwise at most one page is walked from the
    // top; when the caret is not found there, it becomes the last visible row.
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
        // Composed text counts as one column per UTF-16 unit, so the caret after it is kept in
        // view too.
        if (!mPreedit.isEmpty())
            caretColumn += mPreedit.size();
        // Scrolls with a quarter page of margin. Example: 80 columns, caret at 100 and left at 0
        // give 100 - 80 + 1 + 20 = 41, so the caret shows at column 59.
        if (caretColumn < mLeftColumn)
            mLeftColumn = qMax<qint64>(0, caretColumn - columns / 4);
        else if (caretColumn >= mLeftColumn + columns)
            mLeftColumn = caretColumn - columns + 1 + columns / 4;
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
    // One row more than fits whole, so that a partly visible last row is drawn too.
    const int rows = viewport()->height() / mRowHeight + 1;
    const qint64 columns = visibleColumnCount();
    TextLayoutModel::RowRef ref = mTop;
    const LineIndex &lines = mDocument->lines();
    for (int i = 0; i < rows; ++i) {
        ScreenRow row;
        row.ref = ref;
        row.lineEnd = lines.lineEnd(ref.line);
        if (mWrapping) {
            row.start = mLayout.rowStartPosition(ref);
            row.end = mLayout.rowEndPosition(ref);
        } else {
            // Without wrapping, a row holds only the bytes between the left column and the right
            // edge.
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
    const TextLayoutModel::Place place = mLayout.place(position);
    const std::vector<ScreenRow> &rows = screenRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].ref.line == place.line && rows[i].ref.row == place.row)
            return int(i);
    }
    // -1 means the position is not on screen; caretRect() then uses the first row.
    return -1;
}

QPointF TextArea::gridPoint(qint64 column, int screenRow) const
{
    return QPointF(double(column - (mWrapping ? 0 : mLeftColumn)) * mAdvance,
                   double(screenRow) * mRowHeight);
}

QRect TextArea::caretRect() const
{
    const int index = screenRowOf(mCaret);
    const qint64 column = mLayout.place(mCaret).column;
    const QPointF at = gridPoint(column, qMax(0, index));
    return QRect(qRound(at.x()), qRound(at.y()), 1, mRowHeight);
}

QRect TextArea::characterRect(qsizetype position) const
{
    if (position < 0 || position > mDocument->size())
        return {};
    const int index = screenRowOf(position);
    if (index < 0)
        return {};
    const TextLayoutModel::Place place = mLayout.place(position);
    const LineIndex &lines = mDocument->lines();
    const qsizetype lineEnd = lines.lineEnd(place.line);
    qint64 cells = 1;
    if (position < lineEnd) {
        const TextCells::Cluster cluster
            = TextCells::next(mDocument->bytes().constData() + position, lineEnd - position);
        // A tab's width depends on the column it starts at. A position at the line's end gets one
        // cell.
        cells = cluster.kind == TextCells::Kind::Tab ? TextCells::tabCells(place.column)
                                                     : cluster.cells;
    }
    const QPointF at = gridPoint(place.column, index);
    const QRect rect(qRound(at.x()), qRound(at.y()), qMax(1, qRound(double(cells) * mAdvance)),
                     mRowHeight);
    // A character off screen gets an empty rectangle.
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
    // Below the text: the last row's end when the rows fill the view, or the last line's end when
    // the text ends above the bottom.
    if (index >= int(rows.size()))
        return index >= visibleRowCount() ? rows.back().end : rows.back().lineEnd;
    // The column can be fractional; the layout decides which side of a cell a click falls on.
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
    // Includes the partly visible row below the last whole one.
    const size_t shown = qMin(rows.size(), size_t(visibleRowCount()) + 1);
    return rows[shown - 1].end;
}

// ---- painting ----

void TextArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // The viewport paints no background itself, so the damaged rectangle is filled first.
    painter.fillRect(event->rect(), kPaper);
    painter.setFont(font());
    const std::vector<ScreenRow> &rows = screenRows();
    const TextLayoutModel::Place caret = mLayout.place(mCaret);
    for (size_t i = 0; i < rows.size(); ++i)
        paintRow(painter, rows[i], int(i), caret);
}

void TextArea::paintRow(QPainter &painter, const ScreenRow &row, int index,
                        const TextLayoutModel::Place &caret)
{
    const double top = double(index) * mRowHeight;
    const QByteArrayView text = mLayout.lineText(row.ref.line);
    const qsizetype lineStart = mLayout.lineStart(row.ref.line);
    LineLayout &layout = mLayout.layoutOf(row.ref.line);
    const qint64 left = mWrapping ? 0 : mLeftColumn;
    // One column past the edge, so that a partly visible cell is drawn; a wrapped row is drawn to
    // its end.
    const qint64 until = mWrapping ? LineLayout::kNoWrap : left + visibleColumnCount() + 1;
    const LineLayout::State from = layout.drawFrom(text, row.ref.row, left);
    const bool focused = mFocused;
    const TextRowPainter rowPainter(painter, { mAdvance, mRowHeight, mBaseline, left }, mBoxFont);

    std::vector<LineLayout::Piece> pieces;
    qint64 endColumn = 0;
    layout.forEachPiece(text, from, row.ref.row, until, [&](const LineLayout::Piece &piece) {
        pieces.push_back(piece);
        endColumn = piece.column + piece.cells;
    });

    // The selection behind the text, shown only while the area has the focus.
    if (focused && mRectangular) {
        const TextLayoutModel::Place a = mLayout.place(mAnchor);
        const TextLayoutModel::Place c = mLayout.place(mCaret);
        // A rectangle covers the same columns on every row of every line between its corners.
        if (row.ref.line >= qMin(a.line, c.line) && row.ref.line <= qMax(a.line, c.line))
            rowPainter.fillColumns(qMin(a.column, c.column), qMax(a.column, c.column), top);
    } else if (focused && mAnchor != mCaret) {
        const qsizetype selStart = qMin(mAnchor, mCaret);
        const qsizetype selEnd = qMax(mAnchor, mCaret);
        rowPainter.fillSelection(pieces, selStart - lineStart, selEnd - lineStart, top);
        // A selected line end shows as one more cell.
        const bool lastRow = mLayout.rowEndPosition(row.ref) >= row.lineEnd;
        // The extra cell is drawn only on a line's last row, and only when the selection runs past
        // the line's end.
        if (lastRow && selStart <= row.lineEnd && selEnd > row.lineEnd)
            rowPainter.fillColumns(endColumn, endColumn + 1, top);
    }

    // Text being composed by an input method goes in at the caret: the rest of the row moves
    // right to make room for it.
    const bool onCaretRow = caret.line == row.ref.line && caret.row == row.ref.row;
    const bool composing = focused && !mPreedit.isEmpty() && onCaretRow;
    const double composedWidth
        = composing ? QFontMetricsF(font()).horizontalAdvance(mPreedit) : 0.0;
    // The composed text's width is passed in so that the rest of the row shifts right from the
    // caret's byte.
    rowPainter.drawPieces(pieces, text.data(), top, composing ? mCaret - lineStart : -1,
                          composedWidth);

    // The caret, after the text being composed.
    if (!focused || !onCaretRow)
        return;
    double x = rowPainter.x(caret.column);
    if (composing) {
        QFont underlined = font();
        underlined.setUnderline(true);
        painter.save();
        painter.setFont(underlined);
        painter.drawText(QPointF(x, top + mBaseline), mPreedit);
        painter.restore();
        // The caret moves past the composed text, where the committed text will end.
        x += composedWidth;
    }
    // Cleared by the blink timer every half period.
    if (mCaretShown)
        painter.fillRect(QRectF(x, top, 1, mRowHeight), kText);
}

// ---- caret blinking, focus ----

void TextArea::restartBlink()
{
    mCaretShown = true;
    const int period = QApplication::cursorFlashTime();
    // The caret toggles twice per flash period: 1000 ms toggles every 500. A period of zero or
    // less keeps the caret steady.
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
        // Only the caret's rectangle, widened by 2 pixels, is repainted.
        viewport()->update(caretRect().adjusted(-2, 0, 2, 0));
        return;
    }
    if (event->timerId() == mAutoScrollTimer.timerId()) {
        autoScrollStep();
        return;
    }
    // This timer only marks the double-click interval; it runs out without doing anything else.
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
    restartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TextArea::focusOutEvent(QFocusEvent *event)
{
    mFocused = false;
    stopBlink();
    // A drag does not survive losing the focus, so moves and timer steps stop extending the
    // selection.
    mMouseSelecting = false;
    mAutoScrollTimer.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

// ---- mouse ----

void TextArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const qsizetype position = positionAt(point);
    mMousePoint = point;
    mMouseSelecting = true;
    mDocument->breakUndoGroup();
    // A third click counts only while the double click's timer runs and near where the double
    // click was.
    if (mTripleClickTimer.isActive()
        && (point - mTripleClickPoint).manhattanLength()
            < QApplication::styleHints()->startDragDistance()) {
        // A third click selects the line with its terminator.
        mTripleClickTimer.stop();
        const LineIndex &lines = mDocument->lines();
        const qsizetype line = lines.lineOf(position);
        mUnit = Unit::Line;
        mOriginStart = lines.lineStart(line);
        // The line's terminator is selected too, so that Cut takes the whole line.
        mOriginEnd = lines.lineNextStart(line);
        mRectangular = false;
        applySelection(mOriginStart, mOriginEnd, false);
        ensureCaretVisible();
        return;
    }
    mUnit = Unit::Character;
    // Read before the selection is set and applied after, so Alt+Shift+click makes a rectangle
    // from the old anchor.
    const bool rectangular = event->modifiers() & Qt::AltModifier;
    if (event->modifiers() & Qt::ShiftModifier) {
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
    const TextNavigation::Range word = TextNavigation::wordAt(mDocument->bytes(), position);
    mUnit = Unit::Word;
    mOriginStart = word.start;
    mOriginEnd = word.end;
    mMouseSelecting = true;
    mRectangular = false;
    applySelection(word.start, word.end, false);
    mTripleClickPoint = point;
    // Opens the window for a triple click, checked in mousePressEvent().
    mTripleClickTimer.start(QApplication::doubleClickInterval(), this);
}

void TextArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!mMouseSelecting || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    mMousePoint = event->position().toPoint();
    const QRect area = viewport()->rect();
    // Outside the viewport, a 50 ms timer keeps scrolling while the mouse stays still.
    if (area.contains(mMousePoint))
        mAutoScrollTimer.stop();
    else if (!mAutoScrollTimer.isActive())
        mAutoScrollTimer.start(50, this);
    // The selection follows the nearest point inside the viewport.
    const QPoint inside(std::clamp(mMousePoint.x(), 0, qMax(0, area.width() - 1)),
                        std::clamp(mMousePoint.y(), 0, qMax(0, area.height() - 1)));
    const qsizetype position = positionAt(inside);
    switch (mUnit) {
    case Unit::Character:
        applySelection(mAnchor, position, false);
        break;
    case Unit::Word: {
        const TextNavigation::Range word = TextNavigation::wordAt(mDocument->bytes(), position);
        // The double-clicked word stays selected either way. Example: in "foo bar baz",
        // double-clicking "bar" (4 to 7) and dragging onto "foo" selects 7 down to 0.
        if (position < mOriginStart)
            applySelection(mOriginEnd, word.start, false);
        else
            applySelection(mOriginStart, qMax(word.end, mOriginEnd), false);
        break;
    }
    case Unit::Line: {
        const LineIndex &lines = mDocument->lines();
        const qsizetype line = lines.lineOf(position);
        // As with words, the triple-clicked line stays selected, and the selection grows by whole
        // lines.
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
    if (delta.y() == 0 || qAbs(delta.x()) > qAbs(delta.y())
        || (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A notch is 120 units times the lines per notch. Remainders carry over, so small touchpad
    // deltas add up: 20 units at 3 lines give 60, no row yet, and the 60 is kept.
    mWheelRemainder += delta.y() * QApplication::wheelScrollLines();
    const int rows = mWheelRemainder / 120;
    mWheelRemainder -= rows * 120;
    TextLayoutModel::RowRef top = mTop;
    for (int i = 0; i < qAbs(rows); ++i) {
        // A positive delta turns the wheel away from the user and scrolls back towards the start.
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
    // One row per step, every 50 ms while the mouse is outside.
    if (mMousePoint.y() < 0)
        mLayout.previousRow(top);
    else if (mMousePoint.y() >= area.height())
        mLayout.nextRow(top);
    if (!mWrapping) {
        // Four columns a step sideways, only without wrapping.
        if (mMousePoint.x() < 0)
            mLeftColumn = qMax<qint64>(0, mLeftColumn - 4);
        else if (mMousePoint.x() >= area.width())
            mLeftColumn += 4;
    }
    setTop(top);
    viewport()->update();
    const QPoint inside(std::clamp(mMousePoint.x(), 0, qMax(0, area.width() - 1)),
                        std::clamp(mMousePoint.y(), 0, qMax(0, area.height() - 1)));
    // Word and line drags grow only when the mouse moves.
    if (mUnit == Unit::Character)
        applySelection(mAnchor, positionAt(inside), false);
}

void TextArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        mMouseSelecting = false;
        mAutoScrollTimer.stop();
        // What the mouse selected becomes the X11 selection, for a middle click elsewhere.
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Copied only on the left button's release, and only on systems with a selection
        // clipboard.
        if (hasSelectedText() && clipboard->supportsSelection())
            clipboard->setText(Utf8Text::decode(selectedBytes()), QClipboard::Selection);
        return;
    }
    // Middle click pastes the selection clipboard at the click point, not over the selection; the
    // edit is reported through viewportEvent().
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
    // A hidden area offers no menu, and contextMenuEvent() then ignores the event.
    if (isHidden())
        return nullptr;
    auto *menu = new QMenu(parent);
    const auto addItem = [this, menu](const QString &text) {
        QAction *action = menu->addAction(text);
        // The items only emit their text; ContainerTextArea::HandleContextmenuClick runs the
        // operation.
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
    // The menu is deleted as soon as exec() returns.
    const std::unique_ptr<QMenu> menu(createContextMenu(this));
    if (!menu) {
        event->ignore();
        return;
    }
    menu->exec(event->globalPos());
    event->accept();
}

void TextArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a drag whose first item DroppedFile accepts is offered the drop; anything else, such as
    // plain text, is ignored.
    if (!DroppedFile::FirstPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void TextArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (!DroppedFile::FirstPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void TextArea::dropEvent(QDropEvent *event)
{
    const QString path = DroppedFile::FirstPath(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The path is passed on; the area's text is not touched.
    emit fileDropped(path);
}

void TextArea::enterEvent(QEnterEvent *event)
{
    // Restored on entry, so that a cursor set elsewhere does not stay over the text.
    viewport()->setCursor(Qt::IBeamCursor);
    QAbstractScrollArea::enterEvent(event);
}
