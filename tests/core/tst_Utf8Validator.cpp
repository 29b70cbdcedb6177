#include "core/Utf8Validator.h"

#include "../support/EncodingReference.h"

#include <QRandomGenerator>
#include <QTest>

#include <iterator>

using Level = Utf8Validator::Level;

namespace {

QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

const char *levelName(Level level)
{
    switch (level) {
    case Level::Scalar:
        return "scalar";
    case Level::Sse41:
        return "SSE4.1";
    case Level::Avx2:
        return "AVX2";
    }
    return "?";
}

// The vector levels this processor runs; the scalar level is the reference they are held to.
QList<Level> vectorLevels()
{
    QList<Level> levels;
    for (Level level : { Level::Sse41, Level::Avx2 }) {
        if (Utf8Validator::supports(level))
            levels << level;
    }
    return levels;
}

// Well-formed text of exactly `size` bytes. With `mixed`, characters of one to four bytes,
// so that the byte before a fault is often part of a longer character.
QByteArray lead(qsizetype size, bool mixed)
{
    static const QByteArray cycle[]
        = { "a", hex("C3A9"), hex("E282AC"), hex("F09F9880"), hex("DFBF") };
    QByteArray text;
    for (int i = 0; mixed && text.size() < size; ++i) {
        const QByteArray &next = cycle[i % 5];
        if (text.size() + next.size() > size)
            break;
        text += next;
    }
    return text + QByteArray(size - text.size(), 'a');
}

// A character of `length` bytes with a code point drawn from that length's range.
QByteArray randomCharacter(QRandomGenerator &random, int length)
{
    char32_t cp;
    switch (length) {
    case 1:
        cp = random.bounded(0x80u);
        break;
    case 2:
        cp = random.bounded(0x80u, 0x800u);
        break;
    case 3:
        do
            cp = random.bounded(0x800u, 0x10000u);
        while (cp >= 0xD800 && cp <= 0xDFFF);
        break;
    default:
        cp = random.bounded(0x10000u, 0x110000u);
        break;
    }
    return QString::fromUcs4(&cp, 1).toUtf8();
}

// Sequences the Unicode standard does not allow, and bytes that are never part of one.
const QByteArray Faults[] = {
    hex("80"),       hex("BF"),       hex("C0AF"),     hex("C180"),     hex("E080AF"),
    hex("E09FBF"),   hex("F08FBFBF"), hex("EDA080"),   hex("EDBFBF"),   hex("F4908080"),
    hex("F5808080"), hex("F8"),       hex("FE"),       hex("FF"),       hex("C3"),
    hex("E282"),     hex("F09F98"),   hex("C3A9A9"),   hex("E282AC80"), hex("E241AC"),
    hex("C3C3A9"),   hex("F0808080"), hex("F7BFBFBF"), hex("ED"),       hex("F4"),
};

// The same verdict as the plain reading at every level, and a cleared stretch that is whole
// well-formed characters, all of the data when it is valid, and ends near the first fault.
void compareLevels(const QByteArray &bytes, qsizetype faultAt, const char *context)
{
    const bool expected = reference::utf8(bytes);
    if (Utf8Validator::isValid(bytes, Level::Scalar) != expected)
        QFAIL(qPrintable(QStringLiteral("scalar: %1").arg(QString::fromLatin1(context))));
    for (Level level : vectorLevels()) {
        const auto fail = [&](const char *what) {
            QFAIL(qPrintable(QStringLiteral("%1, %2: %3 (%4)")
                                 .arg(QLatin1StringView(levelName(level)), QLatin1StringView(what),
                                      QLatin1StringView(context),
                                      QString::fromLatin1(bytes.toHex()))));
        };
        if (Utf8Validator::isValid(bytes, level) != expected)
            return fail(expected ? "valid data refused" : "ill-formed data taken");
        const qsizetype cleared = Utf8Validator::clearedPrefix(bytes, level);
        if (cleared < 0 || cleared > bytes.size() || !reference::utf8(bytes.first(cleared)))
            return fail("cleared a stretch that is not whole well-formed characters");
        if (expected && cleared != bytes.size())
            return fail("did not clear all of valid data");
        // The fault lies in the step of 64 bytes that the check stops at.
        if (!expected && cleared + 64 + 4 < faultAt)
            return fail("stopped far before the fault");
    }
}

} // namespace

class TestUtf8Validator : public QObject
{
    Q_OBJECT
private slots:
    void levels()
    {
        QVERIFY(Utf8Validator::supports(Level::Scalar));
        QVERIFY(Utf8Validator::supports(Utf8Validator::bestLevel()));
        QCOMPARE(Utf8Validator::clearedPrefix("abc", Level::Scalar), 0);
#if defined(__x86_64__)
        // Machines of this kind have both; a level that silently fell back to the scalar
        // reading would clear nothing.
        QVERIFY(Utf8Validator::supports(Level::Sse41));
        for (Level level : vectorLevels())
            QCOMPARE(Utf8Validator::clearedPrefix(lead(1000, true), level), 1000);
#endif
    }

