#include "TextArea.h"

#include "TextAreaAccessible.h"
#include "TextNavigation.h"
#include "TextRowPainter.h"
#include "Utf8Sequence.h"
#include "Utf8Text.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QFrame>
#include <QScrollBar>

namespace {

// Marks a stretch of writes from code, so that the document's change notices are not taken
// for the user's edits.
class CodeWrite
{
public:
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

const QColor kText(0, 0, 0);
const QColor kPaper(255, 255, 255);

} // namespace

TextArea::TextArea(const QFont &font, QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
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
    applyFont(font);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    attachDocument(new TextDocument(this));
    setWrapping(false);
    TextAreaAccessible::install();
}

TextArea::~TextArea() = default;

void TextArea::applyFont(const QFont &font)
{
    setFont(font);
    const QFontMetricsF metrics(font);
    mAdvance = metrics.horizontalAdvance(QLatin1Char('x'));
    if (mAdvance <= 0)
        mAdvance = 8;
    mRowHeight = qMax(1, qRound(1.1 * metrics.lineSpacing()));
    mBaseline = (mRowHeight - metrics.lineSpacing()) / 2.0 + metrics.ascent();
    // Paragraphs are laid out in the font the text is drawn in.
    mLayout.setMetrics({ this->font(), mAdvance, mRowHeight, mBaseline });
    mBoxFont = font;
    mBoxFont.setPixelSize(qMax(6, qRound(QFontInfo(font).pixelSize() * 0.6)));
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    invalidateScreen();
}

int TextArea::rowHeight() const
{
    return mRowHeight;
}

void TextArea::attachDocument(TextDocument *document)
{
    if (mDocument)
        disconnect(mDocument, nullptr, this, nullptr);
    mDocument = document;
    mDocument->setParent(this);
    connect(mDocument, &TextDocument::aboutToChange, this,
            [this](qsizetype position, qsizetype removed) {
                mLayout.documentAboutToChange(position, removed);
            });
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
        const CodeWrite guard(mCodeWrites);
        mDocument->setText(utf8);
    }
    mTop = {};
    mLeftColumn = 0;
    mPreedit.clear();
    setPlainSelection(0, 0);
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
            const auto [from, to] = rectanglePiece(line, double(left), double(right));
            text += mDocument->span(from, to);
            text += '\n';
        }
        return text;
    }
    const qsizetype start = qMin(mAnchor, mCaret);
    const qsizetype end = qMax(mAnchor, mCaret);
    if (start == end)
        return {};
    if (start == 0 && end == mDocument->size())
        return mDocument->bytes();
    return mDocument->text(start, end);
}

void TextArea::replaceSelection(const QByteArray &utf8)
{
    edit(qMin(mAnchor, mCaret), qMax(mAnchor, mCaret), utf8, TextDocument::EditKind::Other);
    reportPendingChange();
}

void TextArea::replaceRange(qsizetype from, qsizetype to, const QByteArray &utf8)
{
    if (mRectangular) {
        mRectangular = false;
        viewport()->update();
    }
    edit(from, to, utf8, TextDocument::EditKind::Other);
    reportPendingChange();
}

void TextArea::selectEverything()
{
    selectAll();
}

void TextArea::selectAll()
{
    setPlainSelection(0, mDocument->size());
}

void TextArea::setWrapping(bool on)
{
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
    const CodeWrite guard(mCodeWrites);
    TextDocument *old = mDocument;
    TextDocument *moved = source->mDocument;
    LineLengths lengths = source->mLayout.lineLengths();
    TextLayoutModel::LineKinds kinds = source->mLayout.knownLineKinds();
    source->attachDocument(new TextDocument(source));
    source->mTop = {};
    source->mLeftColumn = 0;
    source->setPlainSelection(0, 0);
    source->updateScrollBars();
    attachDocument(moved);
    mLayout.setLineLengths(std::move(lengths));
    mLayout.setKnownLineKinds(std::move(kinds));
    delete old;
    // As with a text set from code, the area shows the text from its start.
    mTop = {};
    mLeftColumn = 0;
    setPlainSelection(0, 0);
    updateScrollBars();
    emit source->documentReplaced();
    emit documentReplaced();
}

void TextArea::resetDocument()
{
    const CodeWrite guard(mCodeWrites);
    TextDocument *old = mDocument;
    attachDocument(new TextDocument(this));
    delete old;
    mTop = {};
    mLeftColumn = 0;
    mPreedit.clear();
    setPlainSelection(0, 0);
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
    mRectangular = false;
    placeCaretAfterEdit(range.end);
    ensureCaretVisible();
    reportPendingChange();
}

void TextArea::undo()
{
    if (mReadOnly || !mDocument->canUndo())
        return;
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
    deleteSelectionOr(mCaret, mCaret);
    reportPendingChange();
}

