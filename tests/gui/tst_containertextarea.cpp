/*
 * Checks the container that holds two text areas, of which only one is visible at a time:
 * TextArea1h while wrapping is off, TextArea1nh after DisplayTextarea(true) turns it on. A switch
 * moves the document to the newly shown area and leaves the hidden one empty, and the tests check
 * that text, caret, selection, scroll place and keyboard focus travel with it. Other tests cover
 * byte-exact round trips through setAllText and AllText, TextChanged for visible edits only,
 * clipboard operations chosen by menu item name, the context menu, file drops, font, colours and
 * re-encoding through SetEncoding. Most tests start from openedContainer, because the first show
 * opens the container and emits one TextChanged.
 */
#include "core/SupportedFileTypes.h"
#include "core/TextEncoding.h"
#include "views/ContainerTextArea.h"
#include "textview/TextArea.h"
#include "textview/TextDocument.h"

#include <QAccessible>
#include <QClipboard>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The C string ends at its first zero byte, so rows containing NUL bytes build their QByteArray
// with an explicit length instead.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

// A container as the main window has it: shown once, so it has opened.
std::unique_ptr<ContainerTextArea> openedContainer()
{
    // 630 by 300 is the design size used in areasCoverContainer; showing the container performs
    // its one-time open.
    auto container = std::make_unique<ContainerTextArea>();
    container->resize(630, 300);
    container->show();
    return container;
}

// Gives access to an area's document object so tests can compare pointer identity across switches.
const TextDocument *documentOf(const TextArea *area)
{
    return area->document();
}

// anchor and caret are byte offsets; a caret before the anchor gives a backward selection.
void select(TextArea *area, int anchor, int caret)
{
    area->setSelection(anchor, caret);
}

QMimeData *filesData(const QStringList &paths)
{
    // The caller owns the returned data; the tests hold it in unique_ptr.
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// Sends a drop the way Qt delivers one to a text area: to its viewport.
void drop(TextArea *area, QMimeData *data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &event);
}

// A window holding a line edit, the container and another line edit, in this tab order, with
// the keyboard focus in the first line edit.
struct EditorWindow
{
    EditorWindow()
    {
        // The window is made active and the first line edit takes focus, so the focus tests can
        // wait for qWaitForWindowActive and then rely on the tab order before, container, after;
        // the minimum size leaves the areas room to be clicked.
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit;
        container = new ContainerTextArea;
        container->setMinimumSize(400, 200);
        after = new QLineEdit;
        layout->addWidget(before);
        layout->addWidget(container);
        layout->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        before->setFocus();
    }
    QWidget window;
    QLineEdit *before = nullptr;
    ContainerTextArea *container = nullptr;
    QLineEdit *after = nullptr;
};

// A text of 40,000 numbered lines, about 3 MB.
QByteArray manyLines()
{
    QByteArray text;
    for (int line = 0; line < 40000; ++line)
        text += "line " + QByteArray::number(line) + ' ' + QByteArray(64, 'w') + '\n';
    return text;
}

} // namespace

class TestContainerTextArea : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void opensOnceShowingNonWrappingArea();
    void explicitOpenIsNotRepeatedByShow();
    void areasCoverContainer_data();
    void areasCoverContainer();

    void allTextRoundTrip_data();
    void allTextRoundTrip();
    void hasTextFollowsVisibleArea();

    void wrapSwitchCarriesText_data();
    void wrapSwitchCarriesText();
    void wrapSwitchMovesDocumentWithoutCopy();
    void wrapSwitchCarriesTypedText();
    void sameStateTwiceKeepsText();
    void keysAfterTheSwitchReachTheShownArea();
    void focusElsewhereStaysThere();
    void hiddenAreaTakesNoFocusAndIsNotShowing();
    void wrapSwitchKeepsThePlace_data();
    void wrapSwitchKeepsThePlace();
    void wrapOffKeepsTheCaretInViewSideways();
    void wrapModes();

    void typingRaisesTextChanged();
    void hiddenAreaEditsRaiseNothing();
    void undoDoesNotReachBeforeWriteFromCode();

    void clipboardOperations_data();
    void clipboardOperations();
    void pasteWithoutTextOnClipboard();
    void copyRectangularSelection();
    void selectAllSelectsWholeText();
    void unknownMenuItemsDoNothing_data();
    void unknownMenuItemsDoNothing();

    void contextMenuOfVisibleArea();
    void contextMenuChoiceRunsOperation();
    void hiddenAreaOffersNoContextMenu();

    void drops_data();
    void drops();
    void dropOnHiddenAreaRaisesNothing();
    void fileDragIsAccepted();

    void mouseEnterShowsIBeam();
    void fontsAreFixedPitchAt14Pixels();
    void blackTextOnWhite();

    void setEncoding_data();
    void setEncoding();
};

void TestContainerTextArea::initTestCase()
{
    SupportedFileTypes::Initialize();
}

void TestContainerTextArea::init()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard before"));
}

void TestContainerTextArea::opensOnceShowingNonWrappingArea()
{
    ContainerTextArea container;
    QSignalSpy changed(&container, &ContainerTextArea::TextChanged);
    // Text set before the first show survives the open; the open emits TextChanged once, and a
    // second show does not open again.
    container.setAllText(utf8("start"));
    container.show();
    QVERIFY(!container.TextArea1h()->isHidden());
    QVERIFY(container.TextArea1nh()->isHidden());
    QCOMPARE(container.VisibleArea(), container.TextArea1h());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(container.AllText(), utf8("start"));

    container.hide();
    container.show();
    QCOMPARE(changed.count(), 1);
}

