/*
 * Tests TextCells, which cuts UTF-8 into clusters with a byte length, a width in cells and a kind,
 * and LineLayout, which places a line's clusters in rows of a given width or, unwrapped, in one
 * row. The expected rows come from fixed tables or from reference(), a slow placement that walks
 * cluster by cluster and asks Qt's line-boundary finder, through qtRowMayEnd, where a row may end.
 * Long random lines are asked in random order, so LineLayout answers both from states it kept and
 * from fresh scans. editedFrom is checked by inserting text and comparing again, and a 128 MiB
 * ASCII line and a 4 MiB line of two-byte letters check the arithmetic and the estimated row
 * counts.
 */
#include "QtRowBreaks.h"
#include "textview/LineLayout.h"
#include "textview/TextCells.h"

#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <QtTest>

#include <map>
#include <set>
#include <vector>

namespace {

using Kind = TextCells::Kind;

// Clusters as (bytes, cells, kind), written "3:2:O" etc. for compact tables.
QStringList clustersOf(const QByteArray &text)
{
    QStringList out;
    for (qsizetype at = 0; at < text.size();) {
        const TextCells::Cluster c = TextCells::next(text.constData() + at, text.size() - at);
        const char kind = "ATCIO"[int(c.kind)];
        out << QStringLiteral("%1:%2:%3").arg(c.bytes).arg(c.cells).arg(QLatin1Char(kind));
        at += c.bytes;
    }
    return out;
}

// The rows of a line, placed cluster by cluster without any shortcut: what LineLayout's
// arithmetic, table and kept states must agree with. A row ends where Qt's layout may end it
// (see qtRowMayEnd), at the last place before the first cluster that does not fit, or at that
// cluster; spaces hang past the edge, and so does a tab, which then ends its row.
struct Reference
{
    // Bytes at which each row begins, starting with 0.
    std::vector<qsizetype> rowStarts;
    std::vector<LineLayout::State> places; // where the cluster at each boundary starts
};

// The line as Qt reads it (a stray byte as a replacement character), with the byte at which
// each cluster starts in it.
struct Decoded
{
    // The line as a UTF-16 string for the boundary finder.
    QString text;
    std::map<qsizetype, qsizetype> units; // byte of each cluster -> its UTF-16 offset
};

Decoded decoded(const QByteArray &line)
{
    Decoded d;
    for (qsizetype at = 0; at < line.size();) {
        const TextCells::Cluster c = TextCells::next(line.constData() + at, line.size() - at);
        d.units[at] = d.text.size();
        // A stray or cut byte becomes one replacement character; other clusters are decoded as
        // they stand.
        d.text += c.kind == Kind::Invalid ? QString(QChar(QChar::ReplacementCharacter))
                                          : QString::fromUtf8(line.constData() + at, c.bytes);
        at += c.bytes;
    }
    // The line's end is mapped too, so every cluster boundary has an entry: a three-byte cluster
    // followed by "x" gives {0:0, 3:1, 4:2}.
    d.units[line.size()] = d.text.size();
    return d;
}

// Walks back from the boundary before the first cluster that did not fit to the first boundary
// after the row's start, and returns the byte of the first one where Qt lets the row end, or -1.
qsizetype lastOpportunity(const Decoded &d, QTextBoundaryFinder &finder, qsizetype start,
                          qsizetype overflow)
{
    // qtRowMayEnd works in UTF-16 units, so the row's start is translated through the map.
    const qsizetype rowStart = d.units.at(start);
    // The loop stops at start's own entry, so a row never ends where it began; the boundary at
    // overflow, just before the cluster that did not fit, is tried first.
    for (auto it = d.units.find(overflow); it != d.units.end() && it->first > start; --it) {
        if (qtRowMayEnd(d.text, finder, rowStart, it->second))
            return it->first;
    }
    return -1;
}

// For "word1 word2 word3" at width 10, the '2' at byte 10 would need an eleventh cell, so overflow
// is 10; Qt's last opportunity before it is 6, after the space, where row 1 starts. From there the
// '3' at 16 overflows, 12 wins, and the starts are 0, 6 and 12.
Reference reference(const QByteArray &line, qint64 width)
{
    Reference ref;
    const Decoded d = decoded(line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, d.text);
    ref.rowStarts.push_back(0);
    const bool wraps = width != LineLayout::kNoWrap;
    qint64 row = 0;
    for (qsizetype start = 0;;) {
        std::vector<LineLayout::State> places;
        qint64 column = 0;
        qsizetype at = start;
        qsizetype overflow = -1;
        qsizetype afterTab = -1;
        // column counts cells from the row's start; each place keeps its column clipped to the
        // width, because spaces may run past the edge.
        while (at < line.size()) {
            const TextCells::Cluster c = TextCells::next(line.constData() + at, line.size() - at);
            const bool space = c.kind == Kind::Ascii && c.first == ' ';
            // Hanging spaces have already carried the column past the edge, so the tab is left for
            // the next row.
            if (c.kind == Kind::Tab && column > width) {
                afterTab = at; // after hanging spaces: the tab starts the next row
                break;
            }
            // A tab after the row's start that would pass the edge stays on the row, counted up to
            // the edge, and the row ends after it: in "abc\tx" at width 6 the tab at column 3
            // would reach 8, so the next row starts at byte 4.
            if (c.kind == Kind::Tab && at > start && column + TextCells::tabCells(column) > width) {
                places.push_back({ at, row, qMin(column, width) });
                column = width;
                afterTab = at + 1; // the tab hangs past the edge and ends the row
                break;
            }
            // Spaces and tabs are exempt, and so is a cluster at column 0, which is placed even
            // when it is wider than the row: a three-cell box in a row of two takes that row
            // alone.
            if (!space && c.kind != Kind::Tab && column > 0 && column + c.cells > width) {
                overflow = at;
                break;
            }
            if (c.kind == Kind::Tab && wraps) {
                // A tab that starts a row takes its whole width: what follows does not fit.
                places.push_back({ at, row, qMin(column, width) });
                column += TextCells::tabCells(column);
                at += c.bytes;
                continue;
            }
            places.push_back({ at, row, qMin(column, width) });
            column += c.kind == Kind::Tab
                ? qMin<qint64>(TextCells::tabCells(column), width - column)
                : c.cells;
            at += c.bytes;
        }
        // The line is done when nothing overflowed and no tab ended the row early, or when the tab
        // that ended it was the last byte.
        if (overflow < 0 && (afterTab < 0 || afterTab >= line.size())) {
            ref.places.insert(ref.places.end(), places.begin(), places.end());
            ref.places.push_back({ line.size(), row, qMin(column, width) });
            return ref;
        }
        const qsizetype opportunity
            = overflow < 0 ? afterTab : lastOpportunity(d, finder, start, overflow);
        // With no opportunity after the row's start, the row is cut just before the cluster that
        // did not fit.
        const qsizetype next = opportunity > start ? opportunity : overflow;
        // Places at or past the new row's start are dropped; the next round places them again on
        // the next row.
        for (const LineLayout::State &place : places) {
            if (place.byte < next)
                ref.places.push_back(place);
        }
        ++row;
        start = next;
        ref.rowStarts.push_back(next);
    }
}

// Adds random pieces until the line reaches size, so the last piece may carry it a few bytes past.
QByteArray mixedLine(qsizetype size, quint32 seed)
{
    // Letters, a tab, a wide character, a base with a combining mark, a four-byte emoji, a
    // two-byte letter, hex, a space and a stray byte.
    static const char *const pieces[]
        = { "abcdefgh",         "\t", "\xE4\xBD\xA0", "e\xCC\x81", "\xF0\x9F\x98\x80", "\xD0\x96",
            "0123456789ABCDEF", " ",  "\xFF",         "x" };
    QRandomGenerator random(seed);
    QByteArray line;
    while (line.size() < size) {
        const int pick = random.bounded(10);
        // A pick of 9 appends a NUL byte, which is drawn as a box.
        if (pick == 9)
            line += QByteArray(1, '\0');
        else
            line += pieces[pick];
    }
    return line;
}

} // namespace

