#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;

// The small window that shows one computed digest, centred under the title "Hash Value",
// modally within the main window until the user presses "OK" or closes it.
class WindowShowHash : public QDialog
{
    Q_OBJECT
public:
    // The single instance: made on first use, and made again if it has been destroyed.
    static WindowShowHash *Instance();

    // Replaces the shown text with the given one and shows the window modally within parent.
    // Returns at once; the window stays open until the user closes it.
    void ShowModalWithin(QWidget *parent, const QString &text);

    QLabel *lbTitle() const;
    QTextEdit *tbHashValue() const;
    QPushButton *btnOk() const;

private:
    WindowShowHash();

    QLabel *mLbTitle = nullptr;
    QTextEdit *mTbHashValue = nullptr;
    QPushButton *mBtnOk = nullptr;
};
