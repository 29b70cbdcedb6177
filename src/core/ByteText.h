#pragma once

#include <QByteArrayView>
#include <QString>

// Names bytes and characters of a text inside messages, so that a message never carries
// control characters or half of a multi-byte sequence.
class ByteText
{
public:
    // Printable ASCII as itself, any other byte as \xNN.
    static QString show(unsigned char byte);
    // The character of UTF-8 text that starts at byte `at`. A well-formed printable character
    // (U+FFFD included) shows as itself, an ASCII control as \xNN, any other invisible
    // character (a format character such as U+FEFF) as U+XXXX; a byte that starts no
    // well-formed sequence shows as that byte, \xNN.
    static QString characterAt(QByteArrayView text, qsizetype at);
    // How many characters of UTF-8 text come before byte `at`, the way an editor counts them
    // (a byte of an invalid sequence counts as one).
    static qsizetype characterIndex(QByteArrayView text, qsizetype at);
    // The length of the UTF-8 byte-order mark the text starts with: 3, or 0 without one.
    static qsizetype byteOrderMarkLength(QByteArrayView text);
};