// Each private slot is a test; the _data slots fill the rows that QFETCH reads.
class TestLineLayout : public QObject
{
    Q_OBJECT
private slots:
    void clusters_data();
    void clusters();
    void asciiRunStopsAtEveryOtherByte();
    void boxLabels_data();
    void boxLabels();

    void columnsWithoutWrapping_data();
    void columnsWithoutWrapping();
    void wrappedRows_data();
    void wrappedRows();
    void drawingAgreesWithPlaces_data();
    void drawingAgreesWithPlaces();
    void hitFindsNearestBoundary_data();
    void hitFindsNearestBoundary();
    void longMixedLineAgreesWithReference_data();
    void longMixedLineAgreesWithReference();
    void editKeepsWhatCameBefore();
    void hugeAsciiLineByArithmetic();
    void estimateOfPartlyScannedLine();
};

void TestLineLayout::clusters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");
    const auto list = [](std::initializer_list<const char *> items) {
        QStringList out;
        for (const char *item : items)
            out << QString::fromLatin1(item);
        return out;
    };
    QTest::newRow("ascii") << QByteArray("ab") << list({ "1:1:A", "1:1:A" });
    // A tab's own cells are 0, because its width depends on the column where it lands.
    QTest::newRow("tab") << QByteArray("\t") << list({ "1:0:T" });
    // Controls are drawn as boxes three cells wide.
    QTest::newRow("NUL, ESC, DEL boxed")
        << QByteArray("\0\x1B\x7F", 3) << list({ "1:3:C", "1:3:C", "1:3:C" });
    QTest::newRow("C1 control boxed") << QByteArray("\xC2\x85") << list({ "2:3:C" });
    QTest::newRow("two-byte letter") << QByteArray("\xD0\x96") << list({ "2:1:O" });
    QTest::newRow("CJK wide") << QByteArray("\xE4\xBD\xA0") << list({ "3:2:O" });
    QTest::newRow("fullwidth A") << QByteArray("\xEF\xBC\xA1") << list({ "3:2:O" });
    QTest::newRow("emoji wide") << QByteArray("\xF0\x9F\x98\x80") << list({ "4:2:O" });
    QTest::newRow("ASCII base with combining acute")
        << QByteArray("e\xCC\x81x") << list({ "3:1:O", "1:1:A" });
    // A base with two combining marks is one cluster of five bytes and one cell.
    QTest::newRow("two combining marks") << QByteArray("a\xCC\x81\xCC\xA3") << list({ "5:1:O" });
    QTest::newRow("emoji with skin tone")
        << QByteArray("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") << list({ "8:2:O" });
    QTest::newRow("family joined by ZWJ")
        << QByteArray("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7")
        << list({ "18:2:O" });
    QTest::newRow("flag of two regional indicators")
        << QByteArray("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA") << list({ "8:2:O" });
    QTest::newRow("heart with emoji presentation")
        << QByteArray("\xE2\x9D\xA4\xEF\xB8\x8F") << list({ "6:2:O" });
    // An invalid byte is a cluster of one byte, two cells wide.
    QTest::newRow("stray byte") << QByteArray("\xFF"
                                              "a")
                                << list({ "1:2:I", "1:1:A" });
    // A cut or malformed sequence is never joined: each of its bytes is invalid on its own.
    QTest::newRow("cut short") << QByteArray("\xE4\xBD") << list({ "1:2:I", "1:2:I" });
    QTest::newRow("overlong NUL") << QByteArray("\xC0\x80") << list({ "1:2:I", "1:2:I" });
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << list({ "1:2:I", "1:2:I", "1:2:I" });
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80") << list({ "1:2:I", "1:2:I", "1:2:I", "1:2:I" });
    // A combining mark with no base is a cluster of its own, one cell wide.
    QTest::newRow("lone combining mark") << QByteArray("\xCC\x81") << list({ "2:1:O" });
}

