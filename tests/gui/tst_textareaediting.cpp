/*
 * Drives the text area through Qt's own key, mouse and input-method events, and checks the
 * resulting bytes, caret, anchor, selection, undo history and emitted signals. Most slots are
 * data-driven: a `_data` slot adds rows of text, starting selection, key and expected outcome, and
 * the matching slot fetches each row, builds a focused area over the text, sends the input and
 * compares. A few helpers turn byte positions into screen points or line indices so that mouse and
 * page tests can aim at characters whatever the font size. Signal spies are attached after setup,
 * so calls like setSelection are not counted.
 */
#include "textview/TextArea.h"
#include "textview/TextDocument.h"
#include "views/MonospaceFont.h"

#include "TextAreaTesting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// The text area as the user drives it: keys, mouse, clipboard and input methods, through the
// events Qt delivers. Offsets are bytes of UTF-8.

namespace {

// "e" + combining acute accent: one character on screen, two code points, three bytes.
const QByteArray kCluster("e\xCC\x81");
// Four bytes: in `mixed` it runs from offset 3 to 7, so one Right press jumps four bytes.
const QByteArray kEmoji("\xF0\x9F\x98\x80");
// Two bytes, so a caret after it is one character but two offsets further on.
const QByteArray kEAcute("\xC3\xA9");

// Sends the same key and modifiers `times` times, each a full press and release, so repeated moves
// and shift-extensions build up as a user's would.
void pressKeys(TextArea *area, int key, int modifiers, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(area, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

// A point inside the character at `position`: in its left or right half.
QPoint inCharacter(const TextArea *area, qsizetype position, bool rightHalf = false)
{
    // The point is taken from the laid-out character rectangle, so it follows the real font
    // metrics instead of assuming a column width.
    const QRect rect = area->characterRect(position);
    // A quarter of the width in from the chosen edge stays clear of the boundary. For a rect at
    // left 40, width 8, the left-half point is x 42 and the right-half point is x 45 (right() is
    // 47).
    const int x = rightHalf ? rect.right() - rect.width() / 4 : rect.left() + rect.width() / 4;
    // The vertical centre keeps the point on the character's own row, even with wrapped rows above
    // or below.
    return QPoint(x, rect.center().y());
}

// Maps a byte offset to its line index through the document's line table, so page tests can count
// lines without knowing row heights.
qsizetype lineOf(const TextArea *area, qsizetype position)
{
    return area->document()->lines().lineOf(position);
}

QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int line = 0; line < count; ++line)
        text += "line " + QByteArray::number(line) + '\n';
    return text;
}

} // namespace

// Each private slot is one Qt Test function; a slot with a `_data` twin is run once per row that
// the twin adds.
class TestTextAreaEditing : public QObject
{
    Q_OBJECT
private slots:
    void caretMoves_data();
    void caretMoves();
    void pageKeysMoveByAPage();
    void wrappedRowsAreStepsOfTheirOwn();
    void shiftSelects_data();
    void shiftSelects();
    void typing_data();
    void typing();
    void tabIsTypedNotAFocusChange();
    void deletingAtBoundaries_data();
    void deletingAtBoundaries();
    void consecutiveTypingUndoneAsOneStep();
    void deletionsByWordOrLineAreUndoStepsOfTheirOwn_data();
    void deletionsByWordOrLineAreUndoStepsOfTheirOwn();
    void enterIsAnUndoStepOfItsOwn();
    void redoKeys_data();
    void redoKeys();
    void clipboardKeepsLineEnds_data();
    void clipboardKeepsLineEnds();
    void cutShortSequenceAtTheEndIsCopied();
    void inputMethodCommitEntersPreeditDoesNot_data();
    void inputMethodCommitEntersPreeditDoesNot();
    void inputMethodSeesTextAroundCaret_data();
    void inputMethodSeesTextAroundCaret();
    void clickPlacesCaret();
    void doubleClickSelectsWordTripleClickLine();
    void dragSelects();
};