void TestContainerTextArea::explicitOpenIsNotRepeatedByShow()
{
    ContainerTextArea container;
    QSignalSpy changed(&container, &ContainerTextArea::TextChanged);
    // Two explicit opens and a show still give one TextChanged, so a container that is open stays
    // open and the show does not repeat it.
    container.Event_Open();
    container.Event_Open();
    container.show();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(container.VisibleArea(), container.TextArea1h());
}

void TestContainerTextArea::areasCoverContainer_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("resizedTo");
    QTest::newRow("design size") << QSize(630, 300) << QSize(630, 300);
    QTest::newRow("main window's placement") << QSize(278, 220) << QSize(278, 220);
    QTest::newRow("grown after opening") << QSize(630, 300) << QSize(900, 500);
    QTest::newRow("shrunk after opening") << QSize(630, 300) << QSize(200, 100);
}

void TestContainerTextArea::areasCoverContainer()
{
    QFETCH(QSize, size);
    QFETCH(QSize, resizedTo);
    ContainerTextArea container;
    container.resize(size);
    container.show();
    container.resize(resizedTo);
    // Both areas fill the container except a one-pixel margin at the left and top: 630 by 300
    // gives (1, 1, 629, 299). The hidden area follows resizes too, and keeps that geometry after
    // the switch shows it.
    const QRect expected(1, 1, resizedTo.width() - 1, resizedTo.height() - 1);
    QCOMPARE(container.TextArea1h()->geometry(), expected);
    QCOMPARE(container.TextArea1nh()->geometry(), expected);
    container.DisplayTextarea(true);
    QCOMPARE(container.TextArea1nh()->geometry(), expected);
}

void TestContainerTextArea::allTextRoundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    // Rows with NUL bytes use explicit lengths; mixed CR, LF and CRLF endings must come back
    // unchanged, so the areas keep raw bytes without normalising line ends.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii") << utf8("Hello, world");
    QTest::newRow("two- to four-byte characters")
        << utf8("gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80");
    QTest::newRow("NUL inside") << QByteArray("before\0after", 12);
    QTest::newRow("NUL first and last") << QByteArray("\0x\0", 3);
    QTest::newRow("mixed line ends kept") << utf8("a\rb\nc\r\nd\n");
    QTest::newRow("tabs and trailing blanks") << utf8("\tcol1\tcol2  \n");
}

void TestContainerTextArea::allTextRoundTrip()
{
    QFETCH(QByteArray, text);
    const auto container = openedContainer();
    // Older text is set first so every row replaces content, and the spy is made afterwards so it
    // counts only the write under test.
    container->setAllText(utf8("something older"));
    QSignalSpy changed(container.get(), &ContainerTextArea::TextChanged);

    container->setAllText(text);

    // setAllText writes the same bytes into both areas, the hidden one included, and a write from
    // code emits no TextChanged.
    QCOMPARE(container->AllText(), text);
    QCOMPARE(container->TextArea1h()->bytes(), text);
    QCOMPARE(container->TextArea1nh()->bytes(), text);
    QCOMPARE(container->HasText(), !text.isEmpty());
    QCOMPARE(changed.count(), 0);
}

void TestContainerTextArea::hasTextFollowsVisibleArea()
{
    const auto container = openedContainer();
    container->setAllText(utf8("x"));
    QVERIFY(container->HasText());
    // The hidden area still holds "x", but only the visible one counts.
    container->TextArea1h()->setBytes(QByteArray());
    QVERIFY(!container->HasText());
    QVERIFY(container->TextArea1nh()->byteLength() > 0);
}

void TestContainerTextArea::wrapSwitchCarriesText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one line") << utf8("abc");
    QTest::newRow("multibyte") << utf8("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\n2nd line");
    QTest::newRow("NUL byte") << QByteArray("a\0b", 3);
    // A 100,000-byte line without a line end checks that one very long line survives the switch.
    QTest::newRow("long line") << QByteArray(100000, 'w');
}

void TestContainerTextArea::wrapSwitchCarriesText()
{
    QFETCH(QByteArray, text);
    const auto container = openedContainer();
    container->setAllText(text);
    QSignalSpy changed(container.get(), &ContainerTextArea::TextChanged);
    QByteArray textSeenOnChange;
    // The slot reads AllText while TextChanged is delivered and must see the full text, so the
    // switch finishes moving the document before it emits.
    connect(container.get(), &ContainerTextArea::TextChanged, container.get(),
            [&] { textSeenOnChange = container->AllText(); });

    container->DisplayTextarea(true);
    // Each switch emits exactly one TextChanged; the newly shown area holds every byte and the one
    // just hidden holds none.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(textSeenOnChange, text);
    QVERIFY(container->TextArea1h()->isHidden());
    QVERIFY(!container->TextArea1nh()->isHidden());
    QCOMPARE(container->TextArea1nh()->bytes(), text);
    QCOMPARE(container->TextArea1h()->byteLength(), 0);
    QCOMPARE(container->AllText(), text);

    container->DisplayTextarea(false);
    QCOMPARE(changed.count(), 2);
    QVERIFY(!container->TextArea1h()->isHidden());
    QVERIFY(container->TextArea1nh()->isHidden());
    QCOMPARE(container->TextArea1h()->bytes(), text);
    QCOMPARE(container->TextArea1nh()->byteLength(), 0);
}

