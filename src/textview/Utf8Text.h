#pragma once

#include <QByteArray>
#include <QString>

// The document's UTF-8 bytes as a QString, every character kept. QString::fromUtf8 drops a
// byte-order mark that opens the bytes, but the editor shows a loaded file's mark as the text's
// first character and counts it in every offset, so the clipboard, input methods and assistive
// technology must see it too.
class Utf8Text
{
public:
    static QString decode(const char *data, qsizetype size);
    static QString decode(const QByteArray &bytes)
    {
        return decode(bytes.constData(), bytes.size());
    }
    // Bytes [start, end) of `bytes`.
    static QString decode(const QByteArray &bytes, qsizetype start, qsizetype end)
    {
        return decode(bytes.constData() + start, end - start);
    }
};
