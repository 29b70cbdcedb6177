#pragma once

#include "DecodeResult.h"

#include <QByteArray>
#include <QByteArrayView>

// Hexadecimal text, two digits per byte.
class HexCodec
{
public:
    // Upper-case digits, no separators, no line breaks.
    static QByteArray encode(QByteArrayView bytes);
    // Ignores ASCII whitespace and accepts both letter cases; fails on any other character
    // and on an odd number of digits.
    static DecodeResult decode(QByteArrayView text);
};
