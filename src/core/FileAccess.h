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

    // Saves as a careful editor does. The bytes go to a temporary file beside the target (under
    // a short name of its own, so that the target's name may be as long as any name), which
    // takes the old file's permission bits and owner and is renamed into place only once all
    // bytes are on disk, so the old file survives any failure. Where a new file must not or
    // cannot take the name (the file has other hard links, or its folder takes no new file
    // while the file itself is writable), the file is rewritten in place instead. A symbolic
    // link is followed and stays a link. Only a regular file is replaced: a folder, pipe or
    // device is refused, and so is a file the saver may not write, even where its folder
    // would take a new file. The new file keeps the old one's extended attributes, its access
    // control list among them, as far as the file system and the saver's rights allow. No
    // temporary file is left behind.
    static FileWriteResult WriteWholeFile(const QString &path, const QByteArray &bytes);
};
