#pragma once

#include "EditHistory.h"
#include "LineIndex.h"
#include "TextStore.h"
#include "Utf16Index.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

// The text of one editor area: its UTF-8 bytes, held once, with the index of its lines and the
// history of the user's edits. Moving a document between areas moves this object, never the
// text.
//
// The bytes keep room to type on where the text was last edited (see TextStore), so an edit in
// the middle of a huge text moves only the bytes between it and the edit before. bytes() hands
// out the whole text in one piece (implicitly shared, no copy), closing that room first, which
// moves the bytes after the last edit: whatever reads on every key reads a range with span(),
// or steps the caret with near(). A later edit leaves a copy taken before it unchanged. Text
// from setText() is kept byte for byte: NUL and every other control character, "\r\n", a
// lone "\r", no final newline, even bytes that are not UTF-8.
class TextDocument : public QObject
{
    Q_OBJECT
public:
    // How an edit joins the undo history: consecutive edits of one kind that continue one
    // another are undone as one step: Typing that starts where the previous typing ended (the
    // first may replace a selection), Deleting right before the previous deletion (Backspace)
    // or at it (Delete). Other never joins; another kind, a position that does not continue
    // the step, or breakUndoGroup() (the view calls it when the caret moves) starts a new step.
    // Typed text that holds a line break ends its step, so undo takes back a line at a time.
    enum class EditKind { Typing, Deleting, Other };

    explicit TextDocument(QObject *parent = nullptr);

    const QByteArray &bytes() const;
    // Bytes [from, to) (clamped to the text) in one piece, at a cost of at most their length.
    // The view is valid until the next edit, bytes(), or a read (span(), near()) of a range
    // that holds the room kept for typing: such a read moves bytes only inside that range, so
    // the views of ranges apart from it stay valid.
    QByteArrayView span(qsizetype from, qsizetype to) const;
    // The bytes from `position` on that lie in one piece: up to the room kept for typing, or
    // to the end. Never moves anything; empty at the end.
    QByteArrayView piece(qsizetype position) const;
    // The byte at `position` (0 <= position < size()).
    char at(qsizetype position) const;
    // A copy of bytes [from, to) (clamped to the text).
    QByteArray text(qsizetype from, qsizetype to) const;
    // Runs `step`, one of TextNavigation's functions, on the bytes around `position` rather
    // than on the whole text: the answer is the same, but costs the same anywhere in a text of
    // any size. Bytes around the position are widened until the answer lies well inside them.
    qsizetype near(qsizetype (*step)(const QByteArray &, qsizetype), qsizetype position) const;
    qsizetype size() const;
    bool isEmpty() const;

    // Replaces the whole text from code. The history is cleared; no undo step is made.
    void setText(QByteArray utf8);

    // The user's edit: `removed` bytes at `position` are replaced by `text`. Positions are byte
    // offsets; callers keep them on character boundaries.
    void replace(qsizetype position, qsizetype removed, QByteArrayView text, EditKind kind);
    // Closes the current undo step, so the next edit starts a new one.
    void breakUndoGroup();

    bool canUndo() const;
    bool canRedo() const;
    // Takes back (or redoes) one step. Returns the byte range the step left as the text it
    // touched, so that the view can place the caret and selection as editors do: after undo,
    // the restored text selected or the caret where the removed text was. Without a step to
    // take (canUndo() or canRedo() false) nothing changes and the range is empty at 0.
    struct Range
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    Range undo();
    Range redo();

    const LineIndex &lines() const;

    // Offsets in UTF-16 code units (what QString and Qt's accessibility count in) against byte
    // offsets. Counted from checkpoints kept lazily through the text, so asking near the caret
    // of a huge text does not count from its start each time. Bytes that are not UTF-8 count as
    // one unit each (U+FFFD). A byte-order mark is the character U+FEFF wherever it stands
    // (QString::fromUtf8() drops it at the start; QStringDecoder with ConvertInitialBom keeps it).
    qsizetype utf16Offset(qsizetype byteOffset) const;
    qsizetype byteOffset(qsizetype utf16Offset) const;
    qsizetype utf16Size() const;

signals:
    // `removed` bytes at `position` are about to be replaced by an edit; the text and its line
    // index still show them. Not emitted when the whole text is replaced.
    void aboutToChange(qsizetype position, qsizetype removed);
    // The text changed: `removed` bytes at `position` were replaced by `added` bytes. Emitted
    // for setText() too (position 0, the old size removed, the new size added), after the line
    // index already shows the new text.
    void changed(qsizetype position, qsizetype removed, qsizetype added);
    // canUndo() or canRedo() may have changed.
    void undoStateChanged();

private:
    // Replaces `removed` bytes at `position` by `text` without touching the history.
    void edit(qsizetype position, qsizetype removed, QByteArrayView text);
    // Takes `text` over as the whole text.
    void replaceAll(QByteArray text);
    // Applies one history step's change (`before` at `position` becomes `after`).
    Range applyStep(qsizetype position, const QByteArray &before, const QByteArray &after);
    // Emits undoStateChanged() when canUndo() or canRedo() differs from before the change.
    void notifyUndoState(bool couldUndo, bool couldRedo);

    TextStore mText;
    LineIndex mLines;
    Utf16Index mUtf16;
    EditHistory mHistory;
};