// Rows for plain caret moves: the text, the starting offset, the key and modifiers, how many
// presses, and the offset where caret and anchor both must land.
void TestTextAreaEditing::caretMoves_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("expected");

    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    // Built so that each step right crosses a different kind of character: one byte, two bytes,
    // four bytes, and a three-byte cluster.
    const QByteArray mixed = "a" + kEAcute + kEmoji + kCluster + "b";
    // Offsets in `mixed`: a 0, e-acute 1, emoji 3, cluster 7, b 10, end 11.
    QTest::newRow("right over two-byte character")
        << mixed << 1 << int(Qt::Key_Right) << none << 1 << 3;
    // Lands at 7, not inside the emoji: a move never stops between the bytes of one character.
    QTest::newRow("right over emoji") << mixed << 3 << int(Qt::Key_Right) << none << 1 << 7;
    QTest::newRow("right over cluster") << mixed << 7 << int(Qt::Key_Right) << none << 1 << 10;
    // Five presses from 0 step 0→1→3→7→10→11, one character each, whatever its byte length.
    QTest::newRow("right through all") << mixed << 0 << int(Qt::Key_Right) << none << 5 << 11;
    // At the end of the text a further Right leaves the caret where it is.
    QTest::newRow("right stops at end") << mixed << 11 << int(Qt::Key_Right) << none << 1 << 11;
    QTest::newRow("left over cluster") << mixed << 10 << int(Qt::Key_Left) << none << 1 << 7;
    QTest::newRow("left over emoji") << mixed << 7 << int(Qt::Key_Left) << none << 1 << 3;
    QTest::newRow("left through all") << mixed << 11 << int(Qt::Key_Left) << none << 5 << 0;
    QTest::newRow("left stops at start") << mixed << 0 << int(Qt::Key_Left) << none << 1 << 0;
    // CR LF is one step: from 1 (before the CR) one Right goes to 3, after the LF.
    QTest::newRow("right over CRLF")
        << QByteArray("a\r\nb") << 1 << int(Qt::Key_Right) << none << 1 << 3;
    QTest::newRow("left over CRLF")
        << QByteArray("a\r\nb") << 3 << int(Qt::Key_Left) << none << 1 << 1;
    // Left stops where Right stops: "X", zero-width joiner, "a" is one cluster, and a run of
    // 17 regional indicators pairs from its start.
    const QByteArray joined("X\xE2\x80\x8D"
                            "a");
    // X (1 byte), the joiner (3 bytes) and a (1 byte) make 5 bytes, crossed in one step.
    QTest::newRow("right over joined letters")
        << joined << 0 << int(Qt::Key_Right) << none << 1 << 5;
    QTest::newRow("left over joined letters") << joined << 5 << int(Qt::Key_Left) << none << 1 << 0;
    // 17 indicators of 4 bytes each: 68 bytes. Pairing from the start gives 8 pairs (bytes 0–63)
    // and one left over (64–67).
    const QByteArray flags = QByteArray("\xF0\x9F\x87\xA6").repeated(17);
    // From the end, Left takes only the unpaired 17th indicator: 68 → 64.
    QTest::newRow("left over a lone regional indicator")
        << flags << 68 << int(Qt::Key_Left) << none << 1 << 64;
    // From 64, Left takes one whole pair of 8 bytes: 64 → 56.
    QTest::newRow("left over a flag") << flags << 64 << int(Qt::Key_Left) << none << 1 << 56;

    // Offsets: "one" 0–2, blank 3, "two" 4–6, two blanks 7–8, "three" 9–13, end 14.
    const QByteArray words("one two  three");
    // Ctrl+Right goes past the word and its blanks to the next word's start: 0 → 4, then 4 → 9
    // over both blanks, then 9 → 14 at the end.
    QTest::newRow("ctrl+right to next word") << words << 0 << int(Qt::Key_Right) << ctrl << 1 << 4;
    QTest::newRow("ctrl+right over spaces") << words << 4 << int(Qt::Key_Right) << ctrl << 1 << 9;
    QTest::newRow("ctrl+right to end") << words << 9 << int(Qt::Key_Right) << ctrl << 1 << 14;
    // From inside "three" (11), Ctrl+Left stops at its start, 9; from a word's start it goes to
    // the previous word's start, 4.
    QTest::newRow("ctrl+left to word start") << words << 11 << int(Qt::Key_Left) << ctrl << 1 << 9;
    QTest::newRow("ctrl+left to previous word")
        << words << 9 << int(Qt::Key_Left) << ctrl << 1 << 4;
    // A line end is a word move of its own, as in Qt's text edits.
    const QByteArray indented("alpha delta\n\tnext");
    // Offsets in `indented`: "alpha" 0–4, "delta" 6–10, LF 11, tab 12, "next" 13–16. From 12
    // Ctrl+Left stops at 11, the line end, not at "delta".
    QTest::newRow("ctrl+left from a line's start to the line end before")
        << indented << 12 << int(Qt::Key_Left) << ctrl << 1 << 11;
    QTest::newRow("ctrl+right from a line's end to the next line's start")
        << indented << 11 << int(Qt::Key_Right) << ctrl << 1 << 12;
    // CR at 2 and LF at 3 are crossed together: 2 → 4.
    QTest::newRow("ctrl+right over CR LF")
        << QByteArray("ab\r\ncd") << 2 << int(Qt::Key_Right) << ctrl << 1 << 4;
    // From the line's start, Ctrl+Right stops after the tab, at 13, where "next" begins.
    QTest::newRow("ctrl+right over the indentation")
        << indented << 12 << int(Qt::Key_Right) << ctrl << 1 << 13;
    // "wörd" takes five bytes (ö is two), the blank is 5, so the next word starts at 6.
    QTest::newRow("ctrl+right over multibyte word")
        << QByteArray("w\xC3\xB6rd next") << 0 << int(Qt::Key_Right) << ctrl << 1 << 6;

    // Offsets: "abc" 0–2, CR 3, LF 4, "def" 5–7, LF 8, "ghi" 9–11, end 12.
    const QByteArray lines("abc\r\ndef\nghi");
    QTest::newRow("home") << lines << 7 << int(Qt::Key_Home) << none << 1 << 5;
    // End stops at 3, before the CR, not between CR and LF.
    QTest::newRow("end stops before CRLF") << lines << 1 << int(Qt::Key_End) << none << 1 << 3;
    QTest::newRow("end") << lines << 5 << int(Qt::Key_End) << none << 1 << 8;
    QTest::newRow("ctrl+home") << lines << 10 << int(Qt::Key_Home) << ctrl << 1 << 0;
    QTest::newRow("ctrl+end") << lines << 1 << int(Qt::Key_End) << ctrl << 1 << 12;

    // Up and Down keep the column the caret had, through a shorter line.
    const QByteArray ragged("abcdef\nxy\nabcdef");
    // Column 4 on the first line; the second line "xy" (7–8) is shorter, so Down ends at its end,
    // 9.
    QTest::newRow("down to shorter line") << ragged << 4 << int(Qt::Key_Down) << none << 1 << 9;
    // Two presses: through "xy" to column 4 of the third line, 10 + 4 = 14; the column is kept,
    // not cut to 2.
    QTest::newRow("down keeps column") << ragged << 4 << int(Qt::Key_Down) << none << 2 << 14;
    // The same in reverse: from 14 through the short line back to column 4 of the first line.
    QTest::newRow("up keeps column") << ragged << 14 << int(Qt::Key_Up) << none << 2 << 4;
    // Columns count characters, not bytes.
    QTest::newRow("down from after two-byte characters")
        << QByteArray("\xC3\xA9\xC3\xA9\xC3\xA9\nabc") << 4 << int(Qt::Key_Down) << none << 1 << 9;
}

// Places a collapsed caret at `start`, presses the key, then requires caret and anchor to agree,
// the bytes to be untouched, and the position signal to fire exactly when the caret really moved.
void TestTextAreaEditing::caretMoves()
{
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, times);
    QFETCH(int, expected);

    const auto area = focusedArea(text);
    area->setSelection(start, start);
    QSignalSpy moved(area.get(), &TextArea::cursorPositionChanged);
    pressKeys(area.get(), key, modifiers, times);
    QCOMPARE(area->caretPosition(), qsizetype(expected));
    QCOMPARE(area->anchorPosition(), qsizetype(expected));
    // A press that leaves the caret in place, such as Right at the end, emits no
    // cursorPositionChanged.
    QCOMPARE(moved.isEmpty(), expected == start);
    QCOMPARE(area->bytes(), text);
}

