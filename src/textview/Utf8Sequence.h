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
    struct CodePoint
    {
        char32_t value = 0;
        int length = 0; // 0: the byte at p[0] stands alone
    };

    // The character that starts at p[0] (available > 0): its code point and length, 1 for
    // ASCII, 2 to 4 for a valid sequence, 0 when the byte stands alone. What follows the
    // sequence is never read, so a character start decides the same whatever follows it.
    static CodePoint decode(const uchar *p, qsizetype available)
    {
        const uchar b0 = p[0];
        if (b0 < 0x80)
            return { b0, 1 };
        const auto continues = [&](int i) {
            return i < available && isContinuation(p[i]);
        };
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            if (!continues(1))
                return {};
            return { char32_t((b0 & 0x1F) << 6 | (p[1] & 0x3F)), 2 };
        }
        if (b0 >= 0xE0 && b0 <= 0xEF) {
            if (!continues(1) || !continues(2))
                return {};
            const char32_t c = char32_t((b0 & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) // overlong, surrogate
                return {};
            return { c, 3 };
        }
        if (b0 >= 0xF0 && b0 <= 0xF4) {
            if (!continues(1) || !continues(2) || !continues(3))
                return {};
            const char32_t c = char32_t((b0 & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6
                                        | (p[3] & 0x3F));
            if (c < 0x10000 || c > 0x10FFFF) // overlong, beyond Unicode
                return {};
            return { c, 4 };
        }
        return {};
    }

    static int length(const uchar *p, qsizetype available) { return decode(p, available).length; }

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
