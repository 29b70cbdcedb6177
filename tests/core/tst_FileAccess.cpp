#include "core/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <grp.h>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray everyByte(int repeat)
{
    QByteArray bytes;
    for (int r = 0; r < repeat; ++r)
        for (int b = 0; b < 256; ++b)
            bytes.append(char((b * 7 + r) & 0xFF));
    return bytes;
}

bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readRaw(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Keeps any process from writing more than `limit` bytes into one file while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &mSaved);
        mSavedHandler = std::signal(SIGXFSZ, SIG_IGN); // fail the write, do not kill the test
        rlimit lowered = mSaved;
        lowered.rlim_cur = limit;
        mActive = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mSavedHandler);
    }
    bool active() const { return mActive; }

private:
    rlimit mSaved {};
    void (*mSavedHandler)(int) = nullptr;
    bool mActive = false;
};

struct stat statusOf(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        status.st_ino = 0;
    return status;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A second name for the same file (QFile::link makes a symbolic link).
bool hardLink(const QString &path, const QString &name)
{
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()) == 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

constexpr uid_t Nobody = 65534;

// Runs `work` in a child process once `prepare` has changed what the child may do there.
// Returns the verdict of `work` (1 or 0), or -1 when `prepare` could not be done here.
template<typename Prepare, typename Work> int inChild(Prepare prepare, Work work)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (!prepare())
            ::_exit(2);
        ::_exit(work() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    const int code = WEXITSTATUS(status);
    return code == 2 ? -1 : code;
}

// Runs `work` as a user whom file permissions bind: this process when it is not root, else a
// child process turned into "nobody" (root writes into any folder). Returns the verdict of
// `work`, or -1 when no such user can be had here.
template<typename Work> int asUnprivileged(Work work)
{
    if (::geteuid() != 0)
        return work() ? 1 : 0;
    return inChild(
        [] {
            return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
        },
        work);
}

// Makes every way of listing a file's extended attributes fail with ENOTSUP in this process,
// as on a file system that holds none. For a child process only: it cannot be undone.
bool refuseListingAttributes()
{
#if defined(__x86_64__)
    constexpr quint32 Architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr quint32 Architecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_listxattr, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_llistxattr, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flistxattr, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOTSUP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program = { static_cast<unsigned short>(std::size(filter)), filter };
    // No new privileges: lets a process that is not root install the filter.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return false;
    // The filter holds only if the listing really fails now.
    char names[256];
    return ::listxattr(".", names, sizeof(names)) < 0 && errno == ENOTSUP;
}

// The value of an extended attribute of `path`, or empty with errno set.
QByteArray attribute(const QString &path, const char *name)
{
    QByteArray value(4096, Qt::Uninitialized);
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value.data(),
                                    size_t(value.size()));
    value.resize(size < 0 ? 0 : qsizetype(size));
    return value;
}

// An access control list as Linux stores it in "system.posix_acl_access": version 2, then
// (tag, permissions, id) entries in the order of their tags. This one: owner rw-, user 4242
// r--, owning group r--, mask r--, others ---.
QByteArray accessControlList()
{
    QByteArray value;
    const auto put = [&](auto number) {
        for (size_t shift = 0; shift < 8 * sizeof(number); shift += 8)
            value.append(char((number >> shift) & 0xFF));
    };
    put(quint32(2));
    constexpr quint32 NoId = 0xFFFFFFFF;
    const struct {
        quint16 tag;
        quint16 permissions;
        quint32 id;
    } entries[] = { { 0x01, 6, NoId }, { 0x02, 4, 4242 }, { 0x04, 4, NoId }, { 0x10, 4, NoId },
                    { 0x20, 0, NoId } };
    for (const auto &entry : entries) {
        put(entry.tag);
        put(entry.permissions);
        put(entry.id);
    }
    return value;
}

// Mounts made for one test, undone in reverse order when it ends.
class Mounts
{
public:
    Mounts() = default;
    ~Mounts()
    {
        for (auto point = mPoints.crbegin(); point != mPoints.crend(); ++point)
            ::umount2(point->constData(), MNT_DETACH);
    }
    Mounts(const Mounts &) = delete;
    Mounts &operator=(const Mounts &) = delete;