// Page keys move by the number of lines that fit on screen, measured from the visible range after
// the window is shown.
void TestTextAreaEditing::pageKeysMoveByAPage()
{
    const auto area = focusedArea(numberedLines(300));
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    // Lines between the first and the end visible positions: the page size this window has,
    // whatever the font.
    const qsizetype page = lineOf(area.get(), area->endVisiblePosition())
        - lineOf(area.get(), area->firstVisiblePosition());
    // With fewer lines per page, the tolerance checks below could not tell a page from a single
    // line.
    QVERIFY(page > 3);

    QTest::keyClick(area.get(), Qt::Key_PageDown);
    const qsizetype after = lineOf(area.get(), area->caretPosition());
    // Within a couple of lines of one page, leaving room for a partly shown last row.
    QVERIFY2(after >= page - 2 && after <= page + 1, qPrintable(QString::number(after)));
    QCOMPARE(area->anchorPosition(), area->caretPosition());
    // The caret is kept in view.
    QVERIFY(area->firstVisiblePosition() <= area->caretPosition());
    QVERIFY(area->caretPosition() <= area->endVisiblePosition());
    QVERIFY(!area->characterRect(area->caretPosition()).isEmpty());

    QTest::keyClick(area.get(), Qt::Key_PageDown);
    // A second PageDown goes about another page further, and the view has scrolled, so the first
    // visible position is past 0.
    QVERIFY(lineOf(area.get(), area->caretPosition()) >= 2 * (page - 2));
    QVERIFY(area->firstVisiblePosition() > 0);

    QTest::keyClick(area.get(), Qt::Key_PageUp);
    // PageUp comes back to about the line the first PageDown reached.
    QVERIFY(qAbs(lineOf(area.get(), area->caretPosition()) - after) <= 1);
    QTest::keyClick(area.get(), Qt::Key_PageUp);
    QCOMPARE(lineOf(area.get(), area->caretPosition()), qsizetype(0));
    QCOMPARE(area->firstVisiblePosition(), qsizetype(0));

    // With Shift, a page is selected.
    QTest::keyClick(area.get(), Qt::Key_PageDown, Qt::ShiftModifier);
    // Shift keeps the anchor where the caret was (0) and moves only the caret, to the same line as
    // a plain PageDown.
    QCOMPARE(area->anchorPosition(), qsizetype(0));
    QCOMPARE(lineOf(area.get(), area->caretPosition()), after);
}

// With wrapping on, one long line becomes several screen rows, and Up, Down and Home work by row,
// not by line.
void TestTextAreaEditing::wrappedRowsAreStepsOfTheirOwn()
{
    // 300 bytes of 'x' form one line wider than the window; "\nend" adds a second line.
    const QByteArray text = QByteArray(300, 'x') + "\nend";
    const auto area = focusedArea(text);
    area->setWrapping(true);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    // Where the second row of the wrapped line starts on screen.
    const QRect first = area->characterRect(0);
    // Half a row below the first character hits the second row; the position found there is that
    // row's first offset, that is, how many bytes fit in one row.
    const qsizetype perRow
        = area->positionAt(QPoint(first.left(), first.bottom() + first.height() / 2));
    // A row holds more than 10 and fewer than 150 bytes, or the window is not wrapping the way the
    // test assumes.
    QVERIFY2(perRow > 10 && perRow < 150, qPrintable(QString::number(perRow)));
    // The second row starts at the left edge, like the first, so `perRow` is a row start.
    QCOMPARE(area->characterRect(perRow).left(), first.left());

    area->setSelection(5, 5);
    QTest::keyClick(area.get(), Qt::Key_Down);
    // Down keeps the column within the wrapped line: offset 5 on row one goes to 5 + perRow on row
    // two.
    QCOMPARE(area->caretPosition(), 5 + perRow);
    QTest::keyClick(area.get(), Qt::Key_Up);
    QCOMPARE(area->caretPosition(), qsizetype(5));
    QTest::keyClick(area.get(), Qt::Key_Down);
    QTest::keyClick(area.get(), Qt::Key_Home);
    // Home goes to the start of the row, not of the whole line, which is 0.
    QCOMPARE(area->caretPosition(), perRow);
    // Home again stays, as in Qt's text edits: repeated Down and Home walk every row.
    QTest::keyClick(area.get(), Qt::Key_Home);
    QCOMPARE(area->caretPosition(), perRow);
    QTest::keyClick(area.get(), Qt::Key_Down);
    QTest::keyClick(area.get(), Qt::Key_Home);
    // Down from a row's start and Home again lands on the third row's start, 2 × perRow.
    QCOMPARE(area->caretPosition(), 2 * perRow);
}

// Rows for Shift moves: the text, where the collapsed caret starts (it stays as anchor), the key,
// presses, the bytes that end up selected and the caret offset.
void TestTextAreaEditing::shiftSelects_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("times");
    QTest::addColumn<QByteArray>("selected");
    QTest::addColumn<int>("caret");

    const int shift = Qt::ShiftModifier;
    const int ctrlShift = Qt::ShiftModifier | Qt::ControlModifier;
    const QByteArray mixed = "a" + kEAcute + kEmoji + kCluster + "b";
    QTest::newRow("shift+right over multibyte")
        << mixed << 1 << int(Qt::Key_Right) << shift << 3 << kEAcute + kEmoji + kCluster << 10;
    // From 10 back two steps: 7, then 3; the selection is emoji plus cluster, with the caret
    // before it.
    QTest::newRow("shift+left backwards")
        << mixed << 10 << int(Qt::Key_Left) << shift << 2 << kEmoji + kCluster << 3;
    // End stops before the CR at 5, so "b cd" is selected without the line end.
    QTest::newRow("shift+end") << QByteArray("ab cd\r\nef") << 1 << int(Qt::Key_End) << shift << 1
                               << QByteArray("b cd") << 5;
    // Line two starts at 3; Home from 6 selects "cd " back to it.
    QTest::newRow("shift+home") << QByteArray("ab\ncd ef") << 6 << int(Qt::Key_Home) << shift << 1
                                << QByteArray("cd ") << 3;
    QTest::newRow("ctrl+shift+left selects a word")
        << QByteArray("one two") << 7 << int(Qt::Key_Left) << ctrlShift << 1 << QByteArray("two")
        << 4;
    // Column 1 on the next line, which starts at 5, is 6: the selection takes "bcd", the LF and
    // "e".
    QTest::newRow("shift+down selects to same column")
        << QByteArray("abcd\nefgh") << 1 << int(Qt::Key_Down) << shift << 1 << QByteArray("bcd\ne")
        << 6;
    QTest::newRow("ctrl+shift+end selects to the end")
        << QByteArray("ab\ncd") << 1 << int(Qt::Key_End) << ctrlShift << 1 << QByteArray("b\ncd")
        << 5;
}

// Selects with Shift and checks anchor, caret, selected bytes and the signal; then a plain arrow
// ends the selection at the anchor's side without moving further.
void TestTextAreaEditing::shiftSelects()
{
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, times);
    QFETCH(QByteArray, selected);
    QFETCH(int, caret);

    const auto area = focusedArea(text);
    area->setSelection(start, start);
    QSignalSpy selectionChanged(area.get(), &TextArea::selectionChanged);
    pressKeys(area.get(), key, modifiers, times);
    QCOMPARE(area->anchorPosition(), qsizetype(start));
    QCOMPARE(area->caretPosition(), qsizetype(caret));
    QCOMPARE(area->selectedBytes(), selected);
    QVERIFY(area->hasSelectedText());
    QVERIFY(!selectionChanged.isEmpty());

    // An arrow without Shift ends the selection at its side.
    QTest::keyClick(area.get(), caret < start ? Qt::Key_Right : Qt::Key_Left);
    QVERIFY(!area->hasSelectedText());
    QCOMPARE(area->caretPosition(), qsizetype(start));
    QCOMPARE(area->bytes(), text);
}