void TestContainerTextArea::wrapSwitchMovesDocumentWithoutCopy()
{
    const auto container = openedContainer();
    // 8 MB of 76-character lines, the shape of Base64 output, with a NUL and multibyte text.
    QByteArray text;
    // Each line is 77 bytes, so the loop stops at the first multiple of 77 at or above 8 MiB; byte
    // 12345 is then set to zero.
    const QByteArray line = QByteArray(74, 'Q') + QByteArray("\xC3\xA9\n");
    while (text.size() < 8 * 1024 * 1024)
        text += line;
    text[12345] = '\0';
    container->setAllText(text);

    const TextDocument *document = documentOf(container->TextArea1h());
    // The address of the visible area's bytes before the switch; afterwards AllText must return
    // bytes at that same address, the newly shown area holds the same document object, and the
    // hidden area gets a different one.
    const char *data = container->TextArea1h()->bytes().constData();
    container->DisplayTextarea(true);
    QCOMPARE(documentOf(container->TextArea1nh()), document);
    QVERIFY(documentOf(container->TextArea1h()) != document);
    QVERIFY(container->AllText() == text);
    // The bytes themselves moved along and are handed out shared, not copied.
    QCOMPARE(container->AllText().constData(), data);

    container->DisplayTextarea(false);
    QCOMPARE(documentOf(container->TextArea1h()), document);
    QVERIFY(container->AllText() == text);
}

void TestContainerTextArea::wrapSwitchCarriesTypedText()
{
    const auto container = openedContainer();
    container->setAllText(utf8("T"));
    // The caret starts at 0, so typing "ab" before "T" gives "abT", while the hidden area still
    // holds "T", since only setAllText writes both areas.
    QTest::keyClicks(container->TextArea1h(), QStringLiteral("ab"));
    QCOMPARE(container->AllText(), utf8("abT"));
    QCOMPARE(container->TextArea1nh()->bytes(), utf8("T"));

    container->DisplayTextarea(true);
    QCOMPARE(container->TextArea1nh()->bytes(), utf8("abT"));
    QCOMPARE(container->TextArea1h()->byteLength(), 0);
}

void TestContainerTextArea::sameStateTwiceKeepsText()
{
    const auto container = openedContainer();
    container->setAllText(utf8("keep me"));
    QSignalSpy changed(container.get(), &ContainerTextArea::TextChanged);
    // Switching to the state already shown, first false and then true twice, keeps the text in the
    // visible area and the hidden one empty; the three calls give three TextChanged, so a call
    // emits even when the state does not change.
    container->DisplayTextarea(false);
    QCOMPARE(container->AllText(), utf8("keep me"));
    QCOMPARE(container->TextArea1nh()->byteLength(), 0);
    container->DisplayTextarea(true);
    container->DisplayTextarea(true);
    QCOMPARE(container->AllText(), utf8("keep me"));
    QCOMPARE(container->TextArea1h()->byteLength(), 0);
    QCOMPARE(changed.count(), 3);
}

void TestContainerTextArea::keysAfterTheSwitchReachTheShownArea()
{
    // Click into the text, type, switch the wrapping, type: every key reaches the shown text.
    EditorWindow editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.window));
    ContainerTextArea *container = editor.container;
    // Each round clicks near the viewport's bottom-right to put focus and caret at the end, types
    // two letters, switches, then types two more into the focused widget; "abcd" three times over
    // shows that focus and caret moved to the newly shown area at the same place.
    for (const bool wrap : { true, false, true }) {
        TextArea *area = container->VisibleArea();
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {},
                          area->viewport()->rect().bottomRight() - QPoint(5, 5));
        QVERIFY(area->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        container->DisplayTextarea(wrap);
        // Focus must land on the newly shown area itself, not on the container.
        QCOMPARE(QApplication::focusWidget(), container->VisibleArea());
        QVERIFY(container->VisibleArea()->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cd"));
    }
    QCOMPARE(container->AllText(), QByteArray("abcdabcdabcd"));
    container->DisplayTextarea(false);
    QCOMPARE(container->AllText(), QByteArray("abcdabcdabcd"));
}

void TestContainerTextArea::focusElsewhereStaysThere()
{
    EditorWindow editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.window));
    QVERIFY(editor.before->hasFocus());
    // With focus in another widget, switching in either direction does not pull the focus to the
    // text area.
    editor.container->DisplayTextarea(true);
    QVERIFY(editor.before->hasFocus());
    editor.container->DisplayTextarea(false);
    QVERIFY(editor.before->hasFocus());
}

void TestContainerTextArea::hiddenAreaTakesNoFocusAndIsNotShowing()
{
    // Accessibility is turned on for this test only and off again at its end.
    QAccessible::setActive(true);
    EditorWindow editor;
    QVERIFY(QTest::qWaitForWindowActive(&editor.window));
    ContainerTextArea *container = editor.container;
    for (const bool wrap : { false, true, false }) {
        container->DisplayTextarea(wrap);
        TextArea *shown = container->VisibleArea();
        TextArea *hidden = wrap ? container->TextArea1h() : container->TextArea1nh();
        // The hidden area takes no focus and the shown one strong focus, so Tab from the line edit
        // before and Backtab from the one after both land on the shown area and skip the hidden
        // one.
        QCOMPARE(hidden->focusPolicy(), Qt::NoFocus);
        QCOMPARE(shown->focusPolicy(), Qt::StrongFocus);

        // Tab and Shift+Tab reach the shown area only.
        editor.before->setFocus();
        QTest::keyClick(editor.before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), shown);
        editor.after->setFocus();
        QTest::keyClick(editor.after, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), shown);

        // Assistive technology learns that the hidden area is not showing.
        const QAccessible::State hiddenState
            = QAccessible::queryAccessibleInterface(hidden)->state();
        QVERIFY(hiddenState.invisible);
        QVERIFY(!hiddenState.focusable);
        QVERIFY(!hiddenState.focused);
        const QAccessible::State shownState = QAccessible::queryAccessibleInterface(shown)->state();
        QVERIFY(!shownState.invisible);
        QVERIFY(shownState.focusable);
        QVERIFY(shownState.focused);
    }
    QAccessible::setActive(false);
}

