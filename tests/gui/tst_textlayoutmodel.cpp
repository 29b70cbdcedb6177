#include "textview/TextDocument.h"
#include "textview/TextLayoutModel.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

using RowRef = TextLayoutModel::RowRef;

// Every row of the text as "line.row@start", walking forwards.
QStringList walkRows(TextLayoutModel &model)
{
    QStringList rows;
    RowRef row;
    do {
        rows << QStringLiteral("%1.%2@%3")
                    .arg(row.line)
                    .arg(row.row)
                    .arg(model.rowStartPosition(row));
    } while (model.nextRow(row));
    return rows;
}

// Lines of random lengths (some empty, some longer than many rows) with all three line ends;
// with `words`, the lines are words of random lengths between spaces.
QByteArray raggedText(int lines, quint32 seed, bool words = false)
{
    static const char *const ends[] = { "\n", "\r\n", "\r" };
    QRandomGenerator random(seed);
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        const int length = random.bounded(10) == 0 ? random.bounded(400) : random.bounded(90);
        QByteArray line(length, char('a' + i % 26));
        for (int at = random.bounded(12); words && at < length; at += 1 + random.bounded(12))
            line[at] = ' ';
        text += line;
        text += ends[random.bounded(3)];
    }
    return text;
}

// The model hears of the document's edits, as the text area tells it.
void followEdits(TextDocument &document, TextLayoutModel &model)
{
    QObject::connect(&document, &TextDocument::aboutToChange,
                     [&model](qsizetype position, qsizetype removed) {
                         model.documentAboutToChange(position, removed);
                     });
    QObject::connect(&document, &TextDocument::changed,
                     [&model](qsizetype position, qsizetype removed, qsizetype added) {
                         model.documentChanged(position, removed, added);
                     });
}

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromLatin1(item);
    return out;
}

} // namespace

class TestTextLayoutModel : public QObject
{
    Q_OBJECT
private slots:
    void rowsOfText_data();
    void rowsOfText();
    void placeOfPositions_data();
    void placeOfPositions();
    void scrollEstimateRoundTrip_data();
    void scrollEstimateRoundTrip();
    void scrollEstimateDeepInALargeText_data();
    void scrollEstimateDeepInALargeText();
    void scrollEstimateLandsWhereItCounted();
    void typingAtTheEndOfALongLine();
    void longestLine_data();
    void longestLine();
    void longestLineFollowsEdits();
};

void TestTextLayoutModel::rowsOfText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<QStringList>("rows");
    const QByteArray mixed("ab\ncdefgh\r\n\rxyz");
    QTest::newRow("empty") << QByteArray() << qint64(4) << list({ "0.0@0" });
    QTest::newRow("final line end gives an empty last line")
        << QByteArray("ab\n") << qint64(0) << list({ "0.0@0", "1.0@3" });
    QTest::newRow("every line end, not wrapped")
        << mixed << qint64(0) << list({ "0.0@0", "1.0@3", "2.0@11", "3.0@12" });
    QTest::newRow("every line end, wrapped at 4")
        << mixed << qint64(4) << list({ "0.0@0", "1.0@3", "1.1@7", "2.0@11", "3.0@12" });
    QTest::newRow("NUL boxes wrap like characters")
        << QByteArray("a\0\0b", 4) << qint64(4) << list({ "0.0@0", "0.1@2" });
    QTest::newRow("wide characters at width 3") << QByteArray("\xE4\xBD\xA0\xE5\xA5\xBD\n")
                                                << qint64(3) << list({ "0.0@0", "0.1@3", "1.0@7" });
    QTest::newRow("words kept whole at 10")
        << QByteArray("word1 word2 word3\r\nab cd") << qint64(10)
        << list({ "0.0@0", "0.1@6", "0.2@12", "1.0@19" });
    QTest::newRow("spaces hang, then a word cut at the width")
        << QByteArray("ab          abcdefghijkl\n\nx") << qint64(5)
        << list({ "0.0@0", "0.1@12", "0.2@17", "0.3@22", "1.0@25", "2.0@26" });
}

void TestTextLayoutModel::rowsOfText()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, width);
    QFETCH(QStringList, rows);
    TextDocument document;
    document.setText(text);
    TextLayoutModel model;
    model.setDocument(&document);
    model.setWrapColumns(width);
    QCOMPARE(walkRows(model), rows);
    // Walking back from the last row visits the same rows.
    RowRef row = model.lastRow();
    QStringList backwards;
    do {
        backwards.prepend(
            QStringLiteral("%1.%2@%3").arg(row.line).arg(row.row).arg(model.rowStartPosition(row)));
    } while (model.previousRow(row));
    QCOMPARE(backwards, rows);
}

