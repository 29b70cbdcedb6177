#include "core/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Reads `path` in a forked child that runs as user and group nobody (65534), for a root that
// must see a refusal; the result comes back through a pipe. The path's folders must be
// searchable by others.
FileReadResult readAsNobody(const QString &path)
{
    FileReadResult result;
    int channel[2];
    if (::pipe(channel) != 0) {
        result.error = QStringLiteral("<no pipe>");
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QByteArray report = "<cannot drop root>";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0
            && ::geteuid() == 65534) {
            const FileReadResult read = FileAccess::ReadWholeFile(path);
            report = (read.ok ? QByteArray("ok ") : QByteArray("refused "))
                + QByteArray::number(read.bytes.size()) + ' ' + read.error.toUtf8();
        }
        const bool sent = ::write(channel[1], report.constData(), size_t(report.size()))
            == ssize_t(report.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray report;
    char chunk[512];
    for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        report.append(chunk, got);
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // "ok|refused <byte count> <error>"
    const qsizetype firstBlank = report.indexOf(' ');
    const qsizetype secondBlank = report.indexOf(' ', firstBlank + 1);
    if (child < 0 || firstBlank < 0 || secondBlank < 0) {
        result.error = QString::fromUtf8(report);
        return result;
    }
    result.ok = report.startsWith("ok ");
    result.bytes
        = QByteArray(report.mid(firstBlank + 1, secondBlank - firstBlank - 1).toInt(), 'x');
    result.error = QString::fromUtf8(report.mid(secondBlank + 1));
    return result;
}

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
        const FileReadResult result
            = asNobody ? readAsNobody(path) : FileAccess::ReadWholeFile(path);
        QVERIFY(!result.ok);
        QVERIFY(result.bytes.isEmpty());
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY2(name.isEmpty() || result.error.contains(path), qPrintable(result.error));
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

private:
    QTemporaryDir mDir;
};

QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_FileAccess.moc"
