#include "textview/PrimarySelection.h"
#include "textview/TextArea.h"
#include "textview/TextDocument.h"

#include "TextAreaTesting.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

// Which typed characters reach the text, where End goes on a wrapped row, edits of rectangles
// and of CR LF line ends, and where a selection goes besides the screen. Offsets are bytes.

namespace {

// Sends one key event carrying `text`, as a keyboard layout or an input method's key event
// does for a character without a key code of its own.
void sendCharacter(QWidget *widget, const QString &text, Qt::KeyboardModifiers modifiers)
{
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text, modifiers);
}

// The first position on the row after the one that holds position 0.
qsizetype secondRowStart(const TextArea *area)
{
    const int top = area->characterRect(0).top();
    for (qsizetype p = 1; p < area->byteLength(); ++p) {
        if (area->characterRect(p).top() > top)
            return p;
    }
    return -1;
}

// Collects what the area offers as the primary selection, as a platform that has one would.
class PrimarySelectionSpy
{
public:
    PrimarySelectionSpy()
    {
        PrimarySelection::setTarget([this](QMimeData *offer) { mOffers.emplace_back(offer); });
    }
    ~PrimarySelectionSpy() { PrimarySelection::setTarget({}); }
    PrimarySelectionSpy(const PrimarySelectionSpy &) = delete;
    PrimarySelectionSpy &operator=(const PrimarySelectionSpy &) = delete;

    int count() const { return int(mOffers.size()); }
    QString lastText() const { return mOffers.empty() ? QString() : mOffers.back()->text(); }

private:
    std::vector<std::unique_ptr<QMimeData>> mOffers;
};

} // namespace

class TestTextAreaEdits : public QObject
{
    Q_OBJECT
private slots:
    void typedCharactersAsQtTextEditsTakeThem_data();
    void typedCharactersAsQtTextEditsTakeThem();
    void inputMethodCommitsFormatCharacters();
    void endStaysOnTheWrappedRow();
    void rectangleCutRemovesIt();
    void plainSelectionEndsARectangle_data();
    void plainSelectionEndsARectangle();
    void rectangleDeleteIsOneUndoStep_data();
    void rectangleDeleteIsOneUndoStep();
    void rectangleOverParagraphLines_data();
    void rectangleOverParagraphLines();
    void caretNeverInsideCrLf_data();
    void caretNeverInsideCrLf();
    void editByAssistiveTechnologyKeepsCaretOutOfCrLf();
    void keyboardSelectionBecomesPrimarySelection_data();
    void keyboardSelectionBecomesPrimarySelection();
    void selectionStaysDrawnWhileContextMenuIsOpen_data();
    void selectionStaysDrawnWhileContextMenuIsOpen();
};

void TestTextAreaEdits::typedCharactersAsQtTextEditsTakeThem_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("taken");

    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("zero-width joiner") << QStringLiteral("\u200D") << none << true;
    QTest::newRow("zero-width non-joiner") << QStringLiteral("\u200C") << none << true;
    QTest::newRow("left-to-right mark") << QStringLiteral("\u200E") << none << true;
    QTest::newRow("right-to-left mark") << QStringLiteral("\u200F") << none << true;
    QTest::newRow("soft hyphen") << QStringLiteral("\u00AD") << none << true;
    QTest::newRow("word joiner") << QStringLiteral("\u2060") << none << true;
    QTest::newRow("non-joiner with shift") << QStringLiteral("\u200C") << shift << true;
    QTest::newRow("private use") << QStringLiteral("\uE000") << none << true;
    QTest::newRow("tab as text") << QStringLiteral("\t") << none << true;
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << none << true;
    QTest::newRow("letter") << QStringLiteral("x") << shift << true;
    QTest::newRow("start of heading") << QStringLiteral("\u0001") << none << false;
    QTest::newRow("escape") << QStringLiteral("\u001B") << none << false;
    QTest::newRow("delete") << QStringLiteral("\u007F") << none << false;
    QTest::newRow("next line C1") << QStringLiteral("\u0085") << none << false;
    QTest::newRow("letter with ctrl") << QStringLiteral("x") << int(Qt::ControlModifier) << false;
    QTest::newRow("letter with alt") << QStringLiteral("x") << int(Qt::AltModifier) << false;
    QTest::newRow("joiner with ctrl")
        << QStringLiteral("\u200D") << int(Qt::ControlModifier) << false;
    QTest::newRow("private use with alt")
        << QStringLiteral("\uE000") << int(Qt::AltModifier) << false;
}

