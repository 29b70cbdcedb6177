#pragma once

#include <QByteArray>
#include <QString>

struct FileReadResult
{
    bool ok = false;
    QByteArray bytes;
    QString error; // why the file could not be read, with the system's reason
};

struct FileWriteResult
{
    bool ok = false;
    QString error; // why the file could not be written, with the system's reason
};

// Reads and writes whole files as raw bytes. Every failure is returned, never thrown, and a
// failed write leaves a file that was already there as it was.
class FileAccess
{
public:
    // Only regular files are read: a folder, a pipe, a device or a socket is refused before
    // it is opened, so nothing can block. The file is read to its end, whatever size it
    // claimed when it was opened.
    static FileReadResult ReadWholeFile(const QString &path);

    // Writes to a temporary file beside the target and puts it in place only once all bytes
    // are on disk. Only a regular file is replaced: a folder, pipe or device is refused.
    static FileWriteResult WriteWholeFile(const QString &path, const QByteArray &bytes);
};
