// The scroll bars of a text area settle at once: whatever the size and the text, a resize, a key
// or a click shows or hides each bar at most twice, and the event loop is quiet a few rounds
// later. The texts mix line lengths and what is wider or narrower on screen than in bytes (tabs,
// control characters, stray bytes, flags, CJK), so that the widest line on screen changes with
// the rows a bar leaves.

#include "textview/TextArea.h"

#include "../support/RandomRun.h"
#include "TextAreaTesting.h"

#include <QRandomGenerator>
#include <QScrollBar>

namespace {

constexpr int kDefaultSteps = 400;
// Rounds of the event loop a step may take before it is quiet: each posts the next pass.
constexpr int kMaxRounds = 8;
// Times a bar may change in one step: Qt lays the area out for its new size with the ranges of
// the old one before the area counts them again, which may show a bar and then hide it.
constexpr int kMaxToggles = 2;
// Layout requests past this many in one step are a loop: they are dropped, so that the test
// fails instead of hanging (a loop runs inside a single round, each pass posting the next).
constexpr int kMaxRequests = 50;

// Counts the passes of the area's layout: the requests it gets and each bar shown or hidden.
class LayoutPasses : public QObject
{
public:
    explicit LayoutPasses(TextArea &area)
        : mArea(area)
    {
        mArea.installEventFilter(this);
        for (QScrollBar *bar : { area.horizontalScrollBar(), area.verticalScrollBar() })
            bar->parentWidget()->installEventFilter(this);
    }

    int requests = 0;
    int horizontalToggles = 0;
    int verticalToggles = 0;

    int total() const { return requests + horizontalToggles + verticalToggles; }
    void reset() { requests = horizontalToggles = verticalToggles = 0; }

    // Lets the event loop run until a round passes without a layout pass; false when it is
    // still busy after kMaxRounds rounds.
    bool settle()
    {
        for (int round = 0; round < kMaxRounds; ++round) {
            const int before = total();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (total() == before)
                return true;
        }
        return false;
    }

    // Why the last step did not settle in one pass, or an empty string.
    QString fault()
    {
        const bool quiet = settle();
        QString why;
        if (requests > kMaxRequests)
            why = QStringLiteral("a loop of %1 layout requests").arg(requests);
        else if (!quiet)
            why = QStringLiteral("still laying out after %1 rounds").arg(kMaxRounds);
        else if (horizontalToggles > kMaxToggles || verticalToggles > kMaxToggles)
            why = QStringLiteral("bars shown or hidden %1 and %2 times")
                      .arg(horizontalToggles)
                      .arg(verticalToggles);
        // A bar is shown exactly when it has somewhere to go.
        const QScrollBar *horizontal = mArea.horizontalScrollBar();
        const QScrollBar *vertical = mArea.verticalScrollBar();
        if (why.isEmpty()
            && (horizontal->parentWidget()->isVisible() != (horizontal->maximum() > 0)
                || vertical->parentWidget()->isVisible() != (vertical->maximum() > 0)))
            why = QStringLiteral("a bar shown without range or hidden with one");
        reset();
        return why;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Qt lays the area out again on a request, and on a range changed (a queued call).
        if (watched == &mArea && (type == QEvent::LayoutRequest || type == QEvent::MetaCall)
            && ++requests > kMaxRequests)
            return true;
        if (type == QEvent::Show || type == QEvent::Hide) {
            if (watched == mArea.horizontalScrollBar()->parentWidget())
                ++horizontalToggles;
            else if (watched == mArea.verticalScrollBar()->parentWidget())
                ++verticalToggles;
        }
        return false;
    }

private:
    TextArea &mArea;
};

// Pieces of text that are wider or narrower on screen than in bytes.
const QByteArray kPieces[] = {
    "a",
    "word ",
    "\t",
    "\r",
    "\n",
    "\r\n",
    "\x01",
    "\xFF",
    "\x80",
    "\xE4\xBD\xA0", // CJK, two cells
    "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", // a flag, two cells
    "\xF0\x9F\x98\x80",
    "\xC3\xA9",
};

class Driver
{
public:
    explicit Driver(quint32 seed)
        : mRandom(seed)
        , mArea(focusedArea(QByteArray(), QSize(271, 76)))
        , mPasses(*mArea)
    {
        mPasses.settle();
        mPasses.reset();
    }

    QString failure;
    QStringList steps;

