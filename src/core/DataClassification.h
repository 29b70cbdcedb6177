#pragma once

#include "ByteBuffer.h"

#include <QString>

// The two questions every command asks of the buffer: does it hold binary data, and does it
// start with a byte-order mark. Both are answered from the first few thousand bytes only.
class DataClassification
{
public:
    // Binary data: one of the first 5001 bytes (all of them in a shorter buffer) is 0x00 to
    // 0x07, and the buffer does not start with a byte-order mark. No buffer is text.
    static bool IsBinaryData(const ByteBuffer &buffer);

    // A UTF-8, UTF-16 (either order) or UTF-32 big-endian mark at the start of a buffer of at
    // least 5 bytes. UTF-32 little-endian is covered by the UTF-16 little-endian mark.
    static bool HasBOM(const ByteBuffer &buffer);

    // The bytes at positions offset to count - 1 as upper-case hex digit pairs. Positions
    // outside the buffer are left out; no buffer gives empty text.
    static QString GetBytesAsHex(const ByteBuffer &buffer, qint64 count, qint64 offset);
};
