#pragma once

#include "WaitCursor.h"

#include <QString>

#include <new>
#include <optional>
#include <utility>

class WindowMain;
struct BufferView;

// One run of a command on the main window's data, with the steps the commands share written
// once: the start (wait cursor, please-wait status, pending events let run), the work under an
// out-of-memory guard, the commit (undo snapshot, new buffer, the view that shows it) and the
// end (cursor cleared, closing status). Each command calls the steps it has, in its own order,
// and keeps only what is its own.
class CommandRun
{
public:
    enum class Start {
        Quietly, // no cursor, no status, no pending events (clear, undo)
        LettingEventsRun, // pending events only (hash)
        Waiting, // wait cursor, then the status when one is given, then pending events
    };
    CommandRun(WindowMain &window, Start start, const QString &pleaseWait = QString());
    CommandRun(const CommandRun &) = delete;
    CommandRun &operator=(const CommandRun &) = delete;

    // Runs the work. When memory runs out, `restore` first puts back what the work changed,
    // then the wait cursor ends and the user is told; the result is false and the command stops
    // with the data, the views and the undo history as they were.
    template<typename Work, typename Restore>
    bool Compute(const QString &what, Work &&work, Restore &&restore)
    {
        try {
            work();
            return true;
        } catch (const std::bad_alloc &) {
            restore();
            OutOfMemory(what);
            return false;
        }
    }
    template<typename Work> bool Compute(const QString &what, Work &&work)
    {
        return Compute(what, std::forward<Work>(work), [] {});
    }

    // Undo snapshot of the current buffer (which refreshes the toolbar), then the new buffer
    // and its view.
    void Commit(const BufferView &next);
    // Clears the application's wait cursor (no cursor is imposed any more).
    void EndWaiting();
    // Clears the wait cursor, then shows the closing status.
    void Finish(const QString &status);

private:
    void OutOfMemory(const QString &what);
    // Lets paint and other non-input events run inside a command without starting another one.
    static void LetPendingEventsRun();

    WindowMain &mWindow;
    std::optional<WaitCursor> mWait;
};
