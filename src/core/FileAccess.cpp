#include "FileAccess.h"

#include "LargeAllocation.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <sys/xattr.h>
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
    void reset(int fd)
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }
    // Closes now and says whether the system took the file's last bytes (a network file
    // system may report a failed write only here). Returns 0 or errno.
    int close()
    {
        const int result = ::close(mFd) == 0 ? 0 : errno;
        mFd = -1; // closed even when close() failed: retrying could close another file
        return result;
    }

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

// ---- saving ---------------------------------------------------------------------------------

// What a save writes to: the file the path names once symbolic links are followed (the link
// itself stays), and what is there now.
struct SaveTarget
{
    QByteArray native;
    QByteArray folder;
    bool exists = false;
    struct stat status = {};
};

QString followLinks(const QString &path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    // As many hops as the system itself follows; a longer chain fails with ELOOP later.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        target = info.symLinkTarget();
    }
    return target;
}

// Writes all bytes from the start of `fd`, cuts the file to their length and puts it on disk.
// Returns 0 or errno.
int fillAndSync(int fd, const QByteArray &bytes)
{
    if (!writeFully(fd, bytes.constData(), bytes.size()))
        return errno;
    if (::ftruncate(fd, off_t(bytes.size())) != 0)
        return errno;
    if (::fsync(fd) != 0)
        return errno;
    return 0;
}