void TestLineLayout::clusters()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QCOMPARE(clustersOf(text), expected);
    // Going back finds the same clusters.
    QStringList backwards;
    // previousLength steps back one cluster at a time; cutting each step forward again must give
    // exactly one cluster, otherwise the joined string holds a '+' and differs from the forward
    // list.
    for (qsizetype end = text.size(); end > 0;) {
        const qsizetype length = TextCells::previousLength(text.constData(), end);
        QVERIFY(length > 0);
        end -= length;
        backwards.prepend(clustersOf(text.mid(end, length)).join(QLatin1Char('+')));
    }
    QCOMPARE(backwards, expected);
}

void TestLineLayout::asciiRunStopsAtEveryOtherByte()
{
    // Every byte outside 0x20..0x7E ends the run, at every offset of a vector's width.
    for (int stop : { 0x00, 0x09, 0x0A, 0x1F, 0x7F, 0x80, 0xC3, 0xFF }) {
        for (qsizetype at : { 0, 1, 15, 16, 17, 31, 32, 40 }) {
            QByteArray text(48, 'x');
            // Exactly one byte is out of range, so the run is as long as that byte's offset.
            text[at] = char(stop);
            QCOMPARE(TextCells::printableAsciiRun(text.constData(), text.size()), at);
        }
    }
    const QByteArray printable(" ~az09{}");
    QCOMPARE(TextCells::printableAsciiRun(printable.constData(), printable.size()),
             printable.size());
}

void TestLineLayout::boxLabels_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("label");
    QTest::newRow("NUL") << QByteArray(1, '\0') << QStringLiteral("NUL");
    QTest::newRow("BEL") << QByteArray("\x07") << QStringLiteral("BEL");
    QTest::newRow("ESC") << QByteArray("\x1B") << QStringLiteral("ESC");
    QTest::newRow("US") << QByteArray("\x1F") << QStringLiteral("US");
    QTest::newRow("DEL") << QByteArray("\x7F") << QStringLiteral("DEL");
    // ASCII controls are labelled by name; a C1 control and a stray byte get two hex digits.
    QTest::newRow("C1 CSI") << QByteArray("\xC2\x9B") << QStringLiteral("9B");
    QTest::newRow("stray byte") << QByteArray("\xFE") << QStringLiteral("FE");
}

