#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QToolBar>

class QAction;
class QMenu;

// The main window's toolbar: ten buttons in five groups, divided by separator lines and spaces,
// with About pushed to the right end. Encode, Decode and Hash are split buttons: a click on
// the button runs its default, the arrow opens a menu of every variant.
class Toolbar1 : public QToolBar
{
    Q_OBJECT
public:
    explicit Toolbar1(QWidget *parent = nullptr);

    // The ten buttons: QAction with objectName = the item name, text = caption, toolTip = help
    // tag, icon from NamedImages.
    QAction *tbQuit() const { return mQuit; }
    QAction *tbOpenFile() const { return mOpenFile; }
    QAction *tbSaveFile() const { return mSaveFile; }
    QAction *tbEncode() const { return mEncode; }
    QAction *tbDecode() const { return mDecode; }
    QAction *tbHash() const { return mHash; }
    QAction *tbUndo() const { return mUndo; }
    QAction *tbClear() const { return mClear; }
    QAction *tbWrapText() const { return mWrapText; }
    QAction *tbAbout() const { return mAbout; }

    // All eighteen items in display order, dividers (ToolItem1 ...) included.
    QList<QAction *> Items() const { return mItems; }
    // The item of this name, compared without regard to letter case; nullptr when none.
    QAction *Item(const QString &name) const;

    // Gives a split button (tbEncode, tbDecode, tbHash) its menu; a menu without a parent is
    // taken over by the toolbar. A later call replaces the earlier menu.
    void setDropDownMenu(QAction *item, QMenu *menu);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A button was clicked; for tbWrapText its checked state has already changed.
    void Action(QAction *item);
    // An entry of item's drop-down menu was chosen.
    void DropDownMenuAction(QAction *item, QAction *entry);

private:
    enum class Style { PushButton, Toggle, DropDown, Separator, FixedSpace, FlexibleSpace };

    QAction *addItem(const QString &name, const QString &caption, Style style, bool enabled,
                     const QString &helpTag, const QPixmap &icon);
    QAction *addDivider(const QString &name, Style style);

    QList<QAction *> mItems;
    // Buttons without a help tag: Qt would show their caption as the tooltip instead.
    QSet<QObject *> mWithoutHelpTag;
    QHash<QAction *, QMetaObject::Connection> mMenuConnections;
    QAction *mQuit = nullptr;
    QAction *mOpenFile = nullptr;
    QAction *mSaveFile = nullptr;
    QAction *mEncode = nullptr;
    QAction *mDecode = nullptr;
    QAction *mHash = nullptr;
    QAction *mUndo = nullptr;
    QAction *mClear = nullptr;
    QAction *mWrapText = nullptr;
    QAction *mAbout = nullptr;
};
