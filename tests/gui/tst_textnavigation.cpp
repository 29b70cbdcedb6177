#include "textview/TextNavigation.h"
#include "textview/TextStore.h"
#include "textview/Utf16Index.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Every stop from 0 to the end, stepping with `step`.
QList<qsizetype> stops(const QByteArray &text, qsizetype (*step)(const QByteArray &, qsizetype),
                       bool forward)
{
    QList<qsizetype> out;
    qsizetype p = forward ? 0 : text.size();
    out << p;
    while (forward ? p < text.size() : p > 0) {
        const qsizetype next = step(text, p);
        if (next == p)
            break;
        out << next;
        p = next;
    }
    return out;
}

} // namespace

class TestTextNavigation : public QObject
{
    Q_OBJECT
private slots:
    void clusterSteps_data();
    void clusterSteps();
    void clusterStepsAgreeBothWays();
    void wordSteps_data();
    void wordSteps();
    void wordAtDoubleClick_data();
    void wordAtDoubleClick();
    void hugeWordIsSkippedInOneMove();
    void sequenceStartOfEveryByte_data();
    void sequenceStartOfEveryByte();
    void sequenceStartsAreTheUtf16IndexCharacters();
};

void TestTextNavigation::clusterSteps_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<qsizetype>>("forward");
    using Stops = QList<qsizetype>;
    QTest::newRow("ascii") << QByteArray("ab") << Stops { 0, 1, 2 };
    QTest::newRow("CR LF is one step") << QByteArray("a\r\nb") << Stops { 0, 1, 3, 4 };
    QTest::newRow("lone CR and LF") << QByteArray("\r\n\n\r") << Stops { 0, 2, 3, 4 };
    QTest::newRow("multibyte") << QByteArray("\xC3\xA9\xE2\x82\xAC") << Stops { 0, 2, 5 };
    QTest::newRow("combining mark stays") << QByteArray("e\xCC\x81x") << Stops { 0, 3, 4 };
    QTest::newRow("emoji with skin tone")
        << QByteArray("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDz") << Stops { 0, 8, 9 };
    QTest::newRow("NUL and stray bytes one each")
        << QByteArray("\0\xFF\xFE", 3) << Stops { 0, 1, 2, 3 };
    // The letter after a zero-width joiner belongs to its cluster, from either side.
    QTest::newRow("letter after a joiner") << QByteArray("X\xE2\x80\x8D"
                                                         "a")
                                           << Stops { 0, 5 };
    // Regional indicators pair from the start of their run, however long it is.
    const QByteArray indicator("\xF0\x9F\x87\xA6");
    Stops flags { 0 };
    for (int pair = 1; pair <= 8; ++pair)
        flags << 8 * pair;
    QTest::newRow("17 regional indicators") << indicator.repeated(17) << (Stops(flags) << 68);
    Stops afterX { 0 };
    for (qsizetype stop : flags)
        afterX << stop + 1;
    QTest::newRow("17 regional indicators after a letter")
        << "x" + indicator.repeated(17) << (afterX << 69);
}

void TestTextNavigation::clusterSteps()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<qsizetype>, forward);
    QCOMPARE(stops(text, &TextNavigation::nextCluster, true), forward);
    QList<qsizetype> backward(forward.rbegin(), forward.rend());
    QCOMPARE(stops(text, &TextNavigation::previousCluster, false), backward);
}

void TestTextNavigation::clusterStepsAgreeBothWays()
{
    // Whatever the characters, Left stops where Right stops.
    const QByteArray pieces[] = { "a",
                                  " ",
                                  "\xE2\x80\x8D", // zero-width joiner
                                  "\xCC\x81", // combining acute
                                  "\xF0\x9F\x87\xA9", // regional indicator D
                                  "\xF0\x9F\x87\xAA", // regional indicator E
                                  "\xF0\x9F\x98\x80", // emoji
                                  "\xF0\x9F\x8F\xBD", // skin tone
                                  "\xEF\xB8\x8F", // variation selector 16
                                  "\xE6\x97\xA5", // CJK
                                  "\n",
                                  "\r",
                                  "\t",
                                  "\x80", // stray continuation byte
                                  "\xC3", // cut-short lead byte
                                  "\xFF",
                                  "\xC2\x85" }; // C1 control
    QRandomGenerator random(13);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        const int length = random.bounded(1, 40);
        for (int i = 0; i < length; ++i)
            text += pieces[random.bounded(int(std::size(pieces)))];
        const QList<qsizetype> forward = stops(text, &TextNavigation::nextCluster, true);
        const QList<qsizetype> backward = stops(text, &TextNavigation::previousCluster, false);
        QVERIFY2(QList<qsizetype>(backward.rbegin(), backward.rend()) == forward,
                 qPrintable(QString::fromLatin1(text.toHex(' '))));
        // Every byte of a cluster belongs to the cluster that starts at the stop before it.
        for (qsizetype i = 0, stop = 0; i < text.size(); ++i) {
            if (stop + 1 < forward.size() && forward[stop + 1] <= i)
                ++stop;
            QVERIFY2(
                TextNavigation::clusterStart(text, i) == forward[stop],
                qPrintable(
                    QStringLiteral("%1 at %2").arg(QString::fromLatin1(text.toHex(' '))).arg(i)));
        }
    }
}

