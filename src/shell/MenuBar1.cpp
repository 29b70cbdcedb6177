/*
 * Builds the shared File and Edit menu bar, finds its items by object name, and sends the Edit
 * commands to the text widget the user is working in. Focus changes are watched so that, when
 * keyboard navigation moves the focus into the menus, the widget focused just before still
 * receives the command. Opening the Edit menu enables only what that widget can do now, and
 * closing it enables every tracked item again.
 */
#include "MenuBar1.h"

#include "textview/TextArea.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTextEdit>

namespace {

// A QPointer turns null once the bar is deleted with its window, which is what lets Instance make
// a fresh bar.
QPointer<MenuBar1> gInstance;

// The same strings name the actions when they are built and when they are looked up again to
// enable them or run them, so each must match in both places.
const QString kEditUndo = QStringLiteral("EditUndo");
const QString kEditCut = QStringLiteral("EditCut");
const QString kEditCopy = QStringLiteral("EditCopy");
const QString kEditPaste = QStringLiteral("EditPaste");
const QString kEditSelectAll = QStringLiteral("EditSelectAll");

bool clipboardHasText()
{
    // The clipboard may hold no data at all; text that is present but empty counts as nothing to
    // paste.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() && !data->text().isEmpty();
}

// What a text widget can do right now, in the order Undo, Cut, Copy, Paste, Select All.
struct EditAbilities
{
    bool undo = false;
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool selectAll = false;
};

EditAbilities abilitiesOf(QWidget *target)
{
    EditAbilities can;
    // TextArea is tried first; for it, paste depends only on text being on the clipboard and
    // Select All on byteLength being above zero.
    if (auto *area = qobject_cast<TextArea *>(target)) {
        const bool writable = !area->isReadOnly();
        can.undo = writable && area->isUndoAvailable();
        can.cut = writable && area->hasSelectedText();
        can.copy = area->hasSelectedText();
        can.paste = writable && clipboardHasText();
        can.selectAll = area->byteLength() > 0;
    } else if (auto *text = qobject_cast<QTextEdit *>(target)) {
        const bool writable = !text->isReadOnly();
        const bool selected = text->textCursor().hasSelection();
        can.undo = writable && text->document()->isUndoAvailable();
        can.cut = writable && selected;
        can.copy = selected;
        can.paste = writable && text->canPaste();
        can.selectAll = !text->document()->isEmpty();
    }
    // Any other widget, or none, gives all false, so the open menu shows every tracked item
    // disabled.
    return can;
}

// The text widget that holds the keyboard focus when focus sits on one of its parts (an
// editor's viewport, for instance).
QWidget *textWidgetAt(QWidget *widget)
{
    // Climbs from the focused part through its parents but stops at the window, so a text widget
    // in a parent window is never picked.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<TextArea *>(w) || qobject_cast<QTextEdit *>(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool isMenuWidget(const QWidget *widget)
{
    // QMenuBar covers the bar itself and QMenu any menu opened from it.
    return qobject_cast<const QMenuBar *>(widget) || qobject_cast<const QMenu *>(widget);
}

} // namespace

MenuBar1 *MenuBar1::Instance()
{
    if (!gInstance)
        gInstance = new MenuBar1;
    return gInstance.data();
}

MenuBar1::MenuBar1()
    : QMenuBar(nullptr)
{
    setObjectName(QStringLiteral("MenuBar1"));
    buildFileMenu();
    buildEditMenu();
    // Without an application object no focus change is recorded, so editTarget sees only the
    // currently focused widget.
    if (qApp)
        connect(qApp, &QApplication::focusChanged, this, &MenuBar1::focusChanged);
}

QAction *MenuBar1::item(const QString &name) const
{
    for (QAction *top : actions()) {
        // Top-level actions are matched first, then the entries of each menu, one level deep; the
        // first match wins, so "editcopy" finds the action named EditCopy.
        if (top->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return top;
        if (QMenu *menu = top->menu()) {
            for (QAction *entry : menu->actions()) {
                if (entry->objectName().compare(name, Qt::CaseInsensitive) == 0)
                    return entry;
            }
        }
    }
    return nullptr;
}

QMenu *MenuBar1::addNamedMenu(const QString &name, const QString &text)
{
    QMenu *menu = addMenu(text);
    menu->setObjectName(name);
    // The menu's own action carries the name as well, since item() searches the bar's actions, not
    // the menus themselves.
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction *MenuBar1::addNamedItem(QMenu *menu, const QString &name, const QString &text,
                                const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

void MenuBar1::addNamedSeparator(QMenu *menu, const QString &name)
{
    menu->addSeparator()->setObjectName(name);
}

void MenuBar1::buildFileMenu()
{
    QMenu *file = addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addNamedItem(file, QStringLiteral("mnuFileOpen"), QStringLiteral("Open ..."),
                 QKeySequence(Qt::CTRL | Qt::Key_O));
    addNamedItem(file, QStringLiteral("mnuSaveAs"), QStringLiteral("Save As ..."),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QAction *quit = addNamedItem(file, QStringLiteral("FileQuit"), QStringLiteral("&Quit"),
                                 QKeySequence(Qt::CTRL | Qt::Key_Q));
    // QuitRole lets Qt move the item into the platform's application menu where one exists.
    quit->setMenuRole(QAction::QuitRole);
}

void MenuBar1::buildEditMenu()
{
    QMenu *edit = addNamedMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    QAction *undo = addNamedItem(edit, kEditUndo, QStringLiteral("&Undo"),
                                 QKeySequence(Qt::CTRL | Qt::Key_Z));
    addNamedSeparator(edit, QStringLiteral("EditSeparator1"));
    QAction *cut
        = addNamedItem(edit, kEditCut, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    QAction *copy = addNamedItem(edit, kEditCopy, QStringLiteral("&Copy"),
                                 QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction *paste = addNamedItem(edit, kEditPaste, QStringLiteral("&Paste"),
                                  QKeySequence(Qt::CTRL | Qt::Key_V));
    // Delete has no handler here and stays outside the enabling done by updateEditItems and
    // enableAllEditItems.
    addNamedItem(edit, QStringLiteral("EditClear"), QStringLiteral("&Delete"));
    addNamedSeparator(edit, QStringLiteral("EditSeparator2"));
    QAction *selectAll = addNamedItem(edit, kEditSelectAll, QStringLiteral("Select &All"),
                                      QKeySequence(Qt::CTRL | Qt::Key_A));

    connect(undo, &QAction::triggered, this, [this] { runEditCommand(EditCommand::Undo); });
    connect(cut, &QAction::triggered, this, [this] { runEditCommand(EditCommand::Cut); });
    connect(copy, &QAction::triggered, this, [this] { runEditCommand(EditCommand::Copy); });
    connect(paste, &QAction::triggered, this, [this] { runEditCommand(EditCommand::Paste); });
    connect(selectAll, &QAction::triggered, this,
            [this] { runEditCommand(EditCommand::SelectAll); });

    // The open menu shows what the focused widget can do. Once it closes, every item is enabled
    // again: a disabled item would swallow its shortcut, and the states shown a moment ago may
    // no longer hold when the key is pressed.
    connect(edit, &QMenu::aboutToShow, this, &MenuBar1::updateEditItems);
    connect(edit, &QMenu::aboutToHide, this, &MenuBar1::enableAllEditItems);
}

void MenuBar1::focusChanged(QWidget *old, QWidget *now)
{
    // Keyboard navigation of the menus moves the focus into the bar; remember where it was.
    if (isMenuWidget(now) && !isMenuWidget(old))
        mFocusBeforeMenu = old;
}

QWidget *MenuBar1::editTarget() const
{
    QWidget *focus = QApplication::focusWidget();
    // When the remembered widget has been deleted the QPointer gives null, and textWidgetAt then
    // finds nothing.
    if (isMenuWidget(focus))
        focus = mFocusBeforeMenu.data();
    return textWidgetAt(focus);
}

void MenuBar1::updateEditItems()
{
    const EditAbilities can = abilitiesOf(editTarget());
    // Each name looked up here was given to an action in buildEditMenu.
    item(kEditUndo)->setEnabled(can.undo);
    item(kEditCut)->setEnabled(can.cut);
    item(kEditCopy)->setEnabled(can.copy);
    item(kEditPaste)->setEnabled(can.paste);
    item(kEditSelectAll)->setEnabled(can.selectAll);
}

void MenuBar1::enableAllEditItems()
{
    // Delete is not in this list, so its state is never changed here.
    for (const QString &name : { kEditUndo, kEditCut, kEditCopy, kEditPaste, kEditSelectAll })
        item(name)->setEnabled(true);
}

void MenuBar1::runEditCommand(EditCommand command)
{
    QWidget *target = editTarget();
    // Each widget checks for itself whether the command applies (read-only, no selection...).
    auto run = [command](auto *w) {
        switch (command) {
        case EditCommand::Undo:
            w->undo();
            break;
        case EditCommand::Cut:
            w->cut();
            break;
        case EditCommand::Copy:
            w->copy();
            break;
        case EditCommand::Paste:
            w->paste();
            break;
        case EditCommand::SelectAll:
            w->selectAll();
            break;
        }
    };
    // With no text widget to act on, the command does nothing.
    if (auto *area = qobject_cast<TextArea *>(target))
        run(area);
    else if (auto *text = qobject_cast<QTextEdit *>(target))
        run(text);
}
