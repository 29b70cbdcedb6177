/*
 * Tests the shared menu bar from MenuBar1::Instance: its File and Edit tree, lookup of items by
 * name, the single shared instance, and how Edit items and their shortcuts act on the focused text
 * widget. Edit tests build a Fixture whose window takes the bar over and focuses one of two text
 * widget kinds through the Editor interface. They then stage text, selection and clipboard, and
 * either trigger an item or press a key. Enabled-state tests emit the Edit menu's aboutToShow and
 * aboutToHide signals directly instead of opening the popup. After each test, cleanup deletes the
 * bar only if no window took it over.
 */
#include "shell/MenuBar1.h"

#include "textview/TextArea.h"
#include "views/MonospaceFont.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

// One text widget kind behind a common face, so each edit case runs on every kind.
struct Editor
{
    // Fixture holds editors through std::unique_ptr<Editor>, so deleting through the base pointer
    // needs this virtual destructor.
    virtual ~Editor() = default;
    virtual QWidget *widget() = 0;
    virtual QString text() = 0;
    // Replaces the text with nothing to undo.
    virtual void reset(const QString &text) = 0;
    // Inserts text at the cursor as the user would, as one undo step.
    virtual void insert(const QString &text) = 0;
    virtual void selectAll() = 0;
    virtual QString selectedText() = 0;
    virtual void setReadOnly(bool readOnly) = 0;
};

// Wraps the program's TextArea, which stores UTF-8 bytes; each method converts between QString and
// UTF-8 at this boundary.
struct TextAreaEditor : Editor
{
    // Created without a parent; once the Fixture adds it to the layout it belongs to the central
    // widget. The window deletes it, not this wrapper, whose destructor leaves the raw pointer
    // alone.
    TextArea *w = new TextArea(MonospaceFont::Named(QStringLiteral("Menlo"), 14));
    QWidget *widget() override { return w; }
    QString text() override { return QString::fromUtf8(w->bytes()); }
    void reset(const QString &text) override { w->setBytes(text.toUtf8()); }
    void insert(const QString &text) override { w->replaceSelection(text.toUtf8()); }
    void selectAll() override { w->selectAll(); }
    QString selectedText() override { return QString::fromUtf8(w->selectedBytes()); }
    void setReadOnly(bool readOnly) override { w->setReadOnly(readOnly); }
};

// Wraps a QTextEdit used only as plain text, matching the text box of the hash window.
struct RichEditor : Editor
{
    QTextEdit *w = new QTextEdit;
    QWidget *widget() override { return w; }
    QString text() override { return w->toPlainText(); }
    // QTextEdit::setPlainText clears the undo history, which gives the "nothing to undo" state
    // that reset promises.
    void reset(const QString &text) override
    {
        w->setPlainText(text);
        // Puts the cursor at a known place so a later insert has a fixed position no matter where
        // setPlainText left it.
        w->moveCursor(QTextCursor::Start);
    }
    void insert(const QString &text) override { w->insertPlainText(text); }
    void selectAll() override { w->selectAll(); }
    // QTextCursor::selectedText uses U+2029 between paragraphs; every string these tests use is a
    // single line, so it compares equal to the plain text.
    QString selectedText() override { return w->textCursor().selectedText(); }
    void setReadOnly(bool readOnly) override { w->setReadOnly(readOnly); }
};

// The kind "textedit" picks the QTextEdit wrapper; any other string, including "textarea", gets a
// TextArea.
std::unique_ptr<Editor> makeEditor(const QString &kind)
{
    if (kind == QLatin1String("textedit"))
        return std::make_unique<RichEditor>();
    return std::make_unique<TextAreaEditor>();
}

// A main window that owns the shared bar, holding one text widget and one push button.
struct Fixture
{
    QMainWindow window;
    // Declared after window, so it is destroyed first; only the wrapper goes then, while the
    // widget lives on until the window tears down its children.
    std::unique_ptr<Editor> editor;
    QPushButton *button = nullptr;
    // After setMenuBar the window owns the shared bar and deletes it with itself. That is why
    // cleanup finds it parented and leaves it alone.
    MenuBar1 *bar = nullptr;

    explicit Fixture(const QString &kind)
        : editor(makeEditor(kind))
    {
        bar = MenuBar1::Instance();
        window.setMenuBar(bar);
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        layout->addWidget(editor->widget());
        button = new QPushButton(QStringLiteral("button"));
        layout->addWidget(button);
        window.setCentralWidget(central);
        window.resize(400, 300);
    }

