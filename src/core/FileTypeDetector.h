#pragma once

#include <QByteArrayView>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcFileType)

struct FileTypeGuess
{
    QString label;
    QString extension;
};

// Presumes the file type of binary data from its first three bytes, by a table of seventeen
// signatures. Each signature tried is written to the debug log of "vexlor.filetype".
class FileTypeDetector
{
public:
    // "unknown" / "bin" when nothing matches or the data holds fewer than 5 bytes (then
    // nothing is tried and nothing logged).
    static FileTypeGuess Detect(QByteArrayView bytes);
};
