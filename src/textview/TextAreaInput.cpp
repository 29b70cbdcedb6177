// Keys, caret moves, selections and input methods.
#include "TextArea.h"

#include "PrimarySelection.h"
#include "TextCells.h"
#include "TextNavigation.h"
#include "Utf8Sequence.h"
#include "Utf8Text.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {

// How far around the caret an input method sees the text.
constexpr qsizetype kSurroundingBytes = 1024;
// A selection handed to an input method is cut at this size.
constexpr qsizetype kImSelectionBytes = 64 * 1024;

// Whether a key's text is text to type: what Qt's text edits take, that is printable
// characters, format characters (joiners, direction marks, the soft hyphen), private-use
// characters and Tab, but no other control character and no half of a surrogate pair.
bool isTypedText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 == text.size()
                || !text.at(i + 1).isLowSurrogate())
                return false;
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const QChar::Category category = QChar::category(c);
        if (!QChar::isPrint(c) && category != QChar::Other_Format
            && category != QChar::Other_PrivateUse && c != U'\t')
            return false;
    }
    return true;
}

// Where Backspace cuts into the cluster [clusterStart, end): its last code point only, as Qt's
// text edits do, so that a combining accent can be typed again without retyping its letter.
// A line end, a control character or a stray byte goes whole.
qsizetype lastCodePointStart(const TextDocument &document, qsizetype clusterStart, qsizetype end)
{
    const QByteArrayView cluster = document.span(clusterStart, end);
    if (cluster.size() < 2
        || TextCells::next(cluster.data(), cluster.size()).kind != TextCells::Kind::Other)
        return clusterStart;
    return clusterStart + Utf8Sequence::start(cluster.data(), cluster.size(), cluster.size() - 1);
}

} // namespace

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
    mRectangular = false;
    applySelection(mDocument->near(&TextNavigation::sequenceStart, anchor),
                   mDocument->near(&TextNavigation::sequenceStart, caret), false);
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
    const qsizetype size = mDocument->size();
    anchor = mDocument->near(&TextNavigation::outsideLineBreak,
                             std::clamp<qsizetype>(anchor, 0, size));
    caret
        = mDocument->near(&TextNavigation::outsideLineBreak, std::clamp<qsizetype>(caret, 0, size));
    const bool caretMoved = caret != mCaret;
    mCaretAtRowEnd = false;
    const bool selectionChanged
        = (anchor != mAnchor || caret != mCaret) && (anchor != caret || mAnchor != mCaret);
    mAnchor = anchor;
    mCaret = caret;
    if (!keepColumn)
        mPreferredColumn = -1;
    mCaretShown = true;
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

void TextArea::setPlainSelection(qsizetype anchor, qsizetype caret)
{
    mRectangular = false;
    applySelection(anchor, caret, false);
}

void TextArea::moveCaret(qsizetype position, bool select, bool keepColumn, bool atRowEnd)
{
    if (!select)
        mRectangular = false;
    if (position != mCaret)
        mDocument->breakUndoGroup();
    applySelection(select ? mAnchor : position, position, keepColumn);
    mCaretAtRowEnd = atRowEnd && mCaret == position;
    ensureCaretVisible();
}

TextLayoutModel::Place TextArea::caretPlace() const
{
    return mLayout.place(mCaret, mCaretAtRowEnd);
}

qsizetype TextArea::verticalMove(qsizetype position, qint64 rows)
{
    const TextLayoutModel::Place place
        = position == mCaret ? caretPlace() : mLayout.place(position);
    if (mPreferredColumn < 0)
        mPreferredColumn = double(place.column);
    TextLayoutModel::RowRef row { place.line, place.row };
    bool moved = false;
    for (qint64 i = 0; i < qAbs(rows); ++i) {
        if (!(rows > 0 ? mLayout.nextRow(row) : mLayout.previousRow(row)))
            break;
        moved = true;
    }
    if (!moved)
        return -1;
    return mLayout.positionAt(row, mPreferredColumn);
}

