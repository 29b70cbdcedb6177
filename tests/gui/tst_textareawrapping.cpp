#include "TextAreaTesting.h"

#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextLayout>

namespace {

const qsizetype kNoRow = -1;

// The rows of the wrapping area as the bytes at which they start, read from where it puts each
// position on screen.
QList<qsizetype> areaRowStarts(const TextArea &area)
{
    QList<qsizetype> starts;
    int lastTop = -1;
    const QByteArray text = area.bytes();
    for (qsizetype position = 0; position <= area.byteLength(); ++position) {
        // A row starts at a character, never inside one.
        if (position < text.size() && (static_cast<uchar>(text[position]) & 0xC0) == 0x80)
            continue;
        const QRect box = area.characterRect(position);
        if (box.isNull() || box.top() == lastTop)
            continue;
        starts.append(position);
        lastTop = box.top();
    }
    return starts;
}

} // namespace

class TestTextAreaWrapping : public QObject
{
    Q_OBJECT
private slots:
    void rowsBreakAsInQtsTextEdit_data();
    void rowsBreakAsInQtsTextEdit();
    void randomParagraphsBreakAsInQtsTextEdit();
    void upDownAndHomeWalkTheRows_data();
    void upDownAndHomeWalkTheRows();
    void composedTextStaysInSight_data();
    void composedTextStaysInSight();
    void scrollBarOfALargeText();
    void editAfterHeavyClustersKeepsNoStaleRow();
};

void TestTextAreaWrapping::rowsBreakAsInQtsTextEdit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("columns");
    QTest::newRow("words") << QByteArray("word1 word2 word3 word4") << 10;
    QTest::newRow("a word that fits exactly") << QByteArray("word1 word2 w") << 11;
    QTest::newRow("sentence") << QByteArray("The quick brown fox jumps over the lazy dog.") << 12;
    QTest::newRow("spaces hang past the edge") << QByteArray("word1                  word2") << 10;
    QTest::newRow("hyphens") << QByteArray("well-known-words here") << 10;
    QTest::newRow("no opportunity") << QByteArray("abcdefghijklmnopqrstuvwxyz") << 10;
    QTest::newRow("a long word after a short one") << QByteArray("ab abcdefghijklmnop") << 10;
    QTest::newRow("tabs") << QByteArray("ab\tcdefgh\tij klm") << 10;
    QTest::newRow("commas and stops") << QByteArray("x ,y ;z hello,world foo.bar") << 10;
    QTest::newRow("an address") << QByteArray("see http://example.com/path/to/a/page now") << 12;
    QTest::newRow("letters between spaces") << QByteArray("a b c d e f g h i j k l") << 10;
    QTest::newRow("numbers and signs") << QByteArray("price: $100, or 25% (about 1/4)!") << 8;
    QTest::newRow("hex with spaces") << QByteArray("00 ff 7a c9 10 0b 3e 99 aa") << 8;
    QTest::newRow("accented words")
        << QByteArray("caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 \xC3\xA0 la carte") << 8;
    QTest::newRow("after blanks whatever follows")
        << QStringLiteral("the naïve café  \"quoted\" (note)").toUtf8() << 25;
    QTest::newRow("a tab hangs past the edge") << QByteArray("abcdef\tx yz") << 6;
    QTest::newRow("a tab after hanging spaces starts the row")
        << QByteArray("abcdef   \tx yz") << 6;
    QTest::newRow("a tab that starts the line") << QByteArray("\tabcdef ghi") << 6;
    QTest::newRow("a number read in context")
        << QByteArray("the;$1001,234.5+49 ''-well-known") << 5;
    QTest::newRow("mixed directions fill the width to the pixel")
        << QStringLiteral("abc עברית 123 def ").repeated(8).toUtf8() << 82;
    QTest::newRow("Cyrillic words")
        << QByteArray("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80 "
                      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")
        << 9;
}

