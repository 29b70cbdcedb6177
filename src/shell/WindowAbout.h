#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// The about window: logo, name, notice, version and a short description, closed with OK.
class WindowAbout : public QDialog
{
    Q_OBJECT
public:
    // The one about window, created without a parent on the first call. ShowModalWithin()
    // hands it to the main window, which deletes it with itself; the call after that makes a
    // new one.
    static WindowAbout *Instance();

    // Shows the window modal within parent and returns at once. The caller places it with
    // move() beforehand.
    void ShowModalWithin(QWidget *parent);

    QLabel *ImageWell1() const { return mImageWell1; }
    QPushButton *PushButton1() const { return mPushButton1; }
    QLabel *Label1() const { return mLabel1; }
    QLabel *Label2() const { return mLabel2; }
    QLabel *lbAppVersion() const { return mAppVersion; }
    QLabel *lbInfo() const { return mInfo; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    WindowAbout();

    void CreateControls();
    // Sets the version label from the running application's version numbers.
    void Event_Open();

    QLabel *mImageWell1 = nullptr;
    QPushButton *mPushButton1 = nullptr;
    QLabel *mLabel1 = nullptr;
    QLabel *mLabel2 = nullptr;
    QLabel *mAppVersion = nullptr;
    QLabel *mInfo = nullptr;
};