// Rows for entering text: a selection (anchor, caret), a key or, when the key is 0, a string to
// type, the bytes expected after and the caret offset.
void TestTextAreaEditing::typing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key"); // 0: type `typed`
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("expectedCaret");

    QTest::newRow("type at caret")
        << QByteArray("ad") << 1 << 1 << 0 << QStringLiteral("bc") << QByteArray("abcd") << 3;
    // One byte "a", then a two-byte and a three-byte character: the caret ends at 1 + 2 + 3 = 6.
    QTest::newRow("type multibyte")
        << QByteArray("ab") << 1 << 1 << 0 << QString::fromUtf8("\xC3\xA9\xE6\xBC\xA2")
        << QByteArray("a\xC3\xA9\xE6\xBC\xA2"
                      "b")
        << 6;
    QTest::newRow("typing replaces selection")
        << QByteArray("hello world") << 0 << 5 << 0 << QStringLiteral("bye")
        << QByteArray("bye world") << 3;
    // Anchor 11, caret 6: a selection made backwards is replaced as well, "world" by "you", caret
    // 6 + 3 = 9.
    QTest::newRow("typing replaces backwards selection")
        << QByteArray("hello world") << 11 << 6 << 0 << QStringLiteral("you")
        << QByteArray("hello you") << 9;
    QTest::newRow("enter inserts a newline") << QByteArray("ab") << 1 << 1 << int(Qt::Key_Return)
                                             << QString() << QByteArray("a\nb") << 2;
    QTest::newRow("keypad enter too")
        << QByteArray("ab") << 1 << 1 << int(Qt::Key_Enter) << QString() << QByteArray("a\nb") << 2;
    // Enter over a one-byte selection replaces it: "abc" with "b" selected gives "a\nc", caret
    // after the LF.
    QTest::newRow("enter replaces selection") << QByteArray("abc") << 1 << 2 << int(Qt::Key_Return)
                                              << QString() << QByteArray("a\nc") << 2;
    QTest::newRow("tab inserts a tab")
        << QByteArray("ab") << 2 << 2 << int(Qt::Key_Tab) << QString() << QByteArray("ab\t") << 3;
}

// Sets the selection, enters the row's key or text, and checks bytes, caret, no selection left,
// and how many times the user edit was reported.
void TestTextAreaEditing::typing()
{
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    QFETCH(int, expectedCaret);

    const auto area = focusedArea(text);
    area->setSelection(anchor, caret);
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);
    if (key == 0)
        typeText(area.get(), typed);
    else
        QTest::keyClick(area.get(), Qt::Key(key));
    QCOMPARE(area->bytes(), expected);
    QCOMPARE(area->caretPosition(), qsizetype(expectedCaret));
    QVERIFY(!area->hasSelectedText());
    // Once per key.
    QCOMPARE(changed.count(), key == 0 ? int(typed.size()) : 1);
}

// The area sits above a line edit in one window, where Tab would normally move focus on; here it
// is typed as text and focus stays.
void TestTextAreaEditing::tabIsTypedNotAFocusChange()
{
    QWidget window;
    // The layout is parented to the window, and the widgets added to it are reparented into the
    // window, which deletes them when it goes out of scope.
    auto *layout = new QVBoxLayout(&window);
    auto *area = new TextArea(MonospaceFont::Named(QStringLiteral("Menlo"), 14));
    auto *next = new QLineEdit;
    layout->addWidget(area);
    layout->addWidget(next);
    window.show();
    // The window has to be active for focus and key events to reach the area.
    QApplication::setActiveWindow(&window);
    area->setFocus();
    QVERIFY(area->hasFocus());

    QTest::keyClick(area, Qt::Key_Tab);
    QCOMPARE(area->bytes(), QByteArray("\t"));
    QVERIFY(area->hasFocus());
}