void TestTextAreaEdits::typedCharactersAsQtTextEditsTakeThem()
{
    QFETCH(QString, character);
    QFETCH(int, modifiers);
    QFETCH(bool, taken);

    const auto area = focusedArea(QByteArray("ab"));
    area->setSelection(1, 1);
    sendCharacter(area.get(), character, Qt::KeyboardModifiers(modifiers));
    const QByteArray expected = taken ? "a" + character.toUtf8() + "b" : QByteArray("ab");
    QCOMPARE(area->bytes(), expected);
    QCOMPARE(area->caretPosition(), expected.size() - 1);

    // Without Ctrl or Alt, Qt's own text edit takes the same characters.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return;
    QPlainTextEdit reference(QStringLiteral("ab"));
    reference.show();
    QApplication::setActiveWindow(&reference);
    reference.setFocus();
    QTextCursor cursor = reference.textCursor();
    cursor.setPosition(1);
    reference.setTextCursor(cursor);
    sendCharacter(&reference, character, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(reference.toPlainText().toUtf8(), expected);
}

void TestTextAreaEdits::inputMethodCommitsFormatCharacters()
{
    // An input method commits a joiner between two letters, then a mark on its own.
    const auto area = focusedArea(QByteArray("ab"));
    area->setSelection(1, 1);
    QInputMethodEvent joiner;
    joiner.setCommitString(QStringLiteral("\u200D"));
    QApplication::sendEvent(area.get(), &joiner);
    QInputMethodEvent mark;
    mark.setCommitString(QStringLiteral("\u200F"));
    QApplication::sendEvent(area.get(), &mark);
    QCOMPARE(area->bytes(),
             QByteArray("a\xE2\x80\x8D\xE2\x80\x8F"
                        "b"));
    QCOMPARE(area->caretPosition(), qsizetype(7));
}

void TestTextAreaEdits::endStaysOnTheWrappedRow()
{
    // A line without a break opportunity wraps at the width on every branch of the wrapping.
    const QByteArray text = QByteArray(300, 'x') + "\nend";
    const auto area = focusedArea(text);
    area->setWrapping(true);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    const qsizetype next = secondRowStart(area.get());
    QVERIFY2(next > 10 && next < 150, qPrintable(QString::number(next)));
    const int firstRowTop = area->characterRect(0).top();

    // As in Qt's text edits, End goes to the row's end, where the next row starts; the caret is
    // drawn there, at the end of its row, and End and Home go on from that row.
    area->setSelection(3, 3);
    QTest::keyClick(area.get(), Qt::Key_End);
    QCOMPARE(area->caretPosition(), next);
    QCOMPARE(drawnCaret(*area).top(), firstRowTop);
    QVERIFY(drawnCaret(*area).left() >= area->characterRect(next - 1).right());
    QTest::keyClick(area.get(), Qt::Key_End);
    QCOMPARE(area->caretPosition(), next);
    QCOMPARE(drawnCaret(*area).top(), firstRowTop);
    QTest::keyClick(area.get(), Qt::Key_Home);
    QCOMPARE(area->caretPosition(), qsizetype(0));
    // There by Right, the caret stands at the next row's start.
    area->setSelection(next - 1, next - 1);
    QTest::keyClick(area.get(), Qt::Key_Right);
    QCOMPARE(area->caretPosition(), next);
    QCOMPARE(drawnCaret(*area).top(), area->characterRect(next).top());
    QVERIFY(drawnCaret(*area).top() != firstRowTop);

    // Shift+End selects the whole row, and Delete takes it all.
    area->setSelection(2, 2);
    QTest::keyClick(area.get(), Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(area->anchorPosition(), qsizetype(2));
    QCOMPARE(area->caretPosition(), next);
    QTest::keyClick(area.get(), Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(area->caretPosition(), qsizetype(0));
    area->setSelection(0, 0);
    QTest::keyClick(area.get(), Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(area.get(), Qt::Key_Delete);
    QCOMPARE(area->bytes(), text.mid(next));
    area->setBytes(text);

    // On the line's last row End goes to the line's end; Ctrl+End to the text's.
    area->setSelection(299, 299);
    QTest::keyClick(area.get(), Qt::Key_End);
    QCOMPARE(area->caretPosition(), qsizetype(300));
    QTest::keyClick(area.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(area->caretPosition(), area->byteLength());

    // Without wrapping, End goes to the line's end.
    area->setWrapping(false);
    area->setSelection(3, 3);
    QTest::keyClick(area.get(), Qt::Key_End);
    QCOMPARE(area->caretPosition(), qsizetype(300));
}

void TestTextAreaEdits::rectangleCutRemovesIt()
{
    const auto area = focusedArea(QByteArray("abcd\nefgh\n"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);
    area->setRectangularSelection(1, 8);
    QTest::keyClick(area.get(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bc\nfg\n"));
    QCOMPARE(area->bytes(), QByteArray("ad\neh\n"));
    QVERIFY(!area->hasRectangularSelection());
    QCOMPARE(changed.count(), 1);
    // Undo brings the rectangle back in one step.
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray("abcd\nefgh\n"));
}

void TestTextAreaEdits::plainSelectionEndsARectangle_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("ctrl+a") << QStringLiteral("ctrl+a") << QByteArray("x");
    QTest::newRow("select all from the menu") << QStringLiteral("menu") << QByteArray("x");
    QTest::newRow("text set from code") << QStringLiteral("set") << QByteArray("xbc");
    QTest::newRow("undo") << QStringLiteral("undo") << QByteArray("abcd\nexgh\n");
}

void TestTextAreaEdits::plainSelectionEndsARectangle()
{
    // After a rectangle, a plain selection is typed over as a whole.
    QFETCH(QString, then);
    QFETCH(QByteArray, expected);

    const auto area = focusedArea(QByteArray("abcd\nefgh\n"));
    if (then == QLatin1String("undo")) {
        area->setRectangularSelection(1, 7);
        QTest::keyClick(area.get(), Qt::Key_Delete);
        area->setRectangularSelection(0, 6);
        QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->caretPosition(), qsizetype(7));
        QTest::keyClick(area.get(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(area->selectedBytes(), QByteArray("f"));
    } else {
        area->setRectangularSelection(1, 7);
        if (then == QLatin1String("ctrl+a")) {
            QTest::keyClick(area.get(), Qt::Key_A, Qt::ControlModifier);
        } else if (then == QLatin1String("menu")) {
            area->selectEverything();
        } else {
            area->setBytes(QByteArray("abc"));
            QTest::keyClick(area.get(), Qt::Key_Right, Qt::ShiftModifier);
        }
    }
    QVERIFY(!area->hasRectangularSelection());
    QTest::keyClick(area.get(), Qt::Key_X);
    QCOMPARE(area->bytes(), expected);
}

void TestTextAreaEdits::rectangleDeleteIsOneUndoStep_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray three("abcd\nefgh\nijkl\n");
    QTest::newRow("delete") << int(Qt::Key_Delete) << three << 1 << 13
                            << QByteArray("ad\neh\nil\n");
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << three << 1 << 13
                               << QByteArray("ad\neh\nil\n");
    QTest::newRow("dragged upwards")
        << int(Qt::Key_Delete) << three << 13 << 1 << QByteArray("ad\neh\nil\n");
    // A short line in the middle gives what it has of the rectangle.
    QTest::newRow("short line") << int(Qt::Key_Delete) << QByteArray("abcd\ne\nijkl") << 1 << 10
                                << QByteArray("ad\ne\nil");
    QTest::newRow("no width") << int(Qt::Key_Delete) << three << 1 << 11 << three;
    QTest::newRow("CR LF lines") << int(Qt::Key_Delete) << QByteArray("abcd\r\nefgh\r\n") << 1 << 9
                                 << QByteArray("ad\r\neh\r\n");
}

void TestTextAreaEdits::rectangleDeleteIsOneUndoStep()
{
    QFETCH(int, key);
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QByteArray, expected);

    const auto area = focusedArea(text);
    area->setRectangularSelection(anchor, caret);
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);
    QTest::keyClick(area.get(), Qt::Key(key));
    QCOMPARE(area->bytes(), expected);
    // Nothing removed is no change and no undo step.
    QCOMPARE(changed.count(), expected == text ? 0 : 1);
    QCOMPARE(area->isUndoAvailable(), expected != text);
    if (expected == text)
        return;
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), text);
    QVERIFY(!area->isUndoAvailable());
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(area->bytes(), expected);
}

void TestTextAreaEdits::rectangleOverParagraphLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("upwards");

    // Between grid lines, lines laid out as paragraphs, whose columns are not in the order of
    // their bytes where text runs right to left.
    const QString grid = QStringLiteral("abcdefgh\n%1\nijklmnop\n");
    QTest::newRow("Hebrew") << grid.arg(QStringLiteral("שלום abc")) << false;
    QTest::newRow("Arabic") << grid.arg(QStringLiteral("مرحبا xyz")) << false;
    QTest::newRow("Latin, then Hebrew") << grid.arg(QStringLiteral("ab שלום cd")) << false;
    QTest::newRow("two paragraphs, dragged upwards")
        << grid.arg(QStringLiteral("שלום abc\nمرحبا xyz")) << true;
}

void TestTextAreaEdits::rectangleOverParagraphLines()
{
    // Each line gives a piece of its own bytes, and a delete takes exactly those pieces.
    QFETCH(QString, text);
    QFETCH(bool, upwards);

    const QByteArray bytes = text.toUtf8();
    const auto area = focusedArea(bytes);
    const qsizetype corner = bytes.lastIndexOf("ijk") + 4;
    if (upwards)
        area->setRectangularSelection(corner, 1);
    else
        area->setRectangularSelection(1, corner);
    const QList<QByteArray> lines = bytes.split('\n');
    const QList<QByteArray> pieces = area->selectedBytes().split('\n');
    QCOMPARE(pieces.size(), lines.size()); // the last line is empty, as the copy ends in "\n"
    QCOMPARE(pieces.front(), QByteArray("bcd"));
    QCOMPARE(pieces.at(pieces.size() - 2), QByteArray("jkl"));

    QTest::keyClick(area.get(), Qt::Key_Delete);
    const QList<QByteArray> left = area->bytes().split('\n');
    QCOMPARE(left.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const QByteArray &piece = pieces.at(i);
        const qsizetype at = line.indexOf(piece);
        QVERIFY2(at >= 0 && line.size() == left.at(i).size() + piece.size(), line.constData());
        QCOMPARE(left.at(i), line.left(at) + line.mid(at + piece.size()));
    }
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), bytes);
}

