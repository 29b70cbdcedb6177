// Timings of the real main window on large data, offscreen, through the real command flows.
// Each figure is the median of three runs, printed beside the time of one plain pass over the
// same data (copying it once in memory), or the same step on smaller data, and their ratio,
// against the budget for that ratio. A step that takes no more than one frame at 60 Hz is
// within budget whatever its ratio: nobody sees a cost below that.

#include "core/SupportedFileTypes.h"
#include "core/UndoManager.h"
#include "shell/MenuBar1.h"
#include "shell/WindowMain.h"
#include "textview/TextArea.h"
#include "views/ContainerTextArea.h"
#include "views/WindowShowHash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr int kRuns = 3;
constexpr double kFrame = 1.0 / 60;

// The main window without a person: no dialogs or message boxes.
class BenchWindow : public WindowMain
{
public:
    int ShowMessage(const QString &message, const QString &, bool, const QString &explanation,
                    QWidget *) override
    {
        std::fprintf(stderr, "message: %s %s\n", qPrintable(message), qPrintable(explanation));
        return 1;
    }
};

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Base64 text in lines of 76 characters, about `size` bytes long.
QByteArray base64Lines(qint64 size)
{
    const QByteArray raw = randomBytes(size / 77 * 57, 7);
    QByteArray text;
    text.reserve(size + 80);
    for (qint64 offset = 0; offset < raw.size(); offset += 57) {
        text += raw.mid(offset, 57).toBase64();
        text += '\n';
    }
    return text;
}

// Words drawn at random from `words` (each ending in a blank), about `size` bytes, without a
// line end.
QByteArray lineOfWords(const std::vector<QByteArray> &words, qint64 size, quint32 seed)
{
    QByteArray text;
    text.reserve(size + 32);
    QRandomGenerator generator(seed);
    while (text.size() < size)
        text += words[generator.bounded(quint32(words.size()))];
    return text;
}

// Words of Latin letters between blanks, with a comma or a full stop now and then, `size` bytes,
// without a line end.
QByteArray wordsLine(qint64 size)
{
    QByteArray text(size, Qt::Uninitialized);
    char *out = text.data();
    QRandomGenerator generator(128);
    for (qint64 at = 0; at < size;) {
        const quint32 draw = generator.generate();
        const int length = 1 + int(draw % 10);
        for (int i = 0; i < length && at < size; ++i)
            out[at++] = char('a' + (draw >> (4 + 3 * i % 24)) % 26);
        if (at < size && (draw >> 28) == 0)
            out[at++] = (draw & 1) ? ',' : '.';
        if (at < size)
            out[at++] = ' ';
    }
    return text;
}

// UTF-8 text of Cyrillic, Greek, CJK and emoji.
QByteArray nonAsciiLine(qint64 size)
{
    return lineOfWords({ QByteArray("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "),
                         QByteArray("\xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5 "),
                         QByteArray("\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C "),
                         QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ") },
                       size, 32);
}

// Hebrew and Arabic: one right-to-left paragraph that Qt lays out.
QByteArray rightToLeftLine(qint64 size)
{
    return lineOfWords({ QByteArray("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "),
                         QByteArray("\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D "),
                         QByteArray("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "),
                         QByteArray("\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 ") },
                       size, 33);
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Lets the window draw what the command left, as it would before the user sees it.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

double seconds(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed() / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One plain pass over `size` bytes: a copy of the data into fresh memory.
double passSeconds(const QByteArray &data)
{
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.push_back(seconds([&] {
            QByteArray copy(data.size(), Qt::Uninitialized);
            std::memcpy(copy.data(), data.constData(), data.size());
            if (copy.isEmpty() && !data.isEmpty())
                qFatal("copy failed");
        }));
    }
    return median(runs);
}

struct Result
{
    const char *name;
    double time;
    double reference;
    double budget;

    bool withinRatio() const { return time / reference <= budget; }
    bool withinFrame() const { return time <= kFrame; }
    bool within() const { return withinRatio() || withinFrame(); }
};

std::vector<Result> gResults;
bool gMemoryOver = false;

// `reference` is the time the step is measured against, named by `against`: by default one
// pass over the data.
void report(const char *name, const std::vector<double> &runs, double reference, double budget,
            const char *against = "pass")
{
    const Result result { name, median(runs), reference, budget };
    gResults.push_back(result);
    const char *verdict = result.withinRatio() ? "within budget by its ratio"
        : result.withinFrame()                 ? "within budget by the frame rule (16.7 ms)"
                                               : "OVER BUDGET";
    std::printf("%s: %.3f s, %s %.4f s, ratio %.1f (budget %g): %s\n", name, result.time, against,
                reference, result.time / reference, budget, verdict);
    std::fflush(stdout);
}

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts the peak resident memory (VmHWM) over from what is resident now.
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        std::fprintf(stderr, "peak memory not reset: figure includes the generated data\n");
}

void check(bool condition, const char *what)
{
    if (!condition)
        qFatal("benchmark precondition failed: %s", what);
}

// The time ten keys and a Return take, each shown before the next.
double tenKeysAndReturn(TextArea *area)
{
    return seconds([&] {
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(area, Qt::Key_A);
            settle();
        }
        QTest::keyClick(area, Qt::Key_Return);
        settle();
    });
}