// Rows for deletion keys. The key column holds a key combined with its modifiers, so that one int
// can carry Ctrl+Backspace, Ctrl+Delete and Ctrl+K along with plain keys.
void TestTextAreaEditing::deletingAtBoundaries_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("expectedCaret");

    const int backspace = Qt::Key_Backspace;
    const int del = Qt::Key_Delete;
    QTest::newRow("backspace at start")
        << QByteArray("abc") << 0 << 0 << backspace << QByteArray("abc") << 0;
    QTest::newRow("delete at end") << QByteArray("abc") << 3 << 3 << del << QByteArray("abc") << 3;
    // Backspace after the two-byte e-acute removes both bytes: the caret goes from 3 to 1.
    QTest::newRow("backspace two-byte")
        << "a" + kEAcute << 3 << 3 << backspace << QByteArray("a") << 1;
    QTest::newRow("delete two-byte")
        << "a" + kEAcute + "b" << 1 << 1 << del << QByteArray("ab") << 1;
    QTest::newRow("backspace emoji") << "a" + kEmoji << 5 << 5 << backspace << QByteArray("a") << 1;
    QTest::newRow("delete emoji") << kEmoji + "z" << 0 << 0 << del << QByteArray("z") << 0;
    // As in Qt's text edits: Delete takes the whole character, Backspace only its last code
    // point, so that an accent can be typed again.
    QTest::newRow("delete cluster") << kCluster + "z" << 0 << 0 << del << QByteArray("z") << 0;
    // The cluster is "e" plus the accent: Backspace takes only the accent's two bytes, leaving "e"
    // and the caret at 1.
    QTest::newRow("backspace after cluster")
        << kCluster << 3 << 3 << backspace << QByteArray("e") << 1;
    // The caret is at 3, after CR LF: Backspace takes both bytes, leaving "ab".
    QTest::newRow("backspace CRLF")
        << QByteArray("a\r\nb") << 3 << 3 << backspace << QByteArray("ab") << 1;
    QTest::newRow("delete CRLF") << QByteArray("a\r\nb") << 1 << 1 << del << QByteArray("ab") << 1;
    // A CR alone is also one character to Backspace.
    QTest::newRow("backspace lone CR")
        << QByteArray("a\rb") << 2 << 2 << backspace << QByteArray("ab") << 1;
    // With "bcd" selected, backwards or forwards, either key removes just the selection and no
    // character beyond it.
    QTest::newRow("backspace removes selection only")
        << QByteArray("abcdef") << 4 << 1 << backspace << QByteArray("aef") << 1;
    QTest::newRow("delete removes selection only")
        << QByteArray("abcdef") << 1 << 4 << del << QByteArray("aef") << 1;
    // A NUL byte is a character like any other: Delete removes it.
    QTest::newRow("delete NUL") << QByteArray("a\0b", 3) << 1 << 1 << del << QByteArray("ab") << 1;
    // A stray byte goes alone, and the bytes before it stay.
    QTest::newRow("backspace stray byte after a two-byte character")
        << QByteArray("\xC3\xA9\x80") << 3 << 3 << backspace << QByteArray("\xC3\xA9") << 2;
    // The cut-short pair before offset 2 stays; Delete takes only the single byte after it.
    QTest::newRow("delete stray byte after a cut-short sequence")
        << QByteArray("\xE2\x82\xFF") << 2 << 2 << del << QByteArray("\xE2\x82") << 2;
    // By words, as in Qt's text edits: a line end is a word move of its own.
    const int ctrlBackspace = QKeyCombination(Qt::CTRL, Qt::Key_Backspace).toCombined();
    const int ctrlDelete = QKeyCombination(Qt::CTRL, Qt::Key_Delete).toCombined();
    // At 12, just after the LF, Ctrl+Backspace takes only the LF (11), joining the lines.
    QTest::newRow("ctrl+backspace at a line's start takes the line end only")
        << QByteArray("alpha delta\nnext") << 12 << 12 << ctrlBackspace
        << QByteArray("alpha deltanext") << 11;
    // From 13, past two trailing blanks, Ctrl+Backspace takes "delta" and the blanks back to 6.
    QTest::newRow("ctrl+backspace takes the word before the blanks")
        << QByteArray("alpha delta  ") << 13 << 13 << ctrlBackspace << QByteArray("alpha ") << 6;
    // At 11, Ctrl+Delete takes the LF only, not the tab after it.
    QTest::newRow("ctrl+delete at a line's end keeps the next line's indentation")
        << QByteArray("alpha delta\n\tnext") << 11 << 11 << ctrlDelete
        << QByteArray("alpha delta\tnext") << 11;
    // Both bytes of CR LF go in one Ctrl+Delete, and the blank after them stays.
    QTest::newRow("ctrl+delete at a line's end takes CR LF whole")
        << QByteArray("ab\r\n cd") << 2 << 2 << ctrlDelete << QByteArray("ab cd") << 2;
    // Ctrl+K: to the line's end; with a selection, from its anchor to the caret's line end.
    const int ctrlK = QKeyCombination(Qt::CTRL, Qt::Key_K).toCombined();
    // From 2 to the line end at 11: "pha delta" goes, the LF stays.
    QTest::newRow("ctrl+k to the line's end")
        << QByteArray("alpha delta\nnext") << 2 << 2 << ctrlK << QByteArray("al\nnext") << 2;
    QTest::newRow("ctrl+k keeps CR LF")
        << QByteArray("ab\r\ncd") << 0 << 0 << ctrlK << QByteArray("\r\ncd") << 0;
    // Nothing to remove, so no change, no report and no undo step.
    QTest::newRow("ctrl+k at a line's end does nothing")
        << QByteArray("ab\ncd") << 2 << 2 << ctrlK << QByteArray("ab\ncd") << 2;
    // Anchor 8, caret 2 on the same line: from 8 to the line end 11 goes, leaving "alpha de" with
    // the caret at 8.
    QTest::newRow("ctrl+k from a selection's anchor")
        << QByteArray("alpha delta\nnext") << 8 << 2 << ctrlK << QByteArray("alpha de\nnext")
        << 8;
    // The caret at 1 is on line one, whose end is 2; the anchor 4 is on line two. Bytes 2–3 (LF
    // and "c") go and the caret lands at 2.
    QTest::newRow("ctrl+k from an anchor on a later line")
        << QByteArray("ab\ncd\nef") << 4 << 1 << ctrlK << QByteArray("abd\nef") << 2;
    // Stray bytes that the deletion brings together into one character: the caret goes after
    // it, not into it.
    QTest::newRow("stray bytes joined by a deletion")
        << QByteArray("\xED"
                      "X\x90\x80")
        << 2 << 2 << backspace << QByteArray("\xED\x90\x80") << 3;
}

// Sends the unpacked key with its modifiers, checks bytes and caret, then that a change is
// reported and undoable exactly when bytes changed, and that one undo brings the text back.
void TestTextAreaEditing::deletingAtBoundaries()
{
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QByteArray, expected);
    QFETCH(int, expectedCaret);

    const auto area = focusedArea(text);
    area->setSelection(anchor, caret);
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);
    // A plain key value carries no modifier bits, so rows without Ctrl unpack to no modifier.
    const QKeyCombination combination = QKeyCombination::fromCombined(key);
    QTest::keyClick(area.get(), combination.key(), combination.keyboardModifiers());
    QCOMPARE(area->bytes(), expected);
    QCOMPARE(area->caretPosition(), qsizetype(expectedCaret));
    // Nothing removed, nothing reported and nothing to undo; what was removed comes back.
    QCOMPARE(changed.count(), expected == text ? 0 : 1);
    QCOMPARE(area->isUndoAvailable(), expected != text);
    if (expected != text) {
        QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->bytes(), text);
    }
}

// Each row's key is pressed after one plain Delete at the start of "alpha delta"; `afterUndo` is
// what a single Ctrl+Z then leaves.
void TestTextAreaEditing::deletionsByWordOrLineAreUndoStepsOfTheirOwn_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("afterUndo");
    // After Delete at the start of "alpha delta": what one undo brings back.
    QTest::newRow("ctrl+delete") << QKeyCombination(Qt::CTRL, Qt::Key_Delete).toCombined()
                                 << QByteArray("lpha delta");
    QTest::newRow("ctrl+k") << QKeyCombination(Qt::CTRL, Qt::Key_K).toCombined()
                            << QByteArray("lpha delta");
    // A second plain Delete joins the first, so one undo restores both characters.
    QTest::newRow("delete again") << int(Qt::Key_Delete) << QByteArray("alpha delta");
}

void TestTextAreaEditing::deletionsByWordOrLineAreUndoStepsOfTheirOwn()
{
    // As in Qt's text edits: characters deleted one by one are undone together, a word or the
    // rest of a line deleted is a step of its own.
    QFETCH(int, key);
    QFETCH(QByteArray, afterUndo);
    // The caret is expected at 0 here, so the first Delete removes the leading 'a'.
    const auto area = focusedArea("alpha delta");
    QTest::keyClick(area.get(), Qt::Key_Delete);
    const QKeyCombination combination = QKeyCombination::fromCombined(key);
    QTest::keyClick(area.get(), combination.key(), combination.keyboardModifiers());
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), afterUndo);
}