void TestTextLayoutModel::placeOfPositions_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("line");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<qint64>("column");
    // "ab\ncdefgh\r\n\rxyz"
    QTest::newRow("start") << qint64(0) << qsizetype(0) << qsizetype(0) << qint64(0) << qint64(0);
    QTest::newRow("before the line end")
        << qint64(0) << qsizetype(2) << qsizetype(0) << qint64(0) << qint64(2);
    QTest::newRow("end of a CR LF line")
        << qint64(0) << qsizetype(9) << qsizetype(1) << qint64(0) << qint64(6);
    QTest::newRow("in the second row")
        << qint64(4) << qsizetype(8) << qsizetype(1) << qint64(1) << qint64(1);
    QTest::newRow("a row's first character is on that row")
        << qint64(4) << qsizetype(7) << qsizetype(1) << qint64(1) << qint64(0);
    QTest::newRow("empty line after the CR LF")
        << qint64(4) << qsizetype(11) << qsizetype(2) << qint64(0) << qint64(0);
    QTest::newRow("end of text") << qint64(4) << qsizetype(15) << qsizetype(3) << qint64(0)
                                 << qint64(3);
}

void TestTextLayoutModel::placeOfPositions()
{
    QFETCH(qint64, width);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, line);
    QFETCH(qint64, row);
    QFETCH(qint64, column);
    TextDocument document;
    document.setText(QByteArray("ab\ncdefgh\r\n\rxyz"));
    TextLayoutModel model;
    model.setDocument(&document);
    model.setWrapColumns(width);
    const TextLayoutModel::Place place = model.place(position);
    QCOMPARE(place.line, line);
    QCOMPARE(place.row, row);
    QCOMPARE(place.column, column);
    // And back: the column on that row finds the position.
    QCOMPARE(model.positionAt({ line, row }, double(column)), position);
}

void TestTextLayoutModel::scrollEstimateRoundTrip_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<bool>("words");
    QTest::newRow("not wrapped") << qint64(0) << false;
    QTest::newRow("wrapped at 30") << qint64(30) << false;
    QTest::newRow("wrapped at 7") << qint64(7) << false;
    QTest::newRow("words wrapped at 30") << qint64(30) << true;
    QTest::newRow("words wrapped at 7") << qint64(7) << true;
}

void TestTextLayoutModel::scrollEstimateRoundTrip()
{
    // Several blocks of ragged ASCII lines: the scroll value of each row leads back to that
    // row, and the total is exact once every row was counted.
    QFETCH(qint64, width);
    QFETCH(bool, words);
    TextDocument document;
    document.setText(raggedText(3000, 11, words));
    TextLayoutModel model;
    model.setDocument(&document);
    model.setWrapColumns(width);
    qint64 rows = 0;
    RowRef row;
    do {
        const qint64 value = model.estimatedRowsBefore(row.line) + row.row;
        QCOMPARE(value, rows);
        if (rows % 7 == 0)
            QCOMPARE(model.rowAtEstimate(value), row);
        ++rows;
    } while (model.nextRow(row));
    QCOMPARE(model.estimatedTotalRows(), rows);
    QCOMPARE(model.rowAtEstimate(rows + 100), model.lastRow());
}

void TestTextLayoutModel::scrollEstimateDeepInALargeText_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<int>("kind"); // 0: lines of 76, 1: ragged, 2: ragged words
    QTest::addColumn<double>("depth");
    QTest::newRow("lines of 76 at 80, 55 %") << qint64(80) << 0 << 0.55;
    QTest::newRow("lines of 76 at 80, 99 %") << qint64(80) << 0 << 0.99;
    QTest::newRow("lines of 76 at 30, 55 %") << qint64(30) << 0 << 0.55;
    QTest::newRow("ragged at 7, 55 %") << qint64(7) << 1 << 0.55;
    QTest::newRow("ragged words at 30, 99 %") << qint64(30) << 2 << 0.99;
}