// Ten keys and a Return at the start of the text in `path`, loaded afresh. The first edit of a
// loaded text gives the editor a copy of its own, once: the loaded buffer is never changed. It
// is made before the timing starts, by one key.
double typingAtStart(WindowMain &window, const QString &path)
{
    window.LoadFile(path);
    settle();
    TextArea *area = window.ContainerTextArea1()->VisibleArea();
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_A);
    settle();
    const qsizetype before = area->byteLength();
    const double time = tenKeysAndReturn(area);
    check(area->byteLength() == before + 11, "keys typed");
    check(window.RawData()->size() == before + 11, "keys reached the buffer");
    return time;
}

// Ten keys and a Return in the middle of the text in `path`, loaded afresh, after one key there
// that gives the editor its own copy of the loaded text.
double typingInMiddle(WindowMain &window, const QString &path)
{
    window.LoadFile(path);
    settle();
    TextArea *area = window.ContainerTextArea1()->VisibleArea();
    area->setFocus();
    const qsizetype middle = area->byteLength() / 2;
    area->setSelection(middle, middle);
    QTest::keyClick(area, Qt::Key_A);
    settle();
    const qsizetype before = area->byteLength();
    const double time = tenKeysAndReturn(area);
    check(area->byteLength() == before + 11, "keys typed in the middle");
    check(area->caretPosition() == middle + 12, "caret after the keys");
    check(window.RawData()->size() == before + 11, "keys in the middle reached the buffer");
    return time;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // One debug line per signature tried is the program's log, not part of these figures.
    QLoggingCategory::setFilterRules(QStringLiteral("vexlor.filetype.debug=false"));
    SupportedFileTypes::Initialize();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");

    QByteArray text = base64Lines(100 * MiB);
    QByteArray binary64 = randomBytes(64 * MiB, 64);
    QByteArray binary4 = randomBytes(4 * MiB, 4);
    const QString textPath = writeFile(dir, QStringLiteral("text.b64"), text);
    const QString binary64Path = writeFile(dir, QStringLiteral("binary64.bin"), binary64);
    const QString binary4Path = writeFile(dir, QStringLiteral("binary4.bin"), binary4);
    std::printf("text %lld bytes, binary %lld and %lld bytes\n", qint64(text.size()),
                qint64(binary64.size()), qint64(binary4.size()));

    const double passText = passSeconds(text);
    const double pass64 = passSeconds(binary64);
    const double pass4 = passSeconds(binary4);
    // From here on the data lives in the files only, and the peak memory counts from here: the
    // figure is the window's, not that of making the data.
    const qint64 textSize = text.size();
    const qint64 binary64Size = binary64.size();
    const qint64 binary4Size = binary4.size();
    text = QByteArray();
    binary64 = QByteArray();
    binary4 = QByteArray();
    resetPeakResident();

    BenchWindow window;
    window.show();
    settle();
    ContainerTextArea *editor = window.ContainerTextArea1();

    // The 100 MB text session.
    std::vector<double> load, wrap, wrapDeep, caret, type, hash, undo;
    for (int run = 0; run < kRuns; ++run) {
        window.ToolBar_Clear();
        settle();
        // Each run is the same session from a fresh history: the buffers earlier runs left in
        // it are not part of this one.
        while (UndoManager::This().HasItems())
            UndoManager::This().GetLast();
        load.push_back(seconds([&] {
            window.LoadFile(textPath);
            settle();
        }));
        check(window.RawData()->size() == textSize, "text loaded");

        wrap.push_back(seconds([&] {
                           window.ToolBar_WrapText(true);
                           settle();
                           window.ToolBar_WrapText(false);
                           settle();
                       })
                       / 2);
        {
            // The same with the caret and the view 55 MB into the text: the other area shows
            // that row, and counts it for its scroll bar, as cheaply as at the start.
            TextArea *shown = editor->VisibleArea();
            const qsizetype deep = 55 * MiB;
            shown->setSelection(deep, deep);
            settle();
            wrapDeep.push_back(seconds([&] {
                                   window.ToolBar_WrapText(true);
                                   settle();
                                   window.ToolBar_WrapText(false);
                                   settle();
                               })
                               / 2);
            check(editor->VisibleArea()->caretPosition() == deep, "caret kept across the switch");
            editor->VisibleArea()->setSelection(0, 0);
            settle();
        }

        TextArea *area = editor->VisibleArea();
        area->setFocus();
        caret.push_back(seconds([&] {
            QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
            settle();
        }));
        check(area->caretPosition() == area->byteLength(), "caret at the end");
        type.push_back(seconds([&] {
            QTest::keyClick(area, Qt::Key_A);
            settle();
        }));
        check(window.RawData()->size() == textSize + 1, "typed character reached the buffer");

        hash.push_back(seconds([&] { window.ToolBar_HashData(QStringLiteral("to_sha256")); }));
        check(WindowShowHash::Instance()->tbHashValue()->toPlainText().size() == 64,
              "digest shown");
        WindowShowHash::Instance()->close();

        window.ToolBar_Clear();
        settle();
        undo.push_back(seconds([&] {
            window.ToolBar_Undo();
            settle();
        }));
        check(window.RawData()->size() == textSize + 1, "undo brought the text back");
    }
    report("show 100 MB text", load, passText, 2);
    report("wrap switch", wrap, passText, 0.05);
    report("wrap switch 55 MB into the text", wrapDeep, passText, 0.05);
    report("caret to the end of 100 MB text", caret, passText, 0.1);
    report("type one character", type, passText, 1.0);
    report("hash 100 MB SHA-256", hash, passText, 1.5);
    report("undo to 100 MB text", undo, passText, 2);
    {
        // Judged against three times the buffer plus 64 MiB for the program itself.
        const double peak = peakResidentKiB() / 1024.0;
        const double buffer = textSize / double(MiB);
        const bool over = peak > 3 * buffer + 64;
        std::printf("peak resident memory of the 100 MB text session: %.0f MiB for a %.0f MiB "
                    "buffer (budget %.0f MiB)%s\n",
                    peak, buffer, 3 * buffer + 64, over ? "  OVER BUDGET" : "");
        std::fflush(stdout);
        gMemoryOver = over;
    }

    std::vector<double> encode64, hex4, url4;
    for (int run = 0; run < kRuns; ++run) {
        window.LoadFile(binary64Path);
        settle();
        encode64.push_back(seconds([&] {
            window.ToolBar_EncodeData(QStringLiteral("to_base64"));
            settle();
        }));

        window.LoadFile(binary4Path);
        settle();
        hex4.push_back(seconds([&] {
            window.ToolBar_EncodeData(QStringLiteral("to_hex"));
            settle();
            window.ToolBar_WrapText(true);
            settle();
        }));
        window.ToolBar_WrapText(false);
        settle();
        check(window.RawData()->size() == 2 * binary4Size, "hex shown");

        window.LoadFile(binary4Path);
        settle();
        url4.push_back(seconds([&] {
            window.ToolBar_EncodeData(QStringLiteral("to_url"));
            settle();
        }));
    }
    report("encode and show 64 MB Base64", encode64, pass64, 3);
    report("hex 4 MB shown and wrapped", hex4, pass4, 3);
    report("URL 4 MB shown", url4, pass4, 3);

    // One line of 128 MB, and one of 32 MB of scripts other than Latin, with no line end.
    std::vector<double> hex64, foreign, rightToLeft, rightToLeftEnd;
    const QByteArray nonAscii = nonAsciiLine(32 * MiB);
    const QString nonAsciiPath = writeFile(dir, QStringLiteral("non-ascii.txt"), nonAscii);
    const double passForeign = passSeconds(nonAscii);
    const QByteArray rtl = rightToLeftLine(32 * MiB);
    const QString rtlPath = writeFile(dir, QStringLiteral("right-to-left.txt"), rtl);
    const double passRtl = passSeconds(rtl);
    for (int run = 0; run < kRuns; ++run) {
        window.LoadFile(binary64Path);
        settle();
        hex64.push_back(seconds([&] {
            window.ToolBar_EncodeData(QStringLiteral("to_hex"));
            settle();
            window.ToolBar_WrapText(true);
            settle();
        }));
        check(window.RawData()->size() == 2 * binary64Size, "hex of 64 MB shown");
        window.ToolBar_WrapText(false);
        settle();

        foreign.push_back(seconds([&] {
            window.LoadFile(nonAsciiPath);
            settle();
            window.ToolBar_WrapText(true);
            settle();
        }));
        check(window.RawData()->size() == nonAscii.size(), "non-ASCII line shown");
        window.ToolBar_WrapText(false);
        settle();

        rightToLeft.push_back(seconds([&] {
            window.LoadFile(rtlPath);
            settle();
            window.ToolBar_WrapText(true);
            settle();
        }));
        check(window.RawData()->size() == rtl.size(), "right-to-left line shown");
        // The first visit to the line's end, and the area without wrapping showing it.
        TextArea *area = editor->VisibleArea();
        area->setFocus();
        rightToLeftEnd.push_back(seconds([&] {
            QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
            settle();
            window.ToolBar_WrapText(false);
            settle();
        }));
        check(editor->VisibleArea()->caretPosition() == rtl.size(), "caret at the line's end");
    }
    report("hex 64 MB shown and wrapped", hex64, pass64, 3);
    report("non-ASCII 32 MB line shown and wrapped", foreign, passForeign, 5);
    report("right-to-left 32 MB line shown and wrapped", rightToLeft, passRtl, 5);
    report("caret to the end of a 32 MB right-to-left line, then Wrap off", rightToLeftEnd, passRtl,
           1);

    // Typing costs the same whatever the size of the text.
    const QString smallTextPath
        = writeFile(dir, QStringLiteral("text10.b64"), base64Lines(10 * MiB));
    std::vector<double> typing10, typing100;
    for (int run = 0; run < kRuns; ++run) {
        typing10.push_back(typingAtStart(window, smallTextPath));
        typing100.push_back(typingAtStart(window, textPath));
    }
    report("typing cost at 100 MB over 10 MB", typing100, median(typing10), 2, "at 10 MB");

    // The same in the middle of the text, where an edit has as much text after it as before.
    {
        const QString largeTextPath
            = writeFile(dir, QStringLiteral("text200.b64"), base64Lines(200 * MiB));
        std::vector<double> middle10, middle200;
        for (int run = 0; run < kRuns; ++run) {
            middle10.push_back(typingInMiddle(window, smallTextPath));
            middle200.push_back(typingInMiddle(window, largeTextPath));
        }
        report("typing in the middle at 200 MB over 10 MB", middle200, median(middle10), 2,
               "at 10 MB");
        window.ToolBar_Clear();
        settle();
        while (UndoManager::This().HasItems())
            UndoManager::This().GetLast();
        QFile::remove(largeTextPath);
    }

    // One line of 128 MB of words: the wrapping area breaks its rows between them.
    std::vector<double> words;
    {
        const QByteArray line = wordsLine(128 * MiB);
        const QString wordsPath = writeFile(dir, QStringLiteral("words.txt"), line);
        const double passWords = passSeconds(line);
        for (int run = 0; run < kRuns; ++run) {
            window.ToolBar_Clear();
            settle();
            words.push_back(seconds([&] {
                window.LoadFile(wordsPath);
                settle();
                window.ToolBar_WrapText(true);
                settle();
            }));
            check(window.RawData()->size() == line.size(), "line of words shown");
            window.ToolBar_WrapText(false);
            settle();
        }
        report("128 MB line of words shown and wrapped", words, passWords, 3);
    }

    int over = 0;
    for (const Result &result : gResults)
        over += result.within() ? 0 : 1;
    over += gMemoryOver ? 1 : 0;
    const int all = int(gResults.size()) + 1;
    std::printf("window budgets met: %d of %d\n", all - over, all);
    return 0;
}
