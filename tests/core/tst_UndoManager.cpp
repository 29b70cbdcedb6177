/*
 * Checks UndoManager as a bounded stack of ByteBuffer: Store pushes, GetLast pops the newest
 * entry, and once the history holds more than the limit plus one, the oldest entry is dropped. A
 * limit of zero or below still keeps one entry, an empty history hands back a default ByteBuffer,
 * and This returns one shared instance whose limit is 25. Buffers are compared by get(), so the
 * tests check that the very objects stored come back, not just equal contents.
 */
#include "core/UndoManager.h"

#include <QTest>

namespace {

// Distinct buffers holding the texts "0", "1" and so on, so each stored object can be told apart.
QList<ByteBuffer> buffers(int count)
{
    QList<ByteBuffer> list;
    for (int i = 0; i < count; ++i)
        list.append(makeBuffer(QByteArray::number(i)));
    return list;
}

} // namespace

class TestUndoManager : public QObject
{
    Q_OBJECT
private slots:
    void bound_data()
    {
        QTest::addColumn<qint64>("maxItems");
        QTest::addColumn<int>("stores");
        QTest::addColumn<int>("kept");
        // The history keeps the limit plus one entries, and at least one: a limit of 10 with 12
        // stores keeps 11 and drops the first, and a limit of 1 keeps 2.
        QTest::newRow("default 10, 11 stores") << qint64(10) << 11 << 11;
        QTest::newRow("default 10, 12 stores") << qint64(10) << 12 << 11;
        QTest::newRow("25, 26 stores") << qint64(25) << 26 << 26;
        QTest::newRow("25, 27 stores") << qint64(25) << 27 << 26;
        QTest::newRow("25, 60 stores") << qint64(25) << 60 << 26;
        QTest::newRow("0 keeps one") << qint64(0) << 5 << 1;
        QTest::newRow("negative keeps one") << qint64(-3) << 5 << 1;
        QTest::newRow("1 keeps two") << qint64(1) << 5 << 2;
    }
    void bound()
    {
        QFETCH(qint64, maxItems);
        QFETCH(int, stores);
        QFETCH(int, kept);
        UndoManager history(maxItems);
        // MaxUndoItems reports the limit as given, even when it is zero or negative.
        QCOMPARE(history.MaxUndoItems(), maxItems);
        const QList<ByteBuffer> stored = buffers(stores);
        for (const ByteBuffer &buffer : stored)
            history.Store(buffer);
        QCOMPARE(history.Count(), qint64(kept));
        // The newest come back newest first, the very objects stored; the oldest are gone.
        for (int i = stores - 1; i >= stores - kept; --i)
            QCOMPARE(history.GetLast().get(), stored[i].get());
        // Once every kept entry has been taken back, nothing remains, and a further GetLast yields
        // an empty ByteBuffer rather than failing.
        QVERIFY(!history.HasItems());
        QCOMPARE(history.GetLast(), ByteBuffer());
    }

    void defaultLimitIsTen() { QCOMPARE(UndoManager().MaxUndoItems(), qint64(10)); }

    void emptyHistory()
    {
        UndoManager history(25);
        QVERIFY(!history.HasItems());
        QCOMPARE(history.GetLast(), ByteBuffer());
        QCOMPARE(history.Count(), qint64(0));
        // Calling GetLast on an empty history leaves it empty.
        QVERIFY(!history.HasItems());
    }

    void storeAndTakeBackInterleaved()
    {
        UndoManager history(2);
        const QList<ByteBuffer> b = buffers(4);
        history.Store(b[0]);
        history.Store(b[1]);
        QVERIFY(history.HasItems());
        QCOMPARE(history.GetLast().get(), b[1].get());
        history.Store(b[2]);
        history.Store(b[3]);
        // Taking b1 back made room, so with a limit of 2 all three of b0, b2 and b3 fit and
        // nothing is evicted; they come back newest first.
        QCOMPARE(history.Count(), qint64(3));
        QCOMPARE(history.GetLast().get(), b[3].get());
        QCOMPARE(history.GetLast().get(), b[2].get());
        QCOMPARE(history.GetLast().get(), b[0].get());
    }

    // The same object may be stored twice and an empty buffer counts as an entry.
    void sameAndEmptyBuffers()
    {
        UndoManager history;
        const ByteBuffer empty = makeBuffer(QByteArray());
        history.Store(empty);
        history.Store(empty);
        QCOMPARE(history.Count(), qint64(2));
        QCOMPARE(history.GetLast().get(), empty.get());
        QCOMPARE(history.GetLast().get(), empty.get());
    }

    void sharedInstance()
    {
        UndoManager &first = UndoManager::This();
        // Every call returns the same object, so what this test stores stays in the shared
        // history.
        QCOMPARE(&UndoManager::This(), &first);
        QCOMPARE(first.MaxUndoItems(), qint64(25));
        const QList<ByteBuffer> stored = buffers(27);
        for (const ByteBuffer &buffer : stored)
            first.Store(buffer);
        QCOMPARE(UndoManager::This().Count(), qint64(26));
        QCOMPARE(UndoManager::This().GetLast().get(), stored[26].get());
        // Pops entries until only the oldest one remains.
        while (first.Count() > 1)
            first.GetLast();
        // The first value stored was evicted: the second is the oldest.
        QCOMPARE(first.GetLast().get(), stored[1].get());
    }
};

QTEST_GUILESS_MAIN(TestUndoManager)
#include "tst_UndoManager.moc"
