/*
 * Tests LineIndex, which maps between byte offsets and line numbers over text held in a TextStore.
 * Each test assigns bytes to a store, points an index at it with reset and asks lineCount,
 * lineStart, lineEnd, lineNextStart and lineOf. After replacing bytes in both a QByteArray copy
 * and the store, edited(position, removed, inserted size) tells the index what changed. Lines end
 * at LF, CR or CRLF, a CRLF is one terminator, and n terminators make n + 1 lines.
 * compareWithReference and referenceLineStarts supply the expected answers for large and random
 * texts. The checks cover each terminator at every offset up to 64, scanning only as far as asked,
 * edits that split or join CR and LF, and arguments outside the text.
 */
#include "LineReference.h"
#include "textview/LineIndex.h"
#include "textview/TextStore.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

using Offsets = QList<qsizetype>;

// Lines of lengths from 0 to a few hundred bytes with every kind of terminator, and now and
// then one longer than the index's spacing of kept starts.
QByteArray manyLines(qsizetype lines, quint32 seed)
{
    // Seeded, so one seed always makes the same text.
    QRandomGenerator random(seed);
    const QByteArray terminators[] = { "\n", "\r\n", "\r" };
    QByteArray text;
    for (qsizetype line = 0; line < lines; ++line) {
        // One line in 100 is 9000 to 17999 bytes long; the rest are 0 to 299.
        const int length
            = random.bounded(100) == 0 ? 9000 + random.bounded(9000) : random.bounded(300);
        // Letters cycle from a to z by line number, so neighbouring lines differ.
        text.append(length, char('a' + line % 26));
        // A line ending in CR followed by an empty line ending in LF reads as one CRLF, so the
        // text can hold fewer lines than asked; the tests compare against the reference instead of
        // relying on that count.
        text.append(terminators[random.bounded(3)]);
    }
    return text;
}

} // namespace

// Each private slot is a test; the _data slots fill the rows that QFETCH reads.
class TestLineIndex : public QObject
{
    Q_OBJECT

private slots:
    void linesOfText_data();
    void linesOfText();
    void terminatorAtEveryBlockOffset_data();
    void terminatorAtEveryBlockOffset();
    void matchesReference_data();
    void matchesReference();
    void scansOnlyAsFarAsAsked();
    void editsAroundTerminators_data();
    void editsAroundTerminators();
    void randomEditsMatchReference();
    void questionsOutOfRange();
};

void TestLineIndex::linesOfText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Offsets>("starts");
    // starts holds where each line begins, and ends holds where its content stops, before its
    // terminator.
    QTest::addColumn<Offsets>("ends");

    QTest::newRow("empty") << QByteArray() << Offsets { 0 } << Offsets { 0 };
    QTest::newRow("no terminator") << QByteArray("abc") << Offsets { 0 } << Offsets { 3 };
    QTest::newRow("LF alone") << QByteArray("\n") << Offsets { 0, 1 } << Offsets { 0, 1 };
    QTest::newRow("CR alone") << QByteArray("\r") << Offsets { 0, 1 } << Offsets { 0, 1 };
    QTest::newRow("CRLF alone") << QByteArray("\r\n") << Offsets { 0, 2 } << Offsets { 0, 2 };
    // Only a CR followed by an LF pairs up, so an LF then a CR are two terminators and three
    // lines.
    QTest::newRow("LF CR is two") << QByteArray("\n\r") << Offsets { 0, 1, 2 }
                                  << Offsets { 0, 1, 2 };
    // A lone CR, then a CRLF: the second line is empty at 1, and the third starts at 3.
    QTest::newRow("CR CRLF") << QByteArray("\r\r\n") << Offsets { 0, 1, 3 } << Offsets { 0, 1, 3 };
    QTest::newRow("doubled CRLF") << QByteArray("\r\n\r\n") << Offsets { 0, 2, 4 }
                                  << Offsets { 0, 2, 4 };
    QTest::newRow("doubled CR") << QByteArray("a\r\rb") << Offsets { 0, 2, 3 }
                                << Offsets { 1, 2, 4 };
    QTest::newRow("doubled LF") << QByteArray("a\n\nb") << Offsets { 0, 2, 3 }
                                << Offsets { 1, 2, 4 };
    QTest::newRow("lone CR inside") << QByteArray("ab\rcd") << Offsets { 0, 3 } << Offsets { 2, 5 };
    QTest::newRow("terminator first")
        << QByteArray("\r\nab") << Offsets { 0, 2 } << Offsets { 0, 4 };
    // A trailing terminator leaves an empty last line that starts and ends at the text's size.
    QTest::newRow("CR last") << QByteArray("ab\r") << Offsets { 0, 3 } << Offsets { 2, 3 };
    QTest::newRow("all kinds") << QByteArray("a\nb\r\nc\rd") << Offsets { 0, 2, 5, 7 }
                               << Offsets { 1, 3, 6, 8 };
    // NUL bytes are content: "a\0" ends at 2, and the LF after it is the terminator.
    QTest::newRow("NUL is no terminator")
        << QByteArray("a\0\nb\0", 5) << Offsets { 0, 3 } << Offsets { 2, 5 };
    // Terminators are found in the raw bytes whatever the encoding: a four-byte line, then a line
    // from 4 to 8 ended by CRLF, then two bytes that are not valid UTF-8.
    QTest::newRow("multibyte and invalid UTF-8")
        << QByteArray("\xE2\x82\xAC\n\xF0\x9F\x98\x80\r\n\xFF\xC3") << Offsets { 0, 4, 10 }
        << Offsets { 3, 8, 12 };
}

