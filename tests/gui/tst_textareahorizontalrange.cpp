// The horizontal scroll bar of the area that does not wrap: its range reaches exactly as far as
// the widest line (and a cell for the caret after it), through edits of every kind.

#include "TextAreaTesting.h"

#include <QClipboard>
#include <QScrollBar>

namespace {

// Cells the scroll range covers: the last value plus the page.
int rangeCells(TextArea &area)
{
    const QScrollBar *bar = area.horizontalScrollBar();
    return bar->maximum() + bar->pageStep();
}

QByteArray repeated(const char *piece, int times)
{
    QByteArray bytes;
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

} // namespace

class TestTextAreaHorizontalRange : public QObject
{
    Q_OBJECT
private slots:
    void rangeFollowsTheWidestLine_data();
    void rangeFollowsTheWidestLine();
    void wideCharactersCountByTheirCells();
    void paragraphLineCountsItsLaidOutWidth_data();
    void paragraphLineCountsItsLaidOutWidth();
    void lineComingOnScreenCorrectsTheRange();
    void endOnTheLongestLineStopsAtItsEnd();
};

void TestTextAreaHorizontalRange::rangeFollowsTheWidestLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("clipboard"); // pasted at `from` when set
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // deleted when no clipboard text is given
    QTest::addColumn<int>("widest");

    const QByteArray lines = "head\n" + QByteArray(200, 'a') + "\n" + QByteArray(150, 'b') + "\n";
    const QString pasted = QStringLiteral("one\n") + QString(300, QLatin1Char('x'))
        + QStringLiteral("\r\n") + QString(250, QLatin1Char('y')) + QStringLiteral("\rtail");
    // Not the first or the last line of the paste is the longest: each must be counted.
    QTest::newRow("paste of several lines") << lines << pasted << 2 << 2 << 300;
    QTest::newRow("paste over the longest line") << lines << pasted << 5 << 205 << 300;
    // The longest line shortened, split or removed: the next longest counts.
    QTest::newRow("longest line shortened") << lines << QString() << 100 << 200 << 150;
    QTest::newRow("longest line split") << lines << QStringLiteral("\n") << 105 << 105 << 150;
    QTest::newRow("longest line removed") << lines << QString() << 5 << 206 << 150;
    // Two lines equally long: one of them cut leaves the other.
    QTest::newRow("one of two longest cut")
        << (QByteArray(90, 'c') + "\n" + QByteArray(90, 'd')) << QString() << 10 << 90 << 90;
    QTest::newRow("lines joined") << (QByteArray(60, 'e') + "\r\n" + QByteArray(70, 'f'))
                                  << QString() << 60 << 62 << 130;
}

void TestTextAreaHorizontalRange::rangeFollowsTheWidestLine()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, clipboard);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, widest);

    const auto area = focusedArea(text);
    area->setSelection(from, to);
    if (clipboard.isEmpty()) {
        QTest::keyClick(area.get(), Qt::Key_Delete);
    } else {
        QGuiApplication::clipboard()->setText(clipboard);
        area->paste();
    }
    // The view at the start, so that only the width of the lines sets the range.
    QTest::keyClick(area.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(area->horizontalScrollBar()->value(), 0);
    QCOMPARE(rangeCells(*area), widest + 1);
}

void TestTextAreaHorizontalRange::wideCharactersCountByTheirCells()
{
    // 2,100 CJK characters: 6,300 bytes, 4,200 cells. End shows the line's end with the thumb
    // at the right, as no byte beyond the cells counts.
    const QByteArray line = repeated("\xE4\xBD\xA0", 2100);
    const auto area = focusedArea("abc\n" + line + "\nxyz");
    QCOMPARE(rangeCells(*area), 4201);
    QTest::keyClick(area.get(), Qt::Key_Down);
    QTest::keyClick(area.get(), Qt::Key_End);
    QCOMPARE(area->caretPosition(), qsizetype(4 + line.size()));
    const QScrollBar *bar = area->horizontalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(area->endVisiblePosition() >= area->caretPosition());
    const QRect caret
        = static_cast<QWidget *>(area.get())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(area->viewport()->rect().contains(caret));
}