void TestContainerTextArea::wrapSwitchKeepsThePlace_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("rectangular");
    // A character to bring into view before the switch.
    QTest::addColumn<int>("shown");

    const QByteArray lines = manyLines();
    const int deep = int(lines.indexOf("line 22000 "));
    QTest::newRow("caret 55 percent into the text")
        << lines << deep + 3 << deep + 3 << false << deep;
    QTest::newRow("selection over lines") << lines << deep - 200 << deep + 7 << false << deep + 7;
    QTest::newRow("backward selection") << lines << deep + 7 << deep - 200 << false << deep;
    QTest::newRow("rectangle") << lines << deep - 140 << deep + 7 << true << deep;
    QByteArray longLine = QByteArray(20000, 'x');
    longLine[12000] = 'y';
    longLine += "\nafter";
    QTest::newRow("inside a long line") << longLine << 12000 << 12001 << false << 12000;
    // Lines laid out as paragraphs: the first character on screen is the one at the left edge,
    // wherever the stretch of the line that is laid out starts.
    const QByteArray after = QByteArray("\n").append(lines.left(2000));
    const QByteArray rightToLeft = QStringLiteral("שלום abc مرحبا ").repeated(40).toUtf8();
    QTest::newRow("inside a right-to-left line")
        << rightToLeft + after << 700 << 700 << false << 700;
    const QByteArray longRightToLeft = QStringLiteral("שלום abc مرحبا ").repeated(3000).toUtf8();
    QTest::newRow("inside a long right-to-left line")
        << longRightToLeft + after << 36000 << 36010 << false << 36000;
}

void TestContainerTextArea::wrapSwitchKeepsThePlace()
{
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(bool, rectangular);
    QFETCH(int, shown);

    const auto container = openedContainer();
    container->setAllText(text);
    TextArea *area = container->VisibleArea();
    // A caret is first put at shown to bring that place into view; the row's selection is set
    // afterwards, so the view is deep in the text while the selection can lie elsewhere.
    area->setSelection(shown, shown);
    if (rectangular)
        area->setRectangularSelection(anchor, caret);
    else
        area->setSelection(anchor, caret);

    // Four switches, on, off, on, off; each compares with the place recorded just before it, so a
    // drift shows at the switch that caused it.
    for (const bool wrap : { true, false, true, false }) {
        const TextArea::ViewPlace before = area->viewPlace();
        const qsizetype first = before.firstVisible;
        // A first visible character past 0 shows the view really was scrolled, so keeping the
        // place is actually tested.
        QVERIFY(first > 0);
        container->DisplayTextarea(wrap);
        area = container->VisibleArea();
        QCOMPARE(area->isWrapping(), wrap);
        QCOMPARE(area->anchorPosition(), qsizetype(anchor));
        QCOMPARE(area->caretPosition(), qsizetype(caret));
        QCOMPARE(area->hasRectangularSelection(), rectangular);
        // The caret on screen stays on screen.
        QCOMPARE(area->viewPlace().caretShown, before.caretShown);
        // The row that held the first character on screen is the top row, and shows it, unless
        // the caret is then off screen (rows wrapped, or a line unwrapped past the right edge).
        const QRect firstRect = area->characterRect(first);
        if (!firstRect.isEmpty() && firstRect.top() == 0)
            QVERIFY(area->firstVisiblePosition() <= first);
        else
            QVERIFY2(before.caretShown,
                     qPrintable(QStringLiteral("wrap %3: first %1, now %2")
                                    .arg(first)
                                    .arg(area->firstVisiblePosition())
                                    .arg(wrap)));
    }
}

void TestContainerTextArea::wrapOffKeepsTheCaretInViewSideways()
{
    // The caret at the end of a line of many wrapped rows: unwrapped, the line's start would
    // be at the left edge and its end far right of it.
    const auto container = openedContainer();
    // "word " 200 times is a 1000-byte line after "first\n", so its end, where the caret goes, is
    // at offset 6 + 1000 = 1006.
    const QByteArray line = QByteArray("word ").repeated(200);
    container->setAllText("first\n" + line + "\nlast");
    container->DisplayTextarea(true);
    TextArea *area = container->VisibleArea();
    const qsizetype end = 6 + line.size();
    area->setSelection(end, end);
    QVERIFY(area->viewPlace().caretShown);

    container->DisplayTextarea(false);
    area = container->VisibleArea();
    QCOMPARE(area->caretPosition(), end);
    // The caret rectangle from the input-method query must lie inside the viewport, and the
    // horizontal scroll bar must have moved right, since the end of the unwrapped line is far past
    // the area's width.
    const QRect caret
        = static_cast<QWidget *>(area)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(area->viewport()->rect().contains(caret),
             qPrintable(QStringLiteral("caret at %1,%2, bar at %3 of %4")
                            .arg(caret.x())
                            .arg(caret.y())
                            .arg(area->horizontalScrollBar()->value())
                            .arg(area->horizontalScrollBar()->maximum())));
    QVERIFY(area->horizontalScrollBar()->value() > 0);
}

