// What only an X server shows of the text area: the X11 primary selection, which the offscreen
// platform does not have, and the keys of the X11 keyboard scheme, where Qt's Redo is one key
// of the two that redo in Qt's text edits. Runs on the xcb platform under a virtual X server.
#include "../gui/TextAreaTesting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

class TestTextAreaX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keyboardSelectionIsThePrimarySelection_data();
    void keyboardSelectionIsThePrimarySelection();
    void middleClickPastesThePrimarySelection();
    void bothRedoKeysRedo_data();
    void bothRedoKeysRedo();
};

void TestTextAreaX11::initTestCase()
{
    // Anything else would not show what these tests are about.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(QGuiApplication::clipboard()->supportsSelection());
}

void TestTextAreaX11::keyboardSelectionIsThePrimarySelection_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<int>>("keys"); // each with its modifiers
    QTest::addColumn<QString>("selected");

    const int shiftEnd = QKeyCombination(Qt::SHIFT, Qt::Key_End).toCombined();
    const int shiftRight = QKeyCombination(Qt::SHIFT, Qt::Key_Right).toCombined();
    const int selectAll = QKeyCombination(Qt::CTRL, Qt::Key_A).toCombined();
    QTest::newRow("Shift+End") << QByteArray("hello world\nnext") << QList<int> { shiftEnd }
                               << QStringLiteral("hello world");
    QTest::newRow("Shift+Right over an emoji")
        << QByteArray("h\xF0\x9F\x98\x80!") << QList<int> { shiftRight, shiftRight }
        << QString::fromUtf8("h\xF0\x9F\x98\x80");
    QTest::newRow("select all") << QByteArray("one\r\ntwo") << QList<int> { selectAll }
                                << QStringLiteral("one\r\ntwo");
}

// A selection made with the keys is offered as the primary selection, as one made with the
// mouse; the clipboard keeps what it holds, until the user copies.
void TestTextAreaX11::keyboardSelectionIsThePrimarySelection()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, keys);
    QFETCH(QString, selected);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("on the clipboard"), QClipboard::Clipboard);
    clipboard->setText(QStringLiteral("selected before"), QClipboard::Selection);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("selected before"));

    const auto area = focusedArea(text);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    for (const int combined : std::as_const(keys)) {
        const QKeyCombination key = QKeyCombination::fromCombined(combined);
        QTest::keyClick(area.get(), key.key(), key.keyboardModifiers());
    }
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), selected);
    QCOMPARE(clipboard->text(QClipboard::Clipboard), QStringLiteral("on the clipboard"));

    QTest::keyClick(area.get(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(clipboard->text(QClipboard::Clipboard), selected);
    QCOMPARE(clipboard->text(QClipboard::Selection), selected);
}

// A middle click pastes the primary selection where it points, and Ctrl+V the clipboard.
void TestTextAreaX11::middleClickPastesThePrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("[clipboard]"), QClipboard::Clipboard);
    const auto from = focusedArea(QByteArray("picked here"));
    QVERIFY(QTest::qWaitForWindowExposed(from.get()));
    QTest::keyClick(from.get(), Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("picked "));

    const auto to = focusedArea(QByteArray("ab"));
    QVERIFY(QTest::qWaitForWindowExposed(to.get()));
    QTest::mouseClick(to->viewport(), Qt::MiddleButton, Qt::NoModifier,
                      to->characterRect(1).topLeft() + QPoint(1, 2));
    QCOMPARE(to->bytes(), QByteArray("apicked b"));
    QTest::keyClick(to.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(to->bytes(), QByteArray("apicked [clipboard]b"));
}

void TestTextAreaX11::bothRedoKeysRedo_data()
{
    QTest::addColumn<int>("key"); // with its modifiers
    QTest::newRow("Ctrl+Shift+Z") << QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z).toCombined();
    QTest::newRow("Ctrl+Y") << QKeyCombination(Qt::CTRL, Qt::Key_Y).toCombined();
}

void TestTextAreaX11::bothRedoKeysRedo()
{
    QFETCH(int, key);
    const QKeyCombination redo = QKeyCombination::fromCombined(key);
    const auto area = focusedArea(QByteArray());
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    typeText(area.get(), QString::fromUtf8("h\xC3\xA9llo"));
    QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), QByteArray());

    QTest::keyClick(area.get(), redo.key(), redo.keyboardModifiers());
    QCOMPARE(area->bytes(), QByteArray("h\xC3\xA9llo"));
    QVERIFY(!area->isRedoAvailable());
}

QTEST_MAIN(TestTextAreaX11)
#include "tst_textareax11.moc"
