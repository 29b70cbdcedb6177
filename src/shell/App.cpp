#include "App.h"

#include "MenuBar1.h"
#include "core/AppVersion.h"

App::App(int &argc, char **argv)
    : QApplication(argc, argv)
    , mMajorVersion(AppVersion::Major)
    , mMinorVersion(AppVersion::Minor)
    , mPatchVersion(AppVersion::Patch)
    , mNonReleaseVersion(AppVersion::NonRelease)
    , mStageCode(AppVersion::Stage)
    , mNotice(AppVersion::Notice)
    , mSecondText(AppVersion::SecondText)
    , mDescription(AppVersion::Description)
{
    setApplicationName(QStringLiteral("Vexlor"));
    setApplicationVersion(QString::number(mMajorVersion) + QLatin1Char('.')
                          + QString::number(mMinorVersion) + QLatin1Char('.')
                          + QString::number(mPatchVersion));
    // Qt has no separate "application opened" event: the application is open once it is
    // constructed, and running it here guarantees the setting before the first window shows.
    Event_Open();
}

App::~App()
{
    // Widgets must go before the application object; a bar that no window owns is ours.
    if (mMenuBar && !mMenuBar->parent())
        delete mMenuBar.data();
}

App *App::Instance()
{
    return qobject_cast<App *>(QCoreApplication::instance());
}

void App::Event_Open()
{
    setQuitOnLastWindowClosed(true);
}

void App::setMenuBar1(MenuBar1 *bar)
{
    mMenuBar = bar;
}

MenuBar1 *App::menuBar1() const
{
    return mMenuBar.data();
}