// The steps are: "cd" typed, Enter, "ef" typed; three undos remove them one group at a time,
// newest first.
void TestTextAreaEditing::enterIsAnUndoStepOfItsOwn()
{
    // As in Qt's text edits: undo after typing and Enter takes back the line break alone,
    // and the next undo the letters typed before it.
    const auto area = focusedArea("ab");
    QTest::keyClick(area.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(area.get(), QStringLiteral("cd"));
    QTest::keyClick(area.get(), Qt::Key_Return);
    QTest::keyClicks(area.get(), QStringLiteral("ef"));
    QCOMPARE(area->bytes(), QByteArray("abcd\nef"));
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    // The first undo takes "ef", typed after the Enter.
    QCOMPARE(area->bytes(), QByteArray("abcd\n"));
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    // The second takes the LF alone, and the caret returns to 4, where the Enter was pressed.
    QCOMPARE(area->bytes(), QByteArray("abcd"));
    QCOMPARE(area->caretPosition(), qsizetype(4));
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray("ab"));
}

// Typing in a row is grouped into one undo step; a caret move, a selection or a switch to typing
// ends the group. Backspaces in a row form one group of their own.
void TestTextAreaEditing::consecutiveTypingUndoneAsOneStep()
{
    const auto area = focusedArea(QByteArray("start "));
    area->setSelection(6, 6);
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);
    QTest::keyClicks(area.get(), QStringLiteral("hello"));
    QCOMPARE(area->bytes(), QByteArray("start hello"));
    QVERIFY(area->isUndoAvailable());

    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray("start "));
    QCOMPARE(area->caretPosition(), qsizetype(6));
    // Five reports for the letters typed and one for the undo: six in all.
    QCOMPARE(changed.count(), 6);
    // A text set from code is not an undo step of the user's.
    QVERIFY(!area->isUndoAvailable());
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray("start "));

    // A caret move in between starts a new step.
    QTest::keyClicks(area.get(), QStringLiteral("ab"));
    QTest::keyClick(area.get(), Qt::Key_Left);
    // After "ab" the caret moves back to 5+2−1 = 7, so "X" goes between a and b, as a new step.
    QTest::keyClicks(area.get(), QStringLiteral("X"));
    QCOMPARE(area->bytes(), QByteArray("start aXb"));
    // The first undo takes only "X", the second the "ab" typed before the move.
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray("start ab"));
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray("start "));

    // Backspaces in a row after typing: undone together, back to the typed word.
    QTest::keyClicks(area.get(), QStringLiteral("word"));
    QTest::keyClick(area.get(), Qt::Key_Return);
    // Three backspaces remove the LF, "d" and "r", leaving "start wo".
    QTest::keyClick(area.get(), Qt::Key_Backspace);
    QTest::keyClick(area.get(), Qt::Key_Backspace);
    QTest::keyClick(area.get(), Qt::Key_Backspace);
    QCOMPARE(area->bytes(), QByteArray("start wo"));
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    // One undo brings back all three removed bytes, and the Enter and "word" before them stay.
    QCOMPARE(area->bytes(), QByteArray("start word\n"));

    // Undoing text typed over a selection brings the selected text back with the caret after
    // it and nothing selected, so what is typed next goes in there instead of replacing it.
    area->setSelection(0, 5);
    QTest::keyClicks(area.get(), QStringLiteral("X"));
    QCOMPARE(area->bytes(), QByteArray("X word\n"));
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray("start word\n"));
    QVERIFY(!area->hasSelectedText());
    // Caret at 5, after the restored "start", with no selection, so the "!" typed next is inserted
    // there.
    QCOMPARE(area->caretPosition(), qsizetype(5));
    QTest::keyClicks(area.get(), QStringLiteral("!"));
    QCOMPARE(area->bytes(), QByteArray("start! word\n"));
}

// Both shortcuts that Qt treats as redo are tried, each as one row.
void TestTextAreaEditing::redoKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("ctrl+shift+z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("ctrl+y") << int(Qt::Key_Y) << int(Qt::ControlModifier);
}