void TestTextAreaWrapping::rowsBreakAsInQtsTextEdit()
{
    QFETCH(QByteArray, text);
    QFETCH(int, columns);
    const auto area = wrappingArea(text, columns);
    const PlainEdit plain(text, area->font(), columns);
    QCOMPARE(areaRowStarts(*area), plain.rowStarts());
    // A click far right of a row puts the caret where Qt's does, on that row.
    const QList<qsizetype> starts = plain.rowStarts();
    for (int row = 0; row < starts.size(); ++row) {
        const QRect first = area->characterRect(starts[row]);
        const QPoint farRight(area->viewport()->width() - 1, first.center().y());
        QCOMPARE(area->positionAt(farRight), plain.pastEndOfRow(row));
    }
}

void TestTextAreaWrapping::randomParagraphsBreakAsInQtsTextEdit()
{
    // Paragraphs drawn at random from the pieces of ordinary text (words, blanks, tabs, signs,
    // numbers, addresses, marks, right-to-left words), each wrapped by the area and by Qt's
    // text edit at the same width: the rows start at the same bytes. VEXLOR_RANDOM_PARAGRAPHS
    // runs more of them.
    const QStringList pieces {
        QStringLiteral("the"),
        QStringLiteral("naïve"),
        QStringLiteral("café"),
        QStringLiteral("word"),
        QStringLiteral("a"),
        QStringLiteral("extraordinarily"),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral("  "),
        QStringLiteral(" "),
        QStringLiteral("\t"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("(note)"),
        QStringLiteral("well-known"),
        QStringLiteral("-"),
        QStringLiteral(","),
        QStringLiteral("."),
        QStringLiteral("!"),
        QStringLiteral("?"),
        QStringLiteral(":"),
        QStringLiteral(";"),
        QStringLiteral("'"),
        QStringLiteral("/"),
        QStringLiteral("$100"),
        QStringLiteral("25%"),
        QStringLiteral("1,234.5"),
        QStringLiteral("2024"),
        QStringLiteral("+49"),
        QStringLiteral("[x]"),
        QStringLiteral("{y}"),
        QStringLiteral("https://example.com/a/path?q=1&r=2"),
        QStringLiteral("e\u0301"),
        QStringLiteral("x\u0308\u0323"),
        QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"),
        QStringLiteral("שלום"),
        QStringLiteral("مرحبا"),
        QStringLiteral("עברית 123"),
    };
    const int count = qEnvironmentVariableIntValue("VEXLOR_RANDOM_PARAGRAPHS") > 0
        ? qEnvironmentVariableIntValue("VEXLOR_RANDOM_PARAGRAPHS")
        : 1000;
    QRandomGenerator random(4242);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        QString paragraph;
        const int length = 2 + random.bounded(30);
        for (int k = 0; k < length; ++k)
            paragraph += pieces[random.bounded(int(pieces.size()))];
        const int columns = 4 + random.bounded(40);
        const QByteArray text = paragraph.toUtf8();
        const auto sized = wrappingArea(text, columns, 80);
        const PlainEdit plain(text, sized->font(), columns);
        const QList<qsizetype> expected = plain.rowStarts();
        const QList<qsizetype> got = areaRowStarts(*sized);
        if (got != expected && ++failures <= 5) {
            qWarning().noquote() << "at" << columns << "columns:" << paragraph
                                 << "\n  Qt:  " << expected << "\n  area:" << got;
        }
    }
    QCOMPARE(failures, 0);
}

void TestTextAreaWrapping::upDownAndHomeWalkTheRows_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("columns");
    QTest::newRow("words of every length")
        << QByteArray("a bb ccc dddd eeeee ffffff ggggggg hhhhhhhh iiiiiiiii jjjjjjjjjj k") << 9;
    QTest::newRow("hanging spaces and a cut word")
        << QByteArray("ab          abcdefghijkl x\nsecond line of words") << 5;
    QTest::newRow("box wider than a row") << QByteArray("\x1B"
                                                        "abcde\x7F"
                                                        "fg")
                                          << 2;
    // Rows of lines laid out as paragraphs, between rows of the grid.
    QTest::newRow("paragraph between grid lines")
        << QStringLiteral("grid words one two three\nabc שלום مرحبا abc שלום مرحبا end\n"
                          "last grid line of words")
               .toUtf8()
        << 12;
    QTest::newRow("Latin paragraph with Arabic, words hanging")
        << QStringLiteral("word1 word2   word3 مرحبا   abc xyz\nnext line").toUtf8() << 9;
}

