#pragma once

#include <QMenuBar>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;

// Vexlor's menu bar: File (Open, Save As, Quit) and Edit (Undo, Cut, Copy, Paste, Delete,
// Select All). One instance is shared by the application and the main window.
//
// Undo, Cut, Copy, Paste and Select All act on the focused text widget: one of the editor's
// TextAreas, or the QTextEdit of the hash window. The window connects Open, Save As, Quit and
// Delete to its commands.
class MenuBar1 : public QMenuBar
{
    Q_OBJECT
public:
    // The shared bar, created without a parent on the first call. The main window takes it over
    // with setMenuBar() and deletes it with itself; the call after that makes a new bar.
    static MenuBar1 *Instance();

    // The menu or item of this name (compared without regard to letter case), looked up among
    // the bar's menus and their items; nullptr when there is none.
    QAction *item(const QString &name) const;

private:
    MenuBar1();

    void buildFileMenu();
    void buildEditMenu();
    QMenu *addNamedMenu(const QString &name, const QString &text);
    QAction *addNamedItem(QMenu *menu, const QString &name, const QString &text,
                          const QKeySequence &shortcut = QKeySequence());
    void addNamedSeparator(QMenu *menu, const QString &name);

    // The text widget the edit items act on: the focused widget, or the one that had the focus
    // before the keyboard moved into the menus.
    QWidget *editTarget() const;
    void updateEditItems();
    void enableAllEditItems();
    void focusChanged(QWidget *old, QWidget *now);

    enum class EditCommand { Undo, Cut, Copy, Paste, SelectAll };
    void runEditCommand(EditCommand command);

    QPointer<QWidget> mFocusBeforeMenu;
};