void TestTextLayoutModel::scrollEstimateDeepInALargeText()
{
    // Some MB of text, shown first deep in it (as after a wrap switch there): the scroll bar's
    // count reads the blocks near that row, not all before it, and still grows by one a row
    // over the blocks walked from there, each count leading back to its row. A jump by the
    // thumb to a part not read yet lands there in the same way, and so does an edit.
    QFETCH(qint64, width);
    QFETCH(int, kind);
    QFETCH(double, depth);
    QByteArray text;
    if (kind == 0) {
        for (int i = 0; i < 80000; ++i)
            text += QByteArray(76, char('A' + i % 26)) + '\n';
    } else {
        text = raggedText(110000, 17, kind == 2);
    }
    TextDocument document;
    document.setText(text);
    TextLayoutModel model;
    model.setDocument(&document);
    followEdits(document, model);
    model.setWrapColumns(width);
    const qsizetype count = model.lineCount();

    const qsizetype deep = qsizetype(double(count) * depth);
    RowRef row { deep, 0 };
    const qint64 shown = model.estimatedRowsBefore(row);
    QVERIFY(model.countedBlocks() <= 4);
    QVERIFY(shown < model.estimatedTotalRows());
    // Looked at, the lines before the row in its block are laid out: words may take more rows
    // than their bytes tell, and the row at that count may be an earlier one.
    row = model.rowAtEstimate(shown);
    QVERIFY(row.line <= deep && row.line > deep - 100);
    qint64 previous = model.estimatedRowsBefore(row) - 1;
    for (int i = 0; i < 1600; ++i) {
        const qint64 value = model.estimatedRowsBefore(row);
        QCOMPARE(value, previous + 1);
        if (i % 7 == 0)
            QCOMPARE(model.rowAtEstimate(value), row);
        previous = value;
        if (!model.nextRow(row))
            break;
    }
    QVERIFY(model.estimatedTotalRows() > previous);
    QVERIFY(model.countedBlocks() <= 8);

    // The thumb dragged to 30 %, between the first blocks and those read above.
    const qint64 total = model.estimatedTotalRows();
    const RowRef jumped = model.rowAtEstimate(total * 3 / 10);
    QVERIFY(jumped.line > count / 5 && jumped.line < count * 2 / 5);
    if (kind == 0) // lines of one length: the rate of the first blocks holds everywhere
        QCOMPARE(model.estimatedRowsBefore(jumped), total * 3 / 10);
    QCOMPARE(model.rowAtEstimate(model.estimatedRowsBefore(jumped)), jumped);
    QVERIFY(model.countedBlocks() <= 12);

    // A line of three rows typed in above the row walked to: the counts after it are read
    // again, and grow by those rows where no line's rows were counted apart from its bytes.
    row.row = 0;
    const qint64 above = model.estimatedRowsBefore(row);
    document.replace(model.lineStart(row.line), 0, QByteArray(QByteArray(3 * width, 'x') + '\n'),
                     TextDocument::EditKind::Typing);
    ++row.line;
    const qint64 below = model.estimatedRowsBefore(row);
    if (kind == 0)
        QCOMPARE(below, above + 3);
    const RowRef looked = model.rowAtEstimate(below);
    QCOMPARE(model.rowAtEstimate(model.estimatedRowsBefore(looked)), looked);
    QVERIFY(model.estimatedTotalRows() > below);
    QVERIFY(model.countedBlocks() <= 12);
}

void TestTextLayoutModel::scrollEstimateLandsWhereItCounted()
{
    // Lines whose blank hangs past the edge take one row, not the two their bytes tell. Once
    // the first ones were walked, a jump past the blocks read lands on a row whose count leads
    // back to it: the lines before it that nobody looked at yet are not walked and counted
    // anew on the way back.
    TextDocument document;
    QByteArray text;
    for (int i = 0; i < 10000; ++i)
        text += "abcd \n";
    document.setText(text);
    TextLayoutModel model;
    model.setDocument(&document);
    model.setWrapColumns(4);
    QCOMPARE(model.rowsOf(0), qint64(1));
    RowRef row;
    for (int i = 0; i < 1024; ++i)
        QVERIFY(model.nextRow(row));
    QCOMPARE(model.estimatedRowsBefore(row), qint64(1024));
    // Past the blocks read for the row asked about, by a few rows.
    const qint64 value = model.estimatedRowsBefore(RowRef { 1535, 0 }) + 7;
    const RowRef landed = model.rowAtEstimate(value);
    QCOMPARE(model.estimatedRowsBefore(landed), value);
    QCOMPARE(model.rowAtEstimate(value), landed);
}

