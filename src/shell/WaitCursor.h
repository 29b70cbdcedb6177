#pragma once

#include <QCursor>
#include <QGuiApplication>

// Shows the wait cursor for as long as it lives (or until release()), so every way out of a
// command puts the cursor back: the override stack always stays balanced.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { release(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    void release()
    {
        if (mActive) {
            mActive = false;
            QGuiApplication::restoreOverrideCursor();
        }
    }

private:
    bool mActive = true;
};