void TestLineIndex::linesOfText()
{
    QFETCH(QByteArray, text);
    QFETCH(Offsets, starts);
    QFETCH(Offsets, ends);

    LineIndex index;
    TextStore store;
    store.assign(text);
    index.reset(&store);
    QCOMPARE(index.lineCount(), starts.size());
    // lineCount has to find every terminator, so the index is complete after it.
    QVERIFY(index.complete());
    for (qsizetype line = 0; line < starts.size(); ++line) {
        QCOMPARE(index.lineStart(line), starts[line]);
        QCOMPARE(index.lineEnd(line), ends[line]);
        QCOMPARE(index.lineNextStart(line),
                 line + 1 < starts.size() ? starts[line + 1] : text.size());
    }
    // A terminator's bytes belong to the line they end.
    qsizetype line = 0;
    for (qsizetype position = 0; position <= text.size(); ++position) {
        if (line + 1 < starts.size() && starts[line + 1] == position)
            ++line;
        QCOMPARE(index.lineOf(position), line);
    }
}

void TestLineIndex::terminatorAtEveryBlockOffset_data()
{
    QTest::addColumn<QByteArray>("terminator");
    QTest::addColumn<qsizetype>("offset");
    for (const char *terminator : { "\n", "\r", "\r\n" }) {
        for (qsizetype offset = 0; offset <= 64; ++offset) {
            // terminator[1] is non-zero only for "\r\n"; each terminator gets 65 rows, 195 in all.
            QTest::addRow("%s at %lld",
                          terminator[1]               ? "CRLF"
                              : terminator[0] == '\n' ? "LF"
                                                      : "CR",
                          static_cast<long long>(offset))
                << QByteArray(terminator) << offset;
        }
    }
}

void TestLineIndex::terminatorAtEveryBlockOffset()
{
    // The vectorised search looks at blocks of bytes: a terminator in any lane of a block, and
    // a "\r\n" pair split between two blocks, is one line break.
    QFETCH(QByteArray, terminator);
    QFETCH(qsizetype, offset);

    QByteArray text(130, 'x');
    text.replace(offset, terminator.size(), terminator);
    LineIndex index;
    TextStore store;
    store.assign(text);
    index.reset(&store);
    QCOMPARE(index.lineCount(), 2);
    QCOMPARE(index.lineEnd(0), offset);
    QCOMPARE(index.lineStart(1), offset + terminator.size());
    QCOMPARE(index.lineOf(offset + terminator.size() - 1), 0);
    QCOMPARE(index.lineOf(offset + terminator.size()), 1);
}

void TestLineIndex::matchesReference_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("LF only") << QByteArray(200, '\n');
    QTest::newRow("CR only") << QByteArray(200, '\r');
    QTest::newRow("CRLF only") << QByteArray("\r\n").repeated(100);
    QTest::newRow("LF CR only") << QByteArray("\n\r").repeated(100);
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n").repeated(70);
    // A single CR among 2000 NUL bytes: two lines.
    QTest::newRow("NUL bytes") << (QByteArray(1000, '\0') + "\r" + QByteArray(1000, '\0'));
    // 8 << 20 is 8 MiB with no terminator: one line.
    QTest::newRow("one 8 MB line") << QByteArray(8 << 20, 'h');
    QTest::newRow("one 8 MB line, terminated") << (QByteArray(8 << 20, 'h') + "\r\n");
    // 17-byte lines repeated 180000 times: 3060000 bytes and 180001 lines, the last one empty.
    QTest::newRow("3 MB of short lines") << QByteArray("0123456789abcdef\n").repeated(180000);
    QTest::newRow("lines of every length") << manyLines(4000, 1);
}