// Types "héllo", undoes it as one step, then checks one redo brings it all back with one report,
// and that a second redo press does nothing.
void TestTextAreaEditing::redoKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    const auto area = focusedArea(QByteArray());
    // The typing forms one group, so one undo empties the text.
    typeText(area.get(), QString::fromUtf8("h\xC3\xA9llo"));
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray());
    QVERIFY(area->isRedoAvailable());
    // Attached after the undo, so only the redo is counted.
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);

    QTest::keyClick(area.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(area->bytes(), QByteArray("h\xC3\xA9llo"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!area->isRedoAvailable());
    // Nothing more to redo: the key changes nothing.
    QTest::keyClick(area.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(area->bytes(), QByteArray("h\xC3\xA9llo"));
    QCOMPARE(changed.count(), 1);
}

// Texts whose every byte must survive a round trip through the system clipboard: CR LF, lone CR,
// NUL, tab and a four-byte character.
void TestTextAreaEditing::clipboardKeepsLineEnds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("CRLF and lone CR") << QByteArray("a\r\nb\rc");
    QTest::newRow("NUL, tab, emoji") << QByteArray("x\0\t", 3) + kEmoji + "\r\n";
    // A file's byte-order mark is the text's first character and goes along with it.
    QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBFmarked\r\n");
}

// Select all, copy, cut and paste, each compared byte for byte; then a paste of clipboard text set
// from outside, between two characters, and one undo.
void TestTextAreaEditing::clipboardKeepsLineEnds()
{
    QFETCH(QByteArray, text);
    QClipboard *clipboard = QGuiApplication::clipboard();

    const auto area = focusedArea(text);
    QTest::keyClick(area.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(area->selectedBytes(), text);
    QTest::keyClick(area.get(), Qt::Key_C, Qt::ControlModifier);
    // The clipboard holds text; turned back into UTF-8 it must match the original bytes exactly,
    // line ends included.
    QCOMPARE(clipboard->text().toUtf8(), text);
    QCOMPARE(area->bytes(), text);

    QTest::keyClick(area.get(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray());
    QCOMPARE(clipboard->text().toUtf8(), text);

    QSignalSpy changed(area.get(), &TextArea::userTextChanged);
    QTest::keyClick(area.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area->bytes(), text);
    // A paste is one reported edit, and the caret is left after the pasted text.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(area->caretPosition(), text.size());

    // Pasted between other text, from a clipboard another program filled.
    clipboard->setText(QStringLiteral("1\r\n2\r"));
    // setBytes replaces the text from code, so the undo step checked below is the paste alone.
    area->setBytes(QByteArray("<>"));
    area->setSelection(1, 1);
    QTest::keyClick(area.get(), Qt::Key_V, Qt::ControlModifier);
    // The CR LF and trailing CR from the clipboard go in as they are, not turned into LFs.
    QCOMPARE(area->bytes(), QByteArray("<1\r\n2\r>"));
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray("<>"));
}

void TestTextAreaEditing::cutShortSequenceAtTheEndIsCopied()
{
    // Each byte of a sequence cut short by the text's end is a character (U+FFFD), for the
    // clipboard and the input method alike.
    const auto area = focusedArea(QByteArray("ab\xE2\x82"));
    QTest::keyClick(area.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area.get(), Qt::Key_C, Qt::ControlModifier);
    // Two bytes become two replacement characters, four UTF-16 units in all.
    const QString whole = QStringLiteral("ab\uFFFD\uFFFD");
    QCOMPARE(QGuiApplication::clipboard()->text(), whole);
    QWidget *widget = area.get();
    QCOMPARE(widget->inputMethodQuery(Qt::ImSurroundingText).toString(), whole);
    QCOMPARE(widget->inputMethodQuery(Qt::ImCurrentSelection).toString(), whole);
    // After select all, the caret is at the end: 4 units, counting each replacement as one; the
    // anchor is at 0.
    QCOMPARE(widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
    QCOMPARE(widget->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 0);
}

// Rows for input-method events: a selection, an optional preedit to compose first, the commit
// string with its replacement range relative to the caret, and the expected bytes and caret
// offset.
void TestTextAreaEditing::inputMethodCommitEntersPreeditDoesNot_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("preedit");
    QTest::addColumn<QString>("commit");
    // What the commit replaces around the caret, in UTF-16 units (as input methods count).
    QTest::addColumn<int>("replacementStart");
    QTest::addColumn<int>("replacementLength");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("expectedCaret");

    // "caf!" caret at 3: the preedit accent shows but is not stored; the commit adds the two-byte
    // é, and the caret goes to 3 + 2 = 5.
    QTest::newRow("dead key accent")
        << QByteArray("caf!") << 3 << 3 << QStringLiteral("\u00B4") << QStringLiteral("\u00E9") << 0
        << 0 << QByteArray("caf\xC3\xA9!") << 5;
    // "xx" (1–3) is selected: the commit of two three-byte characters replaces it, caret 1 + 6 =
    // 7.
    QTest::newRow("CJK over a selection")
        << QByteArray("[xx]") << 1 << 3 << QStringLiteral("kanji") << QStringLiteral("\u6F22\u5B57")
        << 0 << 0 << QByteArray("[\xE6\xBC\xA2\xE5\xAD\x97]") << 7;
    // Start −1, length 1 replaces the one unit before the caret, "e", with é: "café.", caret 3 + 2
    // = 5.
    QTest::newRow("replaces the letter before")
        << QByteArray("cafe.") << 4 << 4 << QString() << QStringLiteral("\u00E9") << -1 << 1
        << QByteArray("caf\xC3\xA9.") << 5;
    // The emoji is two UTF-16 units: start −2, length 2 replaces its four bytes (1–4) with "!",
    // caret 1 + 1 = 2.
    QTest::newRow("replaces an emoji before, two units")
        << QByteArray("x\xF0\x9F\x98\x80y") << 5 << 5 << QString() << QStringLiteral("!") << -2 << 2
        << QByteArray("x!y") << 2;
    // The range counts a stray byte as the one unit it is.
    QTest::newRow("replaces one stray byte")
        << QByteArray("\xF0"
                      "AB\xC3\xA9")
        << 0 << 0 << QString() << QString() << 0 << 1 << QByteArray("AB\xC3\xA9") << 0;
}

// Checks that the area accepts input methods, that a preedit changes neither bytes nor reports,
// that the commit makes one reported edit with the row's result, and that one undo removes it.
void TestTextAreaEditing::inputMethodCommitEntersPreeditDoesNot()
{
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, preedit);
    QFETCH(QString, commit);
    QFETCH(int, replacementStart);
    QFETCH(int, replacementLength);
    QFETCH(QByteArray, expected);
    QFETCH(int, expectedCaret);

    const auto area = focusedArea(text);
    QWidget *widget = area.get();
    QVERIFY(area->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(widget->inputMethodQuery(Qt::ImEnabled).toBool());
    area->setSelection(anchor, caret);
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);

    // Composing: shown, but not part of the text.
    if (!preedit.isEmpty()) {
        // An event with only a preedit string and no attributes, as an input method sends while
        // composing.
        QInputMethodEvent composing(preedit, {});
        QApplication::sendEvent(widget, &composing);
        QCOMPARE(area->bytes(), text);
        QCOMPARE(changed.count(), 0);
        // While composing, the area still reports where the caret is drawn, so an input method can
        // place its window there.
        QVERIFY(widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().isValid());
    }

    QInputMethodEvent committed;
    // The replacement range is counted from the caret in UTF-16 units, as the rows give it.
    committed.setCommitString(commit, replacementStart, replacementLength);
    QApplication::sendEvent(widget, &committed);
    QCOMPARE(area->bytes(), expected);
    QCOMPARE(area->caretPosition(), qsizetype(expectedCaret));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!area->hasSelectedText());

    // One undo step takes the committed text back.
    area->undo();
    QCOMPARE(area->bytes(), text);
}

// Rows for the text an input method is given: a selection and what must lie just before and just
// after the reported cursor.
void TestTextAreaEditing::inputMethodSeesTextAroundCaret_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("before"); // what the text just before the caret ends with
    QTest::addColumn<QString>("after"); // what the text from the caret on starts with

    // Offsets: "ab" 0–1, LF 2, c 3, e-acute 4–5, emoji 6–9, d 10, blank 11, e 12.
    const QByteArray mixed = "ab\nc" + kEAcute + kEmoji + "d e";
    // Offsets in `mixed`: c 3, e-acute 4, emoji 6, d 10.
    QTest::newRow("after emoji") << mixed << 10 << 10
                                 << QString::fromUtf8("c\xC3\xA9\xF0\x9F\x98\x80")
                                 << QStringLiteral("d e");
    QTest::newRow("before two-byte character")
        << mixed << 4 << 4 << QStringLiteral("c") << QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80");
    // Selection 3 to 10, caret at 10: before the cursor ends with the emoji, and "d" follows.
    QTest::newRow("selection forwards")
        << mixed << 3 << 10 << QString::fromUtf8("\xF0\x9F\x98\x80") << QStringLiteral("d");
    // Anchor 10, caret 4: the cursor is the caret, before é, even though the selection runs
    // forward from it.
    QTest::newRow("selection backwards")
        << mixed << 10 << 4 << QStringLiteral("c") << QString::fromUtf8("\xC3\xA9");
    QTest::newRow("start of text") << mixed << 0 << 0 << QString() << QStringLiteral("ab");
}

