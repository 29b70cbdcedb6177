#include "core/LargeAllocation.h"

#include <QFile>
#include <QTest>

#include <cstdint>

namespace {

// A pattern that differs from byte to byte and from page to page, so that pages mapped twice
// or bytes left unwritten show up as a mismatch.
char patternAt(qsizetype i)
{
    return char((i * 131 + (i >> 12) * 7 + 1) & 0xFF);
}

// The flags the kernel keeps for the mapping that holds `address` ("hg": huge pages advised),
// or an empty text when /proc/self/smaps does not list it.
QByteArray mappingFlags(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto wanted = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (QByteArray line = smaps.readLine(); !line.isEmpty(); line = smaps.readLine()) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash > 0 && space > dash) {
            bool startOk = false;
            bool endOk = false;
            const quint64 start = line.left(dash).toULongLong(&startOk, 16);
            const quint64 end = line.mid(dash + 1, space - dash - 1).toULongLong(&endOk, 16);
            if (startOk && endOk) {
                inside = start <= wanted && wanted < end;
                continue;
            }
        }
        if (inside && line.startsWith("VmFlags:"))
            return line.mid(8).trimmed();
    }
    return {};
}

} // namespace

class TestLargeAllocation : public QObject
{
    Q_OBJECT
private slots:
    void holdsWhatIsWritten_data();
    void holdsWhatIsWritten();
    void largeArraysAskForHugePages_data();
    void largeArraysAskForHugePages();
};

void TestLargeAllocation::holdsWhatIsWritten_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("capacity");

    constexpr qsizetype threshold = LargeAllocation::HugePageThreshold;
    QTest::newRow("empty") << qsizetype(0) << qsizetype(0);
    QTest::newRow("one byte") << qsizetype(1) << qsizetype(0);
    QTest::newRow("a page and a bit") << qsizetype(4097) << qsizetype(0);
    QTest::newRow("just below huge pages") << threshold - 1 << qsizetype(0);
    QTest::newRow("huge pages from here") << threshold << qsizetype(0);
    QTest::newRow("odd size over several huge pages") << 5 * threshold + 3 << qsizetype(0);
    QTest::newRow("capacity below size is ignored") << qsizetype(100) << qsizetype(10);
    QTest::newRow("small, room to grow") << qsizetype(10) << qsizetype(1000);
    QTest::newRow("empty, huge room to grow") << qsizetype(0) << threshold + 1;
    QTest::newRow("large, room to grow") << 2 * threshold + 1 << 3 * threshold;
}

void TestLargeAllocation::holdsWhatIsWritten()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, capacity);

    QByteArray bytes = LargeAllocation::uninitialized(size, capacity);
    QCOMPARE(bytes.size(), size);
    QVERIFY(bytes.capacity() >= std::max(size, capacity));
    // Callers hand the array to APIs that expect a terminated string.
    QCOMPARE(bytes.constData()[size], '\0');

    char *data = bytes.data();
    for (qsizetype i = 0; i < size; ++i)
        data[i] = patternAt(i);
    // Growing into the reserved room must neither move the array nor lose what it holds.
    const qsizetype grown = std::max(size, capacity);
    bytes.resize(grown);
    QCOMPARE(bytes.constData(), data);
    for (qsizetype i = size; i < grown; ++i)
        data[i] = patternAt(i);

    qsizetype wrong = 0;
    for (qsizetype i = 0; i < grown; ++i)
        wrong += bytes.at(i) != patternAt(i);
    QCOMPARE(wrong, qsizetype(0));
}

void TestLargeAllocation::largeArraysAskForHugePages_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("capacity");

    constexpr qsizetype threshold = LargeAllocation::HugePageThreshold;
    QTest::newRow("filled at once") << 3 * threshold << qsizetype(0);
    // The text document's copy around an edit: the room to type on is advised too.
    QTest::newRow("room to grow") << qsizetype(0) << 3 * threshold;
}

void TestLargeAllocation::largeArraysAskForHugePages()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, capacity);
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        QSKIP("this kernel has no transparent huge pages");

    const QByteArray bytes = LargeAllocation::uninitialized(size, capacity);
    // The middle of an array of three huge-page thresholds lies inside a whole 2 MiB page.
    const char *middle = bytes.constData() + std::max(size, capacity) / 2;
    const QByteArray flags = mappingFlags(middle);
    if (flags.isEmpty())
        QSKIP("/proc/self/smaps shows no flags for the array");
    QVERIFY2(flags.split(' ').contains("hg"), flags.constData());
}

QTEST_GUILESS_MAIN(TestLargeAllocation)
#include "tst_LargeAllocation.moc"