void TestLineIndex::matchesReference()
{
    QFETCH(QByteArray, text);
    LineIndex index;
    TextStore store;
    store.assign(text);
    index.reset(&store);
    compareWithReference(index, text);
}

void TestLineIndex::scansOnlyAsFarAsAsked()
{
    // 11-byte lines: 8800000 bytes, 800000 terminators and 800001 lines.
    QByteArray text = QByteArray("short line\n").repeated(800000);
    LineIndex index;
    TextStore store;
    store.assign(text);
    index.reset(&store);
    QCOMPARE(index.lineStart(5), 55);
    QCOMPARE(index.lineOf(100), 9);
    // These two questions leave the index short of the end; lineCount needs every terminator, and
    // after it complete() holds.
    QVERIFY(!index.complete());
    QCOMPARE(index.lineCount(), 800001);
    QVERIFY(index.complete());
}

void TestLineIndex::editsAroundTerminators_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("removed");
    // Each row is a text, then an edit: the position, the number of bytes removed there and the
    // bytes inserted.
    QTest::addColumn<QByteArray>("inserted");

    // An x between CR and LF splits the pair into a lone CR and an LF, so two lines become three.
    QTest::newRow("insert between CR and LF")
        << QByteArray("a\r\nb") << qsizetype(2) << qsizetype(0) << QByteArray("x");
    // Removing the x joins a lone CR and an LF into one CRLF, so three lines become two.
    QTest::newRow("delete between CR and LF")
        << QByteArray("a\rx\nb") << qsizetype(2) << qsizetype(1) << QByteArray();
    QTest::newRow("delete the LF of CRLF")
        << QByteArray("a\r\nb") << qsizetype(2) << qsizetype(1) << QByteArray();
    QTest::newRow("delete the CR of CRLF")
        << QByteArray("a\r\nb") << qsizetype(1) << qsizetype(1) << QByteArray();
    QTest::newRow("LF after a lone CR")
        << QByteArray("a\rb") << qsizetype(2) << qsizetype(0) << QByteArray("\n");
    QTest::newRow("CR before LF") << QByteArray("a\nb") << qsizetype(1) << qsizetype(0)
                                  << QByteArray("\r");
    // Inserting "\r\n" at 1 gives "\r\r\n\n": a CR, a CRLF and an LF, four lines.
    QTest::newRow("CRLF between CR and LF")
        << QByteArray("\r\n") << qsizetype(1) << qsizetype(0) << QByteArray("\r\n");
    // "\r\n\n" becomes "\r\r\n": still three lines, but the terminators pair up differently.
    QTest::newRow("replace LF by CR before LF")
        << QByteArray("\r\n\n") << qsizetype(1) << qsizetype(1) << QByteArray("\r");
    // Completing a CRLF at the end moves the empty last line from 3 to 4.
    QTest::newRow("LF at the end after CR")
        << QByteArray("ab\r") << qsizetype(3) << qsizetype(0) << QByteArray("\n");
    QTest::newRow("insert at the start")
        << QByteArray("\nab") << qsizetype(0) << qsizetype(0) << QByteArray("\r");
    QTest::newRow("delete everything")
        << QByteArray("a\r\nb\rc") << qsizetype(0) << qsizetype(6) << QByteArray();
    QTest::newRow("insert into empty")
        << QByteArray() << qsizetype(0) << qsizetype(0) << QByteArray("x\r\ny\r");
    // The five bytes from 1 are "\nb\nc\n"; seven CRs replace them, leaving "a", seven lone CRs
    // and "d\n".
    QTest::newRow("lines replaced by lines") << QByteArray("a\nb\nc\nd\n") << qsizetype(1)
                                             << qsizetype(5) << QByteArray("\r\r\r\r\r\r\r");
    QTest::newRow("many lines inserted")
        << QByteArray("a\r\nb") << qsizetype(2) << qsizetype(0) << manyLines(300, 2);
    // Far from the last kept start: the byte before the edit is all that tells.
    QTest::newRow("delete the LF of CRLF after a long line")
        << (QByteArray(20000, 'a') + "\r\nb") << qsizetype(20001) << qsizetype(1) << QByteArray();
    QTest::newRow("insert between CR and LF after a long line")
        << (QByteArray(20000, 'a') + "\r\nb") << qsizetype(20001) << qsizetype(0)
        << QByteArray("b");
    // Removing the CRLF at 20000 joins the two lines into one of 40000 bytes.
    QTest::newRow("join two long lines")
        << (QByteArray(20000, 'a') + "\r\n" + QByteArray(20000, 'b')) << qsizetype(20000)
        << qsizetype(2) << QByteArray();
}

