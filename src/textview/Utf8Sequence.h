#pragma once

#include <QtGlobal>

#include <algorithm>

// The one rule for where a character of UTF-8 text starts and how long it is. A sequence is
// valid only in its shortest form, never a surrogate, never beyond U+10FFFF and never cut short;
// every other byte of 0x80 and above is a character of its own (shown as U+FFFD, one UTF-16
// unit, as QString::fromUtf8() decodes it). The caret, edits, the UTF-16 index and the view's
// clusters all follow it, so none of them splits a valid sequence or swallows a stray byte.
class Utf8Sequence
{
public:
    // Length of the character that starts at p[0] (available > 0): 1 for ASCII, 2 to 4 for a
    // valid sequence, 0 when the byte stands alone. Reads no further than the first byte that
    // cannot continue the sequence, so a character start decides the same whatever follows it.
    static int length(const uchar *p, qsizetype available)
    {
        const uchar lead = p[0];
        if (lead < 0x80)
            return 1;
        uchar low = 0x80;
        uchar high = 0xBF;
        int length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // beyond U+10FFFF
        } else {
            return 0;
        }
        if (available < 2 || p[1] < low || p[1] > high)
            return 0;
        for (int i = 2; i < length; ++i) {
            if (i >= available || !isContinuation(p[i]))
                return 0;
        }
        return length;
    }

    // The start of the character that holds byte `position` of data[0, size) (clamped to it):
    // back over continuation bytes only when the bytes before them form a valid sequence that
    // reaches over `position`; a stray continuation byte is a character of its own.
    static qsizetype start(const char *data, qsizetype size, qsizetype position)
    {
        position = std::clamp<qsizetype>(position, 0, size);
        const auto *bytes = reinterpret_cast<const uchar *>(data);
        if (position == size || !isContinuation(bytes[position]))
            return position;
        for (qsizetype lead = position - 1; lead >= 0 && lead >= position - 3; --lead) {
            if (!isContinuation(bytes[lead]))
                return lead + length(bytes + lead, size - lead) > position ? lead : position;
        }
        return position;
    }

    // Where the character that holds byte `position` ends, or `position` itself when a
    // character starts there.
    static qsizetype end(const char *data, qsizetype size, qsizetype position)
    {
        const qsizetype first = start(data, size, position);
        if (first == position)
            return first;
        return first + length(reinterpret_cast<const uchar *>(data) + first, size - first);
    }

    static bool isContinuation(uchar c) { return (c & 0xC0) == 0x80; }
};
