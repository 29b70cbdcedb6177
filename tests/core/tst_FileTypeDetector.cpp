/*
 * Tests FileTypeDetector::Detect by feeding it byte arrays and checking the label, the extension
 * and the debug lines it logs. Each signature is logged as it is tried, so the number and order of
 * captured lines show how far detection went. LogCapture swaps in a message handler for the span
 * of one Detect call and keeps debug lines in a static list that the test then reads.
 */
#include "core/FileTypeDetector.h"

#include <QTest>

namespace {

QByteArray hex(const char *digits)
{
    // Turns a hex digit string into raw bytes, so that "FFD8" becomes two bytes; an empty string
    // gives an empty array.
    return QByteArray::fromHex(QByteArray(digits));
}

// The signatures in the order they are tried.
const QStringList Tried = {
    QStringLiteral("53514C"), QStringLiteral("CFFAED"), QStringLiteral("4D5A90"),
    QStringLiteral("4D5A50"), QStringLiteral("FFD8FF"), QStringLiteral("494433"),
    QStringLiteral("255044"), QStringLiteral("504B03"), QStringLiteral("474946"),
    QStringLiteral("89504E"), QStringLiteral("526242"), QStringLiteral("03D9A2"),
    QStringLiteral("000001"), QStringLiteral("000002"), QStringLiteral("213C61"),
    QStringLiteral("7F454C"), QStringLiteral("495453"),
};

// Collects what is written to the debug log while it lives.
class LogCapture
{
public:
    struct Line
    {
        QString category;
        QString text;
    };
    // Clears lines left by an earlier capture before hooking the handler, so only messages logged
    // after construction are kept.
    LogCapture()
    {
        sLines.clear();
        mPrevious = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts back the handler that was active before, so later output is no longer captured.
    ~LogCapture() { qInstallMessageHandler(mPrevious); }
    static QList<Line> lines() { return sLines; }

private:
    // Keeps only debug messages, together with the name of their category; every other message
    // type is dropped.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtDebugMsg)
            sLines.append({ QString::fromLatin1(context.category), text });
    }
    // The list is static because a plain function pointer handler has no object to write into, so
    // only one capture should be alive at a time.
    static inline QList<Line> sLines;
    QtMessageHandler mPrevious;
};

} // namespace

class TestFileTypeDetector : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Whatever the environment says, the lines under test must be written.
        QLoggingCategory::setFilterRules(QStringLiteral("vexlor.filetype.debug=true"));
    }

    // linesLogged is the position of the matching signature in Tried, or all 17 when nothing
    // matches.
    void detect_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("linesLogged");

        auto row = [](const char *name, const char *digits, const char *label,
                      const char *extension, int lines) {
            QTest::newRow(name) << hex(digits) << QString::fromLatin1(label)
                                << QString::fromLatin1(extension) << lines;
        };
        row("sqlite", "53514C69746520", "SQLite3 DB", "db", 1);
        row("mach-o 64", "CFFAEDFE07000001", "OSX Executable", "", 2);
        row("mz 90", "4D5A900003000000", "Windows Executable", "exe", 3);
        row("mz 50", "4D5A500002000000", "Windows Executable", "exe", 4);
        // Starts like the two executable rows, but a third byte of 00 matches neither of them, so
        // all 17 signatures are tried.
        row("mz other", "4D5A000003000000", "unknown", "bin", 17);
        row("jpeg", "FFD8FFE000104A46", "JPG Image", "jpg", 5);
        row("mp3", "4944330300000000", "Media Container (mp3)", "mp3", 6);
        row("pdf", "255044462D312E37", "PDF File", "pdf", 7);
        row("zip", "504B030414000000", "ZIP Archive", "zip", 8);
        row("gif", "4749463839610100", "GIF Image", "gif", 9);
        row("png", "89504E470D0A1A0A", "PNG Image", "png", 10);
        row("ide project", "5262420000000000", "IDE Binary Project", "proj", 11);
        row("keepass", "03D9A29A67FB4BB5", "KeePass database", "kdbx", 12);
        row("icon", "0000010001002020", "Icon File", "ico", 13);
        row("cursor", "0000020001002020", "Cursor File", "cur", 14);
        row("deb", "213C617263683E0A", "Debian package file", "deb", 15);
        row("elf", "7F454C4602010100", "Shared library", "so", 16);
        row("chm", "4954534603000000", "Windows Help File", "chm", 17);
        row("no match", "0102030405", "unknown", "bin", 17);
        row("high bytes, no match", "abcdefab01", "unknown", "bin", 17);
        // Five bytes is still enough to run detection, while the four-byte and shorter rows below
        // expect no lines logged, so shorter input is rejected before any comparison.
        row("exactly 5 bytes", "89504E4700", "PNG Image", "png", 10);
        row("icon, 4 bytes", "00000100", "unknown", "bin", 0);
        row("png, 3 bytes", "89504E", "unknown", "bin", 0);
        row("empty", "", "unknown", "bin", 0);
    }
    void detect()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, label);
        QFETCH(QString, extension);
        QFETCH(int, linesLogged);

        // Created before Detect and destroyed when the function returns, so it captures exactly
        // this call's output.
        LogCapture capture;
        const FileTypeGuess guess = FileTypeDetector::Detect(bytes);
        const QList<LogCapture::Line> lines = LogCapture::lines();

        QCOMPARE(guess.label, label);
        QCOMPARE(guess.extension, extension);
        QCOMPARE(lines.size(), linesLogged);
        // For input FFD8FFE0, file is "FFD8FF", the first three bytes in upper-case hex, which
        // each logged line must echo.
        const QString file = QString::fromLatin1(bytes.left(3).toHex().toUpper());
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].category, QStringLiteral("vexlor.filetype"));
            QCOMPARE(lines[i].text,
                     QStringLiteral("dict-signature: ") + Tried[i]
                         + QStringLiteral(" <- file-signature: ") + file);
        }
    }

    // The exact line of the documented example, through Qt Test's own message check.
    void jpegFirstLine()
    {
        // A JPEG is matched on the fifth try, so exactly the first five lines are expected; an
        // expected message that never arrives fails the test.
        for (const QString &row : Tried.mid(0, 5))
            QTest::ignoreMessage(QtDebugMsg,
                                 qPrintable(QStringLiteral("dict-signature: ") + row
                                            + QStringLiteral(" <- file-signature: FFD8FF")));
        QCOMPARE(FileTypeDetector::Detect(hex("FFD8FFE000")).label, QStringLiteral("JPG Image"));
    }
};

// Runs the tests under a core application without a GUI; the moc include supplies the Q_OBJECT
// code for this class defined in a source file.
QTEST_GUILESS_MAIN(TestFileTypeDetector)
#include "tst_FileTypeDetector.moc"
