/*
 * Builds the main window's fixed toolbar of buttons and dividers. addItem and addDivider each
 * create a QAction and append it to mItems, so mItems follows display order and Item() can find
 * any entry by name. Button clicks leave through the Action signal. A split button's menu is given
 * later through setDropDownMenu, and its choices leave through DropDownMenuAction. One connection
 * per button is kept in mMenuConnections, so replacing a menu drops the old link. Buttons created
 * with an empty help tag are watched by eventFilter, which stops their tooltips.
 */
#include "Toolbar1.h"

#include "views/NamedImages.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QToolButton>

namespace {

// Small enough that all ten buttons fit the main window's design width of 632.
const int kFixedSpaceWidth = 4;

} // namespace

// The calls run in display order. Save, Encode, Decode, Hash and Undo start disabled. Undo has an
// empty help tag, so it is the one button whose tooltip is suppressed.
Toolbar1::Toolbar1(QWidget *parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("Toolbar1"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    mQuit = addItem(QStringLiteral("tbQuit"), QStringLiteral("Quit"), Style::PushButton, true,
                    QStringLiteral("Close the application."), NamedImages::control_power_blue());
    addDivider(QStringLiteral("ToolItem1"), Style::Separator);
    addDivider(QStringLiteral("ToolItem4"), Style::FixedSpace);
    mOpenFile = addItem(QStringLiteral("tbOpenFile"), QStringLiteral("Open ..."), Style::PushButton,
                        true, QStringLiteral("Select file to load"), NamedImages::folder_blue());
    mSaveFile
        = addItem(QStringLiteral("tbSaveFile"), QStringLiteral("Save ..."), Style::PushButton,
                  false, QStringLiteral("Save current data to file."), NamedImages::file_save_as());
    addDivider(QStringLiteral("ToolItem8"), Style::Separator);
    addDivider(QStringLiteral("ToolItem5"), Style::FixedSpace);
    mEncode = addItem(
        QStringLiteral("tbEncode"), QStringLiteral("Encode"), Style::DropDown, false,
        QStringLiteral("Encode current data using the selected encoder (default: base64)."),
        NamedImages::encode());
    mDecode = addItem(QStringLiteral("tbDecode"), QStringLiteral("Decode"), Style::DropDown, false,
                      QStringLiteral("Decode current text using the selected decoder to its "
                                     "original representation (default: base64)."),
                      NamedImages::decode());
    mHash = addItem(QStringLiteral("tbHash"), QStringLiteral("Hash"), Style::DropDown, false,
                    QStringLiteral("Generate hash value for loaded/entered data (default: MD5)."),
                    NamedImages::hash());
    addDivider(QStringLiteral("ToolItem7"), Style::FixedSpace);
    addDivider(QStringLiteral("ToolItem3"), Style::Separator);
    mUndo = addItem(QStringLiteral("tbUndo"), QStringLiteral("Undo"), Style::PushButton, false,
                    QString(), NamedImages::undo());
    mClear = addItem(QStringLiteral("tbClear"), QStringLiteral("Clear"), Style::PushButton, true,
                     QStringLiteral("Clear all text and internal buffers."),
                     NamedImages::cell_clear());
    mWrapText = addItem(QStringLiteral("tbWrapText"), QStringLiteral("Wrap"), Style::Toggle, true,
                        QStringLiteral("Warp lines on window border."), NamedImages::word_wrap());
    addDivider(QStringLiteral("ToolItem6"), Style::FlexibleSpace);
    addDivider(QStringLiteral("ToolItem2"), Style::Separator);
    mAbout = addItem(QStringLiteral("tbAbout"), QStringLiteral("About"), Style::PushButton, true,
                     QStringLiteral("About this application"), NamedImages::info_rhombus());
}

QAction *Toolbar1::addItem(const QString &name, const QString &caption, Style style, bool enabled,
                           const QString &helpTag, const QPixmap &icon)
{
    auto *item = new QAction(QIcon(icon), caption, this);
    item->setObjectName(name);
    // Qt shortens a button's text ("Open ..." would read "Open "); the caption stays whole.
    item->setIconText(caption);
    item->setEnabled(enabled);
    item->setToolTip(helpTag);
    // Only the Toggle style is checkable. For Wrap, QAction flips the checked state before it
    // emits triggered.
    item->setCheckable(style == Style::Toggle);
    addAction(item);
    // widgetForAction returns the button only after addAction, so this step must come after it.
    // The ToolTip event goes to the button widget, not to the action, which is why the button is
    // filtered.
    if (helpTag.isEmpty()) {
        if (QWidget *button = widgetForAction(item)) {
            button->installEventFilter(this);
            mWithoutHelpTag.insert(button);
        }
    }
    // setDropDownMenu sets this popup mode again, so a split button results whichever runs first.
    if (style == Style::DropDown) {
        if (auto *button = qobject_cast<QToolButton *>(widgetForAction(item)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // A disabled QAction does not trigger, so a disabled button emits nothing.
    connect(item, &QAction::triggered, this, [this, item] { emit Action(item); });
    // Buttons and dividers share this list, so it holds all eighteen entries in the order they
    // were added.
    mItems.append(item);
    return item;
}

// Separators come from QToolBar itself. Spaces are plain widgets that addWidget wraps in an
// action, so every divider is also a QAction in mItems.
QAction *Toolbar1::addDivider(const QString &name, Style style)
{
    QAction *divider = nullptr;
    if (style == Style::Separator) {
        divider = addSeparator();
    } else {
        auto *space = new QWidget(this);
        // With a 4-pixel fixed width, the eight dividers stay small. The Expanding policy of the
        // single FlexibleSpace takes all leftover width, which pushes ToolItem2 and About to the
        // right end.
        if (style == Style::FixedSpace)
            space->setFixedWidth(kFixedSpaceWidth);
        else
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        divider = addWidget(space);
    }
    divider->setObjectName(name);
    // Every divider gets the same text, so only objectName tells them apart in Item().
    divider->setText(QStringLiteral("Untitled"));
    mItems.append(divider);
    return divider;
}

bool Toolbar1::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the ToolTip event for buttons without a help tag; every other event
    // goes on to QToolBar.
    if (event->type() == QEvent::ToolTip && mWithoutHelpTag.contains(watched))
        return true;
    return QToolBar::eventFilter(watched, event);
}

QAction *Toolbar1::Item(const QString &name) const
{
    // This is a linear search that returns the first match. For example, "TBQUIT" finds tbQuit,
    // and divider names such as "toolitem6" are found too.
    for (QAction *item : mItems) {
        if (item->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

void Toolbar1::setDropDownMenu(QAction *item, QMenu *menu)
{
    // A null item, or an action with no QToolButton, leaves everything unchanged.
    auto *button = item ? qobject_cast<QToolButton *>(widgetForAction(item)) : nullptr;
    if (!button)
        return;
    // This runs only when a different menu, or null, replaces an existing one. The old menu is
    // deleted only if the toolbar owns it; a menu owned by the caller is left alone.
    if (QMenu *previous = button->menu(); previous && previous != menu) {
        disconnect(mMenuConnections.take(item));
        if (previous->parent() == this)
            previous->deleteLater();
    }
    // Passing null removes the button's menu and returns before any connection is made.
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    if (!menu)
        return;
    // The window flags are passed along because setParent() alone would reset them, and the menu
    // would lose its popup kind.
    if (!menu->parent())
        menu->setParent(this, menu->windowFlags());
    // If the same menu is given again, this drops the earlier link, so one choice emits one
    // signal. take() yields an empty connection when none is stored, and disconnecting that does
    // nothing.
    disconnect(mMenuConnections.take(item));
    mMenuConnections.insert(item,
                            connect(menu, &QMenu::triggered, this, [this, item](QAction *entry) {
                                emit DropDownMenuAction(item, entry);
                            }));
}
