/*
 * Checks the about window offscreen: its fixed size and title-bar buttons, where each of its six
 * child controls sits and what it shows, how the version line's font follows the application font,
 * and how ShowModalWithin shows, places and fills it. Every case fetches the window through
 * WindowAbout::Instance() and expects the same pointer on each call while the window lives. The
 * version line holds the placeholder "Version" until the window is shown, so cases read it before
 * and after ShowModalWithin. cleanup deletes an unparented window after each case, so the next
 * case gets a newly built one, as goesWithItsParent relies on.
 */
#include "core/AppVersion.h"
#include "shell/App.h"
#include "shell/WindowAbout.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

class TestWindowAbout : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this after every test function. When ShowModalWithin has made a stack
    // QMainWindow the parent, that main window has already deleted the about window on leaving its
    // scope, and Instance() here then yields a fresh unparented one. Either way, only a window
    // with no parent is deleted, so no window is deleted twice.
    void cleanup()
    {
        // Tests that never hand the window to a parent delete it themselves.
        WindowAbout *about = WindowAbout::Instance();
        if (!about->parent())
            delete about;
    }

    // The window is never shown here: size, limits and flags must already be set when Instance()
    // builds it.
    void window()
    {
        WindowAbout *about = WindowAbout::Instance();
        // A second call must return the very same object, not a second window.
        QCOMPARE(WindowAbout::Instance(), about);
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        QCOMPARE(about->size(), QSize(416, 260));
        // Fixed: the user cannot resize it.
        QCOMPARE(about->minimumSize(), QSize(416, 260));
        QCOMPARE(about->maximumSize(), QSize(416, 260));
        // Of these four title-bar hints only the close button may be set, so the window offers
        // closing and nothing else.
        const Qt::WindowFlags flags = about->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    }

    // One row per child control, with its expected rectangle in the about window's own
    // coordinates.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("ImageWell1") << QStringLiteral("ImageWell1") << QRect(29, 25, 68, 68);
        QTest::newRow("PushButton1") << QStringLiteral("PushButton1") << QRect(168, 215, 80, 24);
        QTest::newRow("Label1") << QStringLiteral("Label1") << QRect(130, 20, 137, 36);
        QTest::newRow("Label2") << QStringLiteral("Label2") << QRect(130, 58, 266, 43);
        QTest::newRow("lbAppVersion") << QStringLiteral("lbAppVersion") << QRect(130, 99, 249, 20);
        QTest::newRow("lbInfo") << QStringLiteral("lbInfo") << QRect(30, 130, 360, 80);
    }

    // One body checks all six controls, picked by the row's name.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        WindowAbout *about = WindowAbout::Instance();
        // Maps each row name to its accessor. A name missing here gives nullptr from value(),
        // which fails at QVERIFY rather than crashing at the later calls.
        const QHash<QString, QWidget *> accessors {
            { QStringLiteral("ImageWell1"), about->ImageWell1() },
            { QStringLiteral("PushButton1"), about->PushButton1() },
            { QStringLiteral("Label1"), about->Label1() },
            { QStringLiteral("Label2"), about->Label2() },
            { QStringLiteral("lbAppVersion"), about->lbAppVersion() },
            { QStringLiteral("lbInfo"), about->lbInfo() }
        };
        QWidget *control = accessors.value(name);
        QVERIFY(control);
        QCOMPARE(control->objectName(), name);
        // Each control must be a direct child of the window, not of some inner container, or its
        // geometry would be measured from elsewhere.
        QCOMPARE(control->parentWidget(), about);
        QCOMPARE(control->geometry(), geometry);
        // isVisibleTo asks about visibility relative to the window, so it holds even though the
        // window itself is never shown in this case.
        QVERIFY(control->isVisibleTo(about));
    }

    void contents()
    {
        WindowAbout *about = WindowAbout::Instance();
        // The logo must be exactly the 68 by 68 pixels of ImageWell1's rectangle, so it is drawn
        // unscaled.
        const QPixmap logo = about->ImageWell1()->pixmap();
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.size(), QSize(68, 68));

        QCOMPARE(about->Label1()->text(), QStringLiteral("Vexlor"));
        QCOMPARE(about->Label1()->font().pixelSize(), 20);
        QCOMPARE(about->Label2()->text(), AppVersion::Notice);
        // Exactly one line break: the notice fills two lines of Label2.
        QCOMPARE(about->Label2()->text().count(QLatin1Char('\n')), 1);
        QCOMPARE(about->lbInfo()->text(),
                 QStringLiteral("Encode and decode any kind of data (text or binary) to and from "
                                "base64 or hex. Calculate different hashes for the shown data. "
                                "Please note, only text data will be shown in the editor window."));
        QVERIFY(about->lbInfo()->wordWrap());
        QCOMPARE(about->PushButton1()->text(), QStringLiteral("OK"));
        // Being the default button is what lets the Return key close the window in
        // closeWaysAndReopen.
        QVERIFY(about->PushButton1()->isDefault());
    }

    // The version line uses the small system font: the application's font two pixels smaller.
    void versionFontIsTheSmallSystemFont_data()
    {
        QTest::addColumn<int>("appPixels"); // 0: the platform's default font, as it comes
        QTest::addColumn<int>("versionPixels");
        // Worked: a 16 px application font gives 14 px for the version line and keeps 16 px for
        // the info text.
        QTest::newRow("16 px font") << 16 << 14;
        QTest::newRow("11 px font") << 11 << 9;
        QTest::newRow("default font") << 0 << 0;
    }

    // The application font is changed before Instance() builds the window, so its labels take
    // their fonts from it.
    void versionFontIsTheSmallSystemFont()
    {
        QFETCH(int, appPixels);
        QFETCH(int, versionPixels);
        const QFont saved = QApplication::font();
        if (appPixels > 0) {
            QFont font = saved;
            font.setPixelSize(appPixels);
            QApplication::setFont(font);
        } else {
            // The default font is given in points; its size in pixels is the platform's.
            versionPixels = QFontInfo(saved).pixelSize() - 2;
            // Requires the platform's default to be above 4 px, so the expected version size stays
            // above 2 px.
            QVERIFY(versionPixels > 2);
        }
        WindowAbout *about = WindowAbout::Instance();
        // QFontInfo reports the pixel size the font actually resolved to, which also covers fonts
        // given in points.
        const int shown = QFontInfo(about->lbAppVersion()->font()).pixelSize();
        const int others = QFontInfo(about->lbInfo()->font()).pixelSize();
        // The saved font is restored before any comparison: a failing QCOMPARE leaves the function
        // at once and would otherwise leave the changed font for later cases.
        QApplication::setFont(saved);
        QCOMPARE(shown, versionPixels);
        // Only the version line is smaller; lbInfo keeps the application size, two pixels more.
        QCOMPARE(others, versionPixels + 2);
    }

    void versionSetWhenOpened()
    {
        // Here the running application is a plain QApplication: the built-in numbers stand in.
        QCOMPARE(App::Instance(), nullptr);
        QMainWindow main;
        main.show();
        WindowAbout *about = WindowAbout::Instance();
        // Before showing, the line holds only the placeholder.
        QCOMPARE(about->lbAppVersion()->text(), QStringLiteral("Version"));
        about->ShowModalWithin(&main);
        QCOMPARE(about->lbAppVersion()->text(), QStringLiteral("Version 1.2.0"));
    }

    // The window is moved before it is shown; ShowModalWithin must keep that position and size
    // rather than placing the window itself.
    void showModalWithinParent()
    {
        QMainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        WindowAbout *about = WindowAbout::Instance();
        about->move(123, 45);
        // The next checks run straight after this call, so it must return without waiting for the
        // window to close.
        about->ShowModalWithin(&main);
        // Returns at once with the window up, modal for the main window only.
        QVERIFY(about->isVisible());
        // Still a top-level window after getting a parent: without the window flag it would be
        // drawn inside the main window.
        QVERIFY(about->isWindow());
        QCOMPARE(about->parentWidget(), &main);
        QCOMPARE(about->windowModality(), Qt::WindowModal);
        QCOMPARE(about->pos(), QPoint(123, 45));
        QCOMPARE(about->size(), QSize(416, 260));
        QVERIFY(about->windowFlags() & Qt::WindowCloseButtonHint);
    }

    // The way of closing is coded as an int: 0 clicks OK, 1 presses Return, 2 closes the window.
    void closeWaysAndReopen_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("OK clicked") << 0;
        QTest::newRow("Return key (default button)") << 1;
        QTest::newRow("close button") << 2;
    }

    // Whichever way it closes, the window must only hide: the pointer is compared afterwards, so
    // it must not be destroyed.
    void closeWaysAndReopen()
    {
        QFETCH(int, way);
        QMainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        WindowAbout *about = WindowAbout::Instance();
        about->ShowModalWithin(&main);
        QVERIFY(QTest::qWaitForWindowExposed(about));

        if (way == 0)
            QTest::mouseClick(about->PushButton1(), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(about, Qt::Key_Return);
        else
            QVERIFY(about->close());
        // Each way must hide the window before the reopen.
        QVERIFY(!about->isVisible());

        // Shown again, the version line is set anew.
        about->lbAppVersion()->setText(QStringLiteral("Version"));
        // Resetting the line to the placeholder first proves that the second show writes the
        // version again rather than leaving the old text.
        WindowAbout::Instance()->ShowModalWithin(&main);
        QCOMPARE(WindowAbout::Instance(), about);
        QVERIFY(about->isVisible());
        QCOMPARE(about->lbAppVersion()->text(), QStringLiteral("Version 1.2.0"));
    }

    // The about window becomes a child of the stack QMainWindow, so leaving the inner scope
    // destroys both; the QPointer then reads null.
    void goesWithItsParent()
    {
        QPointer<WindowAbout> first;
        {
            QMainWindow main;
            first = WindowAbout::Instance();
            first->ShowModalWithin(&main);
        }
        QVERIFY(first.isNull());
        // After that, Instance() must build a new window in its initial state: placeholder text
        // and design size.
        WindowAbout *second = WindowAbout::Instance();
        QVERIFY(second);
        QCOMPARE(second->lbAppVersion()->text(), QStringLiteral("Version"));
        QCOMPARE(second->size(), QSize(416, 260));
    }
};

// QTEST_MAIN builds main(), which creates the application object and runs each private slot in
// order, with cleanup after each. The moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestWindowAbout)
#include "tst_windowabout.moc"
