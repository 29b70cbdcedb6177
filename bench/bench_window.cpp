// Timings of the real main window on large data, offscreen, through the real command flows.
// Each figure is the median of three runs, printed beside the time of one plain pass over the
// same data (copying it once in memory) and their ratio, against the budget for that ratio.

#include "core/UndoManager.h"
#include "shell/MenuBar1.h"
#include "shell/SupportedFileTypes.h"
#include "shell/WindowMain.h"
#include "views/ContainerTextArea.h"
#include "views/TextArea.h"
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
    double pass;
    double budget;
};

std::vector<Result> gResults;

void report(const char *name, const std::vector<double> &runs, double pass, double budget)
{
    const double time = median(runs);
    gResults.push_back({ name, time, pass, budget });
    std::printf("%s: %.3f s, pass %.4f s, ratio %.1f (budget %.1f)%s\n", name, time, pass,
                time / pass, budget, time / pass <= budget ? "" : "  OVER BUDGET");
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

void check(bool condition, const char *what)
{
    if (!condition)
        qFatal("benchmark precondition failed: %s", what);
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

    const QByteArray text = base64Lines(100 * MiB);
    const QByteArray binary64 = randomBytes(64 * MiB, 64);
    const QByteArray binary4 = randomBytes(4 * MiB, 4);
    const QString textPath = writeFile(dir, QStringLiteral("text.b64"), text);
    const QString binary64Path = writeFile(dir, QStringLiteral("binary64.bin"), binary64);
    const QString binary4Path = writeFile(dir, QStringLiteral("binary4.bin"), binary4);
    std::printf("text %lld bytes, binary %lld and %lld bytes\n", qint64(text.size()),
                qint64(binary64.size()), qint64(binary4.size()));

    const double passText = passSeconds(text);
    const double pass64 = passSeconds(binary64);
    const double pass4 = passSeconds(binary4);

    BenchWindow window;
    window.show();
    settle();
    ContainerTextArea *editor = window.ContainerTextArea1();

    // The 100 MB text session.
    std::vector<double> load, wrap, type, hash, undo;
    for (int run = 0; run < kRuns; ++run) {
        window.ToolBar_Clear();
        settle();
        load.push_back(seconds([&] {
            window.LoadFile(textPath);
            settle();
        }));
        check(window.RawData()->size() == text.size(), "text loaded");

        wrap.push_back(seconds([&] {
                           window.ToolBar_WrapText(true);
                           settle();
                           window.ToolBar_WrapText(false);
                           settle();
                       })
                       / 2);

        TextArea *area = editor->VisibleArea();
        area->setSelection(area->byteLength(), area->byteLength());
        type.push_back(seconds([&] {
            QTest::keyClick(area, Qt::Key_A);
            settle();
        }));
        check(window.RawData()->size() == text.size() + 1, "typed character reached the buffer");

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
        check(window.RawData()->size() == text.size() + 1, "undo brought the text back");
    }
    report("show 100 MB text", load, passText, 15);
    report("wrap switch", wrap, passText, 0.5);
    report("type one character", type, passText, 1.5);
    report("hash 100 MB SHA-256", hash, passText, 3);
    report("undo to 100 MB text", undo, passText, 15);
    std::printf("peak resident memory of the 100 MB text session: %.0f MiB for a %.0f MiB buffer\n",
                peakResidentKiB() / 1024.0, text.size() / double(MiB));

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
        check(window.RawData()->size() == 2 * binary4.size(), "hex shown");

        window.LoadFile(binary4Path);
        settle();
        url4.push_back(seconds([&] {
            window.ToolBar_EncodeData(QStringLiteral("to_url"));
            settle();
        }));
    }
    report("encode and show 64 MB Base64", encode64, pass64, 15);
    report("hex 4 MB shown and wrapped", hex4, pass4, 30);
    report("URL 4 MB shown", url4, pass4, 30);

    int over = 0;
    for (const Result &result : gResults)
        over += result.time / result.pass > result.budget ? 1 : 0;
    std::printf("window budgets met: %d of %d\n", int(gResults.size()) - over,
                int(gResults.size()));
    return 0;
}
