/*
 * Tests the Toolbar1 toolbar, either alone or placed in a QMainWindow the way the application uses
 * it. The first tests check the eighteen items in order: caption, enabled state, kind, icon and
 * tooltip, lookup by name in any letter case, the named accessors, and the bar's fixed look. Later
 * tests drive real mouse clicks and keyboard picks through QTest and watch the Action and
 * DropDownMenuAction signals with QSignalSpy. They cover disabled buttons, the Wrap toggle, menu
 * choices, and menus that have been replaced. The last two tests check the layout at fixed window
 * widths: About pushed to the right end by the flexible space, and every item fitting at the
 * design width.
 */
#include "shell/Toolbar1.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

// The sort of item each items_data row expects, stored in an int column. Push, Toggle and DropDown
// have a button with an icon, Line is a separator, and the two spaces are neither.
enum Kind { Push, Toggle, DropDown, Line, FixedSpace, FlexibleSpace };

// widgetForAction gives the widget the toolbar made for the action, and qobject_cast turns
// anything that is not a QToolButton into null, so items can check that a button really exists.
QToolButton *buttonOf(Toolbar1 &bar, QAction *item)
{
    return qobject_cast<QToolButton *>(bar.widgetForAction(item));
}

// A drop-down menu as the main window builds it: entries carrying their selector as data.
QMenu *menuWith(const QStringList &selectors)
{
    // The menu has no parent when made; setDropDownMenu is expected to take it over (checked in
    // menuChoiceEmitsDropDownMenuAction). Entry text is the upper-cased selector, while the data
    // keeps the selector as given, which is what the menu-choice test compares.
    auto *menu = new QMenu;
    for (const QString &selector : selectors)
        menu->addAction(selector.toUpper())->setData(selector);
    return menu;
}

// A click on the main part of a split button, away from its arrow.
void clickMainPart(QToolButton *button)
{
    // x = 4 keeps the click at the left edge, away from the arrow of a MenuButtonPopup. A click at
    // width - 3 lands on the arrow instead and opens the menu.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, button->height() / 2));
}

} // namespace

