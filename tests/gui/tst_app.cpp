/*
 * Runs the application's tests under an App that main() builds itself, so that App::Instance() and
 * qApp name that object. The slots run in the order they are declared: the first reads the quit
 * setting untouched, the next leaves it switched on, and the last needs it on so that closing its
 * window ends the event loop. main() then checks through a QPointer that the menu bar set during
 * the tests lives exactly as long as the application.
 */
#include "shell/App.h"
#include "shell/MenuBar1.h"

#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>

class TestApp : public QObject
{
    Q_OBJECT
private slots:
    // Runs first, before anything changes the setting.
    void quitsOnLastWindowCloseFromTheStart()
    {
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    }

    void eventOpenSwitchesQuittingOn()
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // Event_Open() must switch quitting back on, since it was just set off.
        App::Instance()->Event_Open();
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    }

    void instanceIsTheRunningApplication()
    {
        QVERIFY(App::Instance());
        QCOMPARE(App::Instance(), qApp);
    }

    void versionData()
    {
        const App *app = App::Instance();
        QCOMPARE(app->MajorVersion(), qint64(1));
        QCOMPARE(app->MinorVersion(), qint64(2));
        QCOMPARE(app->PatchVersion(), qint64(0));
        QCOMPARE(app->NonReleaseVersion(), qint64(86));
        QCOMPARE(app->StageCode(), qint64(3));
        QCOMPARE(app->Description(), QStringLiteral("A simple Base64 en-/decode utility."));
        QCOMPARE(app->Notice().count(QLatin1Char('\n')), 1);
        QVERIFY(app->SecondText().isEmpty());
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.2.0"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vexlor"));
        QVERIFY(QCoreApplication::organizationName().isEmpty());
    }

    void holdsTheSharedMenuBar()
    {
        App *app = App::Instance();
        QCOMPARE(app->menuBar1(), nullptr);
        app->setMenuBar1(MenuBar1::Instance());
        QCOMPARE(app->menuBar1(), MenuBar1::Instance());
        {
            // The main window uses the same bar, and takes it with it when it goes.
            QMainWindow window;
            // The window takes ownership of the bar and deletes it at the end of this scope, so
            // the app's pointer reads null afterwards.
            window.setMenuBar(app->menuBar1());
            QCOMPARE(window.menuBar(), MenuBar1::Instance());
        }
        QCOMPARE(app->menuBar1(), nullptr);
        // A new bar that no window takes over is deleted with the application: main() checks.
        app->setMenuBar1(MenuBar1::Instance());
        QVERIFY(app->menuBar1());
        QCOMPARE(app->menuBar1()->parent(), nullptr);
    }

    void closingTheLastWindowEndsTheEventLoop()
    {
        auto *window = new QMainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The close fires only once exec() below runs the loop; the window is the last one, so the
        // loop quits with 0.
        QTimer::singleShot(0, window, &QWidget::close);
        // Guards the test against a loop that never ends; the result tells which way it went.
        QTimer guard;
        guard.setSingleShot(true);
        // Exit code 1 after ten seconds tells the comparison the close never ended the loop.
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

int main(int argc, char *argv[])
{
    int result = 0;
    QPointer<MenuBar1> heldBar;
    {
        App app(argc, argv);
        TestApp test;
        result = QTest::qExec(&test, argc, argv);
        // Read while the App still lives; the QPointer turns null once the bar is deleted.
        heldBar = app.menuBar1();
        if (result == 0 && !heldBar) {
            qWarning("FAIL: the application holds no menu bar at its end");
            return 1;
        }
    }
    // Widgets must not outlive the application object.
    if (result == 0 && heldBar) {
        qWarning("FAIL: the menu bar no window owned outlived the application");
        return 1;
    }
    return result;
}

#include "tst_app.moc"
