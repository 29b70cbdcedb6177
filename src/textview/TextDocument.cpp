#include "TextDocument.h"

#include <algorithm>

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

// How far near() first reads around a position, and how far inside what it read an answer
// must lie to be the one the whole text gives: no step looks further than that from its answer
// (a step back over clusters looks back at most 4 KiB) without its answer reaching the edge of
// what it was given.
constexpr qsizetype NearReach = qsizetype(16) << 10;
constexpr qsizetype NearMargin = qsizetype(8) << 10;

} // namespace

TextDocument::TextDocument(QObject *parent)
    : QObject(parent)
{
    mLines.reset(&mText);
    mUtf16.reset(&mText);
}

const QByteArray &TextDocument::bytes() const
{
    return mText.whole();
}

QByteArrayView TextDocument::span(qsizetype from, qsizetype to) const
{
    return mText.span(from, to);
}

QByteArrayView TextDocument::piece(qsizetype position) const
{
    return mText.runAt(std::clamp<qsizetype>(position, 0, mText.size()));
}

char TextDocument::at(qsizetype position) const
{
    return mText.at(position);
}

QByteArray TextDocument::text(qsizetype from, qsizetype to) const
{
    return mText.copy(from, to);
}

qsizetype TextDocument::near(qsizetype (*step)(const QByteArray &, qsizetype),
                             qsizetype position) const
{
    const qsizetype size = mText.size();
    for (qsizetype reach = NearReach;; reach *= 16) {
        const qsizetype from = std::max<qsizetype>(0, position - reach);
        const qsizetype to = std::min(size, position + reach);
        const QByteArrayView part = mText.span(from, to);
        const qsizetype at
            = from + step(QByteArray::fromRawData(part.data(), part.size()), position - from);
        const bool startKnown = from == 0 || at - from >= NearMargin;
        const bool endKnown = to == size || to - at >= NearMargin;
        if (startKnown && endKnown)
            return at;
    }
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
        QByteArray old = mText.whole();
        replaceAll(added);
        mHistory.record(0, std::move(old), std::move(added), joinOf(kind), mText.size());
    } else {
        QByteArray old = mText.copy(position, position + removed);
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
    const qsizetype added = text.size();
    emit aboutToChange(position, removed);
    mUtf16.aboutToEdit(position, removed);
    mText.replace(position, removed, text);
    mLines.edited(position, removed, added);
    mUtf16.edited(position, removed, added);
    emit changed(position, removed, added);
}

void TextDocument::replaceAll(QByteArray text)
{
    const qsizetype oldSize = mText.size();
    mText.assign(std::move(text));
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