class TestToolbar1 : public QObject
{
    Q_OBJECT
private slots:
    void items_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("toolTip");
        const QString untitled = QStringLiteral("Untitled");
        // Each row takes the next index, so the order of the row calls below must be the toolbar's
        // item order; index 5, for example, is the sixth item, ToolItem8.
        int i = 0;
        auto row = [&i](const char *name, const QString &caption, Kind kind, bool enabled,
                        const QString &tip) {
            QTest::newRow(name) << i++ << QString::fromLatin1(name) << caption << int(kind)
                                << enabled << tip;
        };
        row("tbQuit", QStringLiteral("Quit"), Push, true, QStringLiteral("Close the application."));
        row("ToolItem1", untitled, Line, true, QString());
        row("ToolItem4", untitled, FixedSpace, true, QString());
        row("tbOpenFile", QStringLiteral("Open ..."), Push, true,
            QStringLiteral("Select file to load"));
        row("tbSaveFile", QStringLiteral("Save ..."), Push, false,
            QStringLiteral("Save current data to file."));
        row("ToolItem8", untitled, Line, true, QString());
        row("ToolItem5", untitled, FixedSpace, true, QString());
        row("tbEncode", QStringLiteral("Encode"), DropDown, false,
            QStringLiteral("Encode current data using the selected encoder (default: base64)."));
        row("tbDecode", QStringLiteral("Decode"), DropDown, false,
            QStringLiteral("Decode current text using the selected decoder to its original "
                           "representation (default: base64)."));
        row("tbHash", QStringLiteral("Hash"), DropDown, false,
            QStringLiteral("Generate hash value for loaded/entered data (default: MD5)."));
        row("ToolItem7", untitled, FixedSpace, true, QString());
        row("ToolItem3", untitled, Line, true, QString());
        // No help tag of its own: the action reports its caption, but the button shows no tooltip
        // (see onlyButtonsWithAHelpTagShowATooltip).
        row("tbUndo", QStringLiteral("Undo"), Push, false, QStringLiteral("Undo"));
        row("tbClear", QStringLiteral("Clear"), Push, true,
            QStringLiteral("Clear all text and internal buffers."));
        row("tbWrapText", QStringLiteral("Wrap"), Toggle, true,
            QStringLiteral("Warp lines on window border."));
        row("ToolItem6", untitled, FlexibleSpace, true, QString());
        row("ToolItem2", untitled, Line, true, QString());
        row("tbAbout", QStringLiteral("About"), Push, true,
            QStringLiteral("About this application"));
    }

    void items()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, kind);
        QFETCH(bool, enabled);
        QFETCH(QString, toolTip);

        Toolbar1 bar;
        QCOMPARE(bar.Items().size(), 18);
        QAction *item = bar.Items().at(index);
        QCOMPARE(item->objectName(), name);
        QCOMPARE(item->text(), caption);
        QCOMPARE(item->isEnabled(), enabled);
        // Both case forms must find the same action, so lookup by name ignores letter case.
        QCOMPARE(bar.Item(name.toUpper()), item);
        QCOMPARE(bar.Item(name.toLower()), item);
        QCOMPARE(item->isCheckable(), kind == Toggle);
        QVERIFY(!item->isChecked());
        QCOMPARE(item->isSeparator(), kind == Line);

        const bool isButton = kind == Push || kind == Toggle || kind == DropDown;
        // Only real buttons carry an icon; separators and the fixed and flexible spaces have a
        // null icon.
        QCOMPARE(item->icon().isNull(), !isButton);
        if (isButton) {
            QCOMPARE(item->toolTip(), toolTip);
            QToolButton *button = buttonOf(bar, item);
            QVERIFY(button);
            QCOMPARE(button->text(), caption); // shown whole, "Open ..." included
            // Drop-down items become split buttons, with a main part and an arrow. All other
            // buttons keep DelayedPopup, the QToolButton default.
            QCOMPARE(button->popupMode(),
                     kind == DropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
        }
    }

    void onlyButtonsWithAHelpTagShowATooltip()
    {
        QMainWindow window;
        auto *bar = new Toolbar1(&window);
        window.addToolBar(bar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Sends a tooltip help event to the button at its point (2, 2) and reads the text only if
        // a tooltip is actually visible, otherwise an empty string. It then hides the tooltip so
        // the next call starts with none shown.
        const auto tooltipOf = [bar](QAction *item) {
            QWidget *button = bar->widgetForAction(item);
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(button, &help);
            const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
            QToolTip::hideText();
            return shown;
        };
        // The Undo action reports "Undo" as its tooltip, yet its button shows nothing, while
        // Clear, which has its own help text, shows it.
        QCOMPARE(tooltipOf(bar->tbUndo()), QString());
        QCOMPARE(tooltipOf(bar->tbClear()), QStringLiteral("Clear all text and internal buffers."));
    }

    void buttonAccessors()
    {
        Toolbar1 bar;
        const QList<QPair<QAction *, const char *>> pairs {
            { bar.tbQuit(), "tbQuit" },         { bar.tbOpenFile(), "tbOpenFile" },
            { bar.tbSaveFile(), "tbSaveFile" }, { bar.tbEncode(), "tbEncode" },
            { bar.tbDecode(), "tbDecode" },     { bar.tbHash(), "tbHash" },
            { bar.tbUndo(), "tbUndo" },         { bar.tbClear(), "tbClear" },
            { bar.tbWrapText(), "tbWrapText" }, { bar.tbAbout(), "tbAbout" }
        };
        for (const auto &[item, name] : pairs)
            QCOMPARE(item, bar.Item(QString::fromLatin1(name)));
        // An unknown name yields nullptr rather than any item.
        QCOMPARE(bar.Item(QStringLiteral("tbNothing")), nullptr);
    }

    void look()
    {
        Toolbar1 bar;
        QCOMPARE(bar.iconSize(), QSize(32, 32));
        QCOMPARE(bar.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(!bar.isMovable());
        QVERIFY(!bar.isFloatable());
    }

    void clickEmitsAction_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : { "tbQuit", "tbOpenFile", "tbSaveFile", "tbEncode", "tbDecode",
                                  "tbHash", "tbUndo", "tbClear", "tbAbout" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void clickEmitsAction()
    {
        QFETCH(QString, name);
        Toolbar1 bar;
        QAction *item = bar.Item(name);
        // Enabling the item lets the initially disabled ones (Save, Encode, Decode, Hash, Undo) be
        // clicked. The three menus give the drop-down buttons an arrow part, so the click must
        // reach Action and never DropDownMenuAction.
        item->setEnabled(true);
        bar.setDropDownMenu(bar.tbEncode(), menuWith({ QStringLiteral("to_hex") }));
        bar.setDropDownMenu(bar.tbDecode(), menuWith({ QStringLiteral("from_hex") }));
        bar.setDropDownMenu(bar.tbHash(), menuWith({ QStringLiteral("to_sha1") }));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        QSignalSpy action(&bar, &Toolbar1::Action);
        QSignalSpy dropDown(&bar, &Toolbar1::DropDownMenuAction);
        clickMainPart(buttonOf(bar, item));
        QCOMPARE(action.count(), 1);
        QCOMPARE(action.at(0).at(0).value<QAction *>(), item);
        QCOMPARE(dropDown.count(), 0);
    }

    void disabledButtonStaysSilent_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : { "tbSaveFile", "tbEncode", "tbHash", "tbUndo" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void disabledButtonStaysSilent()
    {
        QFETCH(QString, name);
        Toolbar1 bar;
        bar.setDropDownMenu(bar.tbEncode(), menuWith({ QStringLiteral("to_hex") }));
        bar.setDropDownMenu(bar.tbHash(), menuWith({ QStringLiteral("to_sha1") }));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QAction *item = bar.Item(name);
        // These four start disabled, as items_data lists them.
        QVERIFY(!item->isEnabled());

        QSignalSpy action(&bar, &Toolbar1::Action);
        clickMainPart(buttonOf(bar, item));
        // Neither a mouse click nor a direct trigger of a disabled QAction may reach the Action
        // signal.
        item->trigger();
        QCOMPARE(action.count(), 0);
    }

    void wrapTogglesBeforeAction()
    {
        Toolbar1 bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QList<bool> checkedWhenReported;
        // Records the checked state at the moment of each report. The expected {true, false} after
        // two clicks means the toggle has flipped before Action is emitted.
        connect(&bar, &Toolbar1::Action, this, [&](QAction *item) {
            QCOMPARE(item, bar.tbWrapText());
            checkedWhenReported.append(item->isChecked());
        });
        QToolButton *button = buttonOf(bar, bar.tbWrapText());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(checkedWhenReported, (QList<bool> { true, false }));
    }

    void menuChoiceEmitsDropDownMenuAction_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("selectors");
        QTest::addColumn<int>("choice");
        QTest::newRow("encode") << QStringLiteral(
            "tbEncode") << QStringList { QStringLiteral("to_base64"), QStringLiteral("to_hex") }
                                << 1;
        QTest::newRow("decode") << QStringLiteral("tbDecode")
                                << QStringList { QStringLiteral("from_base64") } << 0;
        QTest::newRow("hash") << QStringLiteral("tbHash")
                              << QStringList { QStringLiteral("to_crc32"), QStringLiteral("to_md5"),
                                               QStringLiteral("to_SHA3_256") }
                              << 2;
    }

    // Opens the menu with the button's arrow and picks an entry with the keyboard, as a user.
    void menuChoiceEmitsDropDownMenuAction()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, selectors);
        QFETCH(int, choice);

        QMainWindow window;
        auto *bar = new Toolbar1(&window);
        window.addToolBar(bar);
        QAction *item = bar->Item(name);
        item->setEnabled(true);
        QMenu *menu = menuWith(selectors);
        bar->setDropDownMenu(item, menu);
        QCOMPARE(menu->parent(), bar); // taken over by the toolbar
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QSignalSpy action(bar, &Toolbar1::Action);
        QSignalSpy dropDown(bar, &Toolbar1::DropDownMenuAction);
        bool menuOpened = false;
        // A zero-delay timer runs once the event loop turns, which happens while the popup opened
        // by the arrow click is showing. It records whether the active popup is this menu, presses
        // Down choice + 1 times (the first Down reaches entry 0), then Return. For choice 2 that
        // is three Downs, landing on "to_SHA3_256".
        QTimer::singleShot(0, this, [&] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            menuOpened = popup == menu;
            if (!popup)
                return;
            for (int i = 0; i <= choice; ++i)
                QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        });
        QToolButton *button = buttonOf(*bar, item);
        // width - 3 lands on the arrow of the split button, which opens the menu instead of
        // running the action.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                          QPoint(button->width() - 3, button->height() / 2));
        // Polls until the menu has closed after Return, so the signal counts below are final.
        QTRY_VERIFY(!menu->isVisible());

        QVERIFY(menuOpened);
        QCOMPARE(action.count(), 0);
        QCOMPARE(dropDown.count(), 1);
        QCOMPARE(dropDown.at(0).at(0).value<QAction *>(), item);
        auto *entry = dropDown.at(0).at(1).value<QAction *>();
        // The second signal argument is the chosen entry, and its data must be the selector at the
        // chosen index.
        QCOMPARE(entry->data().toString(), selectors.at(choice));
    }

    void replacedMenuNoLongerReports_data()
    {
        QTest::addColumn<bool>("ownedByOther");
        QTest::newRow("menu handed to the toolbar") << false;
        QTest::newRow("menu kept by another owner") << true;
    }

    void replacedMenuNoLongerReports()
    {
        QFETCH(bool, ownedByOther);
        Toolbar1 bar;
        QWidget otherOwner;
        QMenu *first = menuWith({ QStringLiteral("to_hex") });
        if (ownedByOther)
            first->setParent(&otherOwner, first->windowFlags());
        QMenu *second = menuWith({ QStringLiteral("to_url") });
        bar.setDropDownMenu(bar.tbEncode(), first);
        // QPointer becomes null when the menu is destroyed, so its life can be checked after
        // deferred deletes run.
        const QPointer<QMenu> firstAlive(first);
        QAction *oldEntry = first->actions().at(0);
        bar.setDropDownMenu(bar.tbEncode(), second);

        // The replaced menu is not destroyed while a choice from it may still be under way, so
        // its entry can still be chosen: it must not report any more.
        QVERIFY(firstAlive);
        QSignalSpy dropDown(&bar, &Toolbar1::DropDownMenuAction);
        // The old menu's entry still exists after the replacement, but triggering it must not
        // reach the toolbar's signal.
        oldEntry->trigger();
        QCOMPARE(dropDown.count(), 0);
        second->actions().at(0)->trigger();
        QCOMPARE(dropDown.count(), 1);
        QCOMPARE(dropDown.at(0).at(0).value<QAction *>(), bar.tbEncode());
        QCOMPARE(dropDown.at(0).at(1).value<QAction *>(), second->actions().at(0));

        // Once events have run, a menu the toolbar held is gone; one that belongs elsewhere is
        // left to its owner.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Expected: a menu the toolbar took over is destroyed by now, while one with another
        // parent is still alive.
        QCOMPARE(firstAlive.isNull(), !ownedByOther);
        if (ownedByOther) {
            // Even after the deferred deletes, the surviving menu's entry stays disconnected: the
            // count stays at 1, from the second menu's trigger above.
            oldEntry->trigger();
            QCOMPARE(dropDown.count(), 1);
        }
    }

    void aboutSitsAtTheRightEnd()
    {
        QMainWindow window;
        auto *bar = new Toolbar1(&window);
        window.addToolBar(bar);
        // At 1100 pixels there is enough spare room for the flexible space to grow past 200
        // pixels.
        window.resize(1100, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QWidget *flexible = bar->widgetForAction(bar->Item(QStringLiteral("ToolItem6")));
        QWidget *fixed = bar->widgetForAction(bar->Item(QStringLiteral("ToolItem4")));
        QWidget *about = bar->widgetForAction(bar->tbAbout());
        QWidget *wrap = bar->widgetForAction(bar->tbWrapText());
        QVERIFY(flexible && fixed && about && wrap);
        // The fixed space is exactly 4 pixels wide.
        QCOMPARE(fixed->width(), 4);
        // The flexible space takes up the room between Wrap and About.
        QVERIFY(flexible->width() > 200);
        QVERIFY(wrap->geometry().right() < flexible->geometry().left());
        QVERIFY(flexible->geometry().right() < about->geometry().left());
        // About's right edge must lie within 30 pixels of the bar's right end.
        QVERIFY(about->geometry().right() > bar->width() - 30);
    }

    // At the main window's design width no button is pushed into the toolbar's overflow menu.
    void allButtonsFitTheDesignWidth()
    {
        QMainWindow window;
        auto *bar = new Toolbar1(&window);
        window.addToolBar(bar);
        bar->setDropDownMenu(bar->tbEncode(), menuWith({ QStringLiteral("to_hex") }));
        bar->setDropDownMenu(bar->tbDecode(), menuWith({ QStringLiteral("from_hex") }));
        bar->setDropDownMenu(bar->tbHash(), menuWith({ QStringLiteral("to_md5") }));
        // The design width is 632. Each item's widget must be visible and end inside the bar,
        // since an item moved to the overflow menu would fail the visibility check.
        window.resize(632, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QAction *item : bar->Items()) {
            QWidget *widget = bar->widgetForAction(item);
            QVERIFY2(widget && widget->isVisible(), qPrintable(item->objectName()));
            QVERIFY(widget->geometry().right() < bar->width());
        }
    }
};

// QTEST_MAIN creates a full QApplication, which the shown windows, popups and tooltips need.
QTEST_MAIN(TestToolbar1)
#include "tst_toolbar1.moc"
