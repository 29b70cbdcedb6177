// The steps the main window's commands share: how a command starts, how running out of memory
// ends it with everything as it was, how a result is committed and how the command ends.

#include "../support/AnsweredWindow.h"
#include "core/BufferView.h"
#include "core/UndoManager.h"
#include "shell/CommandRun.h"
#include "core/SupportedFileTypes.h"
#include "shell/Toolbar1.h"
#include "shell/WindowMain.h"
#include "views/ContainerBinaryData.h"
#include "views/ContainerFooter.h"
#include "views/ContainerTextArea.h"

#include <QAction>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTest>
#include <QTimer>

namespace {

// Calls GetLast until HasItems reports false, so the history behind UndoManager::This() is empty
// before each window is built; the commit test counts snapshots from zero.
void emptyHistory()
{
    while (UndoManager::This().HasItems())
        UndoManager::This().GetLast();
}

} // namespace

// Registers the Start enumeration with Qt's meta-type system so QTest::addColumn and QFETCH can
// carry it as a data column.
Q_DECLARE_METATYPE(CommandRun::Start)

class TestCommandRun : public QObject
{
    Q_OBJECT

private:
    // A fresh window for every test, built in init and destroyed in cleanup, so no test sees
    // another's buffer, status text or recorded messages.
    std::unique_ptr<AnsweredWindow> mWindow;

private slots:
    void initTestCase()
    {
        // Silences the debug output of that logging category; the file types are set up once,
        // before any window exists, because the commit test reads DetectedFileType.
        QLoggingCategory::setFilterRules(QStringLiteral("vexlor.filetype.debug=false"));
        SupportedFileTypes::Initialize();
    }

