#pragma once

#include "shell/WindowMain.h"
#include "views/ContainerFooter.h"

#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QStringList>

// The main window with its two file dialogs and its message box answered in advance, so that
// the flows run without a person. Each message box is recorded with what stood at the moment
// it was shown.
class AnsweredWindow : public WindowMain
{
public:
    struct Shown
    {
        QString message;
        QString explanation;
        bool waitCursor = false;
        QString status;
    };

    // The files the dialogs give; an empty name is a cancelled dialog.
    QString fileToOpen;
    QString fileToSave;
    // Whether the save dialog was asked, and the name it was given to propose.
    bool saveAsked = false;
    QString proposedName;
    QList<Shown> shown;

    QStringList messages() const
    {
        QStringList texts;
        for (const Shown &box : shown)
            texts.append(box.message);
        return texts;
    }

    // Answers with the action button.
    int ShowMessage(const QString &message, const QString &, bool, const QString &explanation,
                    QWidget *) override
    {
        shown.append({ message, explanation, QGuiApplication::overrideCursor() != nullptr,
                       ContainerFooter1()->StatusText() });
        return 1;
    }

protected:
    QString ChooseFileToOpen() override { return fileToOpen; }
    QString ChooseFileToSave(const QString &proposed) override
    {
        saveAsked = true;
        proposedName = proposed;
        return fileToSave;
    }
};
