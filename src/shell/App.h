#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

class MenuBar1;

// Vexlor's application object. It carries the version data and holds the shared menu bar, and
// when it opens it makes the application quit once its last window has closed.
class App : public QApplication
{
    Q_OBJECT
public:
    // Sets the version data and then opens the application (Event_Open), so quitting on the
    // last window's close is on before any window exists.
    App(int &argc, char **argv);
    ~App() override;

    // The running application object, or nullptr when the running application is not an App.
    static App *Instance();

    // Runs when the application opens: switches on quitting when the last window closes.
    void Event_Open();

    qint64 MajorVersion() const { return mMajorVersion; }
    qint64 MinorVersion() const { return mMinorVersion; }
    qint64 PatchVersion() const { return mPatchVersion; }
    qint64 NonReleaseVersion() const { return mNonReleaseVersion; }
    qint64 StageCode() const { return mStageCode; }
    QString Notice() const { return mNotice; }
    QString SecondText() const { return mSecondText; }
    QString Description() const { return mDescription; }

    // The menu bar shared by the application and the main window. While no window has taken
    // the bar over (made itself its parent), the application deletes it when it ends.
    void setMenuBar1(MenuBar1 *bar);
    MenuBar1 *menuBar1() const;

private:
    qint64 mMajorVersion;
    qint64 mMinorVersion;
    qint64 mPatchVersion;
    qint64 mNonReleaseVersion;
    qint64 mStageCode;
    QString mNotice;
    QString mSecondText;
    QString mDescription;
    QPointer<MenuBar1> mMenuBar;
};