void TestLineLayout::boxLabels()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, label);
    QCOMPARE(TextCells::boxLabel(TextCells::next(text.constData(), text.size())), label);
}

void TestLineLayout::columnsWithoutWrapping_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qsizetype>("byte");
    QTest::addColumn<qint64>("column");
    QTest::newRow("ascii") << QByteArray("hello") << qsizetype(3) << qint64(3);
    QTest::newRow("line end") << QByteArray("hello") << qsizetype(5) << qint64(5);
    // Tab stops fall every 8 columns: a tab at 1 or 7 reaches 8, and one at 8 takes a full 8 cells
    // to reach 16.
    QTest::newRow("tab at 0") << QByteArray("\tx") << qsizetype(1) << qint64(8);
    QTest::newRow("tab at 1") << QByteArray("a\tx") << qsizetype(2) << qint64(8);
    QTest::newRow("tab at 7") << QByteArray("1234567\tx") << qsizetype(8) << qint64(8);
    QTest::newRow("tab at 8") << QByteArray("12345678\tx") << qsizetype(9) << qint64(16);
    QTest::newRow("two tabs") << QByteArray("a\t\tx") << qsizetype(3) << qint64(16);
    // A wide character takes 2 cells, so the tab after it reaches 8.
    QTest::newRow("tab after wide") << QByteArray("\xE4\xBD\xA0\tx") << qsizetype(4) << qint64(8);
    QTest::newRow("after wide") << QByteArray("\xE4\xBD\xA0x") << qsizetype(3) << qint64(2);
    QTest::newRow("after combining") << QByteArray("e\xCC\x81x") << qsizetype(3) << qint64(1);
    // A NUL box is 3 cells and a stray byte 2.
    QTest::newRow("after NUL box") << QByteArray("\0x", 2) << qsizetype(1) << qint64(3);
    QTest::newRow("after stray byte") << QByteArray("\xFFx") << qsizetype(1) << qint64(2);
    QTest::newRow("after emoji") << QByteArray("\xF0\x9F\x98\x80x") << qsizetype(4) << qint64(2);
}

void TestLineLayout::columnsWithoutWrapping()
{
    QFETCH(QByteArray, line);
    QFETCH(qsizetype, byte);
    QFETCH(qint64, column);
    // A LineLayout made without a width does not wrap, so every byte is in row 0.
    LineLayout layout;
    const LineLayout::State s = layout.locate(line, byte);
    QCOMPARE(s.byte, byte);
    QCOMPARE(s.row, qint64(0));
    QCOMPARE(s.column, column);
    QCOMPARE(layout.rowCount(line), qint64(1));
}

