#pragma once

#include "DecodeResult.h"

#include <QByteArray>
#include <QByteArrayView>

// Base64 with the standard alphabet, written in lines of 76 characters as in MIME.
class Base64Codec
{
public:
    static constexpr qsizetype LineLength = 76;

    // Lines of 76 characters separated by "\n", no line break after the last line.
    static QByteArray encode(QByteArrayView bytes);
    // Ignores ASCII whitespace and accepts a missing final "="; fails on any other character
    // outside the alphabet, on "=" anywhere but at the end, and on a lone final character.
    static DecodeResult decode(QByteArrayView text);
};