    bool add(const QByteArray &source, const QString &point, const char *type, unsigned long flags,
             const char *options = nullptr)
    {
        const QByteArray native = QFile::encodeName(point);
        if (::mount(source.constData(), native.constData(), type, flags, options) != 0)
            return false;
        if (!(flags & MS_REMOUNT))
            mPoints.append(native);
        return true;
    }
    // A file system of a few pages over the folder, to fill up on purpose.
    bool addSmall(const QString &folder)
    {
        return add("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755");
    }

private:
    QList<QByteArray> mPoints;
};

} // namespace

class TestFileAccess : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(mDir.isValid()); }

    void readRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("missing.bin")
                                 << QStringLiteral("No such file or directory");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("is a folder");
        QTest::newRow("fifo") << QStringLiteral("fifo") << QStringLiteral("not a regular file");
        QTest::newRow("parent is a file")
            << QStringLiteral("plain.txt/inner") << QStringLiteral("Not a directory");
        QTest::newRow("unreadable")
            << QStringLiteral("locked.txt") << QStringLiteral("Permission denied");
        QTest::newRow("empty name") << QString() << QStringLiteral("no file name");
    }
    void readRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QDir dir(mDir.path());
        QVERIFY(dir.mkpath(QStringLiteral("folder")));
        QVERIFY(writeRaw(dir.filePath(QStringLiteral("plain.txt")), "x"));
        const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
        QVERIFY(::access(fifo.constData(), F_OK) == 0 || ::mkfifo(fifo.constData(), 0600) == 0);
        const QString locked = dir.filePath(QStringLiteral("locked.txt"));
        // An earlier row left it unreadable and unwritable: made anew, not written over.
        QFile::remove(locked);
        QVERIFY(writeRaw(locked, "secret"));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));

        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        // Root may read any file, so as root the refused read runs in a child that has given
        // up its rights (user and group nobody); the folder is opened up for it to reach the
        // file, so that only the file's own permissions refuse it.
        const bool asNobody = name == QStringLiteral("locked.txt") && ::geteuid() == 0;
        if (asNobody)
            QVERIFY(QFile::setPermissions(mDir.path(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                              | QFileDevice::ExeOther));
        // A pipe with no writer would block an open for reading: this returns at once.
        const auto refused = [&] {
            const FileReadResult result = FileAccess::ReadWholeFile(path);
            const bool held = !result.ok && result.bytes.isEmpty() && result.error.contains(reason)
                && (name.isEmpty() || result.error.contains(path));
            if (!held)
                std::fprintf(stderr, "the read gave: ok %d, %lld bytes, \"%s\"\n", int(result.ok),
                             static_cast<long long>(result.bytes.size()), qPrintable(result.error));
            return held;
        };
        QCOMPARE(asNobody ? asUnprivileged(refused) : int(refused()), 1);
    }

    void readWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("\0", 1);
        QTest::newRow("every byte value") << everyByte(1);
        QTest::newRow("larger than one read") << everyByte(1031); // 263936 bytes
    }
    void readWhole()
    {
        QFETCH(QByteArray, bytes);
        const QString path = mDir.filePath(QStringLiteral("data.bin"));
        QVERIFY(writeRaw(path, bytes));
        const FileReadResult result = FileAccess::ReadWholeFile(path);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.error.isEmpty());
        QCOMPARE(result.bytes.size(), bytes.size());
        QVERIFY(result.bytes == bytes);
    }

    // A file that claims size 0 yet has content is read to its end.
    void readsPastTheClaimedSize()
    {
        const QString path = QStringLiteral("/proc/self/status");
        if (!QFile::exists(path))
            QSKIP("no /proc here");
        const FileReadResult result = FileAccess::ReadWholeFile(path);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.bytes.startsWith("Name:"));
        QVERIFY(result.bytes.contains("\nPid:"));
    }

    void writeAndReadBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << everyByte(300);
        QTest::newRow("text with mark") << QByteArray("\xEF\xBB\xBFhello\r\n");
    }
    void writeAndReadBack()
    {
        QFETCH(QByteArray, bytes);
        const QString path = mDir.filePath(QStringLiteral("round.bin"));
        const FileWriteResult written = FileAccess::WriteWholeFile(path, bytes);
        QVERIFY2(written.ok, qPrintable(written.error));
        QVERIFY(readRaw(path) == bytes);
        const FileReadResult read = FileAccess::ReadWholeFile(path);
        QVERIFY(read.ok);
        QVERIFY(read.bytes == bytes);
    }

    void saveOverLargerFileLeavesExactlyTheNewBytes()
    {
        const QString path = mDir.filePath(QStringLiteral("over.bin"));
        QVERIFY(writeRaw(path, everyByte(100)));
        QVERIFY(FileAccess::WriteWholeFile(path, "short").ok);
        QCOMPARE(readRaw(path), QByteArray("short"));
        QVERIFY(FileAccess::WriteWholeFile(path, QByteArray()).ok);
        QCOMPARE(QFileInfo(path).size(), qint64(0));
    }

    void writeRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("is a folder");
        QTest::newRow("fifo") << QStringLiteral("fifo") << QStringLiteral("not a regular file");
        QTest::newRow("parent is a file")
            << QStringLiteral("plain.txt/inner") << QStringLiteral("Not a directory");
        QTest::newRow("missing folder") << QStringLiteral("nowhere/out.bin") << QString();
        QTest::newRow("empty name") << QString() << QStringLiteral("no file name");
    }
    void writeRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QDir dir(mDir.path());
        QVERIFY(dir.mkpath(QStringLiteral("folder")));
        QVERIFY(writeRaw(dir.filePath(QStringLiteral("plain.txt")), "x"));
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        const QByteArray nativeFifo = QFile::encodeName(fifo);
        QVERIFY(::access(nativeFifo.constData(), F_OK) == 0
                || ::mkfifo(nativeFifo.constData(), 0600) == 0);
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        const FileWriteResult result = FileAccess::WriteWholeFile(path, "data");
        QVERIFY(!result.ok);
        QVERIFY(result.error.startsWith(QStringLiteral("Cannot write '")));
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        // Nothing was put in place of what was there.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
        QCOMPARE(readRaw(dir.filePath(QStringLiteral("plain.txt"))), QByteArray("x"));
        struct stat status;
        QCOMPARE(::stat(nativeFifo.constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }

    // The disk refuses the new bytes half-way (here: a file-size limit, which holds for root
    // too): the old file stays whole and the failure is reported.
    void failedSaveLeavesTheOldFile()
    {
        const QTemporaryDir own; // alone in its folder, so any leftover shows
        QVERIFY(own.isValid());
        const QString path = own.filePath(QStringLiteral("keep.bin"));
        const QByteArray old = everyByte(2);
        QVERIFY(writeRaw(path, old));
        FileWriteResult result;
        {
            const FileSizeLimit limit(4096);
            if (!limit.active())
                QSKIP("cannot lower the file-size limit here");
            result = FileAccess::WriteWholeFile(path, everyByte(64));
        }
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("too large"), Qt::CaseInsensitive),
                 qPrintable(result.error));
        QVERIFY(readRaw(path) == old);
        // No temporary file is left behind beside it.
        QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList { QStringLiteral("keep.bin") });
    }

    // A file of several names is rewritten in place: a new file would take only this name, and
    // the other names would go on showing the old content.
    void hardLinkedFileIsRewrittenInPlace_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("shorter") << QByteArray("new");
        QTest::newRow("longer") << everyByte(40);
        QTest::newRow("empty") << QByteArray();
    }
    void hardLinkedFileIsRewrittenInPlace()
    {
        QFETCH(QByteArray, bytes);
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        const QString path = own.filePath(QStringLiteral("data.bin"));
        const QString other = own.filePath(QStringLiteral("other name.bin"));
        QVERIFY(writeRaw(path, everyByte(4)));
        QVERIFY(setMode(path, 0640));
        QVERIFY(hardLink(path, other));
        const struct stat before = statusOf(path);
        QCOMPARE(before.st_nlink, nlink_t(2));

        const FileWriteResult result = FileAccess::WriteWholeFile(path, bytes);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(readRaw(path) == bytes);
        QVERIFY(readRaw(other) == bytes);
        const struct stat after = statusOf(path);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, nlink_t(2));
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
        QCOMPARE(entriesOf(own.path()),
                 (QStringList { QStringLiteral("data.bin"), QStringLiteral("other name.bin") }));
    }

    // A file of one name is replaced by a new file, which takes the old one's permission bits.
    void saveKeepsThePermissionBits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0640") << 0640;
        QTest::newRow("0755") << 0755;
        QTest::newRow("0600") << 0600;
        QTest::newRow("0604") << 0604;
        QTest::newRow("0444, read-only, saved by root") << 0444;
    }
    void saveKeepsThePermissionBits()
    {
        QFETCH(int, mode);
        if (!(mode & 0200) && ::geteuid() != 0)
            QSKIP("only root may replace a file without write permission");
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        const QString path = own.filePath(QStringLiteral("script.sh"));
        QVERIFY(writeRaw(path, everyByte(3)));
        QVERIFY(setMode(path, mode_t(mode)));
        const struct stat before = statusOf(path);

        const FileWriteResult result = FileAccess::WriteWholeFile(path, "#!/bin/sh\n");
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(readRaw(path), QByteArray("#!/bin/sh\n"));
        const struct stat after = statusOf(path);
        QCOMPARE(after.st_mode & 07777, mode_t(mode));
        // A new file took the name: the old one stayed whole until it was in place.
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(entriesOf(own.path()), QStringList { QStringLiteral("script.sh") });
    }

    // A new name gets what any new file gets: 0666 less the umask.
    void newFileGetsTheDefaultBits_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("mode");
        QTest::newRow("umask 022") << 022 << 0644;
        QTest::newRow("umask 077") << 077 << 0600;
        QTest::newRow("umask 002") << 002 << 0664;
    }
    void newFileGetsTheDefaultBits()
    {
        QFETCH(int, umask);
        QFETCH(int, mode);
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        const QString path = own.filePath(QStringLiteral("new.txt"));
        const mode_t saved = ::umask(mode_t(umask));
        const FileWriteResult result = FileAccess::WriteWholeFile(path, "fresh");
        ::umask(saved);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(readRaw(path), QByteArray("fresh"));
        QCOMPARE(statusOf(path).st_mode & 07777, mode_t(mode));
        QCOMPARE(entriesOf(own.path()), QStringList { QStringLiteral("new.txt") });
    }

    // Saving through a symbolic link writes the file it points to; the link stays a link.
    void symbolicLinkStaysALink()
    {
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        QVERIFY(QDir(own.path()).mkpath(QStringLiteral("real")));
        const QString target = own.filePath(QStringLiteral("real/data.txt"));
        const QString link = own.filePath(QStringLiteral("link.txt"));
        QVERIFY(writeRaw(target, "old"));
        QVERIFY(setMode(target, 0640));
        QVERIFY(QFile::link(QStringLiteral("real/data.txt"), link));

        const FileWriteResult result = FileAccess::WriteWholeFile(link, "new");
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(S_ISLNK(statusOf(link).st_mode));
        QCOMPARE(readRaw(target), QByteArray("new"));
        QCOMPARE(statusOf(target).st_mode & 07777, mode_t(0640));
        QCOMPARE(entriesOf(own.filePath(QStringLiteral("real"))),
                 QStringList { QStringLiteral("data.txt") });
    }

    // A folder that takes no new file: a writable file in it is rewritten in place. A
    // read-only file is refused with the reason, also where its folder would take a new file
    // in its place. None of them leaves anything behind.
    void saveWhereTheFileOrItsFolderIsReadOnly_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("saverOwnsThem");
        QTest::addColumn<bool>("saved");
        QTest::newRow("writable file, read-only folder") << 0555 << 0666 << false << true;
        QTest::newRow("read-only file, read-only folder") << 0555 << 0444 << false << false;
        QTest::newRow("read-only file, writable folder") << 0777 << 0444 << false << false;
        // Nothing but the file's own bits refuses here: the saver may make a new file in the
        // folder, and give it the file's owner and mode.
        QTest::newRow("the saver's read-only file, in the saver's folder")
            << 0755 << 0444 << true << false;
    }
    void saveWhereTheFileOrItsFolderIsReadOnly()
    {
        QFETCH(int, folderMode);
        QFETCH(int, mode);
        QFETCH(bool, saverOwnsThem);
        QFETCH(bool, saved);
        QTemporaryDir own;
        QVERIFY(own.isValid());
        const QString path = own.filePath(QStringLiteral("notes.txt"));
        const QByteArray old = everyByte(2);
        QVERIFY(writeRaw(path, old));
        QVERIFY(setMode(path, mode_t(mode)));
        // As root, the unprivileged saver ("nobody") is given the file and its folder.
        if (saverOwnsThem && ::geteuid() == 0) {
            QCOMPARE(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
            QCOMPARE(::chown(QFile::encodeName(own.path()).constData(), Nobody, Nobody), 0);
        }
        const struct stat before = statusOf(path);
        // Open to pass through for the unprivileged user, who must reach the file.
        QVERIFY(setMode(own.path(), mode_t(folderMode)));

        const QByteArray bytes = "edited\n";
        const int verdict = asUnprivileged([&] {
            const FileWriteResult result = FileAccess::WriteWholeFile(path, bytes);
            const bool expected = result.ok == saved
                && (saved || result.error.contains(QStringLiteral("Permission denied")));
            if (!expected)
                std::fprintf(stderr, "unexpected: %s\n",
                             result.ok ? "saved" : qPrintable(result.error));
            return expected;
        });
        QVERIFY(setMode(own.path(), 0700));
        if (verdict < 0)
            QSKIP("no unprivileged user to save as (root without setuid here)");
        QCOMPARE(verdict, 1);
        QVERIFY(readRaw(path) == (saved ? bytes : old));
        const struct stat after = statusOf(path);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode & 07777, mode_t(mode));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(entriesOf(own.path()), QStringList { QStringLiteral("notes.txt") });
    }

    // The temporary file's name does not grow with the target's: a name of up to the 255
    // bytes a name may have is saved, new or over an old file, through a new file beside it.
    void saveUnderALongName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("existing");
        const auto ascii = [](int bytes) -> QString {
            return QString(bytes - 4, QLatin1Char('n')) + QStringLiteral(".txt");
        };
        // 84 characters of three bytes each in UTF-8.
        const QString multiByte = QString(84, QChar(0x8A9E));
        QCOMPARE(QFile::encodeName(multiByte).size(), 252);
        for (const bool existing : { false, true }) {
            const char *how = existing ? "over a file" : "new";
            QTest::addRow("246 bytes, %s", how) << ascii(246) << existing;
            QTest::addRow("250 bytes, %s", how) << ascii(250) << existing;
            QTest::addRow("255 bytes, %s", how) << ascii(255) << existing;
            QTest::addRow("252 bytes in 84 characters, %s", how) << multiByte << existing;
        }
    }
    void saveUnderALongName()
    {
        QFETCH(QString, name);
        QFETCH(bool, existing);
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        const QString path = own.filePath(name);
        struct stat before = {};
        if (existing) {
            QVERIFY(writeRaw(path, everyByte(3)));
            QVERIFY(setMode(path, 0640));
            before = statusOf(path);
        }

        const QByteArray bytes = everyByte(2);
        const FileWriteResult result = FileAccess::WriteWholeFile(path, bytes);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(readRaw(path) == bytes);
        const struct stat after = statusOf(path);
        if (existing) {
            QVERIFY(after.st_ino != before.st_ino); // the old file stayed whole until the end
            QCOMPARE(after.st_mode & 07777, mode_t(0640));
        }
        QCOMPARE(entriesOf(own.path()), QStringList { name });
    }

    // Where the file system holds no extended attributes, listing them fails (ENOTSUP): the
    // save goes on without them.
    void saveWhereTheFileSystemHoldsNoAttributes()
    {
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        const QString path = own.filePath(QStringLiteral("plain.txt"));
        QVERIFY(writeRaw(path, "old"));
        QVERIFY(setMode(path, 0640));
        const struct stat before = statusOf(path);

        const int verdict = inChild(refuseListingAttributes, [&] {
            const FileWriteResult result = FileAccess::WriteWholeFile(path, "new");
            if (!result.ok)
                std::fprintf(stderr, "the save failed: %s\n", qPrintable(result.error));
            return result.ok;
        });
        if (verdict < 0)
            QSKIP("cannot make the listing of extended attributes fail here (seccomp)");
        QCOMPARE(verdict, 1);
        QCOMPARE(readRaw(path), QByteArray("new"));
        const struct stat after = statusOf(path);
        QVERIFY(after.st_ino != before.st_ino); // through a new file, as always
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
        QCOMPARE(entriesOf(own.path()), QStringList { QStringLiteral("plain.txt") });
    }

    // A new file takes the old one's place with the old one's extended attributes: a user
    // attribute, and an access control list (where the file system holds them).
    void saveKeepsTheExtendedAttributes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("user attribute") << QByteArray("user.origin") << QByteArray("camera 2");
        QTest::newRow("access control list")
            << QByteArray("system.posix_acl_access") << accessControlList();
    }
    void saveKeepsTheExtendedAttributes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QTemporaryDir own;
        QVERIFY(own.isValid());
        const QString path = own.filePath(QStringLiteral("photo.txt"));
        QVERIFY(writeRaw(path, "old"));
        QVERIFY(setMode(path, 0640));
        const QByteArray native = QFile::encodeName(path);
        if (::setxattr(native.constData(), name.constData(), value.constData(),
                       size_t(value.size()), 0)
            != 0) {
            if (errno == ENOTSUP)
                QSKIP(qPrintable(QStringLiteral("the file system here refuses the attribute %1")
                                     .arg(QString::fromLatin1(name))));
            QFAIL(qPrintable(qt_error_string(errno)));
        }
        // As the file system keeps it, to compare with.
        const QByteArray kept = attribute(path, name.constData());
        QVERIFY(!kept.isEmpty());
        // Saved by its owner as an ordinary user, who may set all of these.
        if (::geteuid() == 0) {
            QVERIFY(::chown(native.constData(), Nobody, Nobody) == 0);
            QVERIFY(setMode(own.path(), 0777));
        }
        const struct stat before = statusOf(path);

        const int verdict = asUnprivileged([&] {
            const FileWriteResult result = FileAccess::WriteWholeFile(path, "new");
            if (!result.ok)
                std::fprintf(stderr, "the save failed: %s\n", qPrintable(result.error));
            return result.ok;
        });
        QVERIFY(setMode(own.path(), 0700));
        if (verdict < 0)
            QSKIP("no unprivileged user to save as (root without setuid here)");
        QCOMPARE(verdict, 1);
        QCOMPARE(readRaw(path), QByteArray("new"));
        const struct stat after = statusOf(path);
        QVERIFY(after.st_ino != before.st_ino); // through a new file
        QCOMPARE(attribute(path, name.constData()).toHex(), kept.toHex());
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        QCOMPARE(entriesOf(own.path()), QStringList { QStringLiteral("photo.txt") });
    }

    // A file that stays writable in a read-only file system (it is mounted there from a
    // writable one) is rewritten in place: no new file can be made beside it.
    void readOnlyFileSystemWithAWritableFile()
    {
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        QDir dir(own.path());
        QVERIFY(dir.mkpath(QStringLiteral("writable")));
        QVERIFY(dir.mkpath(QStringLiteral("read-only")));
        const QString source = dir.filePath(QStringLiteral("writable/data.txt"));
        const QString path = dir.filePath(QStringLiteral("read-only/data.txt"));
        QVERIFY(writeRaw(source, "old"));
        Mounts mounts;
        if (!mounts.addSmall(dir.filePath(QStringLiteral("read-only"))))
            QSKIP("cannot mount a file system here (needs root with CAP_SYS_ADMIN)");
        QVERIFY(writeRaw(path, "hidden"));
        QVERIFY(mounts.add(QFile::encodeName(source), path, nullptr, MS_BIND));
        QVERIFY(mounts.add(QByteArray(), dir.filePath(QStringLiteral("read-only")), nullptr,
                           MS_REMOUNT | MS_RDONLY));
        QVERIFY(!writeRaw(dir.filePath(QStringLiteral("read-only/new.txt")), "x"));

        const FileWriteResult result = FileAccess::WriteWholeFile(path, "new content");
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(readRaw(path), QByteArray("new content"));
        QCOMPARE(readRaw(source), QByteArray("new content"));
        QCOMPARE(entriesOf(dir.filePath(QStringLiteral("read-only"))),
                 QStringList { QStringLiteral("data.txt") });
        QCOMPARE(entriesOf(dir.filePath(QStringLiteral("writable"))),
                 QStringList { QStringLiteral("data.txt") });
    }

    // Saving does not give the file to another owner: root's save keeps the owner on the new
    // file, and a user who may write another's file but cannot give a new file that owner
    // rewrites it in place.
    void saveKeepsTheOwner_data()
    {
        QTest::addColumn<bool>("rootSaves");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("root saves another user's file") << true << false;
        QTest::newRow("a user saves root's shared file") << false << true;
    }
    void saveKeepsTheOwner()
    {
        QFETCH(bool, rootSaves);
        QFETCH(bool, inPlace);
        if (::geteuid() != 0)
            QSKIP("files of another owner need root to set up");
        QTemporaryDir own;
        QVERIFY(own.isValid());
        QVERIFY(setMode(own.path(), 0777));
        const QString path = own.filePath(QStringLiteral("shared.txt"));
        QVERIFY(writeRaw(path, "old"));
        QVERIFY(setMode(path, 0666));
        const uid_t owner = rootSaves ? Nobody : 0;
        QVERIFY(::chown(QFile::encodeName(path).constData(), owner, owner) == 0);
        const struct stat before = statusOf(path);

        const auto save = [&] {
            return FileAccess::WriteWholeFile(path, "new").ok;
        };
        const int verdict = rootSaves ? int(save()) : asUnprivileged(save);
        QVERIFY(setMode(own.path(), 0700));
        if (verdict < 0)
            QSKIP("no unprivileged user to save as (setuid refused here)");
        QCOMPARE(verdict, 1);
        QCOMPARE(readRaw(path), QByteArray("new"));
        const struct stat after = statusOf(path);
        QCOMPARE(after.st_uid, owner);
        QCOMPARE(after.st_gid, gid_t(owner));
        QCOMPARE(after.st_mode & 07777, mode_t(0666));
        QCOMPARE(after.st_ino == before.st_ino, inPlace);
        QCOMPARE(entriesOf(own.path()), QStringList { QStringLiteral("shared.txt") });
    }

    // The disk fills up during the save: the old content survives under every name, in place
    // too (the space is reserved before a byte of it changes), and nothing is left behind.
    void fullDiskLeavesTheOldFile_data()
    {
        QTest::addColumn<bool>("hardLinked");
        QTest::newRow("one name, through a new file") << false;
        QTest::newRow("two names, in place") << true;
    }
    void fullDiskLeavesTheOldFile()
    {
        QFETCH(bool, hardLinked);
        const QTemporaryDir own;
        QVERIFY(own.isValid());
        Mounts mounts;
        if (!mounts.addSmall(own.path()))
            QSKIP("cannot mount a small file system here (needs root with CAP_SYS_ADMIN)");
        const QString path = own.filePath(QStringLiteral("keep.bin"));
        const QString other = own.filePath(QStringLiteral("also.bin"));
        const QByteArray old = everyByte(64); // 16 KiB of the 64 KiB
        QVERIFY(writeRaw(path, old));
        if (hardLinked)
            QCOMPARE(
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                0);

        const FileWriteResult result = FileAccess::WriteWholeFile(path, everyByte(512));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("No space left")), qPrintable(result.error));
        QVERIFY(readRaw(path) == old);
        QStringList names { QStringLiteral("keep.bin") };
        if (hardLinked) {
            QVERIFY(readRaw(other) == old);
            names.prepend(QStringLiteral("also.bin"));
        }
        QCOMPARE(entriesOf(own.path()), names);
        // The space is free again: a save that fits goes through.
        const FileWriteResult fits = FileAccess::WriteWholeFile(path, everyByte(128));
        QVERIFY2(fits.ok, qPrintable(fits.error));
        QVERIFY(readRaw(path) == everyByte(128));
    }

private:
    QTemporaryDir mDir;
};

QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_FileAccess.moc"