void TestLineLayout::wrappedRows_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<QList<qsizetype>>("rowStarts");
    using Starts = QList<qsizetype>;
    QTest::newRow("empty") << QByteArray() << qint64(4) << Starts { 0 };
    QTest::newRow("shorter than a row") << QByteArray("abc") << qint64(4) << Starts { 0 };
    QTest::newRow("exactly one row") << QByteArray("abcd") << qint64(4) << Starts { 0 };
    QTest::newRow("two rows exactly") << QByteArray(8, 'a') << qint64(4) << Starts { 0, 4 };
    QTest::newRow("ten at four") << QByteArray(10, 'a') << qint64(4) << Starts { 0, 4, 8 };
    // At width 3, "ab" takes two cells and the two-cell wide character would end at 4, so the row
    // ends before it.
    QTest::newRow("wide does not fit")
        << QByteArray("ab\xE4\xBD\xA0") << qint64(3) << Starts { 0, 2 };
    // One letter and the wide character fill the row's 3 cells, and "z" at byte 4 starts the next.
    QTest::newRow("wide fits exactly")
        << QByteArray("a\xE4\xBD\xA0z") << qint64(3) << Starts { 0, 4 };
    // The tab at column 3 would reach 8, past 6, so it stays on row 0 and the row ends after it,
    // at byte 4.
    QTest::newRow("tab clipped at the row's end")
        << QByteArray("abc\tx") << qint64(6) << Starts { 0, 4 };
    QTest::newRow("tab stops count from the row")
        << QByteArray("abcdef\tx") << qint64(6) << Starts { 0, 7 };
    // The three-cell box at column 3 does not fit in 4, so row 1 starts with it at byte 3.
    QTest::newRow("box does not fit") << QByteArray("abc\0", 4) << qint64(4) << Starts { 0, 3 };
    // The mark's two bytes stay with "e"; the word has no opportunity, so the row is cut before
    // "g" at 6.
    QTest::newRow("combining stays with its base")
        << QByteArray("abce\xCC\x81g") << qint64(4) << Starts { 0, 6 };
    // A row may end after an ideograph: the letters go to the next row, then by arithmetic.
    QTest::newRow("run after a wide character") << QByteArray("\xE4\xBD\xA0"
                                                              "abcdefg")
                                                << qint64(4) << Starts { 0, 3, 7 };
    QTest::newRow("words kept whole")
        << QByteArray("word1 word2 word3") << qint64(10) << Starts { 0, 6, 12 };
    QTest::newRow("a word that fits exactly")
        << QByteArray("word1 word2") << qint64(11) << Starts { 0 };
    // Eighteen spaces after "word1" hang past column 10, and "word2" starts row 1 at byte 23.
    QTest::newRow("spaces hang past the edge")
        << QByteArray("word1                  word2") << qint64(10) << Starts { 0, 23 };
    // The hyphen at 10 overflows, and the last opportunity is 5, after "well-"; from 5 the 's' at
    // 15 overflows, and the row ends at 11, after the second hyphen.
    QTest::newRow("after hyphens")
        << QByteArray("well-known-words here") << qint64(10) << Starts { 0, 5, 11 };
    // Row 1 from 3 holds sixteen letters with no opportunity, so it is cut at the overflow, byte
    // 13.
    QTest::newRow("at the width where a row holds no opportunity")
        << QByteArray("ab abcdefghijklmnop") << qint64(10) << Starts { 0, 3, 13 };
    // The first tab reaches column 8 and "cd" fill the row, so "e" overflows and the row ends
    // after the tab, at 3; on row 1 the second tab goes from column 6 to 8, "ij" and the space
    // follow, and "k" at 13 starts row 2.
    QTest::newRow("after a tab") << QByteArray("ab\tcdefgh\tij klm") << qint64(10)
                                 << Starts { 0, 3, 13 };
    QTest::newRow("comma and word stay together")
        << QByteArray("x ,y ;z hello,world foo.bar") << qint64(10) << Starts { 0, 8, 18 };
    // Six ideographs of three bytes and two cells each: two fit in 5 cells, so rows start every 6
    // bytes.
    QTest::newRow("between ideographs")
        << QByteArray("\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C\xE4\xBD\xA0\xE5\xA5\xBD")
        << qint64(5) << Starts { 0, 6, 12 };
    // "café " is six bytes, and "crème" goes to the next row.
    QTest::newRow("accented words")
        << QByteArray("caf\xC3\xA9 cr\xC3\xA8me") << qint64(6) << Starts { 0, 6 };
    // The NUL box alone fills row 0 past its 2 cells, then the letters go two to a row.
    QTest::newRow("box wider than a row of two, then letters")
        << QByteArray("\0abcde", 6) << qint64(2) << Starts { 0, 1, 3, 5 };
    QTest::newRow("box wider than a row of two after letters") << QByteArray("ab\x1B"
                                                                             "cd")
                                                               << qint64(2) << Starts { 0, 2, 3 };
}

void TestLineLayout::wrappedRows()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, width);
    QFETCH(QList<qsizetype>, rowStarts);
    LineLayout layout(width);
    QCOMPARE(layout.rowCount(line), qint64(rowStarts.size()));
    for (int row = 0; row < rowStarts.size(); ++row) {
        QCOMPARE(layout.rowStart(line, row), rowStarts[row]);
        // The cluster that starts a row is placed at its first column.
        if (row > 0) {
            const LineLayout::State s = layout.locate(line, rowStarts[row]);
            QCOMPARE(s.row, qint64(row));
            QCOMPARE(s.column, qint64(0));
        }
    }
    // A row past the last one starts at the line's size.
    QCOMPARE(layout.rowStart(line, rowStarts.size()), line.size());
    // The reference placement says the same.
    const Reference ref = reference(line, width);
    // The fixed rows must also match the reference placement, which checks reference itself.
    QCOMPARE(QList<qsizetype>(ref.rowStarts.begin(), ref.rowStarts.end()), rowStarts);
}