void TestTextLayoutModel::typingAtTheEndOfALongLine()
{
    // A line long enough for kept states; what the model knew before the edit and what it
    // finds after must match a model that starts afresh.
    TextDocument document;
    QByteArray line;
    while (line.size() < 300 * 1024)
        line += "0123456789\xE4\xBD\xA0\t";
    document.setText(QByteArray("first\n") + line + "\nlast");
    TextLayoutModel model;
    model.setDocument(&document);
    model.setWrapColumns(61);
    const qsizetype end = 6 + line.size();
    QCOMPARE(model.place(end).line, qsizetype(1));
    const qint64 rowsBefore = model.rowsOf(1);
    for (int i = 0; i < 70; ++i)
        document.replace(end + i, 0, "x", TextDocument::EditKind::Typing);
    TextLayoutModel fresh;
    fresh.setDocument(&document);
    fresh.setWrapColumns(61);
    const TextLayoutModel::Place typed = model.place(end + 70);
    const TextLayoutModel::Place expected = fresh.place(end + 70);
    QCOMPARE(typed.row, expected.row);
    QCOMPARE(typed.column, expected.column);
    QVERIFY(model.rowsOf(1) > rowsBefore);
    QCOMPARE(model.rowsOf(1), fresh.rowsOf(1));
    QCOMPARE(model.place(document.size()).line, qsizetype(2));
}

void TestTextLayoutModel::longestLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("longest");
    QTest::newRow("empty") << QByteArray() << qsizetype(0);
    QTest::newRow("terminators not counted") << QByteArray("abc\r\nabcd\rab\n") << qsizetype(4);
    QTest::newRow("last line without end")
        << QByteArray("ab\nabcdefghijklmnopqrstu") << qsizetype(21);
    QTest::newRow("long line among short ones")
        << (QByteArray("x\n") + QByteArray(100000, 'y') + "\r\nz") << qsizetype(100000);
}

void TestTextLayoutModel::longestLine()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, longest);
    TextDocument document;
    document.setText(text);
    TextLayoutModel model;
    model.setDocument(&document);
    QCOMPARE(model.longestLineBytes(), longest);
}

void TestTextLayoutModel::longestLineFollowsEdits()
{
    // Random edits of every kind (line ends of all three sorts put in, split and joined, the
    // longest line cut, lines pasted and removed) keep the longest line and the widest line on
    // screen exact, as a model that counts the text afresh finds them, without counting the
    // whole text again.
    static const char *const pieces[]
        = { "\n", "\r", "\r\n", "x", "yyyyyyyyyy", "\xE4\xBD\xA0", "a\nbb\nccc\r\n" };
    QRandomGenerator random(20261213);
    TextDocument document;
    document.setText(raggedText(300, 5));
    TextLayoutModel model;
    model.setDocument(&document);
    followEdits(document, model);
    model.longestLineBytes();
    for (int step = 0; step < 3000; ++step) {
        const qsizetype size = document.size();
        const qsizetype position = random.bounded(size + 1);
        const int kind = random.bounded(10);
        qsizetype removed = 0;
        QByteArray inserted;
        if (kind < 4) {
            removed = qMin<qsizetype>(size - position, random.bounded(kind == 0 ? 600 : 4));
        }
        if (kind >= 2) {
            for (int i = random.bounded(1, 5); i > 0; --i)
                inserted += pieces[random.bounded(7)];
        }
        if (removed == size && size > 0)
            removed = size - 1; // the whole text replaced starts afresh anyway
        document.replace(position, removed, inserted, TextDocument::EditKind::Other);
        TextLayoutModel fresh;
        fresh.setDocument(&document);
        QVERIFY2(model.lineLengths().known(), qPrintable(QStringLiteral("step %1").arg(step)));
        QCOMPARE(model.longestLineBytes(), fresh.longestLineBytes());
        // Some lines "on screen", counted by their cells: what the model kept of lines it laid
        // out before the edit must still be theirs.
        const qsizetype shown = random.bounded(qMax<qsizetype>(1, fresh.lineCount() - 5));
        QCOMPARE(model.widestColumns(shown, 12), fresh.widestColumns(shown, 12));
    }
}

QTEST_GUILESS_MAIN(TestTextLayoutModel)
#include "tst_textlayoutmodel.moc"
