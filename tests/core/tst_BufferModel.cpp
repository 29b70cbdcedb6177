/*
 * Qt Test cases for BufferModel: how it stores a buffer and reports its size, takes owed bytes
 * from a callback only when first read, classifies bytes as binary or as text with a mark,
 * converts encodings to UTF-8 with a label, proposes a save name from the detected file type, and
 * snapshots and recalls buffers through UndoManager. UndoManager is reached through
 * UndoManager::This(), so its history outlives each test; init() empties it before every test so
 * that counts and recalls start from nothing. Where a test checks that the very buffer is kept,
 * buffers are compared by pointer.
 */
#include "core/BufferModel.h"
#include "core/UndoManager.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

using Kind = TextEncoding::Kind;
using Order = TextEncoding::ByteOrder;

namespace {

// Turns a string of hex digits into raw bytes, so byte-level inputs can be written as digit
// strings.
QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(QByteArray(digits));
}

void emptyHistory()
{
    // The loop ends only because GetLast() removes the item it returns.
    while (UndoManager::This().HasItems())
        UndoManager::This().GetLast();
}

} // namespace

class TestBufferModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Turns off the file-type category's debug output for the whole run.
        QLoggingCategory::setFilterRules(QStringLiteral("vexlor.filetype.debug=false"));
    }
    // Runs before each test function, so every test starts with an empty undo history.
    void init() { emptyHistory(); }

    void startsWithoutBuffer()
    {
        const BufferModel model;
        QCOMPARE(model.RawData(), ByteBuffer());
        QVERIFY(!model.IsBinaryData());
        QVERIFY(!model.HasBOM());
        QVERIFY(model.Encoding() == TextEncoding(Kind::Utf8));
        QCOMPARE(model.DetectedFileType(), QStringLiteral("Text"));
        QCOMPARE(model.DetectedFileTypeExt(), QStringLiteral("txt"));
        QCOMPARE(model.ProposedSaveName(), QStringLiteral("Untitled.txt"));
    }

    void storeKeepsTheVeryBuffer()
    {
        BufferModel model;
        QSignalSpy sizes(&model, &BufferModel::BufferBytesChanged);
        const ByteBuffer buffer = makeBuffer(QByteArray("hello"));
        model.setRawData(buffer);
        // Pointer equality shows that the stored buffer is the same object, not a copy.
        QCOMPARE(model.RawData().get(), buffer.get());
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(sizes.at(0).at(0).toLongLong(), qint64(5));
    }

    void owedBytesTakenOnceWhenRead()
    {
        // The size is reported at once; the bytes are asked for only by the first reader
        // (here the undo snapshot), and every later reader gets that very buffer.
        BufferModel model;
        model.setRawData(makeBuffer(QByteArray("old")));
        QSignalSpy sizes(&model, &BufferModel::BufferBytesChanged);
        int asked = 0;
        QByteArray text("edited");
        model.setRawDataFrom(text.size(), [&] {
            ++asked;
            return text;
        });
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(sizes.at(0).at(0).toLongLong(), qint64(6));
        QCOMPARE(model.RawDataSize(), qint64(6));
        // The callback has not run yet: the reported size came from the number passed to
        // setRawDataFrom().
        QCOMPARE(asked, 0);
        model.UndoStore();
        QCOMPARE(asked, 1);
        // Changing the source after the first read shows that the bytes were taken once and kept.
        text = "changed later";
        const ByteBuffer read = model.RawData();
        QCOMPARE(*read, QByteArray("edited"));
        // The undo snapshot and RawData() share one buffer object.
        QCOMPARE(UndoManager::This().GetLast().get(), read.get());
        QCOMPARE(asked, 1);
    }

    void storeDropsOwedBytes()
    {
        BufferModel model;
        int asked = 0;
        model.setRawDataFrom(4, [&] {
            ++asked;
            return QByteArray("text");
        });
        model.setRawData(makeBuffer(QByteArray("new")));
        QCOMPARE(*model.RawData(), QByteArray("new"));
        QCOMPARE(model.RawDataSize(), qint64(3));
        // Storing a buffer replaces the pending callback without ever calling it, and the size
        // follows the new buffer.
        QCOMPARE(asked, 0);
    }

    void storingNothingStoresAnEmptyBuffer()
    {
        BufferModel model;
        model.setRawData(makeBuffer(QByteArray("abc")));
        QSignalSpy sizes(&model, &BufferModel::BufferBytesChanged);
        model.setRawData(nullptr);
        // A null buffer is stored as an empty one, so RawData() stays non-null and the size signal
        // reports 0.
        QVERIFY(model.RawData() != nullptr);
        QCOMPARE(model.RawData()->size(), qsizetype(0));
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(sizes.at(0).at(0).toLongLong(), qint64(0));
        QVERIFY(!model.IsBinaryData());
        QVERIFY(!model.HasBOM());
    }

    void classification_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<bool>("mark");
        QTest::newRow("text") << QByteArray("plain") << false << false;
        QTest::newRow("zero byte") << hex("4100") << true << false;
        QTest::newRow("utf16le with mark") << hex("FFFE41004200") << false << true;
        // The same mark is classed differently by length: the six-byte row counts as text with a
        // mark, this four-byte row as binary without one.
        QTest::newRow("utf16le mark, 4 bytes") << hex("FFFE4100") << true << false;
    }
    void classification()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, binary);
        QFETCH(bool, mark);
        BufferModel model;
        model.setRawData(makeBuffer(bytes));
        QCOMPARE(model.IsBinaryData(), binary);
        QCOMPARE(model.HasBOM(), mark);
    }

    void handleEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Order>("order");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("UTF8") << Kind::Utf8
                               << Order::BigEndian << QByteArray();
        QTest::newRow("ascii") << QByteArray("SGVsbG8=") << QStringLiteral("UTF8") << Kind::Utf8
                               << Order::BigEndian << QByteArray("SGVsbG8=");
        QTest::newRow("utf16le with mark")
            << hex("FFFE41004200") << QStringLiteral("UTF16") << Kind::Utf16 << Order::LittleEndian
            << hex("EFBBBF4142");
        QTest::newRow("ansi") << hex("41E942") << QStringLiteral("ANSI") << Kind::Ansi
                              << Order::BigEndian << hex("41C3A942");
        QTest::newRow("ascii fallback") << hex("418142") << QStringLiteral("ASCII") << Kind::Ascii
                                        << Order::BigEndian << hex("41C28142");
        QTest::newRow("utf32le with mark")
            << hex("FFFE0000DCD80100") << QStringLiteral("UTF32") << Kind::Utf32
            << Order::LittleEndian << hex("EFBBBFF09DA39C");
    }
    void handleEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, label);
        QFETCH(Kind, kind);
        QFETCH(Order, order);
        QFETCH(QByteArray, utf8);
        BufferModel model;
        // Starting from Ascii, each row checks the kind and byte order that HandleEncoding()
        // settles on, and that EncodingTextChanged is emitted exactly once with the row's label.
        model.setEncoding(TextEncoding(Kind::Ascii)); // something the result must replace
        QSignalSpy labels(&model, &BufferModel::EncodingTextChanged);
        const QByteArray shown = model.HandleEncoding(bytes);
        // Compared as hex so that a failure prints the differing bytes.
        QCOMPARE(shown.toHex(), utf8.toHex());
        QCOMPARE(model.Encoding().kind(), kind);
        QCOMPARE(model.Encoding().byteOrder(), order);
        QCOMPARE(labels.count(), 1);
        QCOMPARE(labels.at(0).at(0).toString(), label);
    }

    void proposedSaveName_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("png") << hex("89504E470D0A1A0A0000000D49484452")
                             << QStringLiteral("Untitled.png") << QStringLiteral("PNG Image");
        QTest::newRow("unknown") << hex("0102030405") << QStringLiteral("Untitled.bin")
                                 << QStringLiteral("unknown");
        // This row expects an empty extension, so the proposed name ends in the dot.
        QTest::newRow("mach-o") << hex("CFFAEDFE07000001") << QStringLiteral("Untitled.")
                                << QStringLiteral("OSX Executable");
        QTest::newRow("short binary")
            << hex("00000100") << QStringLiteral("Untitled.bin") << QStringLiteral("unknown");
    }
    void proposedSaveName()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, type);
        BufferModel model;
        model.setRawData(makeBuffer(bytes));
        // The detected type is read only after DetectBinaryFileType() runs on the stored bytes.
        model.DetectBinaryFileType();
        QCOMPARE(model.DetectedFileType(), type);
        QCOMPARE(model.ProposedSaveName(), name);
        // Text proposes txt whatever the last detection found, and clearing keeps the type.
        model.setRawData(nullptr);
        QCOMPARE(model.ProposedSaveName(), QStringLiteral("Untitled.txt"));
        QCOMPARE(model.DetectedFileType(), type);
    }

    void undoStoreBeforeAnyBufferStoresNothing()
    {
        BufferModel model;
        model.UndoStore();
        // With no buffer stored yet, UndoStore() adds nothing to the history.
        QCOMPARE(UndoManager::This().Count(), qint64(0));
    }

    void undoStoreKeepsTheVeryBuffer()
    {
        BufferModel model;
        const ByteBuffer buffer = makeBuffer(QByteArray("data"));
        model.setRawData(buffer);
        model.UndoStore();
        model.UndoStore(); // the same object again is a second snapshot
        QCOMPARE(UndoManager::This().Count(), qint64(2));
        // GetLast() hands back the very object that was stored.
        QCOMPARE(UndoManager::This().GetLast().get(), buffer.get());
    }

    void undoRecallOnEmptyHistoryChangesNothing()
    {
        BufferModel model;
        const ByteBuffer buffer = makeBuffer(QByteArray("data"));
        model.setRawData(buffer);
        QSignalSpy sizes(&model, &BufferModel::BufferBytesChanged);
        // On an empty history UndoRecall() returns false and leaves both the buffer and the size
        // signal untouched.
        QVERIFY(!model.UndoRecall());
        QCOMPARE(model.RawData().get(), buffer.get());
        QCOMPARE(sizes.count(), 0);
    }

    // Clear twice, undo twice: first the empty buffer the second clear stored, then the data.
    void clearTwiceUndoTwice()
    {
        BufferModel model;
        const ByteBuffer data = makeBuffer(QByteArray("data"));
        model.setRawData(data);
        model.UndoStore();
        model.setRawData(nullptr);
        // Each clear stores a fresh empty buffer, so the first one is kept to tell it apart from
        // the second.
        const ByteBuffer firstEmpty = model.RawData();
        model.UndoStore();
        model.setRawData(nullptr);

        QSignalSpy sizes(&model, &BufferModel::BufferBytesChanged);
        QVERIFY(model.UndoRecall());
        QCOMPARE(model.RawData().get(), firstEmpty.get());
        QVERIFY(model.UndoRecall());
        QCOMPARE(model.RawData().get(), data.get());
        // Each successful recall emits one size signal, and the second one reports the 4 bytes of
        // the data.
        QCOMPARE(sizes.count(), 2);
        QCOMPARE(sizes.at(1).at(0).toLongLong(), qint64(4));
        // A third recall finds the history empty and leaves the data in place.
        QVERIFY(!model.UndoRecall());
        QCOMPARE(model.RawData().get(), data.get());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBufferModel)
#include "tst_BufferModel.moc"
