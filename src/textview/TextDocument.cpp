#include "TextDocument.h"

#include "core/LargeAllocation.h"

#include <algorithm>
#include <cstring>

namespace {

EditHistory::Join joinOf(TextDocument::EditKind kind)
{
    switch (kind) {
    case TextDocument::EditKind::Typing:
        return EditHistory::Join::Typing;
    case TextDocument::EditKind::Deleting:
        return EditHistory::Join::Deleting;
    case TextDocument::EditKind::Other:
        break;
    }
    return EditHistory::Join::Never;
}

void copyBytes(char *to, const char *from, qsizetype count)
{
    if (count > 0)
        std::memcpy(to, from, std::size_t(count));
}

} // namespace

TextDocument::TextDocument(QObject *parent)
    : QObject(parent)
{
    mLines.reset(&mText);
    mUtf16.reset(&mText);
}

const QByteArray &TextDocument::bytes() const
{
    return mText;
}

qsizetype TextDocument::size() const
{
    return mText.size();
}

bool TextDocument::isEmpty() const
{
    return mText.isEmpty();
}

void TextDocument::setText(QByteArray utf8)
{
    const bool couldUndo = canUndo();
    const bool couldRedo = canRedo();
    mHistory.clear();
    replaceAll(std::move(utf8));
    notifyUndoState(couldUndo, couldRedo);
}

void TextDocument::replace(qsizetype position, qsizetype removed, QByteArrayView text,
                           EditKind kind)
{
    position = std::clamp<qsizetype>(position, 0, mText.size());
    removed = std::clamp<qsizetype>(removed, 0, mText.size() - position);
    if (removed == 0 && text.isEmpty())
        return;
    const bool couldUndo = canUndo();
    const bool couldRedo = canRedo();

    // The history keeps its own copy of the typed bytes; copying them first also keeps `text`
    // valid should it point into this very document.
    QByteArray added = text.toByteArray();
    if (removed == mText.size()) {
        // The whole text goes: the history keeps the old array itself, not a copy of it.
        QByteArray old = mText;
        replaceAll(added);
        mHistory.record(0, std::move(old), std::move(added), joinOf(kind), mText.size());
    } else {
        QByteArray old = mText.sliced(position, removed);
        edit(position, removed, added);
        mHistory.record(position, std::move(old), std::move(added), joinOf(kind), mText.size());
    }
    notifyUndoState(couldUndo, couldRedo);
}

void TextDocument::breakUndoGroup()
{
    mHistory.breakGroup();
}

bool TextDocument::canUndo() const
{
    return mHistory.canUndo();
}

bool TextDocument::canRedo() const
{
    return mHistory.canRedo();
}

TextDocument::Range TextDocument::undo()
{
    if (!canUndo())
        return {};
    const bool couldRedo = canRedo();
    const EditHistory::Step &step = mHistory.undo();
    const Range range = applyStep(step.position, step.added, step.removed);
    notifyUndoState(true, couldRedo);
    return range;
}

TextDocument::Range TextDocument::redo()
{
    if (!canRedo())
        return {};
    const bool couldUndo = canUndo();
    const EditHistory::Step &step = mHistory.redo();
    const Range range = applyStep(step.position, step.removed, step.added);
    notifyUndoState(couldUndo, true);
    return range;
}

const LineIndex &TextDocument::lines() const
{
    return mLines;
}

qsizetype TextDocument::utf16Offset(qsizetype byteOffset) const
{
    return mUtf16.utf16Offset(byteOffset);
}

qsizetype TextDocument::byteOffset(qsizetype utf16Offset) const
{
    return mUtf16.byteOffset(utf16Offset);
}

qsizetype TextDocument::utf16Size() const
{
    return mUtf16.utf16Size();
}

void TextDocument::edit(qsizetype position, qsizetype removed, QByteArrayView text)
{
    const qsizetype oldSize = mText.size();
    const qsizetype added = text.size();
    const qsizetype newSize = oldSize - removed + added;
    const qsizetype tail = oldSize - position - removed;
    emit aboutToChange(position, removed);
    mUtf16.aboutToEdit(position, removed);
    // The bytes on the shorter side of the edit move: those before it when the edit is nearer
    // the start, into the room kept before the text or out of it, so that typing near either
    // end of a huge text moves little.
    const qsizetype grow = added - removed;
    const bool headMoves = position < tail;
    if (mText.isDetached() && headMoves
        && (grow <= 0 || mText.data_ptr().freeSpaceAtBegin() >= grow)) {
        QByteArray::DataPointer &array = mText.data_ptr();
        char *begin = array.data();
        if (grow != 0)
            std::memmove(begin - grow, begin, std::size_t(position));
        array.setBegin(begin - grow);
        array.size += grow;
        copyBytes(array.data() + position, text.data(), added);
    } else if (mText.isDetached() && !headMoves) {
        // Only the bytes after the edit move. Growing reallocates with room to spare (and large
        // blocks are remapped rather than copied), so typing on costs no copy.
        if (newSize > oldSize)
            mText.resize(newSize);
        char *data = mText.data();
        if (tail > 0 && grow != 0)
            std::memmove(data + position + added, data + position + removed, std::size_t(tail));
        copyBytes(data + position, text.data(), added);
        if (newSize < oldSize)
            mText.resize(newSize);
    } else {
        // Someone holds the old text, or there is no room before it: the new one is built once,
        // straight from its parts, with room to type on at both ends.
        const qsizetype room = newSize / 16 + 64;
        QByteArray next = LargeAllocation::uninitialized(room + newSize, room + newSize + room);
        QByteArray::DataPointer &array = next.data_ptr();
        array.setBegin(array.data() + room);
        array.size = newSize;
        char *data = array.data();
        data[newSize] = '\0';
        copyBytes(data, mText.constData(), position);
        copyBytes(data + position, text.data(), added);
        copyBytes(data + position + added, mText.constData() + position + removed, tail);
        mText = std::move(next);
    }
    mLines.edited(position, removed, added);
    mUtf16.edited(position, removed, added);
    emit changed(position, removed, added);
}

void TextDocument::replaceAll(QByteArray text)
{
    const qsizetype oldSize = mText.size();
    mText = std::move(text);
    mLines.reset(&mText);
    mUtf16.reset(&mText);
    emit changed(0, oldSize, mText.size());
}

TextDocument::Range TextDocument::applyStep(qsizetype position, const QByteArray &before,
                                            const QByteArray &after)
{
    const Range range { position, position + after.size() };
    if (before.size() == mText.size())
        replaceAll(after); // the step replaced the whole text: share its array again
    else
        edit(position, before.size(), after);
    return range;
}

void TextDocument::notifyUndoState(bool couldUndo, bool couldRedo)
{
    if (couldUndo != canUndo() || couldRedo != canRedo())
        emit undoStateChanged();
}
