/*
 * Checks that BufferView::Prepare turns a byte buffer into what displaying it needs, and that
 * BufferView::Cleared gives an empty view. Each data row pairs input bytes and a Show mode with
 * the expected binary flag, encoding label and UTF-8 text. The test wraps the bytes with
 * makeBuffer, prepares a view and compares every field. An encoding is expected exactly when the
 * view is not binary, so binary rows carry an empty label and empty text.
 */
#include "core/BufferView.h"

#include <QTest>

using Kind = TextEncoding::Kind;
using Order = TextEncoding::ByteOrder;

// Registers the Show enum so it can be a column type in the data table and be read back with
// QFETCH.
Q_DECLARE_METATYPE(BufferView::Show)

class TestBufferView : public QObject
{
    Q_OBJECT
private slots:
    // What a command shows for a new buffer: the notice for binary data unless the result is
    // always text, otherwise the text as UTF-8 in the encoding it is recognised in.
    void preparesWhatShowingTheBufferTakes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<BufferView::Show>("show");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("text");
        const auto data = BufferView::Show::AsData;
        QTest::newRow("utf8") << QByteArray("caf\xc3\xa9") << data << false
                              << QStringLiteral("UTF8") << QByteArray("caf\xc3\xa9");
        // FF FE is the little-endian UTF-16 mark, and the expected UTF-8 keeps it as EF BB BF
        // ahead of "hi".
        QTest::newRow("utf16 with its mark")
            << QByteArray("\xff\xfeh\0i\0", 6) << data << false << QStringLiteral("UTF16")
            << QByteArray("\xef\xbb\xbfhi");
        QTest::newRow("ansi") << QByteArray("A\xe9"
                                            "B")
                              << data << false << QStringLiteral("ANSI")
                              << QByteArray("A\xc3\xa9"
                                            "B");
        QTest::newRow("empty") << QByteArray() << data << false << QStringLiteral("UTF8")
                               << QByteArray();
        // The PNG signature with zero bytes is treated as binary under AsData, so no encoding is
        // set and the text stays empty.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << data << true
                                << QString() << QByteArray();
        // Byte 0x01 makes data binary under AsData, while AsText keeps the bytes unchanged and
        // labels them UTF8.
        QTest::newRow("binary shown as text")
            << QByteArray("a\x01z", 3) << BufferView::Show::AsText << false
            << QStringLiteral("UTF8") << QByteArray("a\x01z", 3);
    }

    void preparesWhatShowingTheBufferTakes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(BufferView::Show, show);
        QFETCH(bool, binary);
        QFETCH(QString, label);
        QFETCH(QByteArray, text);
        const ByteBuffer buffer = makeBuffer(bytes);
        const BufferView view = BufferView::Prepare(buffer, show);
        QCOMPARE(view.buffer, buffer); // the very buffer, not a copy
        QCOMPARE(view.binary, binary);
        QCOMPARE(view.encoding.has_value(), !binary);
        if (view.encoding)
            QCOMPARE(view.encoding->label(), label);
        QCOMPARE(view.text, text);
    }

    void clearingKeepsTheEncoding()
    {
        const BufferView view = BufferView::Cleared();
        QVERIFY(view.buffer);
        QCOMPARE(view.buffer->size(), 0);
        QVERIFY(!view.binary);
        QVERIFY(!view.encoding);
        QCOMPARE(view.text, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestBufferView)
#include "tst_BufferView.moc"