std::pair<qsizetype, bool> TextArea::rowEnd(qsizetype position)
{
    const TextLayoutModel::Place place
        = position == mCaret ? caretPlace() : mLayout.place(position);
    const TextLayoutModel::RowRef row { place.line, place.row };
    const qsizetype end = mLayout.rowEndPosition(row);
    if (end >= mDocument->lines().lineEnd(place.line) || end <= mLayout.rowStartPosition(row))
        return { end, false };
    // A wrapped row ends where the next row starts. As in Qt's text edits, End stops before a
    // blank the row breaks after; else it goes to the row's end, the caret drawn there.
    const qsizetype last = mDocument->near(&TextNavigation::previousCluster, end);
    if (QChar::isSpace(TextNavigation::codePointAt(mDocument->text(last, end), 0)))
        return { last, false };
    return { end, true };
}

void TextArea::offerPrimarySelection()
{
    if (hasSelectedText() && PrimarySelection::isAvailable())
        PrimarySelection::offer(selectedBytes());
}

qsizetype TextArea::rowHome(qsizetype position)
{
    // The start of the row the caret is on, as in Qt's text edits (again: it stays).
    const TextLayoutModel::Place place
        = position == mCaret ? caretPlace() : mLayout.place(position);
    return mLayout.rowStartPosition({ place.line, place.row });
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    using Kind = TextDocument::EditKind;
    const LineIndex &lines = mDocument->lines();
    const auto lineEndOf = [&](qsizetype p) {
        return lines.lineEnd(lines.lineOf(p));
    };
    const auto key = [event](QKeySequence::StandardKey k) {
        return event->matches(k);
    };
    // Left and Right: by the paragraph's caret stops and direction on a line laid out as one,
    // else by characters.
    const auto step = [this](bool right) {
        const qsizetype paragraphStep = mLayout.horizontalStep(mCaret, right);
        if (paragraphStep >= 0)
            return paragraphStep;
        return right ? mDocument->near(&TextNavigation::nextCluster, mCaret)
                     : mDocument->near(&TextNavigation::previousCluster, mCaret);
    };
    // Left or Right on a selection: to its start or its end, in the order of the text (Right
    // to its end, backwards where the text runs right to left), as in Qt's text edits.
    const auto collapsed = [this](bool right) {
        return right != mLayout.rightToLeft(mCaret) ? qMax(mAnchor, mCaret)
                                                    : qMin(mAnchor, mCaret);
    };
    // Ctrl with Left or Right: by words, backwards for Right where the text runs right to left,
    // as Left and Right go.
    const auto wordStep = [this](bool right) {
        return right != mLayout.rightToLeft(mCaret)
            ? mDocument->near(&TextNavigation::nextWord, mCaret)
            : mDocument->near(&TextNavigation::previousWord, mCaret);
    };
    // Up, Down and the page keys, as in Qt's text edits: with no row that way nothing changes
    // (a selection stays), but Shift+Up on the first row selects to the text's start and
    // Shift+Down on the last row to its end.
    const auto verticalStep = [this](qsizetype to, bool select, qsizetype past) {
        if (to >= 0)
            moveCaret(to, select, true);
        else if (past >= 0)
            moveCaret(past, select); // a column of its own, as any other move to a place
    };
    const QKeyCombination combination = event->keyCombination();
    const bool alt = event->modifiers() & Qt::AltModifier;
    const qsizetype anchorBefore = mAnchor;
    const qsizetype caretBefore = mCaret;
    const bool rectangularBefore = mRectangular;

    if (key(QKeySequence::Undo)) {
        undo();
    } else if (key(QKeySequence::Redo) || combination == QKeyCombination(Qt::CTRL, Qt::Key_Y)
               || combination == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z)) {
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
        qsizetype to = mCaret;
        if (event->key() == Qt::Key_Left)
            to = mDocument->near(&TextNavigation::previousCluster, mCaret);
        else if (event->key() == Qt::Key_Right)
            to = qMin(mDocument->near(&TextNavigation::nextCluster, mCaret), lineEndOf(mCaret));
        else
            to = verticalMove(mCaret, event->key() == Qt::Key_Up ? -1 : 1);
        if (to < 0)
            to = mCaret;
        moveCaret(to, true, event->key() == Qt::Key_Up || event->key() == Qt::Key_Down);
        mAnchor = anchor;
        mRectangular = true;
        viewport()->update();
    } else if (key(QKeySequence::MoveToNextChar) || key(QKeySequence::SelectNextChar)) {
        const bool select = key(QKeySequence::SelectNextChar);
        if (!select && hasSelectedText())
            moveCaret(collapsed(true), false);
        else
            moveCaret(step(true), select);
    } else if (key(QKeySequence::MoveToPreviousChar) || key(QKeySequence::SelectPreviousChar)) {
        const bool select = key(QKeySequence::SelectPreviousChar);
        if (!select && hasSelectedText())
            moveCaret(collapsed(false), false);
        else
            moveCaret(step(false), select);
    } else if (key(QKeySequence::MoveToNextWord) || key(QKeySequence::SelectNextWord)) {
        moveCaret(wordStep(true), key(QKeySequence::SelectNextWord));
    } else if (key(QKeySequence::MoveToPreviousWord) || key(QKeySequence::SelectPreviousWord)) {
        moveCaret(wordStep(false), key(QKeySequence::SelectPreviousWord));
    } else if (key(QKeySequence::MoveToNextLine) || key(QKeySequence::SelectNextLine)) {
        const bool select = key(QKeySequence::SelectNextLine);
        verticalStep(verticalMove(mCaret, 1), select, select ? mDocument->size() : -1);
    } else if (key(QKeySequence::MoveToPreviousLine) || key(QKeySequence::SelectPreviousLine)) {
        const bool select = key(QKeySequence::SelectPreviousLine);
        verticalStep(verticalMove(mCaret, -1), select, select ? 0 : -1);
    } else if (key(QKeySequence::MoveToNextPage) || key(QKeySequence::SelectNextPage)) {
        const int page = qMax(1, visibleRowCount() - 1);
        TextLayoutModel::RowRef top = mTop;
        for (int i = 0; i < page && mLayout.nextRow(top); ++i) { }
        const qsizetype to = verticalMove(mCaret, page);
        setTop(top);
        verticalStep(to, key(QKeySequence::SelectNextPage), -1);
    } else if (key(QKeySequence::MoveToPreviousPage) || key(QKeySequence::SelectPreviousPage)) {
        const int page = qMax(1, visibleRowCount() - 1);
        TextLayoutModel::RowRef top = mTop;
        for (int i = 0; i < page && mLayout.previousRow(top); ++i) { }
        const qsizetype to = verticalMove(mCaret, -page);
        setTop(top);
        verticalStep(to, key(QKeySequence::SelectPreviousPage), -1);
    } else if (key(QKeySequence::MoveToStartOfLine) || key(QKeySequence::SelectStartOfLine)
               || key(QKeySequence::MoveToStartOfBlock) || key(QKeySequence::SelectStartOfBlock)) {
        const bool select
            = key(QKeySequence::SelectStartOfLine) || key(QKeySequence::SelectStartOfBlock);
        moveCaret(rowHome(mCaret), select);
    } else if (key(QKeySequence::MoveToEndOfLine) || key(QKeySequence::SelectEndOfLine)
               || key(QKeySequence::MoveToEndOfBlock) || key(QKeySequence::SelectEndOfBlock)) {
        const bool select
            = key(QKeySequence::SelectEndOfLine) || key(QKeySequence::SelectEndOfBlock);
        const auto [end, atRowEnd] = rowEnd(mCaret);
        moveCaret(end, select, false, atRowEnd);
    } else if (key(QKeySequence::MoveToStartOfDocument)
               || key(QKeySequence::SelectStartOfDocument)) {
        moveCaret(0, key(QKeySequence::SelectStartOfDocument));
    } else if (key(QKeySequence::MoveToEndOfDocument) || key(QKeySequence::SelectEndOfDocument)) {
        moveCaret(mDocument->size(), key(QKeySequence::SelectEndOfDocument));
    } else if (key(QKeySequence::DeleteStartOfWord)) {
        // A word deleted is an undo step of its own, as in Qt's text edits.
        deleteSelectionOr(mDocument->near(&TextNavigation::previousWord, mCaret), mCaret,
                          Kind::Other);
    } else if (key(QKeySequence::DeleteEndOfWord)) {
        deleteSelectionOr(mCaret, mDocument->near(&TextNavigation::nextWord, mCaret),
                          Kind::Other);
    } else if (key(QKeySequence::DeleteEndOfLine)
               || combination == QKeyCombination(Qt::CTRL, Qt::Key_K)) {
        // To the end of the line, as Qt's text edits do on X11 desktops (where Ctrl+K is the
        // key; other platforms' keys bind it to none): from the caret, or from a selection's
        // anchor with the caret taken to its line's end.
        if (!mReadOnly) {
            const qsizetype end = lineEndOf(mCaret);
            mRectangular = false;
            if (mAnchor != end)
                edit(qMin(mAnchor, end), qMax(mAnchor, end), {}, Kind::Other);
            else
                moveCaret(end, false);
        }
    } else if (event->key() == Qt::Key_Backspace
               && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        deleteSelectionOr(
            lastCodePointStart(*mDocument,
                               mDocument->near(&TextNavigation::previousCluster, mCaret), mCaret),
            mCaret);
    } else if (key(QKeySequence::Delete)) {
        deleteSelectionOr(mCaret, mDocument->near(&TextNavigation::nextCluster, mCaret));
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A line break is an undo step of its own, as in Qt's text edits.
        insertTyped(QByteArray("\n"), Kind::Other);
    } else if (event->key() == Qt::Key_Tab
               && !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        insertTyped(QByteArray("\t"), Kind::Typing);
    } else {
        const QString text = event->text();
        // With Ctrl, Meta or Alt a key is a command (a menu's mnemonic, say), not text.
        const bool command
            = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
        if (isTypedText(text) && !command) {
            insertTyped(text.toUtf8(), Kind::Typing);
        } else {
            event->ignore();
            return;
        }
    }
    event->accept();
    // A selection made with the keys goes where one made with the mouse goes.
    if (mAnchor != anchorBefore || mCaret != caretBefore || mRectangular != rectangularBefore)
        offerPrimarySelection();
}

