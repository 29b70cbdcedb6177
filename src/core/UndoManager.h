#pragma once

#include "ByteBuffer.h"

#include <deque>

// Earlier states of the byte buffer, newest last. Buffers are held by reference: they never
// change once stored, so sharing them is safe and storing costs no copy.
class UndoManager
{
public:
    // Holds at most maxItems + 1 entries: a store evicts the oldest only once the history
    // already holds more than maxItems.
    explicit UndoManager(qint64 maxItems = 10);

    void Store(ByteBuffer value);
    // Removes and returns the newest entry; no buffer when the history is empty.
    ByteBuffer GetLast();

    bool HasItems() const { return Count() > 0; }
    qint64 Count() const { return qint64(mItems.size()); }
    qint64 MaxUndoItems() const { return mMaxUndoItems; }

    // The one history of the program, created with the limit 25 on first use.
    static UndoManager &This();

private:
    std::deque<ByteBuffer> mItems;
    qint64 mMaxUndoItems = 10;
};
