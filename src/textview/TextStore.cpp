/*
 * Keeps a text as a gap buffer: mBytes holds the logical bytes with mGapSize unused bytes starting
 * at logical offset mGapStart. replace moves the gap to the edit, lets it swallow the removed
 * bytes and fills it with the new ones, widening it in place or rebuilding the array when the
 * array is shared or full. Readers map logical offsets past the gap by adding mGapSize; whole()
 * and span() may move the gap from const methods, hence the mutable members.
 */
#include "TextStore.h"

#include "core/LargeAllocation.h"

#include <algorithm>
#include <cstring>

namespace {

// The room a gap is given when it runs out: a share of the text, so that making it anew
// (which moves the text once) is paid for by that many bytes of typing.
qsizetype roomFor(qsizetype size)
{
    // A 1 MiB text gets 32768 + 4096 = 36864 bytes of room.
    return size / 32 + 4096;
}

void copyBytes(char *to, const char *from, qsizetype count)
{
    // Zero and negative counts copy nothing.
    if (count > 0)
        std::memcpy(to, from, std::size_t(count));
}

} // namespace

void TextStore::assign(QByteArray text)
{
    mBytes = std::move(text);
    // A gap at the end with size zero means no gap.
    mGapStart = mBytes.size();
    mGapSize = 0;
}

qsizetype TextStore::size() const
{
    return mBytes.size() - mGapSize;
}

bool TextStore::isEmpty() const
{
    return size() == 0;
}

const QByteArray &TextStore::whole() const
{
    if (mGapSize > 0) {
        const qsizetype size = this->size();
        moveGap(size);
        // Shrinking keeps the array's capacity: the gap is its room at the end, reopened in
        // place by the next edit.
        mBytes.resize(size);
        mGapStart = size;
        mGapSize = 0;
    }
    return mBytes;
}

QByteArrayView TextStore::span(qsizetype from, qsizetype to) const
{
    from = std::clamp<qsizetype>(from, 0, size());
    to = std::clamp<qsizetype>(to, from, size());
    // The gap leaves the range by its nearer edge: for [100, 300) with the gap at 150, it moves to
    // 100, shifting 50 bytes rather than 150.
    if (mGapSize > 0 && from < mGapStart && mGapStart < to)
        moveGap(mGapStart - from <= to - mGapStart ? from : to);
    const qsizetype physical = from < mGapStart ? from : from + mGapSize;
    return QByteArrayView(mBytes.constData() + physical, to - from);
}

QByteArrayView TextStore::runAt(qsizetype position) const
{
    if (position < mGapStart)
        return QByteArrayView(mBytes.constData() + position, mGapStart - position);
    return QByteArrayView(mBytes.constData() + position + mGapSize, size() - position);
}

QByteArray TextStore::copy(qsizetype from, qsizetype to) const
{
    from = std::clamp<qsizetype>(from, 0, size());
    to = std::clamp<qsizetype>(to, from, size());
    QByteArray bytes(to - from, Qt::Uninitialized);
    copyOut(from, to, bytes.data());
    return bytes;
}

char TextStore::at(qsizetype position) const
{
    return mBytes.constData()[position < mGapStart ? position : position + mGapSize];
}

void TextStore::replace(qsizetype position, qsizetype removed, QByteArrayView text)
{
    const qsizetype added = text.size();
    const qsizetype room = mGapSize + removed;
    // A shared array is rebuilt so copies handed out by whole() keep their bytes; otherwise it is
    // rebuilt only when the gap and removed bytes together fall short and the array's free end
    // cannot make up the shortfall.
    if (!mBytes.isDetached()
        || (room < added && mBytes.data_ptr().freeSpaceAtEnd() < added - room)) {
        rebuild(position, removed, text);
        return;
    }
    // The gap goes to the nearer edge of the removed bytes, then takes them in.
    if (mGapStart < position)
        moveGap(position);
    else if (mGapStart > position + removed)
        moveGap(position + removed);
    // With the gap beside or inside the removed range, those bytes join the gap, which then starts
    // at `position`.
    mGapSize += removed;
    mGapStart = position;
    if (mGapSize < added)
        widenGap(added - mGapSize + roomFor(size() + added));
    copyBytes(mBytes.data() + position, text.data(), added);
    mGapStart += added;
    mGapSize -= added;
}

void TextStore::moveGap(qsizetype position) const
{
    // Without a gap nothing needs moving; only the offset is recorded.
    if (position == mGapStart || mGapSize == 0) {
        mGapStart = position;
        return;
    }
    // The gap exists only in an array of the store's own: whole() closes it before handing
    // the array out.
    char *data = mBytes.data_ptr().data();
    // Moving left shifts the bytes [position, mGapStart) up past the gap; moving right shifts the
    // bytes after the gap down into it.
    if (position < mGapStart)
        std::memmove(data + position + mGapSize, data + position,
                     std::size_t(mGapStart - position));
    else
        std::memmove(data + mGapStart, data + mGapStart + mGapSize,
                     std::size_t(position - mGapStart));
    mGapStart = position;
}

void TextStore::widenGap(qsizetype room)
{
    const qsizetype extra = std::min(room, mBytes.data_ptr().freeSpaceAtEnd());
    const qsizetype tail = mBytes.size() - mGapStart - mGapSize;
    mBytes.resize(mBytes.size() + extra);
    char *data = mBytes.data();
    const qsizetype gapEnd = mGapStart + mGapSize;
    // The bytes after the gap move up by `extra`, so the new room joins the gap rather than the
    // end.
    if (tail > 0)
        std::memmove(data + gapEnd + extra, data + gapEnd, std::size_t(tail));
    mGapSize += extra;
}

void TextStore::rebuild(qsizetype position, qsizetype removed, QByteArrayView text)
{
    const qsizetype oldSize = size();
    const qsizetype added = text.size();
    const qsizetype newSize = oldSize - removed + added;
    const qsizetype room = roomFor(newSize);
    // The new array holds the bytes before the edit, the new text, `room` gap bytes, then the
    // rest; editing 2 bytes at 3 of a 10-byte text with 4 new ones copies the tail to 3 + 4 +
    // roomFor(12).
    QByteArray next = LargeAllocation::uninitialized(newSize + room);
    char *data = next.data();
    copyOut(0, position, data);
    copyBytes(data + position, text.data(), added);
    // copyOut still reads the old array and its gap, so mBytes is replaced only afterwards.
    copyOut(position + removed, oldSize, data + position + added + room);
    mBytes = std::move(next);
    mGapStart = position + added;
    mGapSize = room;
}

void TextStore::copyOut(qsizetype from, qsizetype to, char *out) const
{
    const char *data = mBytes.constData();
    // The part before the gap is copied as it lies and the rest is read from past the gap.
    if (from < mGapStart) {
        const qsizetype before = std::min(to, mGapStart);
        copyBytes(out, data + from, before - from);
        out += before - from;
        from = before;
    }
    copyBytes(out, data + from + mGapSize, to - from);
}