void TestTextAreaWrapping::upDownAndHomeWalkTheRows()
{
    // From every position, Down goes to the row below and Up to the row above (never two
    // rows, never staying), and Home to the start of the row the caret is on.
    QFETCH(QByteArray, text);
    QFETCH(int, columns);
    const auto area = wrappingArea(text, columns);
    const QList<qsizetype> starts = areaRowStarts(*area);
    QVERIFY(starts.size() > 2);
    const auto rowOf = [&](qsizetype position) {
        return qsizetype(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin())
            - 1;
    };
    const auto shownRow = [&](qsizetype position) {
        const QRect box = area->characterRect(position);
        return box.isNull() ? kNoRow : qsizetype(box.top() / box.height());
    };
    for (qsizetype position = 0; position <= area->byteLength(); ++position) {
        if (position > 0 && position < text.size()
            && (static_cast<uchar>(text[position]) & 0xC0) == 0x80)
            continue;
        const qsizetype row = rowOf(position);
        QCOMPARE(shownRow(position), row);
        area->setSelection(position, position);
        QTest::keyClick(area.get(), Qt::Key_Down);
        QCOMPARE(shownRow(area->caretPosition()), qMin(row + 1, starts.size() - 1));
        area->setSelection(position, position);
        QTest::keyClick(area.get(), Qt::Key_Up);
        if (row > 0)
            QCOMPARE(shownRow(area->caretPosition()), row - 1);
        area->setSelection(position, position);
        QTest::keyClick(area.get(), Qt::Key_Home);
        if (position != starts[row])
            QCOMPARE(area->caretPosition(), starts[row]);
        // End stays on the row (the caret drawn on it), and Shift+End selects no further than
        // the row's end.
        area->setSelection(position, position);
        QTest::keyClick(area.get(), Qt::Key_End, Qt::ShiftModifier);
        const QRect caret = drawnCaret(*area);
        QCOMPARE(qsizetype(caret.top() / caret.height()), row);
        QVERIFY(area->caretPosition() >= position);
        QVERIFY(row + 1 >= starts.size() || area->caretPosition() <= starts[row + 1]);
    }
}

void TestTextAreaWrapping::composedTextStaysInSight_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("caret");
    QTest::newRow("grid row") << QByteArray("abcdefghij word") << 10;
    QTest::newRow("paragraph row") << QStringLiteral("ab שלום wxyz").toUtf8() << 16;
}

void TestTextAreaWrapping::composedTextStaysInSight()
{
    // An input method composes at the caret near a wrapped row's end: what it composes
    // (underlined) is seen whole, as a wrapped row cannot scroll sideways to show it.
    QFETCH(QByteArray, text);
    QFETCH(int, caret);
    const auto area = wrappingArea(text, 12);
    area->setSelection(caret, caret);
    const QString composed = QStringLiteral("WWWWW");
    QInputMethodEvent event(composed, {});
    QApplication::sendEvent(area.get(), &event);
    QFont underlined = area->font();
    underlined.setUnderline(true);
    const int wanted = qFloor(QFontMetricsF(underlined).horizontalAdvance(composed)) - 2;
    // The underline is the longest run of ink along a pixel row of the caret's row.
    const QImage shot = area->viewport()->grab().toImage();
    const QColor paper = area->palette().color(QPalette::Base);
    const QRect row = area->characterRect(caret - 1);
    int longest = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = shot.pixelColor(x, y) != paper ? run + 1 : 0;
            longest = qMax(longest, run);
        }
    }
    QVERIFY2(longest >= wanted, qPrintable(QStringLiteral("%1 of %2").arg(longest).arg(wanted)));
}

