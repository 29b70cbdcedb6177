/*
 * Carries out the steps a command run shares on the main window: the constructor starts it, Commit
 * stores the undo snapshot before swapping in the new buffer and view, and Finish or OutOfMemory
 * end the wait before reporting.
 */
#include "CommandRun.h"

#include "WindowMain.h"

#include "core/BufferView.h"

#include <QCoreApplication>

CommandRun::CommandRun(WindowMain &window, Start start, const QString &pleaseWait)
    : mWindow(window)
{
    if (start == Start::Quietly)
        return;
    if (start == Start::Waiting) {
        mWait.emplace();
        if (!pleaseWait.isEmpty())
            mWindow.ShowStatus(pleaseWait);
    }
    // Reached for LettingEventsRun and Waiting alike; for Waiting it runs after the cursor and
    // status are set, so these can show before the work begins.
    LetPendingEventsRun();
}

void CommandRun::Commit(const BufferView &next)
{
    // Stored before setRawData replaces the buffer, so the snapshot holds the old data.
    mWindow.UndoStore();
    mWindow.setRawData(next.buffer);
    mWindow.ApplyView(next);
}

void CommandRun::EndWaiting()
{
    mWait.reset();
}

void CommandRun::Finish(const QString &status)
{
    EndWaiting();
    mWindow.ShowStatus(status);
}

void CommandRun::OutOfMemory(const QString &what)
{
    EndWaiting();
    const QString message = QStringLiteral("Not enough memory to ") + what + QLatin1Char('.');
    mWindow.ShowStatus(message);
    mWindow.ShowMessage(
        message, QStringLiteral("OK"), false,
        QStringLiteral("The data, the views and the undo history are as they were."), &mWindow);
}

void CommandRun::LetPendingEventsRun()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