void TestTextAreaEdits::caretNeverInsideCrLf_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("expectedCaret");

    QTest::newRow("delete joins CR and LF")
        << QByteArray("a\rX\nb") << 2 << 2 << QStringLiteral("delete") << QByteArray("a\r\nb") << 3;
    QTest::newRow("backspace joins CR and LF")
        << QByteArray("a\rX\nb") << 3 << 3 << QStringLiteral("backspace") << QByteArray("a\r\nb")
        << 3;
    QTest::newRow("cut joins CR and LF")
        << QByteArray("a\rXY\nb") << 2 << 4 << QStringLiteral("cut") << QByteArray("a\r\nb") << 3;
    QTest::newRow("paste ends in CR before LF")
        << QByteArray("a\nb") << 1 << 1 << QStringLiteral("paste") << QByteArray("ax\r\nb") << 4;
    QTest::newRow("redo of that paste")
        << QByteArray("a\nb") << 1 << 1 << QStringLiteral("paste, undo, redo")
        << QByteArray("ax\r\nb") << 4;
}

void TestTextAreaEdits::caretNeverInsideCrLf()
{
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, action);
    QFETCH(QByteArray, expected);
    QFETCH(int, expectedCaret);

    const auto area = focusedArea(text);
    area->setSelection(anchor, caret);
    if (action == QLatin1String("delete")) {
        QTest::keyClick(area.get(), Qt::Key_Delete);
    } else if (action == QLatin1String("backspace")) {
        QTest::keyClick(area.get(), Qt::Key_Backspace);
    } else if (action == QLatin1String("cut")) {
        QTest::keyClick(area.get(), Qt::Key_X, Qt::ControlModifier);
    } else {
        QGuiApplication::clipboard()->setText(QStringLiteral("x\r"));
        QTest::keyClick(area.get(), Qt::Key_V, Qt::ControlModifier);
        if (action.contains(QLatin1String("redo"))) {
            QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(area->bytes(), text);
            QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }
    }
    QCOMPARE(area->bytes(), expected);
    QCOMPARE(area->caretPosition(), qsizetype(expectedCaret));
    QCOMPARE(area->anchorPosition(), qsizetype(expectedCaret));

    // What is typed next goes after the line break, which stays one.
    QTest::keyClick(area.get(), Qt::Key_Z);
    QCOMPARE(area->bytes(), expected.left(expectedCaret) + 'z' + expected.mid(expectedCaret));
}