void TestLineIndex::editsAroundTerminators()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, removed);
    QFETCH(QByteArray, inserted);

    // The edit on its own, and in the middle of many lines; with the index built before the
    // edit, and never asked before it.
    const QByteArray around = manyLines(1500, 3);
    for (const bool padded : { false, true }) {
        for (const bool scannedBefore : { false, true }) {
            // Padding puts thousands of lines on both sides, and at shifts the edit by the
            // padding's length.
            QByteArray edited = padded ? around + text + around : text;
            const qsizetype at = position + (padded ? around.size() : 0);
            LineIndex index;
            TextStore store;
            store.assign(edited);
            index.reset(&store);
            // lineCount scans the whole text before the edit; without it, the edit meets an index
            // that was only reset.
            if (scannedBefore)
                index.lineCount();
            edited.replace(at, removed, inserted);
            store.replace(at, removed, inserted);
            // The copy and the store get the same replace, then edited gets the position, the
            // removed count and the inserted length; every test here changes the store before
            // calling edited.
            index.edited(at, removed, inserted.size());
            compareWithReference(index, edited);
            // After a failure the remaining combinations do not run, and the warning names the one
            // that failed.
            if (QTest::currentTestFailed()) {
                qWarning("padded %d, scanned before the edit %d", padded, scannedBefore);
                return;
            }
        }
    }
}

void TestLineIndex::randomEditsMatchReference()
{
    // Edits of every size at random places, with the index asked far ahead or not at all in
    // between, so that edits meet it fully, partly or not yet scanned.
    QRandomGenerator random(42);
    QByteArray text = manyLines(1200, 4);
    LineIndex index;
    TextStore store;
    store.assign(text);
    index.reset(&store);
    const QByteArray pieces[] = { "\n", "\r", "\r\n", "x", "yz", "\r\n\r" };
    for (int round = 0; round < 150; ++round) {
        const qsizetype position = random.bounded(text.size() + 1);
        // Usually up to 4 bytes are removed, and one round in four up to 30000, never more than
        // remain after position.
        const qsizetype most = random.bounded(4) == 0 ? 30000 : 4;
        const qsizetype removed = random.bounded(std::min(most, text.size() - position) + 1);
        QByteArray inserted;
        // Usually three pieces, one round in four 2000; lone CRs, LFs and "\r\n\r" make and split
        // CRLF pairs at the edges of the edit.
        for (int i = random.bounded(4) == 0 ? 2000 : 3; i > 0; --i)
            inserted += pieces[random.bounded(6)];
        // Every third round asks lineOf at a random offset before editing, so edits land before,
        // inside or after what has been scanned.
        if (round % 3 == 1)
            index.lineOf(random.bounded(text.size() + 1));
        text.replace(position, removed, inserted);
        store.replace(position, removed, inserted);
        index.edited(position, removed, inserted.size());

        // referenceLineStarts gives every line start of the edited text.
        const QList<qsizetype> starts = referenceLineStarts(text);
        const qsizetype line = random.bounded(starts.size());
        QCOMPARE(index.lineStart(line), starts[line]);
        const qsizetype at = random.bounded(text.size() + 1);
        // upper_bound finds the first start past at, and the line before it holds at: for starts
        // {0, 2, 5} and at = 2 it points at 5, index 2, so the line is 1.
        const auto lineOfAt = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin();
        QCOMPARE(index.lineOf(at), qsizetype(lineOfAt) - 1);
        // Every tenth round, 15 times in all, the whole index is compared.
        if (round % 10 == 9) {
            compareWithReference(index, text);
            if (QTest::currentTestFailed())
                return;
        }
    }
}

void TestLineIndex::questionsOutOfRange()
{
    // Without a text, the index answers for an empty one.
    LineIndex none;
    // edited is called on an index that was never given a store, with nothing changed.
    none.edited(0, 0, 0);
    QCOMPARE(none.lineCount(), 1);
    QCOMPARE(none.lineStart(0), 0);
    QCOMPARE(none.lineEnd(0), 0);
    QCOMPARE(none.lineOf(0), 0);
    QVERIFY(none.complete());

    // Lines and positions past either end are kept to the text.
    QByteArray text("a\nb");
    LineIndex index;
    TextStore store;
    store.assign(text);
    index.reset(&store);
    QCOMPARE(index.lineStart(-1), 0);
    QCOMPARE(index.lineStart(7), 2);
    QCOMPARE(index.lineEnd(7), 3);
    QCOMPARE(index.lineNextStart(7), 3);
    QCOMPARE(index.lineOf(-3), 0);
    QCOMPARE(index.lineOf(99), 1);
}

// Main without a GUI application; the .moc include supplies the meta-object of the class above.
QTEST_GUILESS_MAIN(TestLineIndex)
#include "tst_lineindex.moc"
