/*
 * Keeps a bounded deque of buffers: Store() appends and evicts the oldest, GetLast() pops the
 * newest, and This() shares one instance limited to 25.
 */
#include "UndoManager.h"

UndoManager::UndoManager(qint64 maxItems)
    : mMaxUndoItems(maxItems)
{
}

void UndoManager::Store(ByteBuffer value)
{
    // A negative limit must not evict from an empty history.
    if (!mItems.empty() && mMaxUndoItems <= Count() - 1)
        mItems.pop_front();
    mItems.push_back(std::move(value));
}

ByteBuffer UndoManager::GetLast()
{
    if (mItems.empty())
        return nullptr;
    ByteBuffer last = std::move(mItems.back());
    mItems.pop_back();
    return last;
}

UndoManager &UndoManager::This()
{
    static UndoManager instance(25);
    return instance;
}