void TestTextAreaEdits::editByAssistiveTechnologyKeepsCaretOutOfCrLf()
{
    // A screen reader deletes "XY" between CR and LF while the selection runs from between CR
    // and X to after the LF: both ends leave the pair.
    QAccessible::setActive(true);
    const auto area = focusedArea(QByteArray("a\rXY\nb"));
    area->setSelection(2, 4);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(area.get());
    QVERIFY(accessible && accessible->editableTextInterface());
    accessible->editableTextInterface()->deleteText(2, 4);
    QCOMPARE(area->bytes(), QByteArray("a\r\nb"));
    QCOMPARE(area->anchorPosition(), qsizetype(3));
    QCOMPARE(area->caretPosition(), qsizetype(3));
    QAccessible::setActive(false);
}

void TestTextAreaEdits::keyboardSelectionBecomesPrimarySelection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("selected"); // empty: no offer

    const int shift = Qt::ShiftModifier;
    QTest::newRow("shift+right") << int(Qt::Key_Right) << shift << QStringLiteral("c");
    QTest::newRow("shift+left") << int(Qt::Key_Left) << shift << QStringLiteral("b");
    QTest::newRow("shift+end") << int(Qt::Key_End) << shift << QStringLiteral("c\u00E9");
    QTest::newRow("shift+down") << int(Qt::Key_Down) << shift << QStringLiteral("c\u00E9\nxy");
    QTest::newRow("ctrl+a") << int(Qt::Key_A) << int(Qt::ControlModifier)
                            << QStringLiteral("abc\u00E9\nxyz");
    QTest::newRow("rectangle with alt+shift+right")
        << int(Qt::Key_Right) << int(Qt::AltModifier | Qt::ShiftModifier) << QStringLiteral("c\n");
    QTest::newRow("right moves only") << int(Qt::Key_Right) << int(Qt::NoModifier) << QString();
    QTest::newRow("typing selects nothing") << int(Qt::Key_Q) << int(Qt::NoModifier) << QString();
}