void TestLineLayout::drawingAgreesWithPlaces_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("width");
    QTest::newRow("box wider than a row of two, then letters")
        << QByteArray("\0abcdefgh", 10) << qint64(2);
    QTest::newRow("boxes and letters at two") << QByteArray("ab\x1B"
                                                            "cdef\x7Fghij")
                                              << qint64(2);
    QTest::newRow("box at a row of three") << QByteArray("a\x01"
                                                         "bcdefg")
                                           << qint64(3);
    QTest::newRow("words, tab and wide characters")
        << QByteArray("word1 word2\tx \xE4\xBD\xA0\xE5\xA5\xBD end-of-line") << qint64(7);
    QTest::newRow("hanging spaces") << QByteArray("ab      cd ef") << qint64(4);
}

void TestLineLayout::drawingAgreesWithPlaces()
{
    // What is drawn on each row (the pieces) is where locating a byte puts it, and a click on
    // a piece finds its byte: drawing, the caret and hit testing agree with the reference rows.
    QFETCH(QByteArray, line);
    QFETCH(qint64, width);
    const Reference ref = reference(line, width);
    LineLayout layout(width);
    QCOMPARE(layout.rowCount(line), qint64(ref.rowStarts.size()));
    std::vector<LineLayout::State> drawn;
    for (qint64 row = 0; row < layout.rowCount(line); ++row) {
        // drawFrom gives the state from which row row is drawn, starting at column 0; its byte
        // must be the row's start.
        const LineLayout::State from = layout.drawFrom(line, row, 0);
        QCOMPARE(from.byte, ref.rowStarts[size_t(row)]);
        layout.forEachPiece(line, from, row, LineLayout::kNoWrap,
                            [&](const LineLayout::Piece &piece) {
                                // An ASCII piece holds many one-cell bytes, each recorded at its
                                // own column; any other piece is recorded once, at its first byte.
                                const qsizetype step = piece.kind == Kind::Ascii ? 1 : piece.bytes;
                                for (qsizetype i = 0; i < piece.bytes; i += step)
                                    drawn.push_back({ piece.byte + i, row, piece.column + i });
                            });
    }
    // Every place inside the row's width is drawn (spaces that hang further need not be).
    std::map<qsizetype, LineLayout::State> expected;
    // The line's end is not drawn, so it is left out.
    for (const LineLayout::State &place : ref.places) {
        if (place.byte < line.size())
            expected[place.byte] = place;
    }
    std::set<qsizetype> drawnBytes;
    for (const LineLayout::State &piece : drawn)
        drawnBytes.insert(piece.byte);
    for (const auto &[byte, place] : expected) {
        // Places clipped to the width are hanging spaces and need not be drawn.
        if (place.column < width)
            QVERIFY2(drawnBytes.count(byte) == 1, qPrintable(QString::number(byte)));
    }
    for (const LineLayout::State &piece : drawn) {
        QVERIFY(expected.count(piece.byte) == 1);
        const LineLayout::State &place = expected[piece.byte];
        QCOMPARE(piece.row, place.row);
        // Hanging spaces may be drawn past the width, while the reference clips their columns.
        QCOMPARE(qMin(piece.column, width), place.column);
        const LineLayout::State at = layout.locate(line, piece.byte);
        QCOMPARE(at.row, place.row);
        QCOMPARE(at.column, place.column);
        if (piece.column < width)
            QCOMPARE(layout.hit(line, piece.row, double(piece.column) + 0.25), piece.byte);
    }
}

void TestLineLayout::hitFindsNearestBoundary_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<double>("column");
    QTest::addColumn<qsizetype>("byte");
    // A width of 0 lays the line out without wrapping.
    const qint64 none = 0;
    QTest::newRow("left half of a cell")
        << QByteArray("abc") << none << qint64(0) << 1.4 << qsizetype(1);
    QTest::newRow("right half of a cell")
        << QByteArray("abc") << none << qint64(0) << 1.6 << qsizetype(2);
    QTest::newRow("past the end") << QByteArray("abc") << none << qint64(0) << 40.0 << qsizetype(3);
    // The wide character covers columns 0 to 2, so 0.9 is nearer its start and 1.1 nearer its end,
    // at byte 3.
    QTest::newRow("left of a wide character")
        << QByteArray("\xE4\xBD\xA0x") << none << qint64(0) << 0.9 << qsizetype(0);
    QTest::newRow("right of a wide character")
        << QByteArray("\xE4\xBD\xA0x") << none << qint64(0) << 1.1 << qsizetype(3);
    // The tab after "a" covers columns 1 to 8: 6.0 is nearer 8, the byte after the tab, and 2.0
    // nearer 1.
    QTest::newRow("inside a tab, near its end")
        << QByteArray("a\tb") << none << qint64(0) << 6.0 << qsizetype(2);
    QTest::newRow("inside a tab, near its start")
        << QByteArray("a\tb") << none << qint64(0) << 2.0 << qsizetype(1);
    // Ten letters at width 4: row 1 starts at byte 4, and column 2.2 gives byte 6.
    QTest::newRow("second row") << QByteArray(10, 'a') << qint64(4) << qint64(1) << 2.2
                                << qsizetype(6);
    // A hundred tabs of 8 cells put "x" at column 800, byte 100.
    QTest::newRow("far column of a huge tabbed run")
        << (QByteArray(100, '\t') + "x") << none << qint64(0) << 800.2 << qsizetype(100);
}

