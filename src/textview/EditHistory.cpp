/*
 * Keeps the undo history as a deque of steps and a count of those done. `record` drops the steps
 * that could be redone, then merges the edit into the last step when the open join mode allows it,
 * or else appends a new step, and finally trims the oldest steps. `undo`, `redo` and `breakGroup`
 * close the open group, so the next edit starts a step of its own. `mBytes` is the size of all
 * steps' texts and changes with every push, pop and merge.
 */
#include "EditHistory.h"

namespace {

constexpr std::size_t MaxSteps = 1000;
// The steps may hold this much besides twice the text: enough to undo replacing a huge text
// as a whole, not enough for a thousand such replacements to fill the memory.
constexpr qsizetype ByteAllowance = qsizetype(64) << 20;

bool hasLineBreak(const QByteArray &text)
{
    return text.contains('\n') || text.contains('\r');
}

} // namespace

void EditHistory::clear()
{
    mSteps.clear();
    mDone = 0;
    mOpen = Join::Never;
    mBytes = 0;
}

void EditHistory::record(qsizetype position, QByteArray removed, QByteArray added, Join join,
                         qsizetype textSize)
{
    // Steps from `mDone` on are the redoable ones; a new edit discards them and takes their bytes
    // off `mBytes`.
    while (mSteps.size() > mDone) {
        mBytes -= bytesOf(mSteps.back());
        mSteps.pop_back();
    }
    // Checked before joining, so typed text holding a line break still joins the open step but
    // then closes it.
    const bool endsLine = join == Join::Typing && hasLineBreak(added);
    if (!this->join(position, removed, added, join)) {
        mBytes += removed.size() + added.size();
        mSteps.push_back({ position, std::move(removed), std::move(added) });
        mDone = mSteps.size();
        mOpen = join;
    }
    if (endsLine)
        mOpen = Join::Never;
    trim(textSize);
}

void EditHistory::breakGroup()
{
    mOpen = Join::Never;
}

bool EditHistory::canUndo() const
{
    return mDone > 0;
}

bool EditHistory::canRedo() const
{
    return mDone < mSteps.size();
}

const EditHistory::Step &EditHistory::undo()
{
    mOpen = Join::Never;
    return mSteps[--mDone];
}

const EditHistory::Step &EditHistory::redo()
{
    mOpen = Join::Never;
    return mSteps[mDone++];
}

bool EditHistory::join(qsizetype position, const QByteArray &removed, const QByteArray &added,
                       Join join)
{
    if (join == Join::Never || join != mOpen || mSteps.empty())
        return false;
    Step &last = mSteps.back();
    if (join == Join::Typing) {
        if (!removed.isEmpty() || position != last.position + last.added.size())
            return false;
        last.added.append(added);
    } else {
        if (!added.isEmpty() || !last.added.isEmpty())
            return false;
        // Backspace: the new bytes lie just before the last deletion, so they go in front and the
        // position moves back; last at 10, one byte removed at 9 gives position 9.
        if (position + removed.size() == last.position) {
            last.removed.prepend(removed);
            last.position = position;
        } else if (position == last.position) {
            last.removed.append(removed);
        } else {
            return false;
        }
    }
    mBytes += removed.size() + added.size();
    return true;
}

void EditHistory::trim(qsizetype textSize)
{
    // The newest step always stays, however big: the user expects to take back the last edit.
    const qsizetype allowed = ByteAllowance + 2 * textSize;
    while (mSteps.size() > MaxSteps || (mSteps.size() > 1 && mBytes > allowed)) {
        mBytes -= bytesOf(mSteps.front());
        mSteps.pop_front();
        // Popping the front shifts every index down by one, so the count of done steps drops with
        // it.
        --mDone;
    }
}

qsizetype EditHistory::bytesOf(const Step &step)
{
    return step.removed.size() + step.added.size();
}