void TestTextNavigation::wordSteps_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<qsizetype>>("forward");
    QTest::addColumn<QList<qsizetype>>("backward");
    using Stops = QList<qsizetype>;
    QTest::newRow("words and blanks")
        << QByteArray("one two  three") << Stops { 0, 4, 9, 14 } << Stops { 14, 9, 4, 0 };
    QTest::newRow("signs are words of their own")
        << QByteArray("a+b, c") << Stops { 0, 1, 2, 3, 5, 6 } << Stops { 6, 5, 3, 2, 1, 0 };
    QTest::newRow("underscore and digits in words")
        << QByteArray("x_1 y") << Stops { 0, 4, 5 } << Stops { 5, 4, 0 };
    QTest::newRow("Cyrillic and accented words")
        << QByteArray("\xD0\x9F\xD1\x80 e\xCC\x81t\xC3\xA9") << Stops { 0, 5, 11 }
        << Stops { 11, 5, 0 };
    // As in Qt's text edits, a line end is a step of its own: no word move passes over it, and
    // none takes the blanks that indent the next line with it.
    QTest::newRow("a line end is a step of its own")
        << QByteArray("ab\ncd") << Stops { 0, 2, 3, 5 } << Stops { 5, 3, 2, 0 };
    QTest::newRow("CR LF is one step")
        << QByteArray("ab\r\ncd") << Stops { 0, 2, 4, 6 } << Stops { 6, 4, 2, 0 };
    QTest::newRow("an indented line")
        << QByteArray("alpha delta\n\tnext") << Stops { 0, 6, 11, 12, 13, 17 }
        << Stops { 17, 13, 12, 11, 6, 0 };
    // Any character that is neither a blank nor one of the ASCII signs belongs to a word.
    QTest::newRow("symbols and emoji are letters")
        << QByteArray("a\xE2\x82\xAC\xF0\x9F\x98\x80 b") << Stops { 0, 9, 10 }
        << Stops { 10, 9, 0 };
    QTest::newRow("a no-break space is a blank")
        << QByteArray("a\xC2\xA0" "b") << Stops { 0, 3, 4 } << Stops { 4, 3, 0 };
}

void TestTextNavigation::wordSteps()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<qsizetype>, forward);
    QFETCH(QList<qsizetype>, backward);
    QCOMPARE(stops(text, &TextNavigation::nextWord, true), forward);
    QCOMPARE(stops(text, &TextNavigation::previousWord, false), backward);
}

void TestTextNavigation::wordAtDoubleClick_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("end");
    const QByteArray text("say h\xC3\xA9llo,  world");
    QTest::newRow("inside a word") << text << qsizetype(7) << qsizetype(4) << qsizetype(10);
    QTest::newRow("at a word's start") << text << qsizetype(4) << qsizetype(4) << qsizetype(10);
    QTest::newRow("a sign alone") << text << qsizetype(10) << qsizetype(10) << qsizetype(11);
    // As in Qt's text edits, a blank belongs to the word before it, and a click on the right
    // half of a word's last letter (the caret position after it) selects that word.
    QTest::newRow("between blanks, the word before")
        << text << qsizetype(12) << qsizetype(10) << qsizetype(11);
    QTest::newRow("at the end, the word it ends")
        << text << qsizetype(18) << qsizetype(13) << qsizetype(18);
    QTest::newRow("after a word's last letter")
        << QByteArray("foo bar baz") << qsizetype(7) << qsizetype(4) << qsizetype(7);
    QTest::newRow("at a line's end after a blank, nothing")
        << QByteArray("foo \nbar") << qsizetype(4) << qsizetype(4) << qsizetype(4);
    QTest::newRow("never over a line end")
        << QByteArray("foo\r\nbar") << qsizetype(3) << qsizetype(0) << qsizetype(3);
    QTest::newRow("an empty line") << QByteArray("a\n\nb") << qsizetype(2) << qsizetype(2)
                                   << qsizetype(2);
}