    void step()
    {
        const int roll = pick(100);
        QString done;
        if (roll < 8) {
            QByteArray text;
            const int pieces = pick(40);
            for (int i = 0; i < pieces; ++i)
                text += kPieces[pick(int(std::size(kPieces)))];
            mArea->setBytes(text);
            done = QStringLiteral("text %1").arg(QString::fromLatin1(text.toHex(' ')));
        } else if (roll < 30) {
            const QSize size(40 + pick(320), 20 + pick(160));
            mArea->resize(size);
            done = QStringLiteral("resize %1x%2").arg(size.width()).arg(size.height());
        } else if (roll < 45) {
            const QByteArray piece = kPieces[pick(int(std::size(kPieces)))];
            mArea->replaceSelection(piece);
            done = QStringLiteral("type %1").arg(QString::fromLatin1(piece.toHex(' ')));
        } else if (roll < 52) {
            // A bar dragged: the lines that come on screen may be narrower or wider than
            // their bytes said.
            QScrollBar *bar
                = pick(2) == 0 ? mArea->horizontalScrollBar() : mArea->verticalScrollBar();
            const int value = pick(bar->maximum() + 1);
            bar->setValue(value);
            done = QStringLiteral("%1 bar to %2")
                       .arg(bar == mArea->verticalScrollBar() ? QStringLiteral("vertical")
                                                              : QStringLiteral("horizontal"))
                       .arg(value);
        } else if (roll < 57) {
            const QPoint point(pick(qMax(1, mArea->viewport()->width())),
                               pick(qMax(1, mArea->viewport()->height())));
            QTest::mouseClick(mArea->viewport(), Qt::LeftButton, Qt::NoModifier, point);
            done = QStringLiteral("click %1,%2").arg(point.x()).arg(point.y());
        } else {
            static const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys = {
                { Qt::Key_Backspace, Qt::NoModifier }, { Qt::Key_Delete, Qt::NoModifier },
                { Qt::Key_Left, Qt::NoModifier },      { Qt::Key_Right, Qt::NoModifier },
                { Qt::Key_Up, Qt::NoModifier },        { Qt::Key_Down, Qt::NoModifier },
                { Qt::Key_Home, Qt::NoModifier },      { Qt::Key_End, Qt::NoModifier },
                { Qt::Key_End, Qt::ControlModifier },  { Qt::Key_Home, Qt::ControlModifier },
                { Qt::Key_Return, Qt::NoModifier },    { Qt::Key_PageDown, Qt::NoModifier },
            };
            const auto &key = keys.at(pick(int(keys.size())));
            QTest::keyClick(mArea.get(), key.first, key.second);
            done = QStringLiteral("key %1 %2").arg(key.first).arg(int(key.second));
        }
        steps.append(done);
        const QString fault = mPasses.fault();
        if (!fault.isEmpty() && failure.isEmpty())
            failure = fault;
    }

    void setWrapping(bool on) { mArea->setWrapping(on); }

private:
    int pick(int n) { return int(mRandom.bounded(n)); }

    QRandomGenerator mRandom;
    std::unique_ptr<TextArea> mArea;
    LayoutPasses mPasses;
};

} // namespace

class TestTextAreaScrollBars : public QObject
{
    Q_OBJECT
private slots:
    void resizesAndKeysSettle_data();
    void resizesAndKeysSettle();
    void randomStepsSettle_data();
    void randomStepsSettle();
};

void TestTextAreaScrollBars::resizesAndKeysSettle_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("wrapping");
    const QList<QPair<const char *, QByteArray>> texts = {
        // A tab is wider on screen than in bytes, a flag narrower: which of the lines is the
        // widest depends on which of them are on screen.
        { "stray bytes, tabs and lone CRs",
          "\x01\n\xFF\nword \n\xC3\xA9\xFF\t\r\xFF\x01\x01word " },
        { "flags and CJK",
          "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\n"
          "\xE4\xBD\xA0\xE4\xBD\xA0\xE4\xBD\xA0\xE4\xBD\xA0\ta\r\n\t\t\x80\n"
          "word word word\r\xF0\x9F\x98\x80\x01" },
        { "one long line among short ones",
          "ab\n" + QByteArray(40, 'x') + "\nc\r\t\t\td\n\n\xFF\xFE\n" + QByteArray(9, 'y') },
    };
    for (const auto &[name, text] : texts) {
        QTest::addRow("%s, not wrapping", name) << text << false;
        QTest::addRow("%s, wrapping", name) << text << true;
    }
}

void TestTextAreaScrollBars::resizesAndKeysSettle()
{
    // Every small size, and at each a key that changes nothing (Backspace at the start) and
    // keys that move the view: each settles in a bounded number of passes.
    QFETCH(QByteArray, text);
    QFETCH(bool, wrapping);
    const auto area = focusedArea(text, QSize(100, 60));
    area->setWrapping(wrapping);
    LayoutPasses passes(*area);
    passes.settle();
    passes.reset();
    const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        { Qt::Key_Backspace, Qt::NoModifier },
        { Qt::Key_End, Qt::ControlModifier },
        { Qt::Key_Home, Qt::ControlModifier },
    };
    for (int width = 40; width <= 320; width += 9) {
        for (int height = 20; height <= 140; height += 6) {
            area->resize(width, height);
            const QString where = QStringLiteral("at %1x%2").arg(width).arg(height);
            QString fault = passes.fault();
            QVERIFY2(fault.isEmpty(),
                     qPrintable(QStringLiteral("resize %1: %2").arg(where, fault)));
            for (const auto &[key, modifiers] : keys) {
                QTest::keyClick(area.get(), key, modifiers);
                fault = passes.fault();
                QVERIFY2(fault.isEmpty(),
                         qPrintable(QStringLiteral("key %1 %2: %3").arg(key).arg(where, fault)));
            }
        }
    }
}

void TestTextAreaScrollBars::randomStepsSettle_data()
{
    QTest::addColumn<bool>("wrapping");
    QTest::newRow("not wrapping") << false;
    QTest::newRow("wrapping") << true;
}

void TestTextAreaScrollBars::randomStepsSettle()
{
    QFETCH(bool, wrapping);
    const RandomRun random = RandomRun::fromEnvironment(kDefaultSteps);
    Driver driver(random.seed);
    driver.setWrapping(wrapping);
    for (int number = 1; number <= random.steps && driver.failure.isEmpty(); ++number)
        driver.step();
    if (!driver.failure.isEmpty())
        QFAIL(qPrintable(random.failureReport(driver.failure, driver.steps, 40)));
}

QTEST_MAIN(TestTextAreaScrollBars)
#include "tst_textareascrollbars.moc"