void TestLineLayout::hitFindsNearestBoundary()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, width);
    QFETCH(qint64, row);
    QFETCH(double, column);
    QFETCH(qsizetype, byte);
    LineLayout layout(width);
    QCOMPARE(layout.hit(line, row, column), byte);
}

void TestLineLayout::longMixedLineAgreesWithReference_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<QByteArray>("line");
    const QByteArray mixed = mixedLine(200 * 1024, 42);
    // Words with punctuation and numbers, and hex with a blank now and then: the table, the
    // boundary finder and division take turns.
    QByteArray words;
    QByteArray hex;
    QRandomGenerator random(5);
    static const char *const pieces[]
        = { "word ",  "a ",          "well-known ",          "x, ", "end. ", "$12.50 ",
            "(see) ", "\"quoted\" ", "r\xC3\xA9sum\xC3\xA9 " };
    while (words.size() < 200 * 1024)
        words += pieces[random.bounded(9)];
    while (hex.size() < 200 * 1024)
        hex += QByteArray(random.bounded(400), 'f') + (random.bounded(2) ? " " : "\t");
    // Two-byte scripts with their marks, between the things that end a run of them or join its
    // last character: a C1 control, a mark of three bytes, a variation selector, a joiner, a
    // wide character, a tab, a stray byte, a lone continuation byte, a cut sequence.
    QByteArray scripts;
    static const char *const letters[] = { "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ",
                                           "\xD6\xB0\xD7\x91\xD6\xB0",
                                           "\xD9\x85\xD9\x8E\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ",
                                           "e\xCC\x81",
                                           "\xD0\x9F\xD1\x80\xD0\xB8 ",
                                           "\xC2\x85",
                                           "\xE2\x83\x90",
                                           "\xEF\xB8\x8F",
                                           "\xE2\x80\x8D\xD7\x90",
                                           "\xE4\xBD\xA0",
                                           "\t",
                                           "\xFF",
                                           "\x80",
                                           "\xD7",
                                           "latin words ",
                                           "\xCE\xBA\xCF\x8C\xCF\x83 " };
    while (scripts.size() < 200 * 1024) {
        const int pick = random.bounded(16);
        // Picks 0 to 4, 14 and 15 are runs of words repeated 1 to 39 times; the single pieces
        // between them come once.
        scripts += QByteArray(letters[pick])
                       .repeated(pick < 5 || pick > 13 ? random.bounded(1, 40) : 1);
    }
    // Width 0 means no wrapping, and only locate is compared.
    QTest::newRow("no wrapping") << qint64(0) << mixed;
    QTest::newRow("two-byte scripts, no wrapping") << qint64(0) << scripts;
    QTest::newRow("two-byte scripts at 80") << qint64(80) << scripts;
    QTest::newRow("wrapped at 7") << qint64(7) << mixed;
    QTest::newRow("wrapped at 80") << qint64(80) << mixed;
    QTest::newRow("words at 7") << qint64(7) << words;
    QTest::newRow("words at 80") << qint64(80) << words;
    QTest::newRow("hex with blanks at 64") << qint64(64) << hex;
}

void TestLineLayout::longMixedLineAgreesWithReference()
{
    // Long enough for many kept states; asked in random order, so that answers come from
    // states kept earlier as well as from fresh scans.
    QFETCH(qint64, width);
    QFETCH(QByteArray, line);
    // The reference takes kNoWrap where the layout was given 0.
    const Reference ref = reference(line, width > 0 ? width : LineLayout::kNoWrap);
    LineLayout layout(width);
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i) {
        // Any boundary may be asked, the line's end included.
        const LineLayout::State &expected = ref.places[random.bounded(int(ref.places.size()))];
        const LineLayout::State s = layout.locate(line, expected.byte);
        QCOMPARE(s.byte, expected.byte);
        QCOMPARE(s.row, expected.row);
        QCOMPARE(s.column, expected.column);
        if (width > 0) {
            const int row = random.bounded(int(ref.rowStarts.size()));
            QCOMPARE(layout.rowStart(line, row), ref.rowStarts[size_t(row)]);
        }
    }
    QCOMPARE(layout.rowCount(line), qint64(ref.rowStarts.size()));
}