void TestTextNavigation::wordAtDoubleClick()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, end);
    const TextNavigation::Range word = TextNavigation::wordAt(text, position);
    QCOMPARE(word.start, start);
    QCOMPARE(word.end, end);
}

void TestTextNavigation::hugeWordIsSkippedInOneMove()
{
    // Hex output is one word of millions of characters: one Ctrl+Right crosses it.
    QByteArray text(32 * 1024 * 1024, 'F');
    text += " next";
    QCOMPARE(TextNavigation::nextWord(text, 0), text.size() - 4);
    QCOMPARE(TextNavigation::previousWord(text, text.size() - 5), qsizetype(0));
    QCOMPARE(TextNavigation::wordAt(text, 12345).end, text.size() - 5);
}

void TestTextNavigation::sequenceStartOfEveryByte_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    // "a", U+00E9 (2 bytes), U+20AC (3 bytes), U+1F600 (4 bytes), "b".
    const QByteArray mixed("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                           "b");
    const int starts[] = { 0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 11 };
    for (int position = 0; position <= mixed.size(); ++position)
        QTest::addRow("mixed at %d", position) << mixed << position << starts[position];
    QTest::newRow("before the text") << mixed << -5 << 0;
    QTest::newRow("past the text") << mixed << 99 << int(mixed.size());
    // A stray continuation byte is a character of its own; only a valid sequence that reaches
    // over the position takes it back.
    QTest::newRow("stray run") << QByteArray("x\x80\x80\x80\x80\x80") << 5 << 5;
    QTest::newRow("after a cut-short sequence") << QByteArray("\xE2\x82") << 1 << 1;
    QTest::newRow("stray after a two-byte character") << QByteArray("\xC3\xA9\x80") << 2 << 2;
    QTest::newRow("inside a two-byte character") << QByteArray("\xC3\xA9\x80") << 1 << 0;
    const QByteArray fourThenStray("\xF0\x90\x80\x80\x80");
    QTest::newRow("inside a four-byte character") << fourThenStray << 3 << 0;
    QTest::newRow("stray after a four-byte character") << fourThenStray << 4 << 4;
    QTest::newRow("lone stray byte") << QByteArray("[\xA0[") << 1 << 1;
    QTest::newRow("overlong form") << QByteArray("\xE0\x80\x80") << 2 << 2;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << 1 << 1;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 3 << 3;
}

void TestTextNavigation::sequenceStartOfEveryByte()
{
    QFETCH(QByteArray, text);
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(TextNavigation::sequenceStart(text, position), qsizetype(expected));
}

void TestTextNavigation::sequenceStartsAreTheUtf16IndexCharacters()
{
    // One rule for both: the character that holds a byte starts where the UTF-16 index counts
    // that character from, for any bytes.
    const char alphabet[] = { 'a',    '\x80', '\x9F', '\xA0', '\xBF', '\xC3', '\xE2',
                              '\xED', '\xE0', '\xF0', '\xF4', '\x90', '\x8F', '\xFF' };
    QRandomGenerator random(14);
    for (int round = 0; round < 2000; ++round) {
        QByteArray text;
        const int length = random.bounded(1, 12);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(sizeof(alphabet)))];
        TextStore store;
        store.assign(text);
        Utf16Index index;
        index.reset(&store);
        for (qsizetype position = 0; position <= text.size(); ++position) {
            QVERIFY2(TextNavigation::sequenceStart(text, position)
                         == index.byteOffset(index.utf16Offset(position)),
                     qPrintable(QStringLiteral("%1 at %2")
                                    .arg(QString::fromLatin1(text.toHex(' ')))
                                    .arg(position)));
        }
    }
}

QTEST_GUILESS_MAIN(TestTextNavigation)
#include "tst_textnavigation.moc"
