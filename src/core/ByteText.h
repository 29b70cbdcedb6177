#pragma once

#include <QString>

// Shows a single byte inside a message: printable ASCII as itself, anything else as \xNN, so
// a message never carries control characters or half of a multi-byte sequence.
class ByteText
{
public:
    static QString show(unsigned char byte);
};
