/*
 * Exercises TextArea as a widget over raw bytes: which edits raise userTextChanged and when, how
 * pasting, focus and setBytes affect the bytes, caret, selection and scroll position, and what
 * accessibility reports. Each test builds its own shown area through shownArea, so the clipboard,
 * the accessibility switch and the MenuBar1 instance are the only things shared between tests.
 * Positions are byte offsets into UTF-8 text, as the multibyte and paste rows show.
 */
#include "textview/TextArea.h"

#include "shell/MenuBar1.h"
#include "textview/TextDocument.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The area is resized and shown before its bytes are set, and it is owned by the returned pointer,
// so it is destroyed when the test ends.
std::unique_ptr<TextArea> shownArea(const QByteArray &text)
{
    auto area = std::make_unique<TextArea>(QStringLiteral("Menlo"));
    area->resize(300, 120);
    area->show();
    area->setBytes(text);
    return area;
}

} // namespace

class TestTextArea : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these in declaration order, not in the order the definitions follow.
    void userEditReportedOnceWithTextInPlace_data();
    void userEditReportedOnceWithTextInPlace();
    void editOutsideAnEventIsReported();
    void writesFromCodeAreNeverReported();
    void setBytesPutsCaretAndViewAtStart();
    void offersEditableTextToAccessibility();
    void screenReaderStartingLaterGetsTheText();
    void selectionShownOnlyWithFocus();
    void pasteInsertsClipboardTextExactly_data();
    void pasteInsertsClipboardTextExactly();
};

void TestTextArea::pasteInsertsClipboardTextExactly_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("Ctrl+V") << QStringLiteral("key");
    QTest::newRow("Edit menu") << QStringLiteral("menu");
    QTest::newRow("paste()") << QStringLiteral("call");
}

void TestTextArea::pasteInsertsClipboardTextExactly()
{
    // Windows line ends and a lone CR are the user's bytes: every paste route keeps them.
    QFETCH(QString, route);
    // Selecting from 1 to 1 is an empty selection between the brackets, so the paste lands inside
    // them.
    const auto area = shownArea(QByteArray("[]"));
    QApplication::setActiveWindow(area.get());
    area->setFocus();
    // The area is made the active, focused window before pasting so the keyboard and menu routes
    // act on it.
    QVERIFY(QTest::qWaitForWindowActive(area.get()));
    area->setSelection(1, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb\rc\u00e9"));
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);

    if (route == QLatin1String("key"))
        QTest::keyClick(area.get(), Qt::Key_V, Qt::ControlModifier);
    else if (route == QLatin1String("menu"))
        MenuBar1::Instance()->item(QStringLiteral("EditPaste"))->trigger();
    else
        area->paste();

    // The é in the clipboard arrives as its two UTF-8 bytes, and the CR LF and lone CR come
    // through unchanged.
    QCOMPARE(area->bytes(), QByteArray("[a\r\nb\rc\xC3\xA9]"));
    // The caret ends after the pasted text: one byte for "[" plus eight pasted bytes (a, CR, LF,
    // b, CR, c and two for é) gives 9.
    QCOMPARE(area->caretPosition(), qsizetype(9));
    // Whichever route is used, one paste reports exactly one user edit.
    QCOMPARE(changed.count(), 1);
    delete MenuBar1::Instance();
}

void TestTextArea::selectionShownOnlyWithFocus()
{
    const auto area = shownArea(QByteArray("selected text"));
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    area->selectEverything();
    // Focus events are sent straight to the area, so the test does not depend on the window
    // manager moving focus.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(area.get(), &focusIn);
    const QImage withFocus = area->grab().toImage();
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(area.get(), &focusOut);
    const QImage withoutFocus = area->grab().toImage();
    QVERIFY(withFocus != withoutFocus);
    // The selection itself is kept: it shows again with the focus.
    QCOMPARE(area->selectedBytes(), QByteArray("selected text"));
    QApplication::sendEvent(area.get(), &focusIn);
    QCOMPARE(area->grab().toImage(), withFocus);
}

void TestTextArea::userEditReportedOnceWithTextInPlace_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("expected");
    // Anchor and caret are byte offsets: "typed over selection" replaces bytes 1 to 4, "bcd", with
    // z, and "delete multibyte" removes all three bytes of the euro sign at once.
    QTest::newRow("typed at end") << QByteArray("abc") << 3 << 3 << int(Qt::Key_X)
                                  << int(Qt::NoModifier) << QByteArray("abcx");
    QTest::newRow("backspace") << QByteArray("abc") << 3 << 3 << int(Qt::Key_Backspace)
                               << int(Qt::NoModifier) << QByteArray("ab");
    QTest::newRow("typed over selection") << QByteArray("abcdef") << 1 << 4 << int(Qt::Key_Z)
                                          << int(Qt::NoModifier) << QByteArray("azef");
    QTest::newRow("delete multibyte")
        << QByteArray("a\xE2\x82\xAC") << 1 << 1 << int(Qt::Key_Delete) << int(Qt::NoModifier)
        << QByteArray("a");
    QTest::newRow("new line") << QByteArray("ab") << 1 << 1 << int(Qt::Key_Return)
                              << int(Qt::NoModifier) << QByteArray("a\nb");
}