    void init()
    {
        // Emptied before the window is created, so the undo count and the toolbar's undo button
        // start from an empty history.
        emptyHistory();
        mWindow = std::make_unique<AnsweredWindow>();
        mWindow->show();
        // Waits until the window is really exposed, so the isHidden checks and the override cursor
        // concern a window that is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    }

    void cleanup() { mWindow.reset(); }

    // Each row pairs a start mode with its effects: whether an override cursor appears, whether a
    // zero-delay timer queued earlier runs during construction, and the footer's status text.
    // Quietly and LettingEventsRun keep the welcome text; Waiting shows the please-wait text,
    // unless it is empty, in which case the welcome text stays.
    void startsAsTheCommandAsks_data()
    {
        QTest::addColumn<CommandRun::Start>("start");
        QTest::addColumn<QString>("pleaseWait");
        QTest::addColumn<bool>("waitCursor");
        QTest::addColumn<bool>("eventsRun");
        QTest::addColumn<QString>("status");
        const QString welcome = QStringLiteral(
            "Welcome. Enter text or click 'Open...' to encode to or decode shown data.");
        const QString wait = QStringLiteral("Working, please wait...");
        QTest::newRow("quietly") << CommandRun::Start::Quietly << wait << false << false << welcome;
        QTest::newRow("letting events run")
            << CommandRun::Start::LettingEventsRun << wait << false << true << welcome;
        QTest::newRow("waiting") << CommandRun::Start::Waiting << wait << true << true << wait;
        QTest::newRow("waiting without a status")
            << CommandRun::Start::Waiting << QString() << true << true << welcome;
    }

    void startsAsTheCommandAsks()
    {
        QFETCH(CommandRun::Start, start);
        QFETCH(QString, pleaseWait);
        QFETCH(bool, waitCursor);
        QFETCH(bool, eventsRun);
        QFETCH(QString, status);
        bool ran = false;
        QObject pending; // the timer goes with it, also when the start lets no events run
        // A zero-delay timer fires only when events are processed, so ran tells whether the
        // constructor let the event loop run.
        QTimer::singleShot(0, &pending, [&ran] { ran = true; });
        {
            // The run lives only inside this block; leaving it destroys the run, and the check
            // after the block expects the override cursor to be gone for every row.
            CommandRun run(*mWindow, start, pleaseWait);
            QCOMPARE(QGuiApplication::overrideCursor() != nullptr, waitCursor);
            QCOMPARE(ran, eventsRun);
            QCOMPARE(mWindow->ContainerFooter1()->StatusText(), status);
        }
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // The work throws std::bad_alloc. Compute must then return false, call the restore callback
    // before anything is shown, and show one box whose status equals its message and whose
    // explanation says nothing changed, with no wait cursor recorded and the override cursor
    // already removed.
    void runningOutOfMemoryRestoresThenReports()
    {
        CommandRun run(*mWindow, CommandRun::Start::Waiting, QStringLiteral("please wait"));
        bool restored = false;
        int shownWhenRestored = -1;
        const bool done = run.Compute(
            QStringLiteral("do the work"), [] { throw std::bad_alloc(); },
            [&] {
                restored = true;
                // Counts the messages shown at the moment of restoring: 0 here and 1 afterwards
                // fixes the order restore first, report second.
                shownWhenRestored = int(mWindow->shown.size());
            });
        QVERIFY(!done);
        QVERIFY(restored);
        QCOMPARE(shownWhenRestored, 0); // put back before the user is told
        QCOMPARE(mWindow->shown.size(), 1);
        const AnsweredWindow::Shown &box = mWindow->shown.first();
        QCOMPARE(box.message, QStringLiteral("Not enough memory to do the work."));
        QCOMPARE(box.status, box.message);
        QCOMPARE(box.explanation,
                 QStringLiteral("The data, the views and the undo history are as they were."));
        QVERIFY(!box.waitCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void workThatSucceedsReportsNothing()
    {
        // No restore callback is passed; the work runs exactly once, Compute returns true and no
        // message is shown.
        CommandRun run(*mWindow, CommandRun::Start::Quietly);
        int calls = 0;
        QVERIFY(run.Compute(QStringLiteral("count"), [&calls] { ++calls; }));
        QCOMPARE(calls, 1);
        QVERIFY(mWindow->shown.isEmpty());
    }

    // Each Commit adds one undo snapshot (1 after the first, 3 after the third) and replaces the
    // window's buffer; binary data shows the binary notice, while text hides it and fills the text
    // area.
    void commitSnapshotsThenShowsTheNewBuffer()
    {
        const ByteBuffer before = mWindow->RawData();
        QVERIFY(before);
        CommandRun run(*mWindow, CommandRun::Start::Waiting, QStringLiteral("please wait"));

        // The ten bytes are given with an explicit length because they contain zero bytes, at
        // which a plain C-string constructor would stop.
        run.Commit(BufferView::Prepare(makeBuffer(QByteArray("\x89PNG\r\n\x1a\n\0\0", 10))));
        QCOMPARE(UndoManager::This().Count(), 1);
        QVERIFY(mWindow->Toolbar11()->tbUndo()->isEnabled()); // refreshed by the snapshot
        QVERIFY(!mWindow->ContainerBinaryData1()->isHidden());
        QCOMPARE(mWindow->DetectedFileType(), QStringLiteral("PNG Image"));

        const BufferView text = BufferView::Prepare(makeBuffer(QByteArray("caf\xe9!")));
        run.Commit(text);
        QCOMPARE(mWindow->RawData(), text.buffer); // the very buffer
        QVERIFY(mWindow->ContainerBinaryData1()->isHidden());
        // The lone byte 0xE9 appears in the text area as the two-byte sequence C3 A9, and the
        // footer labels the encoding ANSI.
        QCOMPARE(mWindow->ContainerTextArea1()->AllText(), QByteArray("caf\xc3\xa9!"));
        QCOMPARE(mWindow->ContainerFooter1()->EncodingText(), QStringLiteral("ANSI"));

        // Clearing keeps the encoding and its label.
        run.Commit(BufferView::Cleared());
        // After clearing, the buffer exists with zero bytes and the text area is empty.
        QCOMPARE(mWindow->RawData()->size(), 0);
        QCOMPARE(mWindow->ContainerTextArea1()->AllText(), QByteArray());
        QCOMPARE(mWindow->Encoding().kind(), TextEncoding::Kind::Ansi);
        QCOMPARE(mWindow->ContainerFooter1()->EncodingText(), QStringLiteral("ANSI"));
        QCOMPARE(UndoManager::This().Count(), 3);

        // Finish ends the run: the override cursor is removed and the given text becomes the
        // footer's status.
        run.Finish(QStringLiteral("done"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(mWindow->ContainerFooter1()->StatusText(), QStringLiteral("done"));
    }
};

QTEST_MAIN(TestCommandRun)
#include "tst_commandrun.moc"