void TestTextAreaWrapping::scrollBarOfALargeText()
{
    // Some MB of text whose first lines are shorter than the rest, so that the rows of what was
    // not read are estimated too many: at its end, the thumb stands at the bottom, and a thumb
    // dragged into the middle stays where it was put, over the text it was put on.
    QByteArray text;
    for (int line = 0; line < 4000; ++line)
        text += "ab\n";
    while (text.size() < 3 * 1024 * 1024)
        text += QByteArray(40, 'x') + '\n';
    const auto area = wrappingArea(text, 60, 10);
    QScrollBar *bar = area->verticalScrollBar();
    QTest::keyClick(area.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(area->caretPosition(), qsizetype(text.size()));
    QCOMPARE(bar->value(), bar->maximum());

    const int middle = bar->maximum() / 2;
    bar->setValue(middle);
    QCOMPARE(bar->value(), middle);
    const qsizetype shown = area->firstVisiblePosition();
    QVERIFY(shown > text.size() / 4 && shown < text.size() * 3 / 4);
    bar->setValue(middle + 1);
    bar->setValue(middle);
    QCOMPARE(area->firstVisiblePosition(), shown);
}

void TestTextAreaWrapping::editAfterHeavyClustersKeepsNoStaleRow()
{
    // A long line with a row that ends after a blank, just past a kept state, because five
    // letters of 40 combining marks each and a sixth do not fit after it: where the row ends
    // is read from clusters hundreds of bytes on. Deleting the fifth lets the row take the rest:
    // the edited area shows the row a fresh area with its text shows.
    const auto edited = wrappingArea(QByteArray(40 * 1024, 'a'), 10);
    const QList<qsizetype> fillerRows = areaRowStarts(*edited);
    QVERIFY(fillerRows.size() > 2);
    const qsizetype columns = fillerRows[1] - fillerRows[0]; // less the scroll bar's
    QVERIFY(columns >= 7);
    // The row starts two bytes before the state kept at 16 KiB; the next row, after its
    // blank, past it.
    const qsizetype row = 16 * 1024 - 2;
    qsizetype lead = row % columns;
    if (lead < 2)
        lead += columns;
    QByteArray heavy;
    for (int letter = 0; letter < 6; ++letter) {
        heavy += char('p' + letter);
        for (int mark = 0; mark < 40; ++mark)
            heavy += "\xCC\x81";
    }
    const QByteArray before = QByteArray(columns - 6, 'b') + ' ';
    QByteArray text
        = QByteArray(lead - 1, 'x') + ' ' + QByteArray(row - lead, 'a') + before + heavy + ' ';
    while (text.size() < 40 * 1024)
        text += "word ";
    edited->setBytes(text);
    const qsizetype fifth = row + before.size() + 4 * 81;
    edited->setSelection(fifth, fifth + 81); // laid out to there
    QCoreApplication::processEvents();
    QTest::keyClick(edited.get(), Qt::Key_Delete);
    text.remove(fifth, 81);
    QCOMPARE(edited->bytes(), text);
    const auto fresh = wrappingArea(text, 10);
    // Where the row that holds `row` ends, as drawn.
    const auto rowEnd = [&](TextArea &area) {
        area.setSelection(row, row);
        QCoreApplication::processEvents();
        const int top = area.characterRect(row).top();
        qsizetype end = row + 1;
        while (end < text.size()
               && ((static_cast<uchar>(text[end]) & 0xC0) == 0x80
                   || area.characterRect(end).top() == top))
            ++end;
        return end;
    };
    QCOMPARE(rowEnd(*fresh), row + before.size() + 5 * 81 + 1);
    QCOMPARE(rowEnd(*edited), rowEnd(*fresh));
}

QTEST_MAIN(TestTextAreaWrapping)
#include "tst_textareawrapping.moc"