void TestTextAreaHorizontalRange::paragraphLineCountsItsLaidOutWidth_data()
{
    QTest::addColumn<QString>("line");
    // Narrower than its cells on the grid, and wider (marks drawn apart, a wider font).
    QTest::newRow("Hebrew") << QStringLiteral("שלום עולם ").repeated(30).trimmed();
    QTest::newRow("Arabic and Latin")
        << QStringLiteral("مرحبا abc بالعالم ").repeated(15).trimmed();
    QTest::newRow("Thai") << QStringLiteral("สวัสดีชาวโลก ").repeated(20).trimmed();
    QTest::newRow("Devanagari") << QStringLiteral("नमस्ते दुनिया ").repeated(20).trimmed();
}

void TestTextAreaHorizontalRange::paragraphLineCountsItsLaidOutWidth()
{
    // The widest line is laid out by Qt as a paragraph: with the thumb at the right, its end
    // shows at the right edge (with the cell for the caret), neither cut off nor far inside.
    QFETCH(QString, line);
    const QByteArray start("short\n");
    const auto area = focusedArea(start + line.toUtf8() + "\nmiddle line\n");
    const int cell = area->characterRect(0).width();
    QScrollBar *bar = area->horizontalScrollBar();
    bar->setValue(bar->maximum());
    int right = 0;
    qsizetype at = start.size();
    for (const QChar c : std::as_const(line)) {
        right = qMax(right, area->characterRect(at).right());
        at += QString(c).toUtf8().size();
    }
    const int width = area->viewport()->width();
    QVERIFY2(right <= width && right > width - 3 * cell,
             qPrintable(QStringLiteral("ends at %1 of %2").arg(right).arg(width)));
}

void TestTextAreaHorizontalRange::lineComingOnScreenCorrectsTheRange()
{
    // Off screen, a line of 200 CJK characters counts by its 600 bytes; on screen it is 400
    // cells wide. With the thumb at the right, scrolled down to it, its end shows at the
    // right edge: neither the range nor the view stays where its bytes put them.
    QByteArray text;
    for (int line = 0; line < 60; ++line)
        text += "short line\n";
    const QByteArray wide = repeated("\xE4\xBD\xA0", 200);
    const qsizetype wideStart = text.size();
    text += wide;
    const auto area = focusedArea(text);
    QScrollBar *horizontal = area->horizontalScrollBar();
    horizontal->setValue(horizontal->maximum());
    QScrollBar *vertical = area->verticalScrollBar();
    vertical->setValue(vertical->maximum());
    QCOMPARE(rangeCells(*area), 401);
    QCOMPARE(horizontal->value(), horizontal->maximum());
    const qsizetype last = wideStart + wide.size() - 3;
    const QRect rect = area->characterRect(last);
    QVERIFY2(!rect.isEmpty(), "the view is blank");
    QVERIFY(rect.right() <= area->viewport()->width());
}

void TestTextAreaHorizontalRange::endOnTheLongestLineStopsAtItsEnd()
{
    // As in Qt's plain text edit, End on the longest line scrolls just far enough: its last
    // character (and the caret after it) at the right edge, the range as it was.
    const QByteArray longest(300, 'x');
    const auto area = focusedArea("short\n" + longest + "\nshort");
    QScrollBar *bar = area->horizontalScrollBar();
    const int maximum = bar->maximum();
    QTest::keyClick(area.get(), Qt::Key_Down);
    QTest::keyClick(area.get(), Qt::Key_End);
    QCOMPARE(area->caretPosition(), qsizetype(6 + longest.size()));
    QCOMPARE(bar->maximum(), maximum);
    QCOMPARE(bar->value(), maximum);
    const QRect last = area->characterRect(6 + longest.size() - 1);
    const int width = area->viewport()->width();
    QVERIFY2(last.right() < width && last.right() >= width - 2 * last.width(),
             qPrintable(QStringLiteral("ends at %1 of %2").arg(last.right()).arg(width)));

    // Qt's edit with the same font and width does the same.
    QPlainTextEdit edit;
    edit.setFont(area->font());
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setFrameShape(QFrame::NoFrame);
    edit.resize(area->size());
    edit.setPlainText(QStringLiteral("short\n%1\nshort").arg(QString::fromLatin1(longest)));
    edit.show();
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_End);
    QCOMPARE(edit.horizontalScrollBar()->value(), edit.horizontalScrollBar()->maximum());
}

QTEST_MAIN(TestTextAreaHorizontalRange)
#include "tst_textareahorizontalrange.moc"
