#pragma once

#include "TextEncoding.h"

#include <QByteArray>

// Turns bytes in one of Vexlor's text encodings into the UTF-8 text the editor shows, and the
// editor's UTF-8 text back into bytes. Both directions are exact inverses for every byte
// sequence the encoding recogniser can report, so loading and saving changes nothing.
class TextConverter
{
public:
    struct Encoded
    {
        QByteArray bytes;
        // Characters the target encoding cannot represent, plus ill-formed UTF-8 sequences in
        // the input; each was written as a replacement character.
        qsizetype replaced = 0;
    };

    // UTF-8 is returned as it is (shared, not copied, a byte-order mark kept). A byte-order mark
    // in UTF-16 or UTF-32 stays in the text as U+FEFF. Windows ANSI bytes that code page 1252
    // leaves undefined, and every ASCII byte above 0x7F, become the code point of the same value,
    // so no byte is lost. Ill-formed input becomes U+FFFD.
    static QByteArray toUtf8(const QByteArray &bytes, const TextEncoding &encoding);

    // UTF-8 is returned as it is. UTF-16 and UTF-32 are written in the encoding's byte order with
    // no byte-order mark of their own. ASCII writes U+0000 to U+00FF as the byte of the same
    // value (the mirror of toUtf8) and '?' for anything else; Windows ANSI writes '?' for what
    // code page 1252 cannot hold. UTF-16 and UTF-32 write U+FFFD for ill-formed input.
    static Encoded fromUtf8(const QByteArray &utf8, const TextEncoding &encoding);
};