void TestLineLayout::editKeepsWhatCameBefore()
{
    QByteArray line = mixedLine(100 * 1024, 3);
    LineLayout layout(50);
    // Counting rows first lays the whole line out, so the edit meets states kept past it.
    QCOMPARE(layout.rowCount(line), qint64(reference(line, 50).rowStarts.size()));
    // A wide character typed in the middle moves every row after it.
    const qsizetype at = 60 * 1024;
    qsizetype boundary = at;
    // Stepping over continuation bytes (10xxxxxx) puts the insertion at the start of a UTF-8
    // sequence.
    while ((static_cast<uchar>(line[boundary]) & 0xC0) == 0x80)
        ++boundary;
    line.insert(boundary, "\xE4\xBD\xA0\xE4\xBD\xA0\xE4\xBD\xA0");
    // editedFrom gets the changed line and the first byte that changed.
    layout.editedFrom(line, boundary);
    const Reference ref = reference(line, 50);
    QCOMPARE(layout.rowCount(line), qint64(ref.rowStarts.size()));
    // Every 97th row is compared.
    for (size_t row = 0; row < ref.rowStarts.size(); row += 97)
        QCOMPARE(layout.rowStart(line, qint64(row)), ref.rowStarts[row]);
}

void TestLineLayout::hugeAsciiLineByArithmetic()
{
    // One line of 128 MiB: every question is answered from kept states and division.
    const qsizetype size = 128 * 1024 * 1024;
    QByteArray line(size, 'q');
    line[size / 2] = '\t';
    LineLayout layout(100);
    // Half the line is 67108864 bytes, so 671088 full rows of 100 come before the tab, and the tab
    // lands at column 64.
    const qint64 rowsBeforeTab = (size / 2) / 100;
    QCOMPARE(layout.rowStart(line, 1000), qsizetype(100000));
    // The tab at the middle lands where division puts it; the row may end after it, and the
    // rows after it are cut by division again.
    QCOMPARE(layout.locate(line, size / 2).row, rowsBeforeTab);
    QCOMPARE(layout.locate(line, size / 2).column, qint64((size / 2) % 100));
    // The tab reaches 72 and the letters after it would overflow at 100; the last opportunity is
    // after the tab, so the next row starts at the byte after it.
    QCOMPARE(layout.locate(line, size / 2 + 1).row, rowsBeforeTab + 1);
    QCOMPARE(layout.locate(line, size / 2 + 1).column, qint64(0));
    // 1000 full rows after that start, the row begins 100000 bytes later.
    QCOMPARE(layout.rowStart(line, rowsBeforeTab + 1001), size / 2 + 1 + 100000);
    const LineLayout::State end = layout.locate(line, size);
    QCOMPARE(end.byte, size);
    // The last row holds at least one letter and no more than 100.
    QVERIFY(end.column > 0 && end.column <= 100);
    QCOMPARE(layout.rowCount(line), end.row + 1);
    LineLayout unwrapped;
    // Unwrapped, the tab starts at column 67108864, a multiple of 8, and takes 8 cells; the
    // 67108863 letters after it end at size + 7, which the formula gives because (size / 2) % 8 is
    // 0.
    QCOMPARE(unwrapped.locate(line, size).column, qint64(size) + 8 - 1 - ((size / 2) % 8));
}

void TestLineLayout::estimateOfPartlyScannedLine()
{
    // Two-byte letters take one cell each: once part of the line is seen, the rest is
    // estimated at that rate instead of one cell a byte.
    QByteArray line;
    // 2097152 two-byte letters, 4 MiB.
    while (line.size() < 4 * 1024 * 1024)
        line += "\xD0\x96";
    LineLayout layout(100);
    // A row holds 100 letters, or 200 bytes, so row 2000 starts at 400000.
    QCOMPARE(layout.rowStart(line, 2000), qsizetype(2000 * 200));
    // Asking for row 2000 has not reached the line's end.
    QVERIFY(!layout.complete(line.size()));
    // Rows rounded up: 2097152 letters make 20972 rows.
    const qint64 exact = (line.size() / 2 + 99) / 100;
    const qint64 estimate = layout.estimatedRowCount(line.size());
    // The estimate may be off by one percent, 209 rows here.
    QVERIFY2(qAbs(estimate - exact) <= exact / 100, qPrintable(QString::number(estimate)));
    QCOMPARE(layout.rowCount(line), exact);
    QVERIFY(layout.complete(line.size()));
    // Once the line is complete, the estimate is exact.
    QCOMPARE(layout.estimatedRowCount(line.size()), exact);
}

QTEST_GUILESS_MAIN(TestLineLayout)
#include "tst_linelayout.moc"