void TestTextArea::userEditReportedOnceWithTextInPlace()
{
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, expected);

    const auto area = shownArea(text);
    area->setSelection(anchor, caret);
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);
    QList<QByteArray> seen;
    // Recording the bytes from inside the slot proves the signal fires after the edit is applied,
    // not before.
    connect(area.get(), &TextArea::userTextChanged, area.get(),
            [&] { seen.append(area->bytes()); });

    QTest::keyClick(area.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Reported while the key is handled, already holding the edit, and not again later.
    QCOMPARE(seen, QList<QByteArray> { expected });
    // Flushing pending events would deliver any late second signal, so a count of 1 rules one out.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);

    // Undo by keyboard is an edit of the user's as well.
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(seen.size(), 2);
    // The undo is reported with the original text back in place.
    QCOMPARE(seen.last(), text);
}

void TestTextArea::editOutsideAnEventIsReported()
{
    const auto area = shownArea(QByteArray("tail"));
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);
    QByteArray seen;
    connect(area.get(), &TextArea::userTextChanged, area.get(), [&] { seen = area->bytes(); });

    // An edit that reaches the document without a user event (as assistive technology makes).
    area->document()->replace(0, 0, "head ", TextDocument::EditKind::Other);
    // This edit is only seen once events are processed, whereas replaceSelection below is counted
    // at once with no event loop pass.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(seen, QByteArray("head tail"));

    area->replaceSelection(QByteArray("X"));
    QCOMPARE(changed.count(), 2);
    // X lands before "head" because the caret stayed at 0 while text was inserted there.
    QCOMPARE(seen, QByteArray("Xhead tail"));
}

void TestTextArea::writesFromCodeAreNeverReported()
{
    const auto area = shownArea(QByteArray("start"));
    QSignalSpy changed(area.get(), &TextArea::userTextChanged);
    area->setBytes(QByteArray("replaced\nfrom code"));
    auto other = shownArea(QByteArray("moved"));
    // Taking the document moves its bytes, leaving the other area empty; then resetDocument
    // empties this one too.
    area->takeDocumentFrom(other.get());
    area->resetDocument();
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(other->byteLength(), 0);
    QCOMPARE(area->byteLength(), 0);
}

void TestTextArea::setBytesPutsCaretAndViewAtStart()
{
    QByteArray text;
    for (int line = 0; line < 200; ++line)
        text += QByteArray(400, char('a' + line % 26)) + '\n';
    const auto area = shownArea(text);
    area->setSelection(10, 20);
    area->verticalScrollBar()->setValue(150);
    area->horizontalScrollBar()->setValue(100);
    QCOMPARE(area->verticalScrollBar()->value(), 150);
    QCOMPARE(area->horizontalScrollBar()->value(), 100);
    // The first visible byte is 150 lines of 401 bytes plus 100 columns, 60250, so the vertical
    // bar counts lines and the horizontal bar columns.
    QCOMPARE(area->firstVisiblePosition(), qsizetype(150 * 401 + 100));

    // Any setBytes, even one that only extends the text, puts caret, anchor and both scroll bars
    // back at 0.
    area->setBytes(text + "more");
    QCOMPARE(area->caretPosition(), qsizetype(0));
    QCOMPARE(area->anchorPosition(), qsizetype(0));
    QCOMPARE(area->verticalScrollBar()->value(), 0);
    QCOMPARE(area->horizontalScrollBar()->value(), 0);
    QCOMPARE(area->firstVisiblePosition(), qsizetype(0));
    QCOMPARE(area->bytes(), text + "more");
}

void TestTextArea::offersEditableTextToAccessibility()
{
    const auto area = shownArea(QByteArray("text"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(area.get());
    QVERIFY(accessible);
    QCOMPARE(accessible->object(), area.get());
    QCOMPARE(accessible->role(), QAccessible::EditableText);
}

void TestTextArea::screenReaderStartingLaterGetsTheText()
{
    const auto area = shownArea(QByteArray("text"));
    QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(area.get());
    QVERIFY(plain);
    // The one interface offers the text from the start: it converts nothing until asked.
    QVERIFY(plain->textInterface());
    // Turning accessibility on stands in for a screen reader that starts later; it is turned off
    // again since the switch is global.
    QAccessible::setActive(true);
    QAccessibleInterface *full = QAccessible::queryAccessibleInterface(area.get());
    QAccessible::setActive(false);
    QCOMPARE(full, plain);
    QVERIFY(full->textInterface());
    QCOMPARE(full->textInterface()->text(0, 4), QStringLiteral("text"));
}

QTEST_MAIN(TestTextArea)
#include "tst_textarea.moc"
