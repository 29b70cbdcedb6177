#pragma once

#include "DecodeResult.h"

#include <QByteArray>
#include <QByteArrayView>

// Percent-encoding of a URL component.
class UrlCodec
{
public:
    // The plain loop, one byte at a time; 16 bytes at a time with SSSE3 (x86-64).
    enum class Level { Scalar, Ssse3 };

    // A-Z a-z 0-9 - . _ ~ stay as they are; every other byte, space included, becomes %XX.
    static QByteArray encode(QByteArrayView bytes);
    // The same text at a given level, so that tests can hold the vector level against the
    // plain loop. A level the processor lacks is taken down to the best one it has.
    static QByteArray encode(QByteArrayView bytes, Level level);
    static Level bestLevel();
    static bool supports(Level level);

    // Turns %XX in either case into its byte; "+" and a "%" without two hex digits after it
    // stay as they are. Never fails.
    static DecodeResult decode(QByteArrayView text);
};
