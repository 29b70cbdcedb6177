#pragma once

#include <QByteArray>

// Byte arrays that are filled right after they are made: file contents, codec and converter
// outputs, a text rebuilt around an edit. Their bytes are left unset for the caller to write.
//
// Large arrays are backed by huge pages where the system offers them: on Linux, fresh memory
// is faulted in one 4 KiB page at a time, which can cost ten times the copy that fills it
// (measured here: reading a 100 MB file took 0.3-0.4 s on normal pages, 0.02-0.04 s on 2 MiB
// pages).
class LargeAllocation
{
public:
    // From this size on, an array asks for huge pages: it then spans at least one whole
    // 2 MiB page, and below it the gain is lost in the noise of the allocation itself.
    static constexpr qsizetype HugePageThreshold = qsizetype(4) << 20;

    // An array of `size` bytes, their values unset. With a `capacity` above `size`, room for
    // that many bytes is reserved as QByteArray::reserve() would, so the array can grow that
    // far without moving.
    static QByteArray uninitialized(qsizetype size, qsizetype capacity = 0);
};
