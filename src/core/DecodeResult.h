#pragma once

#include <QByteArray>
#include <QString>

// What a decoder makes of a text: the bytes, or why the text is not valid input.
struct DecodeResult
{
    QByteArray bytes; // the decoded bytes when ok()
    QString error; // empty on success; otherwise names the problem and its position
    bool ok() const { return error.isEmpty(); }
};
