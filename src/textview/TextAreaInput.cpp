// Keys, caret moves, selections and input methods.
#include "TextArea.h"

#include "TextCells.h"
#include "TextNavigation.h"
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

// Steps `units` UTF-16 code units from `from` in UTF-8 `text` (negative: backwards).
qsizetype stepUtf16(const QByteArray &text, qsizetype from, qsizetype units)
{
    qsizetype at = from;
    const auto lead = [&](qsizetype i) {
        return (static_cast<uchar>(text[i]) & 0xC0) != 0x80;
    };
    while (units > 0 && at < text.size()) {
        const auto b = static_cast<uchar>(text[at]);
        const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        units -= length == 4 ? 2 : 1;
        at = qMin(text.size(), at + length);
        while (at < text.size() && !lead(at) && length > 1 && at - from < 4)
            ++at;
    }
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
    if (end - clusterStart < 2
        || TextCells::next(text.constData() + clusterStart, end - clusterStart).kind
            != TextCells::Kind::Other)
        return clusterStart;
    return qMax(clusterStart, TextNavigation::sequenceStart(text, end - 1));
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

void TextArea::moveCaret(qsizetype position, bool select, bool keepColumn)
{
    if (!select)
        mRectangular = false;
    if (position != mCaret)
        mDocument->breakUndoGroup();
    applySelection(select ? mAnchor : position, position, keepColumn);
    ensureCaretVisible();
}

qsizetype TextArea::verticalMove(qsizetype position, qint64 rows)
{
    const TextLayoutModel::Place place = mLayout.place(position);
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
        return right ? TextNavigation::nextCluster(mDocument->bytes(), mCaret)
                     : TextNavigation::previousCluster(mDocument->bytes(), mCaret);
    };
    const QKeyCombination combination = event->keyCombination();
    const bool alt = event->modifiers() & Qt::AltModifier;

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
            to = TextNavigation::previousCluster(mDocument->bytes(), mCaret);
        else if (event->key() == Qt::Key_Right)
            to = qMin(TextNavigation::nextCluster(mDocument->bytes(), mCaret), lineEndOf(mCaret));
        else
            to = verticalMove(mCaret, event->key() == Qt::Key_Up ? -1 : 1);
        moveCaret(to, true, event->key() == Qt::Key_Up || event->key() == Qt::Key_Down);
        mAnchor = anchor;
        mRectangular = true;
        viewport()->update();
    } else if (key(QKeySequence::MoveToNextChar) || key(QKeySequence::SelectNextChar)) {
        const bool select = key(QKeySequence::SelectNextChar);
        if (!select && hasSelectedText())
            moveCaret(qMax(mAnchor, mCaret), false);
        else
            moveCaret(step(true), select);
    } else if (key(QKeySequence::MoveToPreviousChar) || key(QKeySequence::SelectPreviousChar)) {
        const bool select = key(QKeySequence::SelectPreviousChar);
        if (!select && hasSelectedText())
            moveCaret(qMin(mAnchor, mCaret), false);
        else
            moveCaret(step(false), select);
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
        const bool printable = !text.isEmpty()
            && std::all_of(text.begin(), text.end(),
                           [](QChar c) { return c.isPrint() || c.isSurrogate(); });
        if (printable && !command) {
            insertTyped(text.toUtf8(), Kind::Typing);
        } else {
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
        if (event->replacementLength() != 0 || event->replacementStart() != 0) {
            from = stepUtf16(text, mCaret, event->replacementStart());
            to = stepUtf16(text, from, event->replacementLength());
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
    const QByteArray &text = mDocument->bytes();
    const LineIndex &lines = mDocument->lines();
    const qsizetype line = lines.lineOf(mCaret);
    qsizetype start = qMax(lines.lineStart(line), mCaret - kSurroundingBytes);
    qsizetype end = qMin(lines.lineEnd(line), mCaret + kSurroundingBytes);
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
        return Utf8Text::decode(mDocument->bytes(), from, to);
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