void TestContainerTextArea::wrapModes()
{
    const auto container = openedContainer();
    TextArea *h = container->TextArea1h();
    TextArea *nh = container->TextArea1nh();
    // The area shown without wrapping has a horizontal scroll bar as needed; the wrapping one has
    // no horizontal bar and a vertical bar that is not switched off.
    QVERIFY(!h->isWrapping());
    QCOMPARE(h->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    container->DisplayTextarea(true);
    QVERIFY(nh->isWrapping());
    QCOMPARE(nh->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(nh->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
    QVERIFY(!h->isWrapping());
    // A write from code while the wrapping area is shown leaves it wrapping: a line wider
    // than the area takes more than one row.
    const QByteArray longLine(400, 'w');
    // The last of 400 'w' lies in a lower row than the first, so the single line is wrapped over
    // several rows.
    container->setAllText(longLine);
    QVERIFY(nh->isWrapping());
    QVERIFY(nh->characterRect(399).top() > nh->characterRect(0).top());
    // Both areas read the text as UTF-8: a two-byte character is one step of the caret.
    for (TextArea *area : { h, nh }) {
        area->setBytes(utf8("\xC3\xA9x"));
        area->setSelection(0, 0);
        QTest::keyClick(area, Qt::Key_Right);
        QCOMPARE(area->caretPosition(), qsizetype(2));
    }
}

void TestContainerTextArea::typingRaisesTextChanged()
{
    const auto container = openedContainer();
    QSignalSpy changed(container.get(), &ContainerTextArea::TextChanged);
    QByteArray textSeenOnChange;
    connect(container.get(), &ContainerTextArea::TextChanged, container.get(),
            [&] { textSeenOnChange = container->AllText(); });

    // Each typed key emits one TextChanged: three keys, three signals, and at the last the slot
    // already sees "xyz".
    QTest::keyClicks(container->VisibleArea(), QStringLiteral("xyz"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(textSeenOnChange, utf8("xyz"));

    // The caret moves along with the text: it is still after the "z".
    container->DisplayTextarea(true);
    // The spy is cleared after the switch, which emits one signal itself; Backspace then emits one
    // and removes the "z", proving the caret is still after it in the wrapping area.
    changed.clear();
    QTest::keyClick(container->VisibleArea(), Qt::Key_Backspace);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(container->AllText(), utf8("xy"));
}

void TestContainerTextArea::hiddenAreaEditsRaiseNothing()
{
    const auto container = openedContainer();
    container->setAllText(utf8("abc"));
    QSignalSpy changed(container.get(), &ContainerTextArea::TextChanged);
    // Edits to the hidden area, from code or by keys, emit nothing and do not show up in AllText,
    // which reads the visible area.
    TextArea *hidden = container->TextArea1nh();
    QVERIFY(hidden->isHidden());
    hidden->replaceSelection(utf8("typed"));
    QTest::keyClicks(hidden, QStringLiteral("more"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(container->AllText(), utf8("abc"));
}

void TestContainerTextArea::undoDoesNotReachBeforeWriteFromCode()
{
    const auto container = openedContainer();
    TextArea *area = container->VisibleArea();
    QTest::keyClicks(area, QStringLiteral("old"));
    // The write from code empties the visible area's undo history: undo is then unavailable and
    // changes nothing, so the typing from before cannot be undone over the new text.
    container->setAllText(utf8("new"));
    QVERIFY(!area->isUndoAvailable());
    area->undo();
    QCOMPARE(container->AllText(), utf8("new"));
}

void TestContainerTextArea::clipboardOperations_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<QByteArray>("textAfter");
    QTest::addColumn<QString>("clipboardAfter");
    QTest::addColumn<bool>("changes");

    // "h\xC3\xA9llo w\xC3\xB6rld": byte offsets 0..3 hold "hé".
    const QByteArray text = utf8("h\xC3\xA9llo w\xC3\xB6rld");
    // item is matched regardless of case: Copy, copy and COPY all work. Copying or cutting with
    // nothing selected empties the clipboard and leaves the text alone; pasting replaces a
    // selection or inserts at the caret, keeping CR LF, a lone CR and NUL as they are.
    const QString he = QString::fromUtf8("h\xC3\xA9");
    QTest::newRow("copy selection") << "Copy" << text << 0 << 3 << "x" << text << he << false;
    QTest::newRow("copy nothing selected empties clipboard")
        << "copy" << text << 4 << 4 << "x" << text << QString() << false;
    QTest::newRow("copy with NUL")
        << "COPY" << QByteArray("a\0b", 3) << 0 << 3 << "x" << QByteArray("a\0b", 3)
        << QString::fromUtf8("a\0b", 3) << false;
    // A byte-order mark at the start of the selection is a character like any other.
    const QByteArray marked = utf8("\xEF\xBB\xBFhi");
    // The three-byte mark plus "hi" is 5 bytes: copying 0 to 5 yields a string beginning with
    // U+FEFF, and cutting removes all 5 bytes.
    const QString markedText = QChar(0xFEFF) + QStringLiteral("hi");
    QTest::newRow("copy a leading byte-order mark")
        << "Copy" << marked << 0 << 5 << "x" << marked << markedText << false;
    QTest::newRow("cut a leading byte-order mark")
        << "Cut" << marked << 0 << 5 << "x" << QByteArray() << markedText << true;
    QTest::newRow("cut selection")
        << "Cut" << text << 0 << 3 << "x" << utf8("llo w\xC3\xB6rld") << he << true;
    QTest::newRow("cut backwards selection")
        << "cut" << text << 3 << 0 << "x" << utf8("llo w\xC3\xB6rld") << he << true;
    QTest::newRow("cut nothing selected")
        << "Cut" << text << 2 << 2 << "x" << text << QString() << false;
    QTest::newRow("paste over selection")
        << "Paste" << text << 0 << 3 << QString::fromUtf8("\xE2\x82\xAC")
        << utf8("\xE2\x82\xAC"
                "llo w\xC3\xB6rld")
        << QString::fromUtf8("\xE2\x82\xAC") << true;
    QTest::newRow("paste at caret")
        << "paste" << utf8("ab") << 1 << 1 << "XY" << utf8("aXYb") << "XY" << true;
    QTest::newRow("paste keeps CR LF and a lone CR")
        << "Paste" << utf8("ab") << 1 << 1 << "x\r\ny\rz" << utf8("ax\r\ny\rzb") << "x\r\ny\rz"
        << true;
    // The literals are split after "\0" so that the following digit 2 is not read as part of one
    // octal escape.
    QTest::newRow("paste text with NUL") << "Paste" << utf8("ab") << 2 << 2
                                         << QString::fromUtf8("1\0"
                                                              "2",
                                                              3)
                                         << QByteArray("ab1\0"
                                                       "2",
                                                       5)
                                         << QString::fromUtf8("1\0"
                                                              "2",
                                                              3)
                                         << true;
}

void TestContainerTextArea::clipboardOperations()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, clipboardBefore);
    QFETCH(QByteArray, textAfter);
    QFETCH(QString, clipboardAfter);
    QFETCH(bool, changes);

    const auto container = openedContainer();
    // The wrapping area is shown before the text is set, so the operation runs on TextArea1nh
    // while TextArea1h, hidden, keeps the text setAllText wrote.
    container->DisplayTextarea(true);
    container->setAllText(text);
    select(container->VisibleArea(), anchor, caret);
    QGuiApplication::clipboard()->setText(clipboardBefore);
    QSignalSpy changed(container.get(), &ContainerTextArea::TextChanged);

    container->HandleContextmenuClick(item);

    QCOMPARE(container->AllText(), textAfter);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    // Checks whether any TextChanged arrived, not how many.
    QCOMPARE(changed.count() > 0, changes);
    // The hidden area is not touched.
    QCOMPARE(container->TextArea1h()->bytes(), text);
}

void TestContainerTextArea::pasteWithoutTextOnClipboard()
{
    const auto container = openedContainer();
    container->setAllText(utf8("remove this part"));
    select(container->VisibleArea(), 0, 7);
    // The clipboard takes ownership of this mime data. With only an image on it, the clipboard
    // text is empty, and pasting still removes the selected 7 bytes "remove ".
    auto *picture = new QMimeData;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    picture->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(picture);
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());

    container->HandleContextmenuClick(QStringLiteral("Paste"));
    QCOMPARE(container->AllText(), utf8("this part"));
}

void TestContainerTextArea::copyRectangularSelection()
{
    const auto container = openedContainer();
    container->setAllText(QByteArray("abc\ndef\n"));
    TextArea *area = container->VisibleArea();
    // Offsets 0 and 6 span columns 0 to 2 of both lines, since "def" starts at 4: the pieces are
    // "ab" and "de". Offsets 1 and 7 span columns 1 to 3, giving "bc" and "ef".
    area->setRectangularSelection(0, 6);
    container->HandleContextmenuClick(QStringLiteral("Copy"));
    // Each line's piece of the rectangle, each followed by a line end.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab\nde\n"));
    QCOMPARE(container->AllText(), QByteArray("abc\ndef\n"));
    // Cut takes each line's piece out.
    area->setRectangularSelection(1, 7);
    container->HandleContextmenuClick(QStringLiteral("Cut"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bc\nef\n"));
    QCOMPARE(container->AllText(), QByteArray("a\nd\n"));
}

void TestContainerTextArea::selectAllSelectsWholeText()
{
    const auto container = openedContainer();
    // The text holds a zero byte; Select All must select all 14 bytes and leave the clipboard as
    // init set it.
    const QByteArray text("line 1\nline\0 2", 14);
    container->setAllText(text);
    container->HandleContextmenuClick(QStringLiteral("SELECT ALL"));
    QCOMPARE(container->VisibleArea()->selectedBytes(), text);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard before"));
}

void TestContainerTextArea::unknownMenuItemsDoNothing_data()
{
    QTest::addColumn<QString>("item");
    // Names that differ from a handled one change nothing: a separator, an empty string, another
    // command, the name without its space, or with an ampersand mnemonic.
    QTest::newRow("separator") << "-";
    QTest::newRow("empty") << "";
    QTest::newRow("other command") << "Delete";
    QTest::newRow("near miss") << "SelectAll";
    QTest::newRow("with mnemonic") << "&Copy";
}

void TestContainerTextArea::unknownMenuItemsDoNothing()
{
    QFETCH(QString, item);
    const auto container = openedContainer();
    container->setAllText(utf8("abcdef"));
    select(container->VisibleArea(), 1, 4);
    QSignalSpy changed(container.get(), &ContainerTextArea::TextChanged);
    container->HandleContextmenuClick(item);
    QCOMPARE(container->AllText(), utf8("abcdef"));
    QCOMPARE(container->VisibleArea()->selectedBytes(), utf8("bcd"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard before"));
    QCOMPARE(changed.count(), 0);
}

void TestContainerTextArea::contextMenuOfVisibleArea()
{
    const auto container = openedContainer();
    for (bool wrap : { false, true }) {
        container->DisplayTextarea(wrap);
        const std::unique_ptr<QMenu> menu(container->VisibleArea()->createContextMenu());
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        // Five actions, Cut, Copy, Paste, a separator at index 3 and Select All, all enabled and
        // none checkable, for either area.
        QCOMPARE(actions.size(), 5);
        const QStringList texts
            = { QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"), QString(),
                QStringLiteral("Select All") };
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->isSeparator(), i == 3);
            QCOMPARE(actions[i]->text(), texts[i]);
            QVERIFY(actions[i]->isEnabled());
            QVERIFY(!actions[i]->isCheckable());
        }
    }
}

void TestContainerTextArea::contextMenuChoiceRunsOperation()
{
    const auto container = openedContainer();
    container->setAllText(utf8("copy me"));
    select(container->VisibleArea(), 0, 4);
    const std::unique_ptr<QMenu> menu(container->VisibleArea()->createContextMenu());
    QVERIFY(menu);
    // Index 1 is Copy and index 4 Select All; triggering them does what the named menu items do.
    menu->actions().at(1)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copy"));
    menu->actions().at(4)->trigger();
    QCOMPARE(container->VisibleArea()->selectedBytes(), utf8("copy me"));
}

void TestContainerTextArea::hiddenAreaOffersNoContextMenu()
{
    const auto container = openedContainer();
    // The hidden area builds no menu. A menu built while TextArea1h was visible, triggered after
    // the switch hid it, leaves clipboard and text untouched; action 0 is Cut.
    const std::unique_ptr<QMenu> hiddenMenu(container->TextArea1nh()->createContextMenu());
    QVERIFY(!hiddenMenu);

    // A choice that arrives from the area after it was hidden is ignored.
    container->setAllText(utf8("text"));
    select(container->TextArea1h(), 0, 4);
    const std::unique_ptr<QMenu> menu(container->TextArea1h()->createContextMenu());
    QVERIFY(menu);
    container->DisplayTextarea(true);
    menu->actions().at(0)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard before"));
    QCOMPARE(container->AllText(), utf8("text"));
}

void TestContainerTextArea::drops_data()
{
    // Only rows with a path expect FileDropped; for three files, only the first one's path is
    // reported.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expectedPath");
    // kind: 0 files, 1 plain text, 2 web address first, 3 picture
    QTest::newRow("one file") << 0 << "/tmp/one.bin";
    QTest::newRow("three files, first only") << 0 << "/tmp/first.txt";
    QTest::newRow("folder") << 0 << "/tmp";
    QTest::newRow("plain text") << 1 << QString();
    QTest::newRow("web address") << 2 << QString();
    QTest::newRow("picture") << 3 << QString();
}

void TestContainerTextArea::drops()
{
    QFETCH(int, kind);
    QFETCH(QString, expectedPath);
    // Each row runs for both wrap states with a fresh container, since the drop goes to whichever
    // area is visible.
    for (bool wrap : { false, true }) {
        const auto container = openedContainer();
        container->DisplayTextarea(wrap);
        container->setAllText(utf8("unchanged"));
        QSignalSpy dropped(container.get(), &ContainerTextArea::FileDropped);

        auto *data = new QMimeData;
        if (kind == 0) {
            QList<QUrl> urls { QUrl::fromLocalFile(expectedPath) };
            // The three-files row is told apart by its data tag, since kind 0 alone does not say
            // how many files there are.
            if (QTest::currentDataTag() == QByteArray("three files, first only"))
                urls << QUrl::fromLocalFile(QStringLiteral("/tmp/second.txt"))
                     << QUrl::fromLocalFile(QStringLiteral("/tmp/third.txt"));
            data->setUrls(urls);
        } else if (kind == 1) {
            data->setText(QStringLiteral("dragged words"));
        } else if (kind == 2) {
            data->setUrls({ QUrl(QStringLiteral("https://example.org/a.txt")),
                            QUrl::fromLocalFile(QStringLiteral("/tmp/later.txt")) });
        } else {
            QImage image(2, 2, QImage::Format_RGB32);
            image.fill(Qt::blue);
            data->setImageData(image);
        }
        drop(container->VisibleArea(), data);

        if (expectedPath.isEmpty()) {
            QCOMPARE(dropped.count(), 0);
        } else {
            QCOMPARE(dropped.count(), 1);
            QCOMPARE(dropped.at(0).at(0).toString(), expectedPath);
            // A file drop is not inserted as text.
            QCOMPARE(container->AllText(), utf8("unchanged"));
        }
        // The events only borrow the mime data, so it is deleted here after each drop.
        delete data;
    }
}

void TestContainerTextArea::dropOnHiddenAreaRaisesNothing()
{
    const auto container = openedContainer();
    QSignalSpy dropped(container.get(), &ContainerTextArea::FileDropped);
    const std::unique_ptr<QMimeData> data(filesData({ QStringLiteral("/tmp/hidden.bin") }));
    // A drop on the hidden area raises nothing; after the switch the area that was visible is
    // hidden and ignored, while the newly shown one raises the signal.
    drop(container->TextArea1nh(), data.get());
    QCOMPARE(dropped.count(), 0);

    container->DisplayTextarea(true);
    drop(container->TextArea1h(), data.get());
    QCOMPARE(dropped.count(), 0);
    drop(container->TextArea1nh(), data.get());
    QCOMPARE(dropped.count(), 1);
}

void TestContainerTextArea::fileDragIsAccepted()
{
    const auto container = openedContainer();
    const std::unique_ptr<QMimeData> data(filesData({ QStringLiteral("/tmp/any name") }));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The event starts ignored with IgnoreAction, so the checks prove the viewport accepted the
    // drag and chose CopyAction itself.
    enter.setDropAction(Qt::IgnoreAction);
    enter.ignore();
    QCoreApplication::sendEvent(container->VisibleArea()->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
}

void TestContainerTextArea::mouseEnterShowsIBeam()
{
    const auto container = openedContainer();
    for (TextArea *area : { container->TextArea1h(), container->TextArea1nh() }) {
        // The viewport cursor is first set to an arrow, so the check proves the enter event brings
        // back the I-beam, on the hidden area as well as the shown one.
        area->viewport()->setCursor(Qt::ArrowCursor);
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(area, &enter);
        QCOMPARE(area->viewport()->cursor().shape(), Qt::IBeamCursor);
    }
}

void TestContainerTextArea::fontsAreFixedPitchAt14Pixels()
{
    const auto container = openedContainer();
    for (TextArea *area : { container->TextArea1h(), container->TextArea1nh() }) {
        // The pixel size must be 14; equal advances of 'i' and 'W' show a fixed-pitch font is in
        // use, and a line spacing of 17 would give qRound(18.7) = 19 as the row height.
        QCOMPARE(QFontInfo(area->font()).pixelSize(), 14);
        // Neither named family is installed here: the fixed-width stand-in keeps columns.
        const QFontMetricsF metrics(area->font());
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
                 metrics.horizontalAdvance(QLatin1Char('W')));
        // Rows are the font's line height with a line spacing of 1.1.
        QCOMPARE(area->rowHeight(), qRound(1.1 * metrics.lineSpacing()));
    }
}

void TestContainerTextArea::blackTextOnWhite()
{
    const auto container = openedContainer();
    // Forty '#' put ink near the top-left; the pixel 3 in from the bottom-right must be white, and
    // pure black must appear within the first 100 by 20 pixels.
    container->setAllText(QByteArray(40, '#'));
    QImage image = container->VisibleArea()->grab().toImage();
    QCOMPARE(image.pixelColor(image.width() - 3, image.height() - 3), QColor(Qt::white));
    bool black = false;
    for (int y = 0; y < 20 && !black; ++y)
        for (int x = 0; x < 100 && !black; ++x)
            black = image.pixelColor(x, y) == QColor(Qt::black);
    QVERIFY(black);
}

void TestContainerTextArea::setEncoding_data()
{
    using Kind = TextEncoding::Kind;
    // Each row gives the encoding, which area is shown, the starting bytes, the bytes after
    // re-encoding and how many characters were replaced by '?': none for UTF-8 and UTF-16, 2 for
    // ANSI and 3 for ASCII on the mixed text.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<qsizetype>("replaced");

    const QByteArray mixed = utf8("a\xE2\x82\xAC\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80z");
    QTest::newRow("UTF-8 keeps UTF-8 text")
        << int(Kind::Utf8) << false << mixed << mixed << qsizetype(0);
    QTest::newRow("UTF-16 holds everything")
        << int(Kind::Utf16) << true << mixed << mixed << qsizetype(0);
    QTest::newRow("ANSI loses what code page 1252 lacks")
        << int(Kind::Ansi) << false << mixed << utf8("a\xE2\x82\xAC\xC3\xA9??z") << qsizetype(2);
    QTest::newRow("ASCII loses the euro, CJK and emoji")
        << int(Kind::Ascii) << true << mixed << utf8("a?\xC3\xA9??z") << qsizetype(3);
    QTest::newRow("NUL survives") << int(Kind::Ansi) << false << QByteArray("x\0y", 3)
                                  << QByteArray("x\0y", 3) << qsizetype(0);
    QTest::newRow("empty") << int(Kind::Ascii) << false << QByteArray() << QByteArray()
                           << qsizetype(0);
}

void TestContainerTextArea::setEncoding()
{
    QFETCH(int, kind);
    QFETCH(bool, wrap);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QFETCH(qsizetype, replaced);

    const auto container = openedContainer();
    container->DisplayTextarea(wrap);
    // The visible area's text counts, not what the hidden one last held.
    container->setAllText(utf8("hidden text"));
    // setBytes writes only the visible area, so the hidden one still holds "hidden text" until
    // SetEncoding; afterwards both areas hold the re-encoded bytes, and no TextChanged is emitted.
    container->VisibleArea()->setBytes(text);
    QSignalSpy changed(container.get(), &ContainerTextArea::TextChanged);

    const qsizetype count
        = container->SetEncoding(TextEncoding(static_cast<TextEncoding::Kind>(kind)));

    QCOMPARE(count, replaced);
    QCOMPARE(container->AllText(), expected);
    QCOMPARE(container->TextArea1h()->bytes(), expected);
    QCOMPARE(container->TextArea1nh()->bytes(), expected);
    QCOMPARE(changed.count(), 0);
}

QTEST_MAIN(TestContainerTextArea)
#include "tst_containertextarea.moc"