// Rewrites the existing file through its own inode. Chosen only where a new file cannot take
// its place: other hard links would go on naming the old content, the folder takes no new
// file while the file itself is writable, or the new file could not be given the old one's
// owner. The price: no old copy exists while the bytes go in, so a crash or power loss in the
// middle leaves a file that is part old, part new. Reserving the space first turns a full disk
// into an error before the old content is touched, on file systems that overwrite in place.
// Returns an empty text or the reason of the failure.
QString writeInPlace(const SaveTarget &target, const QByteArray &bytes)
{
    // O_NONBLOCK: should the path have become a pipe since it was examined, the open fails
    // instead of waiting for a reader; fstat then refuses anything but a regular file.
    Descriptor fd(::open(target.native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return systemReason(errno);
    struct stat opened;
    if (::fstat(fd.get(), &opened) != 0)
        return systemReason(errno);
    if (!S_ISREG(opened.st_mode))
        return kindReason(opened.st_mode);
    if (qint64(bytes.size()) > qint64(opened.st_size)) {
        const int reserved = ::posix_fallocate(fd.get(), 0, off_t(bytes.size()));
        // Some file systems cannot reserve; the writes below then find out for themselves.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL && reserved != ENOSYS)
            return systemReason(reserved);
    }
    if (const int error = fillAndSync(fd.get(), bytes))
        return systemReason(error);
    if (const int error = fd.close())
        return systemReason(error);
    return QString();
}

// A new file beside the target, removed again unless it was renamed into place.
class TemporaryFile
{
public:
    TemporaryFile() = default;
    ~TemporaryFile()
    {
        if (!mPath.isEmpty())
            ::unlink(mPath.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Creates a hidden file of a short name of fixed length in the folder, with `mode` (the
    // umask applies). The name does not grow with the target's: a target name may take all
    // the bytes a name may have. Returns 0 or errno.
    int create(const SaveTarget &target, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray path = target.folder + "/.vexlor-save-" + randomLetters();
            const int fd = ::open(path.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            if (fd >= 0) {
                mFd.reset(fd);
                mPath = path;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }
    int fd() const { return mFd.get(); }
    int close() { return mFd.close(); }
    // Puts the file in place of the target; from then on it is no longer removed.
    int renameTo(const QByteArray &native)
    {
        if (::rename(mPath.constData(), native.constData()) != 0)
            return errno;
        mPath.clear();
        return 0;
    }

private:
    // Twelve letters and digits: over 4 * 10^18 names, so a name already taken is rare.
    static QByteArray randomLetters()
    {
        static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        constexpr quint32 Count = sizeof(Letters) - 1;
        QByteArray letters(12, Qt::Uninitialized);
        for (char &letter : letters)
            letter = Letters[QRandomGenerator::global()->bounded(Count)];
        return letters;
    }

    Descriptor mFd { -1 };
    QByteArray mPath;
};

// Fills `into` with what `query(buffer, size)` gives, asking first for the size and again
// should the answer have grown in between. Returns 0 or errno.
template<typename Query> int queryWhole(QByteArray &into, Query query)
{
    for (;;) {
        const ssize_t size = query(nullptr, 0);
        if (size < 0)
            return errno;
        into.resize(qsizetype(size));
        if (size == 0)
            return 0;
        const ssize_t got = query(into.data(), size_t(size));
        if (got >= 0) {
            into.resize(qsizetype(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

// An attribute that the file system does not hold, that the saver may not set, or that went
// away while it was copied is left out: the saved bytes matter more than it.
bool attributeMayBeLeftOut(int error)
{
    return error == ENOTSUP || error == EPERM || error == EACCES || error == ENODATA;
}

// Gives the new file the old one's extended attributes, and with them its access control list
// (Linux keeps it as the attribute "system.posix_acl_access"): a new file starts without them.
// Returns 0 or errno.
int copyAttributes(const QByteArray &from, int to)
{
    QByteArray names;
    int error = queryWhole(names, [&](char *into, size_t size) {
        return ::listxattr(from.constData(), into, size);
    });
    if (error)
        return attributeMayBeLeftOut(error) ? 0 : error;
    QByteArray value;
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        error = queryWhole(value, [&](char *into, size_t size) {
            return ::getxattr(from.constData(), name.constData(), into, size);
        });
        if (!error && ::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            error = errno;
        if (error && !attributeMayBeLeftOut(error))
            return error;
    }
    return 0;
}

enum class Replaced { Done, Failed, WriteInPlace };

// Writes a new file beside the target and renames it into place only once every byte is on
// disk: until that moment the old file stays whole, whatever fails. The new file takes the
// old one's permission bits, owner and extended attributes; a new name gets 0666 less the
// umask, as any new file.
Replaced replaceThroughTemporary(const SaveTarget &target, const QByteArray &bytes, QString &reason)
{
    TemporaryFile temporary;
    // Created private and given the old file's bits at once, before a byte is written into it.
    if (const int error = temporary.create(target, target.exists ? 0600 : 0666)) {
        // The folder takes no new file; the file itself may still be writable.
        if (target.exists && (error == EACCES || error == EPERM || error == EROFS))
            return Replaced::WriteInPlace;
        reason = systemReason(error);
        return Replaced::Failed;
    }
    if (target.exists) {
        struct stat created;
        if (::fstat(temporary.fd(), &created) != 0) {
            reason = systemReason(errno);
            return Replaced::Failed;
        }
        const bool sameOwner
            = created.st_uid == target.status.st_uid && created.st_gid == target.status.st_gid;
        // A file the saver may write but not own (another user's, shared through its
        // group) must not change hands by being saved.
        if (!sameOwner && ::fchown(temporary.fd(), target.status.st_uid, target.status.st_gid) != 0)
            return Replaced::WriteInPlace;
        // The bits first: an access control list, copied with the attributes, sets the group
        // bits as it did on the old file.
        int error = ::fchmod(temporary.fd(), target.status.st_mode & 07777) == 0 ? 0 : errno;
        if (!error)
            error = copyAttributes(target.native, temporary.fd());
        if (error) {
            reason = systemReason(error);
            return Replaced::Failed;
        }
    }
    int error = fillAndSync(temporary.fd(), bytes);
    if (!error)
        error = temporary.close();
    if (!error)
        error = temporary.renameTo(target.native);
    if (error) {
        reason = systemReason(error);
        return Replaced::Failed;
    }
    // The rename itself reaches the disk with the folder. Not reported: the file is in place
    // and whole either way, only a crash in the next moments could still undo the rename.
    const Descriptor folder(::open(target.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return Replaced::Done;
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
        QByteArray bytes = LargeAllocation::uninitialized(qsizetype(opened.st_size));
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
    SaveTarget target;
    const QFileInfo resolved(followLinks(path));
    target.native = QFile::encodeName(resolved.absoluteFilePath());
    target.folder = QFile::encodeName(resolved.absolutePath());
    // Only a regular file (or nothing yet) may be replaced: the file would be put in place of a
    // pipe or a device node, not written into it, and a pipe could block the save.
    if (::stat(target.native.constData(), &target.status) == 0) {
        if (!S_ISREG(target.status.st_mode)) {
            result.error = writeError(path, kindReason(target.status.st_mode));
            return result;
        }
        target.exists = true;
        // The folder alone would let a new file take the name: a file that its owner made
        // read-only, or that the saver was never given, must stay as it is. (Root may write
        // it, as the system lets root write any file.)
        if (::faccessat(AT_FDCWD, target.native.constData(), W_OK, AT_EACCESS) != 0) {
            result.error = writeError(path, systemReason(errno));
            return result;
        }
    } else if (errno != ENOENT) {
        result.error = writeError(path, systemReason(errno));
        return result;
    }

    QString reason;
    // Another name of the same file would keep the old content if a new file took this name.
    Replaced replaced = target.exists && target.status.st_nlink > 1
        ? Replaced::WriteInPlace
        : replaceThroughTemporary(target, bytes, reason);
    if (replaced == Replaced::WriteInPlace) {
        reason = writeInPlace(target, bytes);
        replaced = reason.isEmpty() ? Replaced::Done : Replaced::Failed;
    }
    if (replaced != Replaced::Done) {
        result.error = writeError(path, reason);
        return result;
    }
    result.ok = true;
    return result;
}