    void verdict_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");

        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("ascii, NUL and DEL") << hex("00417F") << true;
        QTest::newRow("two bytes, first and last") << hex("C280DFBF") << true;
        QTest::newRow("three bytes, first and last") << hex("E0A080EFBFBF") << true;
        QTest::newRow("around the surrogates") << hex("ED9FBFEE8080") << true;
        QTest::newRow("four bytes, first and last") << hex("F0908080F48FBFBF") << true;
        QTest::newRow("byte-order mark") << hex("EFBBBF41") << true;
        QTest::newRow("lone continuation") << hex("80") << false;
        QTest::newRow("overlong two bytes") << hex("C0AF") << false;
        QTest::newRow("overlong C1") << hex("C1BF") << false;
        QTest::newRow("overlong three bytes") << hex("E09FBF") << false;
        QTest::newRow("overlong four bytes") << hex("F08FBFBF") << false;
        QTest::newRow("first surrogate") << hex("EDA080") << false;
        QTest::newRow("last surrogate") << hex("EDBFBF") << false;
        QTest::newRow("above U+10FFFF") << hex("F4908080") << false;
        QTest::newRow("F5 lead") << hex("F5808080") << false;
        QTest::newRow("F8 to FF") << hex("F8FBFCFDFEFF") << false;
        QTest::newRow("cut after two of four") << hex("F09F") << false;
        QTest::newRow("cut after one of three") << hex("E2") << false;
        QTest::newRow("one continuation too many") << hex("E282AC80") << false;
        QTest::newRow("interrupted by ascii") << hex("E241AC") << false;
        QTest::newRow("interrupted by a lead") << hex("C3C3A9") << false;
    }

    // Each case at every offset modulo 64 (and past the second step), behind plain ASCII and
    // behind characters of every length, followed by nothing, ASCII or a longer character.
    void verdict()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(reference::utf8(bytes), valid);
        for (bool mixed : { false, true }) {
            for (qsizetype at = 0; at <= 2 * 64 + 8; ++at) {
                for (const QByteArray &tail : { QByteArray(), QByteArray("z"), hex("E282AC") }) {
                    const QByteArray data = lead(at, mixed) + bytes + tail;
                    const QByteArray context = "at " + QByteArray::number(at)
                        + (mixed ? " behind mixed text" : " behind ascii");
                    compareLevels(data, at, context.constData());
                    if (QTest::currentTestFailed())
                        return;
                }
            }
        }
    }

    // Seeded random text: runs of ASCII and characters of every length, now and then a fault
    // or a character cut off at the end, at lengths that cross several steps.
    void randomText()
    {
        QRandomGenerator random(16);
        for (int round = 0; round < 20000; ++round) {
            QByteArray data;
            qsizetype faultAt = -1;
            const qsizetype length = random.bounded(round % 10 == 0 ? 2000 : 300);
            const int faultChance = int(random.bounded(4)); // 0: none, else 1 in 64 * chance
            while (data.size() < length) {
                const quint32 pick = random.bounded(100u);
                if (pick < 30) {
                    data += QByteArray(random.bounded(1, 70), char('a' + random.bounded(26)));
                } else if (faultChance && random.bounded(64 * faultChance) == 0) {
                    if (faultAt < 0)
                        faultAt = data.size();
                    data += Faults[random.bounded(int(std::size(Faults)))];
                } else {
                    data += randomCharacter(random, 1 + int(random.bounded(4)));
                }
            }
            if (random.bounded(8) == 0) {
                const QByteArray last = randomCharacter(random, 2 + int(random.bounded(3)));
                if (faultAt < 0)
                    faultAt = data.size();
                data += last.first(random.bounded(1, int(last.size())));
            }
            compareLevels(data, faultAt < 0 ? data.size() : faultAt,
                          qPrintable(QStringLiteral("round %1").arg(round)));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Every two-byte and three-byte combination of the bytes where the rules change, each at
    // the edge between two 32-byte blocks and between two steps.
    void boundaryBytes()
    {
        const uchar edges[]
            = { 0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF };
        for (qsizetype at : { 30, 31, 62, 63 }) {
            for (uchar a : edges) {
                for (uchar b : edges) {
                    for (uchar c : edges) {
                        for (uchar d : { 0x41, 0x80, 0xBF }) {
                            const char seq[] = { char(a), char(b), char(c), char(d) };
                            const QByteArray data = lead(at, false) + QByteArray(seq, 4) + "zz";
                            compareLevels(data, at, "edge bytes");
                            if (QTest::currentTestFailed())
                                return;
                        }
                    }
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestUtf8Validator)
#include "tst_Utf8Validator.moc"
