#pragma once

#include "DecodeResult.h"

#include <QByteArray>
#include <QByteArrayView>

// Quoted-printable text for text data, as in MIME.
class QuotedPrintableCodec
{
public:
    static constexpr qsizetype LineLength = 76;

    // Line breaks in the data (LF or CRLF) stay as they are; a lone CR, "=", bytes outside
    // 33-126 and a space or tab before a line break or at the end are written as =XX; lines
    // are broken with "=\n" so that none is longer than 76 characters.
    static QByteArray encode(QByteArrayView bytes);
    // Takes "=\n" and "=\r\n" (also with spaces or tabs before the line break) as soft line
    // breaks and =XX in either case as a byte; any other "=" stays as it is. Never fails.
    static DecodeResult decode(QByteArrayView text);
};
