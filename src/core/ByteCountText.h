#pragma once

#include <QString>

// The size of the byte buffer as the footer shows it: exact bytes below one kibibyte, whole
// kibibytes with thousands grouped from there on ("1 byte", "1023 bytes", "1 Kb", "1,048,576 Kb").
class ByteCountText
{
public:
    // The same text on every machine: the grouping character is always ",", whatever the locale.
    // A negative count, which no buffer has, reads as "0 bytes".
    static QString Format(qint64 n);
};
