/*
 * Pins down DataClassification's byte tests (IsBinaryData, HasBOM and GetBytesAsHex), each also
 * given a null buffer. The rows set the boundaries. Bytes 0x00 to 0x07 count as binary only within
 * the first 5001 bytes. A byte-order mark with data after it exempts UTF-16 and UTF-32 text from
 * that rule. GetBytesAsHex clamps its range to the buffer. A brute-force loop checks the binary
 * test for every byte value at every position of a short buffer.
 */
#include "core/DataClassification.h"

#include <QTest>

namespace {

// Turns digit pairs into bytes, so rows can spell zero and high bytes readably.
QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(QByteArray(digits));
}

// `size` bytes of 'a' with `byte` at `position` (no change when position is -1).
QByteArray textWith(qsizetype size, qsizetype position, char byte)
{
    QByteArray bytes(size, 'a');
    if (position >= 0)
        bytes[position] = byte;
    return bytes;
}

} // namespace

class TestDataClassification : public QObject
{
    Q_OBJECT
private slots:
    // A null buffer is neither binary nor marked and gives no hex digits, rather than failing.
    void noBuffer()
    {
        QVERIFY(!DataClassification::IsBinaryData(nullptr));
        QVERIFY(!DataClassification::HasBOM(nullptr));
        QCOMPARE(DataClassification::GetBytesAsHex(nullptr, 4, 0), QString());
    }

    void isBinaryData_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("binary");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("one 0x07") << hex("07") << true;
        QTest::newRow("one 0x00") << hex("00") << true;
        // 0x07 is the highest byte that counts as binary, and 0x08 and above do not.
        QTest::newRow("one 0x08") << hex("08") << false;
        QTest::newRow("controls and high bytes") << hex("090A0D1B7F0B0C1F80A0C0FF") << false;
        // Only indices 0 to 5000 are looked at: a zero at index 4999 or 5000 is found, but one at
        // index 5001 is not.
        QTest::newRow("5000 bytes, last 0x00") << textWith(5000, 4999, 0) << true;
        QTest::newRow("5001 bytes, last 0x00") << textWith(5001, 5000, 0) << true;
        QTest::newRow("5002 bytes, last 0x00") << textWith(5002, 5001, 0) << false;
        // The same cut-off holds in a 1 MiB buffer, so the scan is limited by position rather than
        // by the buffer's size.
        QTest::newRow("large, 0x03 at 5000") << textWith(1 << 20, 5000, 3) << true;
        QTest::newRow("large, 0x03 at 5001") << textWith(1 << 20, 5001, 3) << false;
        QTest::newRow("utf16le with mark") << hex("FFFE41004200") << false;
        // With only four bytes, HasBOM does not recognise the UTF-16 mark, so the zero byte makes
        // the data binary.
        QTest::newRow("utf16le mark, 4 bytes") << hex("FFFE4100") << true;
        QTest::newRow("utf32be with mark") << hex("0000FEFF00000041") << false;
        QTest::newRow("utf16be with mark") << hex("FEFF00410042") << false;
        QTest::newRow("utf8 mark then zero") << hex("EFBBBF4100") << false;
        QTest::newRow("utf16be without mark") << hex("00410042") << true;
    }
    void isBinaryData()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, binary);
        QCOMPARE(DataClassification::IsBinaryData(makeBuffer(bytes)), binary);
    }

    // The word-at-a-time scan must agree with a byte-by-byte look for every value at every
    // place within and around a word.
    void everyByteValueAtEveryPlace()
    {
        for (int value = 0; value < 256; ++value) {
            for (int position = 0; position < 19; ++position) {
                const QByteArray bytes = textWith(19, position, char(value));
                // Any value below 8 anywhere in the buffer must give binary, and every other value
                // must give text.
                const bool expected = value < 8;
                if (DataClassification::IsBinaryData(makeBuffer(bytes)) != expected)
                    QFAIL(qPrintable(QStringLiteral("value %1 at %2").arg(value).arg(position)));
            }
        }
        // Bytes just above the limit next to each other must not look like one below it.
        QVERIFY(!DataClassification::IsBinaryData(makeBuffer(hex("0808080808080808090808"))));
        QVERIFY(!DataClassification::IsBinaryData(makeBuffer(hex("FF08FF08FF08FF08FF08"))));
    }

    void hasBOM_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("mark");
        // Every row that finds a mark has at least five bytes. A mark alone, or one followed by
        // too little data (the four-byte rows), is not counted.
        QTest::newRow("utf8, 5 bytes") << hex("EFBBBF4142") << true;
        QTest::newRow("utf8, 3 bytes") << hex("EFBBBF") << false;
        QTest::newRow("utf8, 4 bytes") << hex("EFBBBF41") << false;
        QTest::newRow("utf16be") << hex("FEFF00410042") << true;
        QTest::newRow("utf16le") << hex("FFFE41004200") << true;
        QTest::newRow("utf16le, 4 bytes") << hex("FFFE4100") << false;
        QTest::newRow("utf32be") << hex("0000FEFF00000041") << true;
        // FF FE 00 00 starts with the UTF-16 little-endian mark, so it counts even when read only
        // as UTF-16.
        QTest::newRow("utf32le via utf16le row") << hex("FFFE000041000000") << true;
        QTest::newRow("utf32be, 4 bytes") << hex("0000FEFF") << false;
        QTest::newRow("partial utf8 mark") << hex("EFBB414243") << false;
        QTest::newRow("mark not at start") << hex("41EFBBBF42") << false;
        // 00 00 FF FE is not a UTF-32 big-endian mark and does not start with a UTF-16 one.
        QTest::newRow("zeros then FFFE") << hex("0000FFFE41") << false;
        QTest::newRow("plain text") << QByteArray("hello") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void hasBOM()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, mark);
        QCOMPARE(DataClassification::HasBOM(makeBuffer(bytes)), mark);
    }

    void getBytesAsHex_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("leading zero")
            << hex("0A0B") << qint64(2) << qint64(0) << QStringLiteral("0A0B");
        QTest::newRow("upper case")
            << hex("EFBBBFAB") << qint64(3) << qint64(0) << QStringLiteral("EFBBBF");
        // count acts as an end index: offset 1 and count 3 give bytes 1 and 2, which is "1122".
        QTest::newRow("offset to count")
            << hex("00112233") << qint64(3) << qint64(1) << QStringLiteral("1122");
        QTest::newRow("count zero") << hex("0011") << qint64(0) << qint64(0) << QString();
        QTest::newRow("count past end")
            << hex("0011") << qint64(9) << qint64(0) << QStringLiteral("0011");
        // A negative offset starts at 0, so count 1 gives only the first byte.
        QTest::newRow("negative offset")
            << hex("0011") << qint64(1) << qint64(-5) << QStringLiteral("00");
        QTest::newRow("offset past end") << hex("0011") << qint64(9) << qint64(7) << QString();
        QTest::newRow("negative count") << hex("0011") << qint64(-1) << qint64(0) << QString();
        QTest::newRow("empty buffer") << QByteArray() << qint64(4) << qint64(0) << QString();
    }
    void getBytesAsHex()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, count);
        QFETCH(qint64, offset);
        QFETCH(QString, text);
        QCOMPARE(DataClassification::GetBytesAsHex(makeBuffer(bytes), count, offset), text);
    }
};

QTEST_GUILESS_MAIN(TestDataClassification)
#include "tst_DataClassification.moc"
