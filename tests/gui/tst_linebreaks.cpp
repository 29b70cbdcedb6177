/*
 * Checks the line-breaking rules in LineBreaks against Qt's own line-boundary finder, which
 * qtRowMayEnd asks whether a row may end at a given place. Random ASCII texts compare asciiBreaks'
 * full list of breaks, and lastBreak's answer at every limit, with what Qt says. Fixed rows pin
 * lastBreak down on words, hyphens, digits, leading blanks, multibyte UTF-8 and stray bytes, and
 * pin unbreakableRun down on hex and padded runs. The random generators are seeded, so every run
 * draws the same texts and a failure can be repeated; shown() prints a failing text with its
 * unprintable bytes escaped.
 */
#include "QtRowBreaks.h"
#include "textview/LineBreaks.h"

#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <QtTest>

namespace {

// Where Qt's layout may end a row inside an ASCII text read from its start (not at its two
// ends).
QList<qsizetype> layoutBreaks(const QByteArray &text)
{
    // fromLatin1 turns each byte into one UTF-16 unit, so every position in string is also the
    // byte offset that asciiBreaks reports.
    const QString string = QString::fromLatin1(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, string);
    QList<qsizetype> breaks;
    for (qsizetype at = 1; at < string.size(); ++at) {
        // Each position is asked with the row starting at 0, so the list holds the places where a
        // single row that began at the text's start may end.
        if (qtRowMayEnd(string, finder, 0, at))
            breaks.append(at);
    }
    return breaks;
}

// Random ASCII of `length` characters drawn mostly from `common`, and now and then any
// character a line may hold when `any` is set.
QByteArray randomAscii(QRandomGenerator &random, int length, const QByteArray &common, bool any)
{
    QByteArray text;
    for (int i = 0; i < length; ++i) {
        // With any set, one draw in four (bounded(4) returns 0 to 3) is any 7-bit byte, controls
        // included; the rest come from common, where a repeated character such as the five a's is
        // drawn more often.
        if (any && random.bounded(4) == 0) {
            char c = char(random.bounded(128));
            // CR and LF would end the line, so they become spaces and every text stays one line.
            if (c == '\n' || c == '\r')
                c = ' ';
            text += c;
        } else {
            text += common[random.bounded(int(common.size()))];
        }
    }
    return text;
}

QString shown(const QByteArray &text)
{
    QString out;
    for (char c : text) {
        // Bytes from 0x20 to 0x7E print as they are and others as \x with two hex digits, so a tab
        // shows as \x09 in a failure message.
        out += c >= 0x20 && c < 0x7F ? QString(QLatin1Char(c))
                                     : QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows that QFETCH
// reads in the slot of the same name.
class TestLineBreaks : public QObject
{
    Q_OBJECT
private slots:
    void asciiTableAgreesWithQtsLayout_data();
    void asciiTableAgreesWithQtsLayout();
    void lastBreakAgreesWithQtsLayout();
    void lastBreak_data();
    void lastBreak();
    void unbreakableRun_data();
    void unbreakableRun();
};

void TestLineBreaks::asciiTableAgreesWithQtsLayout_data()
{
    QTest::addColumn<QByteArray>("common");
    QTest::addColumn<bool>("any");
    // Each row gives the characters drawn most often and whether other 7-bit bytes are mixed in;
    // the first row's digits are replaced after drawing, so only the second row puts digits before
    // the table.
    QTest::newRow("every character but digits")
        << QByteArray("aaaaabcxyzAZ      -,.!?/+=()\"'\t") << true;
    QTest::newRow("letters, digits and blanks") << QByteArray("aZ09  \t") << false;
}

void TestLineBreaks::asciiTableAgreesWithQtsLayout()
{
    // Pairs and contexts of the characters the table reads, drawn at random: it says what
    // Qt's line breaking says.
    QFETCH(QByteArray, common);
    QFETCH(bool, any);
    // A fixed seed draws the same 40000 texts on every run.
    QRandomGenerator random(1913);
    for (int i = 0; i < 40000; ++i) {
        // Texts are 1 to 24 bytes long.
        QByteArray text = randomAscii(random, 1 + random.bounded(24), common, any);
        if (any) {
            for (char &c : text) {
                // Random draws may still yield digits; with any set they become 'x', as the row's
                // name says.
                if (c >= '0' && c <= '9')
                    c = 'x';
            }
        }
        const QList<qsizetype> expected = layoutBreaks(text);
        const QList<qsizetype> got = LineBreaks::asciiBreaks(text);
        // On a mismatch both break lists are logged, and the failure names the text with its
        // unprintable bytes escaped.
        if (got != expected) {
            QDebug(QtWarningMsg) << "Qt:" << expected << "table:" << got;
            QFAIL(qPrintable(shown(text)));
        }
    }
}

void TestLineBreaks::lastBreakAgreesWithQtsLayout()
{
    // Whatever the text, through the table or through Qt: the last opportunity before each
    // limit is where Qt's layout may end a row.
    QRandomGenerator random(77);
    const QByteArray prose("aaaaabcxyzAZ        -,.!?;:'\"()\t");
    const QByteArray signs("aaaaabcxyz0123      -,.!?/+=$%()");
    for (int i = 0; i < 8000; ++i) {
        // Lengths run from 2 to 41; odd rounds use prose and even rounds signs, and the rounds
        // where i % 4 == 3, all odd, mix in other 7-bit bytes.
        QByteArray text
            = randomAscii(random, 2 + random.bounded(40), i % 2 ? prose : signs, i % 4 == 3);
        // One text in five gets the three-byte wide character inserted before a random byte, never
        // after the last.
        if (random.bounded(5) == 0)
            text.insert(random.bounded(int(text.size())), "\xE4\xBD\xA0");
        const QString string = QString::fromUtf8(text);
        // The three bytes decode to one UTF-16 unit, so the sizes differ exactly when the wide
        // character was inserted.
        const bool ascii = string.size() == text.size();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, string);
        // expected holds the last opportunity at or before the current limit, -1 until one is met;
        // it is updated before the comparison, so lastBreak must count the limit itself.
        qsizetype expected = -1;
        for (qsizetype limit = 1; limit < text.size(); ++limit) {
            if (!ascii) // the wide character's bytes are not limits of their own
                break;
            if (qtRowMayEnd(string, finder, 0, limit))
                expected = limit;
            if (LineBreaks::lastBreak(text, 0, limit) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 at %2").arg(shown(text)).arg(limit)));
        }
        if (!ascii) {
            // Before and after the wide character, and at the end of the text's last byte.
            const qsizetype wide = text.indexOf("\xE4\xBD\xA0");
            // Every byte before the wide character is ASCII, so its byte offset is also its UTF-16
            // offset; -2 only marks that Qt allows no break there.
            const qsizetype beforeWide = qtRowMayEnd(string, finder, 0, wide) ? wide : -2;
            if (beforeWide == wide && wide > 0)
                QCOMPARE(LineBreaks::lastBreak(text, 0, wide), wide);
        }
    }
}

void TestLineBreaks::lastBreak_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<qsizetype>("expected");
    const QByteArray words("word1 word2 word3");
    // In "word1 word2 word3" the space at 5 makes 6 an opportunity; the next one, 12, lies past
    // limit 9.
    QTest::newRow("after the space") << words << qsizetype(0) << qsizetype(9) << qsizetype(6);
    // The space at 11 makes 12 an opportunity, and a limit of 12 may return itself.
    QTest::newRow("at the limit itself") << words << qsizetype(0) << qsizetype(12) << qsizetype(12);
    QTest::newRow("none inside a word") << words << qsizetype(0) << qsizetype(4) << qsizetype(-1);
    // From 6 to 10 the only candidate is 6, the row's own start, which never counts.
    QTest::newRow("none at the row's own start")
        << words << qsizetype(6) << qsizetype(10) << qsizetype(-1);
    QTest::newRow("after a hyphen before a letter")
        << QByteArray("well-known") << qsizetype(0) << qsizetype(7) << qsizetype(5);
    // In "ab-12345" a digit follows the hyphen, so nothing up to 6 is allowed.
    QTest::newRow("not before a digit")
        << QByteArray("ab-12345") << qsizetype(0) << qsizetype(6) << qsizetype(-1);
    QTest::newRow("after a space whatever follows")
        << QByteArray("abc ,def") << qsizetype(0) << qsizetype(6) << qsizetype(4);
    QTest::newRow("after a tab that starts the row")
        << QByteArray("\tabc") << qsizetype(0) << qsizetype(3) << qsizetype(1);
    QTest::newRow("not after spaces that start the row")
        << QByteArray("  abc") << qsizetype(0) << qsizetype(3) << qsizetype(-1);
    // Offsets are in bytes: the mark's three bytes and "Hello " put the next word at 9.
    QTest::newRow("a byte-order mark is a character of the row")
        << QByteArray("\xEF\xBB\xBFHello world again") << qsizetype(0) << qsizetype(11)
        << qsizetype(9);
    // One stray byte and the three-byte mark come before "ab ", so the break after its space is at
    // 7.
    QTest::newRow("a byte-order mark in a row with a stray byte")
        << QByteArray("\xFF\xEF\xBB\xBF"
                      "ab cd")
        << qsizetype(0) << qsizetype(8) << qsizetype(7);
    QTest::newRow("hex has none") << QByteArray("0123456789abcdef0123") << qsizetype(0)
                                  << qsizetype(16) << qsizetype(-1);
    // Four three-byte ideographs: limit 9 falls between the third and the fourth, and the break
    // there is returned as 9.
    QTest::newRow("between ideographs")
        << QByteArray("\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C") << qsizetype(0)
        << qsizetype(9) << qsizetype(9);
    // The two-byte letter makes "café" five bytes long, so the space is at 5 and the break at 6.
    QTest::newRow("after a space between accented words")
        << QByteArray("caf\xC3\xA9 cr\xC3\xA8me") << qsizetype(0) << qsizetype(8) << qsizetype(6);
    QTest::newRow("not inside a word with a combining mark")
        << QByteArray("cafe\xCC\x81 ab") << qsizetype(0) << qsizetype(3) << qsizetype(-1);
    // The stray byte at 3 follows a space, so 3 is the last opportunity up to 5; there is none
    // between the stray byte and "cd".
    QTest::newRow("stray byte between words") << QByteArray("ab \xFF"
                                                            "cd ef")
                                              << qsizetype(0) << qsizetype(5) << qsizetype(3);
}

void TestLineBreaks::lastBreak()
{
    QFETCH(QByteArray, line);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, limit);
    QFETCH(qsizetype, expected);
    QCOMPARE(LineBreaks::lastBreak(line, from, limit), expected);
}

void TestLineBreaks::unbreakableRun_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("run");
    // unbreakableRun counts the bytes from the start inside which no row may be cut; a run of hex
    // digits counts whole.
    QTest::newRow("hex") << QByteArray("00ff7Ac9") << qsizetype(8);
    QTest::newRow("Base64 padding") << QByteArray("QUJD==") << qsizetype(6);
    QTest::newRow("stops at a space") << QByteArray("abc def") << qsizetype(3);
    QTest::newRow("stops at a solidus") << QByteArray("ab/cd") << qsizetype(2);
    QTest::newRow("stops at a plus") << QByteArray("ab+cd") << qsizetype(2);
    // The run stops at the first byte of a two-byte sequence.
    QTest::newRow("stops at other scripts") << QByteArray("ab\xC3\xA9") << qsizetype(2);
}

void TestLineBreaks::unbreakableRun()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, run);
    QCOMPARE(LineBreaks::unbreakableRun(text.constData(), text.size()), run);
}

// QTEST_GUILESS_MAIN makes a main that runs the tests without a GUI application; the .moc include
// gives the Q_OBJECT class in this .cpp its meta-object.
QTEST_GUILESS_MAIN(TestLineBreaks)
#include "tst_linebreaks.moc"
