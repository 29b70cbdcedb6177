#pragma once

#include "DecodeResult.h"

#include <QByteArray>
#include <QByteArrayView>

// Percent-encoding of a URL component.
class UrlCodec
{
public:
    // A-Z a-z 0-9 - . _ ~ stay as they are; every other byte, space included, becomes %XX.
    static QByteArray encode(QByteArrayView bytes);
    // Turns %XX in either case into its byte; "+" and a "%" without two hex digits after it
    // stay as they are. Never fails.
    static DecodeResult decode(QByteArrayView text);
};