    // Fails early when the window never becomes active or the editor does not actually hold focus.
    // Without this check, the later key clicks and enabled-state checks would test some other
    // widget.
    bool showAndFocusEditor()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        editor->widget()->setFocus();
        return QApplication::focusWidget() == editor->widget();
    }

    // Looks up the top-level EditMenu action and returns its submenu, whose signals the
    // enabled-state tests emit by hand.
    QMenu *editMenu() const { return bar->item(QStringLiteral("EditMenu"))->menu(); }
};

// Maps each edit command to the letter pressed with Ctrl. Every other name, EditSelectAll
// included, falls through to A.
Qt::Key keyOf(const QString &command)
{
    if (command == QLatin1String("EditUndo"))
        return Qt::Key_Z;
    if (command == QLatin1String("EditCut"))
        return Qt::Key_X;
    if (command == QLatin1String("EditCopy"))
        return Qt::Key_C;
    if (command == QLatin1String("EditPaste"))
        return Qt::Key_V;
    return Qt::Key_A;
}

// The text widgets the program shows: the editor's areas and the hash window's text box.
const QStringList kEditorKinds { QStringLiteral("textarea"), QStringLiteral("textedit") };

} // namespace

class TestMenuBar1 : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and every data row.
    void cleanup()
    {
        // A bar that no window took over in a test is ours to delete.
        MenuBar1 *bar = MenuBar1::Instance();
        // A bar that was never handed to a window has no parent, so nothing else would delete it
        // before the next test.
        if (!bar->parent())
            delete bar;
    }

    // One row per action: parent menu name (empty for the top level), index among its siblings,
    // object name, text, shortcut in PortableText form, and whether it is a separator.
    void tree_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("separator");
        auto row = [](const char *menu, int position, const char *name, const char *text,
                      const char *shortcut, bool separator = false) {
            QTest::newRow(name) << QString::fromLatin1(menu) << position
                                << QString::fromLatin1(name) << QString::fromLatin1(text)
                                << QString::fromLatin1(shortcut) << separator;
        };
        row("", 0, "FileMenu", "&File", "");
        row("FileMenu", 0, "mnuFileOpen", "Open ...", "Ctrl+O");
        row("FileMenu", 1, "mnuSaveAs", "Save As ...", "Ctrl+Shift+S");
        row("FileMenu", 2, "FileQuit", "&Quit", "Ctrl+Q");
        row("", 1, "EditMenu", "&Edit", "");
        row("EditMenu", 0, "EditUndo", "&Undo", "Ctrl+Z");
        row("EditMenu", 1, "EditSeparator1", "", "", true);
        row("EditMenu", 2, "EditCut", "Cu&t", "Ctrl+X");
        row("EditMenu", 3, "EditCopy", "&Copy", "Ctrl+C");
        row("EditMenu", 4, "EditPaste", "&Paste", "Ctrl+V");
        row("EditMenu", 5, "EditClear", "&Delete", "");
        row("EditMenu", 6, "EditSeparator2", "", "", true);
        row("EditMenu", 7, "EditSelectAll", "Select &All", "Ctrl+A");
    }

    void tree()
    {
        QFETCH(QString, menu);
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QFETCH(bool, separator);

        MenuBar1 *bar = MenuBar1::Instance();
        QCOMPARE(bar->actions().size(), 2);
        const QList<QAction *> siblings
            = menu.isEmpty() ? bar->actions() : bar->item(menu)->menu()->actions();
        // The expected sibling counts are 2 top-level menus, 3 File items and 8 Edit items, the
        // two separators included.
        QCOMPARE(siblings.size(), menu.isEmpty() ? 2 : menu == QLatin1String("FileMenu") ? 3 : 8);
        QAction *action = siblings.at(position);
        QCOMPARE(action->objectName(), name);
        QCOMPARE(action->isSeparator(), separator);
        if (!separator)
            QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
        // Only the two top-level actions carry a submenu; no leaf item has one.
        QCOMPARE(action->menu() != nullptr, menu.isEmpty());
        QVERIFY(action->isVisible());
        QVERIFY(action->isEnabled());
        QCOMPARE(bar->item(name), action);
        // Requires item to match names regardless of case: "EDITUNDO" must find the same action as
        // "EditUndo".
        QCOMPARE(bar->item(name.toUpper()), action);
    }

    // A name absent from the tree gives null rather than some other action.
    void unknownItem()
    {
        QCOMPARE(MenuBar1::Instance()->item(QStringLiteral("EditRedo")), nullptr);
    }

    // QuitRole lets Qt move Quit into the application menu on macOS.
    void quitItemHasQuitRole()
    {
        QAction *quit = MenuBar1::Instance()->item(QStringLiteral("FileQuit"));
        QCOMPARE(quit->menuRole(), QAction::QuitRole);
    }

    // Instance returns the same bar until a window destroys it, and a later call still yields a
    // usable bar.
    void oneSharedInstance()
    {
        MenuBar1 *first = MenuBar1::Instance();
        QCOMPARE(MenuBar1::Instance(), first);
        {
            // The main window takes the bar over and deletes it with itself.
            QMainWindow window;
            window.setMenuBar(MenuBar1::Instance());
            QCOMPARE(window.menuBar(), first);
            QCOMPARE(MenuBar1::Instance(), first);
        }
        MenuBar1 *second = MenuBar1::Instance();
        QVERIFY(second);
        // The bar obtained after the window is gone is unowned and carries exactly the two menus
        // with their items.
        QCOMPARE(second->parent(), nullptr);
        QCOMPARE(second->actions().size(), 2); // never two File or Edit menus
        QVERIFY(second->item(QStringLiteral("EditSelectAll")));
    }

    // Columns: widget kind, command, whether to trigger the item or press the key, start text,
    // text typed as one undo step, whether to select all first, clipboard, then the expected text,
    // selection and clipboard.
    void keysAndItemsEditFocusedWidget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("viaMenu");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selectFirst");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("expectedSelection");
        QTest::addColumn<QString>("expectedClipboard");
        for (const QString &kind : kEditorKinds) {
            for (bool viaMenu : { false, true }) {
                const QString how
                    = kind + (viaMenu ? QStringLiteral(" menu ") : QStringLiteral(" key "));
                // Returns a pointer to the new row so each call site can chain its remaining
                // columns with *row(...). Row names read like "textarea key EditPaste".
                auto row = [&](const char *command) {
                    return &(QTest::newRow(qPrintable(how + QString::fromLatin1(command)))
                             << kind << QString::fromLatin1(command) << viaMenu);
                };
                *row("EditSelectAll")
                    << QStringLiteral("hello") << QString() << false << QStringLiteral("clip")
                    << QStringLiteral("hello") << QStringLiteral("hello") << QStringLiteral("clip");
                // Pasted once, not twice by both the editor and the menu item.
                *row("EditPaste") << QString() << QString() << false << QStringLiteral("xy")
                                  << QStringLiteral("xy") << QString() << QStringLiteral("xy");
                *row("EditCut") << QStringLiteral("abc") << QString() << true
                                << QStringLiteral("clip") << QString() << QString()
                                << QStringLiteral("abc");
                *row("EditCopy") << QStringLiteral("abc") << QString() << true
                                 << QStringLiteral("clip") << QStringLiteral("abc")
                                 << QStringLiteral("abc") << QStringLiteral("abc");
                *row("EditUndo") << QStringLiteral("base ") << QStringLiteral("typed") << false
                                 << QStringLiteral("clip") << QStringLiteral("base ") << QString()
                                 << QStringLiteral("clip");
            }
        }
    }

    void keysAndItemsEditFocusedWidget()
    {
        QFETCH(QString, kind);
        QFETCH(QString, command);
        QFETCH(bool, viaMenu);
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(bool, selectFirst);
        QFETCH(QString, clipboard);
        QFETCH(QString, expectedText);
        QFETCH(QString, expectedSelection);
        QFETCH(QString, expectedClipboard);

        Fixture f(kind);
        QVERIFY(f.showAndFocusEditor());
        f.editor->reset(initial);
        if (!typed.isEmpty())
            f.editor->insert(typed);
        if (selectFirst)
            f.editor->selectAll();
        QGuiApplication::clipboard()->setText(clipboard);

        // Attached before acting, so it counts only the trigger caused by this row.
        QSignalSpy triggered(f.bar->item(command), &QAction::triggered);
        if (viaMenu)
            f.bar->item(command)->trigger();
        else
            QTest::keyClick(f.editor->widget(), keyOf(command), Qt::ControlModifier);
        // A key the focused editor binds goes to the editor, not to the menu item's shortcut.
        QCOMPARE(triggered.count(), viaMenu ? 1 : 0);

        QCOMPARE(f.editor->text(), expectedText);
        QCOMPARE(f.editor->selectedText(), expectedSelection);
        QCOMPARE(QGuiApplication::clipboard()->text(), expectedClipboard);
    }

    // With "keep" fully selected, triggering EditClear must not change the focused TextArea's
    // text.
    void deleteItemLeavesTextToTheWindow()
    {
        Fixture f(QStringLiteral("textarea"));
        QVERIFY(f.showAndFocusEditor());
        f.editor->reset(QStringLiteral("keep"));
        f.editor->selectAll();
        f.bar->item(QStringLiteral("EditClear"))->trigger();
        QCOMPARE(f.editor->text(), QStringLiteral("keep"));
    }

    // Example: the "read-only" row has a selection and "x" on the clipboard, yet only copy and
    // select all may be enabled.
    void enabledStatesFollowFocusedWidget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typeSomething");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("focusButton");
        // expected: undo, cut, copy, paste, select all
        QTest::addColumn<QList<bool>>("expected");
        for (const QString &kind : kEditorKinds) {
            auto row = [&](const char *what) {
                return &(
                    QTest::newRow(qPrintable(kind + QLatin1Char(' ') + QString::fromLatin1(what)))
                    << kind);
            };
            *row("empty") << QString() << false << false << QString() << false << false
                          << QList<bool> { false, false, false, false, false };
            *row("text") << QStringLiteral("abc") << false << false << QString() << false << false
                         << QList<bool> { false, false, false, false, true };
            *row("selection") << QStringLiteral("abc") << false << true << QString() << false
                              << false << QList<bool> { false, true, true, false, true };
            *row("clipboard") << QString() << false << false << QStringLiteral("x") << false
                              << false << QList<bool> { false, false, false, true, false };
            *row("typed") << QString() << true << false << QString() << false << false
                          << QList<bool> { true, false, false, false, true };
            *row("read-only") << QStringLiteral("abc") << false << true << QStringLiteral("x")
                              << true << false << QList<bool> { false, false, true, false, true };
            *row("button focused")
                << QStringLiteral("abc") << true << true << QStringLiteral("x") << false << true
                << QList<bool> { false, false, false, false, false };
        }
    }

    // Stages text, typing, selection, read-only state, clipboard and focus, then checks the five
    // shared items while the menu is shown and again after it is hidden.
    void enabledStatesFollowFocusedWidget()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, typeSomething);
        QFETCH(bool, select);
        QFETCH(QString, clipboard);
        QFETCH(bool, readOnly);
        QFETCH(bool, focusButton);
        QFETCH(QList<bool>, expected);

        Fixture f(kind);
        QVERIFY(f.showAndFocusEditor());
        f.editor->reset(text);
        if (typeSomething)
            f.editor->insert(QStringLiteral("t"));
        if (select)
            f.editor->selectAll();
        // Applied after the staging edits, which would not land in a read-only widget.
        f.editor->setReadOnly(readOnly);
        if (clipboard.isEmpty())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(clipboard);
        if (focusButton)
            f.button->setFocus();

        const QStringList names { QStringLiteral("EditUndo"), QStringLiteral("EditCut"),
                                  QStringLiteral("EditCopy"), QStringLiteral("EditPaste"),
                                  QStringLiteral("EditSelectAll") };
        // Emitting the signal runs the bar's update logic without opening a popup, which keeps the
        // test free of modal event loops.
        emit f.editMenu()->aboutToShow();
        for (int i = 0; i < names.size(); ++i)
            QVERIFY2(f.bar->item(names[i])->isEnabled() == expected[i], qPrintable(names[i]));
        // The window's own items are left alone.
        QVERIFY(f.bar->item(QStringLiteral("EditClear"))->isEnabled());

        // Closed, the menu leaves every shortcut working again.
        emit f.editMenu()->aboutToHide();
        // Each of the five items must be enabled again after aboutToHide, whatever the row staged.
        for (const QString &name : names)
            QVERIFY2(f.bar->item(name)->isEnabled(), qPrintable(name));
    }

    // Keyboard navigation of the menus puts the focus on the bar: the items still act on the
    // text widget that had it before.
    void itemsServeTheEditorWhileTheBarHasFocus()
    {
        Fixture f(QStringLiteral("textarea"));
        QVERIFY(f.showAndFocusEditor());
        f.editor->reset(QStringLiteral("hello"));
        // Focus moves to the bar the way keyboard menu navigation moves it, so the editor no
        // longer has focus.
        f.bar->setFocus(Qt::MenuBarFocusReason);
        QCOMPARE(QApplication::focusWidget(), f.bar);

        emit f.editMenu()->aboutToShow();
        QVERIFY(f.bar->item(QStringLiteral("EditSelectAll"))->isEnabled());
        emit f.editMenu()->aboutToHide();
        // Triggered after the menu hides, the item must still select the text in the editor that
        // had focus before the bar.
        f.bar->item(QStringLiteral("EditSelectAll"))->trigger();
        QCOMPARE(f.editor->selectedText(), QStringLiteral("hello"));
    }
};

// Creates the application object that widgets need and runs each private slot as a test, once per
// data row.
QTEST_MAIN(TestMenuBar1)
#include "tst_menubar1.moc"