// Queries the surrounding text, cursor and anchor, and checks the text around the cursor and the
// selected span, all counted in UTF-16 units of that text.
void TestTextAreaEditing::inputMethodSeesTextAroundCaret()
{
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, before);
    QFETCH(QString, after);

    const auto area = focusedArea(text);
    area->setSelection(anchor, caret);
    QWidget *widget = area.get();
    const QString surrounding = widget->inputMethodQuery(Qt::ImSurroundingText).toString();
    const int cursor = widget->inputMethodQuery(Qt::ImCursorPosition).toInt();
    const int anchorAt = widget->inputMethodQuery(Qt::ImAnchorPosition).toInt();
    // Positions count UTF-16 units of the surrounding text.
    QVERIFY2(surrounding.left(cursor).endsWith(before), qPrintable(surrounding.left(cursor)));
    QVERIFY2(surrounding.mid(cursor).startsWith(after), qPrintable(surrounding.mid(cursor)));
    // The selection as text, for comparison with what the input method is told.
    const QString selected = QString::fromUtf8(area->selectedBytes());
    QCOMPARE(widget->inputMethodQuery(Qt::ImCurrentSelection).toString(), selected);
    // The span between anchor and cursor, in either order, must be exactly the selected text.
    QCOMPARE(surrounding.mid(qMin(anchorAt, cursor), qAbs(cursor - anchorAt)), selected);
}

// Clicks on each half of each character of a mixed line, past the line end, below the text, and
// with Shift.
void TestTextAreaEditing::clickPlacesCaret()
{
    // Offsets: a 0, b 1, e-acute 2–3, emoji 4–7, c 8, d 9, LF 10, "second" 11–16, end 17.
    const QByteArray text = "ab" + kEAcute + kEmoji + "cd\nsecond";
    const auto area = focusedArea(text);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QWidget *viewport = area->viewport();

    // Left half of a character: before it; right half: after it.
    const QList<qsizetype> starts { 0, 1, 2, 4, 8, 9 };
    const QList<qsizetype> ends { 1, 2, 4, 8, 9, 10 };
    for (int i = 0; i < starts.size(); ++i) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, inCharacter(area.get(), starts[i]));
        QCOMPARE(area->caretPosition(), starts[i]);
        QCOMPARE(area->anchorPosition(), starts[i]);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, inCharacter(area.get(), starts[i], true));
        QCOMPARE(area->caretPosition(), ends[i]);
    }
    // Right of a line's end: the end of that line, before its terminator.
    const QRect last = area->characterRect(9);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(last.right() + 60, last.center().y()));
    // 60 pixels right of "d" gives 10, before the LF, not 11 on the next line.
    QCOMPARE(area->caretPosition(), qsizetype(10));
    // Below the last line: the end of the text.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 2));
    QCOMPARE(area->caretPosition(), text.size());

    // Shift+click extends the selection from the caret.
    area->setSelection(1, 1);
    // Shift keeps the anchor at 1 and moves the caret to where the click falls, before the emoji
    // at 8.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, inCharacter(area.get(), 8));
    QCOMPARE(area->anchorPosition(), qsizetype(1));
    QCOMPARE(area->caretPosition(), qsizetype(8));
    QCOMPARE(area->positionAt(inCharacter(area.get(), 8)), qsizetype(8));
}

// Double-click selects the word under the pointer, a third quick press the whole line with its
// terminator; a later double-click elsewhere starts over.
void TestTextAreaEditing::doubleClickSelectsWordTripleClickLine()
{
    const QByteArray text("first line\nsome w\xC3\xB6rds here\r\nlast");
    const auto area = focusedArea(text);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QWidget *viewport = area->viewport();
    // The point is inside "wörds", past its two-byte ö.
    const qsizetype inWord = text.indexOf("rds");

    // "wörds" is selected whole, two-byte ö included, without the blanks around it.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, inCharacter(area.get(), inWord));
    QCOMPARE(area->selectedBytes(), QByteArray("w\xC3\xB6rds"));

    // A third press soon after: the whole line, with its line end.
    QTest::mousePress(viewport, Qt::LeftButton, {}, inCharacter(area.get(), inWord));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inCharacter(area.get(), inWord));
    // The line is taken with its CR LF.
    QCOMPARE(area->selectedBytes(), QByteArray("some w\xC3\xB6rds here\r\n"));

    // A double-click elsewhere selects that word.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, inCharacter(area.get(), 0));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, inCharacter(area.get(), 2));
    QCOMPARE(area->selectedBytes(), QByteArray("first"));

    // On the right half of a word's last letter: that word, not the blank after it.
    QTest::qWait(2 * QApplication::doubleClickInterval());
    // First "line" starts at 6, so +3 is its last letter, "e", at 9.
    const QRect lastLetter = area->characterRect(text.indexOf("line") + 3);
    QTest::mouseDClick(viewport, Qt::LeftButton, {},
                       QPoint(lastLetter.right() - 1, lastLetter.center().y()));
    QCOMPARE(area->selectedBytes(), QByteArray("line"));
}

// A press, moves and release select from the press point to the release point; a second drag from
// there starts a new selection.
void TestTextAreaEditing::dragSelects()
{
    // Offsets: "drag" 0–3, blank 4, e-acute 5–6, emoji 7–10, blank 11, "over" 12–15, LF 16, "next"
    // 17–20, blank 21, "line" 22–25.
    const QByteArray text = "drag " + kEAcute + kEmoji + " over\nnext line";
    const auto area = focusedArea(text);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QWidget *viewport = area->viewport();
    const qsizetype from = 1;
    // 11, the blank before "over".
    const qsizetype to = text.indexOf(" over");

    QTest::mousePress(viewport, Qt::LeftButton, {}, inCharacter(area.get(), from));
    // The move through offset 5 is an intermediate point, so the selection follows the pointer,
    // not only the end points.
    QTest::mouseMove(viewport, inCharacter(area.get(), 5));
    QTest::mouseMove(viewport, inCharacter(area.get(), to));
    // The caret follows the drag before the button is released.
    QCOMPARE(area->caretPosition(), to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inCharacter(area.get(), to));
    QCOMPARE(area->anchorPosition(), from);
    QCOMPARE(area->caretPosition(), to);
    // From 1 to 11: "rag ", é and the emoji.
    QCOMPARE(area->selectedBytes(), "rag " + kEAcute + kEmoji);

    // A second drag, from where the first ended down onto the next line.
    const qsizetype below = text.indexOf("line");
    // A press without Shift at 11 drops the first selection and anchors the new one there.
    QTest::mousePress(viewport, Qt::LeftButton, {}, inCharacter(area.get(), to));
    QTest::mouseMove(viewport, inCharacter(area.get(), below));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inCharacter(area.get(), below));
    // From 11 to 22: " over", the LF and "next ".
    QCOMPARE(area->selectedBytes(), QByteArray(" over\nnext "));
    // Dragging selects but never changes the text.
    QCOMPARE(area->bytes(), text);
}

// Creates the application object that QtTest needs for widgets and the clipboard, and runs every
// slot, each data-driven one once per row.
QTEST_MAIN(TestTextAreaEditing)
#include "tst_textareaediting.moc"