// ---- input methods ----

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    if (!mReadOnly && (!event->commitString().isEmpty() || event->replacementLength() != 0)) {
        qsizetype from = qMin(mAnchor, mCaret);
        qsizetype to = qMax(mAnchor, mCaret);
        if (event->replacementLength() != 0 || event->replacementStart() != 0) {
            // The range counts UTF-16 units from the caret, as the input method sees the text.
            const qsizetype start = mDocument->utf16Offset(mCaret) + event->replacementStart();
            from = mDocument->byteOffset(start);
            to = mDocument->byteOffset(start + qMax(0, event->replacementLength()));
        }
        edit(from, to, event->commitString().toUtf8(), TextDocument::EditKind::Typing);
    }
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
    const LineIndex &lines = mDocument->lines();
    const qsizetype line = lines.lineOf(mCaret);
    qsizetype start = qMax(lines.lineStart(line), mCaret - kSurroundingBytes);
    qsizetype end = qMin(lines.lineEnd(line), mCaret + kSurroundingBytes);
    start = mDocument->near(&TextNavigation::sequenceStart, start);
    end = mDocument->near(&TextNavigation::sequenceStart, end);
    windowStart = start;
    return Utf8Text::decode(mDocument->text(start, end));
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const auto unitsBetween = [this](qsizetype from, qsizetype to) {
        return Utf8Text::decode(mDocument->text(from, to)).size();
    };
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        const QRect rect = caretRect();
        return QRect(viewport()->mapTo(this, rect.topLeft()), rect.size());
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition: {
        qsizetype start = 0;
        surroundingText(start);
        return int(unitsBetween(start, mCaret));
    }
    case Qt::ImSurroundingText: {
        qsizetype start = 0;
        return surroundingText(start);
    }
    case Qt::ImCurrentSelection: {
        const qsizetype from = qMin(mAnchor, mCaret);
        const qsizetype to = qMin(qMax(mAnchor, mCaret), from + kImSelectionBytes);
        return Utf8Text::decode(mDocument->text(from, to));
    }
    case Qt::ImAnchorPosition: {
        qsizetype start = 0;
        const QString window = surroundingText(start);
        const qsizetype anchor
            = std::clamp<qsizetype>(mAnchor, start, start + window.toUtf8().size());
        return int(unitsBetween(start, anchor));
    }
    case Qt::ImHints:
        return int(Qt::ImhMultiLine | Qt::ImhNoPredictiveText);
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
