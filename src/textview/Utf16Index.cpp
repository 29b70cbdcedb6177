#include "Utf16Index.h"

#include "TextStore.h"
#include "Utf8Sequence.h"

#include <algorithm>
#include <bit>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Bytes between checkpoints: counting this much is the most one question costs.
constexpr qsizetype CheckpointInterval = qsizetype(64) << 10;
// An edit larger than this is not counted to keep the checkpoints after it; they are dropped and
// counted again when asked for.
constexpr qsizetype MaxCountedEdit = qsizetype(1) << 20;
constexpr qsizetype Unlimited = std::numeric_limits<qsizetype>::max();

} // namespace

void Utf16Index::reset(const TextStore *text)
{
    mText = text;
    mCheckpoints.assign(1, Checkpoint());
    mEditTo = -1;
}

void Utf16Index::aboutToEdit(qsizetype position, qsizetype removed)
{
    mEditTo = -1;
    // Without checkpoints at or after the edit there is nothing to keep.
    if (mCheckpoints.back().byte < position || removed > MaxCountedEdit)
        return;
    const qsizetype size = textSize();

    // The nearest character starts before and after the edit that it cannot change.
    qsizetype from = position;
    while (from > 0 && position - from < 4) {
        --from;
        if (!Utf8Sequence::isContinuation(byteAt(from)))
            break;
    }
    if (from > 0 && Utf8Sequence::isContinuation(byteAt(from)))
        return;
    qsizetype to = position + removed;
    while (to < size && Utf8Sequence::isContinuation(byteAt(to)) && to - position - removed < 4)
        ++to;
    if (to < size && Utf8Sequence::isContinuation(byteAt(to)))
        return;

    mEditFrom = from;
    mEditTo = to;
    mEditUnits = walk({ from, 0 }, to, Unlimited).units;
}

void Utf16Index::edited(qsizetype position, qsizetype removed, qsizetype added)
{
    auto byteBefore = [](const Checkpoint &c, qsizetype byte) {
        return c.byte < byte;
    };
    if (mEditTo < 0 || added > MaxCountedEdit) {
        // The first checkpoint (the text's start) always stays.
        const auto first
            = std::lower_bound(mCheckpoints.begin() + 1, mCheckpoints.end(), position, byteBefore);
        mCheckpoints.erase(first, mCheckpoints.end());
        mEditTo = -1;
        return;
    }
    const qsizetype delta = added - removed;
    const qsizetype units = walk({ mEditFrom, 0 }, mEditTo + delta, Unlimited).units;
    const qsizetype unitDelta = units - mEditUnits;
    const auto first
        = std::lower_bound(mCheckpoints.begin() + 1, mCheckpoints.end(), mEditFrom + 1, byteBefore);
    const auto last = std::lower_bound(first, mCheckpoints.end(), mEditTo, byteBefore);
    for (auto it = last; it != mCheckpoints.end(); ++it) {
        it->byte += delta;
        it->units += unitDelta;
    }
    mCheckpoints.erase(first, last);
    mEditTo = -1;
}

qsizetype Utf16Index::utf16Offset(qsizetype byteOffset) const
{
    byteOffset = std::clamp<qsizetype>(byteOffset, 0, textSize());
    return walk(checkpointBefore(byteOffset), byteOffset, Unlimited).units;
}

qsizetype Utf16Index::byteOffset(qsizetype utf16Offset) const
{
    utf16Offset = std::max<qsizetype>(utf16Offset, 0);
    while (mCheckpoints.back().units <= utf16Offset && addCheckpoint()) { }
    const auto after
        = std::upper_bound(mCheckpoints.begin(), mCheckpoints.end(), utf16Offset,
                           [](qsizetype units, const Checkpoint &c) { return units < c.units; });
    return walk(*(after - 1), textSize(), utf16Offset).byte;
}

qsizetype Utf16Index::utf16Size() const
{
    return utf16Offset(textSize());
}

qsizetype Utf16Index::textSize() const
{
    return mText ? mText->size() : 0;
}

uchar Utf16Index::byteAt(qsizetype position) const
{
    return static_cast<uchar>(mText->at(position));
}

int Utf16Index::sequenceLength(qsizetype position) const
{
    const QByteArrayView bytes = mText->span(position, position + 4);
    return Utf8Sequence::length(reinterpret_cast<const uchar *>(bytes.data()), bytes.size());
}

bool Utf16Index::addCheckpoint() const
{
    const qsizetype size = textSize();
    const qsizetype target = mCheckpoints.back().byte + CheckpointInterval;
    if (target >= size)
        return false;
    Checkpoint next = walk(mCheckpoints.back(), target, Unlimited);
    // On to a byte that starts a character whatever precedes it: past the character that
    // straddles the target, and past stray continuation bytes.
    while (next.byte < size
           && (next.byte < target || Utf8Sequence::isContinuation(byteAt(next.byte)))) {
        const int length = std::max(1, sequenceLength(next.byte));
        next.byte += length;
        next.units += length == 4 ? 2 : 1;
    }
    if (next.byte >= size)
        return false;
    mCheckpoints.push_back(next);
    return true;
}

Utf16Index::Checkpoint Utf16Index::checkpointBefore(qsizetype byte) const
{
    while (mCheckpoints.back().byte + CheckpointInterval <= byte && addCheckpoint()) { }
    const auto after
        = std::upper_bound(mCheckpoints.begin(), mCheckpoints.end(), byte,
                           [](qsizetype b, const Checkpoint &c) { return b < c.byte; });
    return *(after - 1);
}

Utf16Index::Checkpoint Utf16Index::walk(Checkpoint from, qsizetype byte, qsizetype units) const
{
    byte = std::min(byte, textSize());
    // A stretch at a time, so that a walk reads the text in one piece only near where it goes.
    for (;;) {
        const Checkpoint next
            = walkWithin(from, std::min(byte, from.byte + CheckpointInterval), units);
        if (next.byte >= byte || next.units >= units || next.byte == from.byte)
            return next;
        from = next;
    }
}

Utf16Index::Checkpoint Utf16Index::walkWithin(Checkpoint from, qsizetype byte,
                                              qsizetype units) const
{
    // The bytes up to `byte` and the rest of a sequence that starts before it; offsets below
    // count from `from`.
    const QByteArrayView bytes = mText->span(from.byte, byte + 3);
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    const qsizetype end = byte - from.byte;
    qsizetype i = 0;
    qsizetype u = from.units;
    while (i < end && u < units) {
#ifdef __SSE2__
        // ASCII is one unit a byte: take the ASCII bytes of 16 at once.
        if (end - i >= 16 && units - u >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            const auto nonAscii = unsigned(_mm_movemask_epi8(v));
            const int ascii = nonAscii == 0 ? 16 : std::countr_zero(nonAscii);
            i += ascii;
            u += ascii;
            if (ascii == 16)
                continue;
        }
#endif
        if (data[i] < 0x80) {
            ++i;
            ++u;
            continue;
        }
        const int length = Utf8Sequence::length(data + i, size - i);
        if (length == 0) {
            ++i; // a byte that is not UTF-8: one U+FFFD
            ++u;
            continue;
        }
        const int width = length == 4 ? 2 : 1;
        if (i + length > end || u + width > units)
            break;
        i += length;
        u += width;
    }
    return { from.byte + i, u };
}
