#pragma once

#include "TextEncoding.h"

#include <QByteArrayView>

// Picks the text encoding in which buffer text is shown: the first of these whose test accepts
// the bytes, in this order: UTF-8; UTF-16 with a byte-order mark; UTF-16 big-endian; UTF-16
// little-endian; UTF-32 with a byte-order mark; UTF-32 big-endian; UTF-32 little-endian;
// Windows ANSI (code page 1252); and ASCII, which takes whatever is left.
class EncodingRecognizer
{
public:
    // The result carries the byte order of the mark when there is one, else that of the test
    // that accepted the bytes. The data is read once for UTF-8 and, when that fails, once more
    // for all the other tests together.
    static TextEncoding Recognize(QByteArrayView bytes);
};
