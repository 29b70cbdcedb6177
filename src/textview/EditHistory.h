#pragma once

#include <QByteArray>

#include <deque>

// The undo history of a text's edits. Each step says what the user's edits did at one place:
// `removed` bytes at `position` were replaced by `added`. Edits that continue one another join
// the last step; the oldest steps go once there are too many or they hold too many bytes.
class EditHistory
{
public:
    // How an edit may join the last step: Typing that continues where the last typing ended;
    // Deleting next to the last deletion, before it (Backspace) or at it (Delete); Never.
    // Typed text holding a line break ends its step, as the line it typed is done.
    enum class Join { Typing, Deleting, Never };

    struct Step
    {
        qsizetype position = 0;
        QByteArray removed;
        QByteArray added;
    };

    void clear();
    // Records an edit already made to a text now `textSize` bytes long. The steps that could be
    // redone go.
    void record(qsizetype position, QByteArray removed, QByteArray added, Join join,
                qsizetype textSize);
    // The next edit starts a step of its own.
    void breakGroup();

    bool canUndo() const;
    bool canRedo() const;
    // The step to take back (or make again); only when canUndo() (canRedo()).
    const Step &undo();
    const Step &redo();

private:
    bool join(qsizetype position, const QByteArray &removed, const QByteArray &added, Join join);
    void trim(qsizetype textSize);
    static qsizetype bytesOf(const Step &step);

    std::deque<Step> mSteps;
    // The steps before this one are done; those from it on can be redone.
    std::size_t mDone = 0;
    // How the next edit may join the last step.
    Join mOpen = Join::Never;
    qsizetype mBytes = 0;
};