void TestTextAreaEdits::keyboardSelectionBecomesPrimarySelection()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, selected);

    const PrimarySelectionSpy primary;
    const auto area = focusedArea(QByteArray("abc\xC3\xA9\nxyz"));
    area->setSelection(2, 2);
    QTest::keyClick(area.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (selected.isEmpty()) {
        QCOMPARE(primary.count(), 0);
        return;
    }
    QCOMPARE(primary.count(), 1);
    QCOMPARE(primary.lastText(), selected);
    QCOMPARE(primary.lastText().toUtf8(), area->selectedBytes());

    // A mouse selection goes the same way.
    QTest::mousePress(area->viewport(), Qt::LeftButton, {}, area->characterRect(0).center());
    QTest::mouseMove(area->viewport(), area->characterRect(2).center());
    QTest::mouseRelease(area->viewport(), Qt::LeftButton, {}, area->characterRect(2).center());
    QCOMPARE(primary.count(), 2);
    QCOMPARE(primary.lastText(), QStringLiteral("ab"));
}

void TestTextAreaEdits::selectionStaysDrawnWhileContextMenuIsOpen_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    // Blanks selected: each of their cells shows the selection's colour alone.
    QTest::newRow("grid line") << QByteArray("          \nnext") << 0 << 10;
    // The same on a line laid out as a paragraph (a right-to-left word before the blanks).
    QTest::newRow("paragraph line") << QStringLiteral("שלום          \nnext").toUtf8() << 8 << 18;
}

void TestTextAreaEdits::selectionStaysDrawnWhileContextMenuIsOpen()
{
    QFETCH(QByteArray, text);
    QFETCH(int, from);
    QFETCH(int, to);

    const auto area = focusedArea(text);
    QVERIFY(QTest::qWaitForWindowActive(area.get()));
    area->setSelection(from, to);
    const QPoint inside = area->characterRect((from + to) / 2).center();
    const auto colourAt = [&] {
        return area->viewport()->grab().toImage().pixelColor(inside);
    };
    const QColor paper = area->palette().color(QPalette::Base);
    const QColor selected = colourAt();
    QVERIFY(selected != paper);

    // The area's own context menu takes the focus as a popup: the selection stays drawn.
    QMenu *menu = area->createContextMenu(area.get());
    menu->popup(area->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(QApplication::activePopupWidget(), menu);
    QCOMPARE(colourAt(), selected);
    menu->close();
    delete menu;
    QTRY_VERIFY(area->hasFocus());
    QCOMPARE(colourAt(), selected);

    // Any other focus loss hides it, as before.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(area.get(), &focusOut);
    QCOMPARE(colourAt(), paper);
}

QTEST_MAIN(TestTextAreaEdits)
#include "tst_textareaedits.moc"
