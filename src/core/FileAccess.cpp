#include "FileAccess.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Leaves room for QByteArray's own header below the largest size it can address.
constexpr qint64 MaxFileSize = std::numeric_limits<qsizetype>::max() - 4096;
constexpr qsizetype ProbeSize = 64 * 1024;

QString readError(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot read '%1': %2").arg(path, reason);
}

QString writeError(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot write '%1': %2").arg(path, reason);
}

QString systemReason(int error)
{
    return qt_error_string(error);
}

QString kindReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    return QStringLiteral("it is not a regular file");
}

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : mFd(fd)
    {
    }
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};

// Reads up to `size` bytes, retrying after signals and short reads; the count read, or -1
// with errno set. Fewer than `size` means the end of the file was reached.
qint64 readFully(int fd, char *into, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, into + done, size_t(size - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Writes all `size` bytes, retrying after signals and short writes; false with errno set when
// the system takes no more.
bool writeFully(int fd, const char *from, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, from + done, size_t(size - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += put;
    }
    return true;
}

} // namespace

FileReadResult FileAccess::ReadWholeFile(const QString &path)
{
    FileReadResult result;
    if (path.isEmpty()) {
        result.error = readError(path, QStringLiteral("no file name was given"));
        return result;
    }
    const QByteArray native = QFile::encodeName(path);

    // Ask what the path is before opening it: opening a pipe for reading would wait for a
    // writer.
    struct stat before;
    if (::stat(native.constData(), &before) != 0) {
        result.error = readError(path, systemReason(errno));
        return result;
    }
    if (!S_ISREG(before.st_mode)) {
        result.error = readError(path, kindReason(before.st_mode));
        return result;
    }

    // O_NONBLOCK keeps the open from waiting should the path have been replaced by a pipe in
    // the meantime; fstat below then refuses it.
    const Descriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        result.error = readError(path, systemReason(errno));
        return result;
    }
    struct stat opened;
    if (::fstat(fd.get(), &opened) != 0) {
        result.error = readError(path, systemReason(errno));
        return result;
    }
    if (!S_ISREG(opened.st_mode)) {
        result.error = readError(path, kindReason(opened.st_mode));
        return result;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    const QString tooLarge = QStringLiteral("the file is too large to be held in memory");
    try {
        if (qint64(opened.st_size) > MaxFileSize) {
            result.error = readError(path, tooLarge);
            return result;
        }
        // Read the size the file claims, then go on until the end: a file may grow while it is
        // read, and some (such as those under /proc) claim a size of 0.
        QByteArray bytes(qsizetype(opened.st_size), Qt::Uninitialized);
        qint64 filled = readFully(fd.get(), bytes.data(), bytes.size());
        if (filled == bytes.size()) {
            QByteArray more(ProbeSize, Qt::Uninitialized);
            for (;;) {
                const qint64 got = readFully(fd.get(), more.data(), ProbeSize);
                if (got <= 0) {
                    if (got < 0)
                        filled = -1;
                    break;
                }
                if (filled + got > MaxFileSize) {
                    result.error = readError(path, tooLarge);
                    return result;
                }
                bytes.append(more.constData(), qsizetype(got));
                filled += got;
                if (got < ProbeSize) // a short read is the end of the file
                    break;
            }
        }
        if (filled < 0) {
            result.error = readError(path, systemReason(errno));
            return result;
        }
        bytes.truncate(qsizetype(filled));
        result.bytes = std::move(bytes);
    } catch (const std::bad_alloc &) {
        result.error = readError(path, tooLarge);
        return result;
    }
    result.ok = true;
    return result;
}

FileWriteResult FileAccess::WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    FileWriteResult result;
    if (path.isEmpty()) {
        result.error = writeError(path, QStringLiteral("no file name was given"));
        return result;
    }
    // Only a regular file (or nothing yet) may be replaced: the file would be put in place of a
    // pipe or a device node, not written into it, and a pipe could block the save.
    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        result.error = writeError(path, kindReason(existing.st_mode));
        return result;
    }
    QSaveFile file(path);
    // Unbuffered, and written through the descriptor: QFileDevice takes a short write (a full
    // disk, a file-size limit) for success and would put a cut-off file in place of the old
    // one. Writing here sees every short write and its reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.error = writeError(path, file.errorString());
        return result;
    }
    if (!writeFully(file.handle(), bytes.constData(), bytes.size())) {
        result.error = writeError(path, systemReason(errno));
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.error = writeError(path, file.errorString());
        return result;
    }
    result.ok = true;
    return result;
}