void TextArea::paste()
{
    // The clipboard's text exactly: "\r\n" and a lone "\r" are the user's bytes too.
    if (mReadOnly)
        return;
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    // Nothing to paste leaves the selection, as in Qt's text edits.
    if (text.isEmpty())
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
            // Cutting or deleting a rectangle removes its piece of each line: one edit from the
            // first piece to the last that keeps what lies between them, so that one undo
            // step brings the whole rectangle back.
            const TextLayoutModel::Place a = mLayout.place(mAnchor);
            const TextLayoutModel::Place c = mLayout.place(mCaret);
            const double left = double(qMin(a.column, c.column));
            const double right = double(qMax(a.column, c.column));
            const qsizetype first = qMin(a.line, c.line);
            auto [start, pieceEnd] = rectanglePiece(first, left, right);
            QByteArray kept;
            for (qsizetype line = first + 1; line <= qMax(a.line, c.line); ++line) {
                const auto [pieceStart, end] = rectanglePiece(line, left, right);
                kept += mDocument->span(pieceEnd, pieceStart);
                pieceEnd = end;
            }
            // A rectangle without width removes nothing, and is no edit.
            if (kept.size() < pieceEnd - start) {
                mOwnEdit = true;
                mDocument->replace(start, pieceEnd - start, kept, kind);
                mOwnEdit = false;
                placeCaretAfterEdit(start);
            } else {
                applySelection(start, start, false);
            }
            ensureCaretVisible();
            return;
        }
        // Anything typed over a rectangle goes in at its corner, as at a plain caret.
        from = to = mCaret;
    }
    from = std::clamp<qsizetype>(from, 0, mDocument->size());
    to = std::clamp<qsizetype>(to, from, mDocument->size());
    if (from == to && text.isEmpty())
        return;
    mOwnEdit = true;
    mDocument->replace(from, to - from, text, kind);
    mOwnEdit = false;
    // Stray bytes on the two sides of the edit may now make one character: the caret goes
    // after it, never into it.
    const qsizetype caret = mDocument->near(
        [](const QByteArray &bytes, qsizetype at) {
            return Utf8Sequence::end(bytes.constData(), bytes.size(), at);
        },
        from + text.size());
    placeCaretAfterEdit(caret);
    ensureCaretVisible();
}

void TextArea::placeCaretAfterEdit(qsizetype caret)
{
    // The text around the caret changed: for assistive technology the caret stands somewhere
    // else even where its offset is the one it had (a paste over the selection before it, an
    // undo that puts back text of the same length), and is told so.
    const qsizetype before = mCaret;
    applySelection(caret, caret, false);
    if (mCaret == before)
        emit cursorPositionChanged();
}

std::pair<qsizetype, qsizetype> TextArea::rectanglePiece(qsizetype line, double left,
                                                         double right) const
{
    const qsizetype a = mLayout.positionAt({ line, 0 }, left);
    const qsizetype b = mLayout.positionAt({ line, 0 }, right);
    return { qMin(a, b), qMax(a, b) };
}

void TextArea::insertTyped(const QByteArray &text, TextDocument::EditKind kind)
{
    if (mReadOnly)
        return;
    edit(qMin(mAnchor, mCaret), qMax(mAnchor, mCaret), text, kind);
}

void TextArea::deleteSelectionOr(qsizetype from, qsizetype to, TextDocument::EditKind kind)
{
    if (mReadOnly)
        return;
    // A selection removed is an undo step of its own, as in Qt's text edits.
    if (hasSelectedText())
        edit(qMin(mAnchor, mCaret), qMax(mAnchor, mCaret), {}, TextDocument::EditKind::Other);
    else if (from != to)
        edit(qMin(from, to), qMax(from, to), {}, kind);
}

void TextArea::onDocumentChanged(qsizetype position, qsizetype removed, qsizetype added)
{
    mLayout.documentChanged(position, removed, added);
    if (!mOwnEdit) {
        // An edit made elsewhere (assistive technology, code): positions after it move along.
        const auto shift = [&](qsizetype p) {
            if (p >= position + removed && !(removed == 0 && p == position))
                return p + added - removed;
            if (p > position)
                return position;
            return p;
        };
        const auto moved = [&](qsizetype p) {
            return mDocument->near(&TextNavigation::outsideLineBreak,
                                   std::clamp<qsizetype>(shift(p), 0, mDocument->size()));
        };
        const qsizetype caret = mCaret;
        const qsizetype anchor = mAnchor;
        mAnchor = moved(mAnchor);
        mCaret = moved(mCaret);
        if (mCaret != caret)
            emit cursorPositionChanged();
        if (mCaret != caret || mAnchor != anchor)
            emit selectionChanged();
        if (!mLayout.lineExists(mTop.line))
            mTop = {};
    }
    invalidateScreen();
    if (mCodeWrites == 0) {
        if (!mChangePending) {
            mChangePending = true;
            // Edits are reported right after the event that made them (see event() and
            // viewportEvent()); this catches one made any other way.
            QMetaObject::invokeMethod(this, &TextArea::reportPendingChange, Qt::QueuedConnection);
        }
    }
    if (!mOwnEdit) {
        clampTop();
        updateScrollBars();
    }
}

void TextArea::reportPendingChange()
{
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
    const bool handled = QAbstractScrollArea::event(event);
    reportPendingChange();
    return handled;
}

bool TextArea::viewportEvent(QEvent *event)
{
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
