#pragma once

#include "textview/LineIndex.h"

#include <QByteArray>
#include <QList>
#include <QTest>

#include <algorithm>

// The plain byte-by-byte reading of where lines start, for checking the line index against:
// "\n", "\r\n" and a lone "\r" end a line.
inline QList<qsizetype> referenceLineStarts(const QByteArray &text)
{
    QList<qsizetype> starts { 0 };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pairedCr = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (text[i] == '\n' || (text[i] == '\r' && !pairedCr))
            starts.append(i + 1);
    }
    return starts;
}

// Checks every line of `index` against the reference reading of `text`, and the line of each
// position at a line's edges (lineOf() of every position is too slow for large texts). The
// callers check QTest::currentTestFailed() afterwards.
inline void compareWithReference(const LineIndex &index, const QByteArray &text)
{
    const QList<qsizetype> starts = referenceLineStarts(text);
    const auto lineOfReference = [&starts](qsizetype position) {
        return qsizetype(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin())
            - 1;
    };
    // The last line first: answered from what the scan finds on the way.
    const qsizetype last = starts.size() - 1;
    QCOMPARE(index.lineStart(last), starts[last]);
    QCOMPARE(index.lineCount(), starts.size());
    QVERIFY(index.complete());
    for (qsizetype line = 0; line < starts.size(); ++line) {
        const qsizetype next = line < last ? starts[line + 1] : text.size();
        qsizetype end = next;
        if (line < last) {
            end = next - 1;
            if (text[end] == '\n' && end > starts[line] && text[end - 1] == '\r')
                --end;
        }
        QCOMPARE(index.lineStart(line), starts[line]);
        QCOMPARE(index.lineNextStart(line), next);
        QCOMPARE(index.lineEnd(line), end);
        for (qsizetype position : { starts[line], end, next - 1 }) {
            if (position >= 0 && position <= text.size())
                QCOMPARE(index.lineOf(position), lineOfReference(position));
        }
    }
    QCOMPARE(index.lineOf(text.size()), last);
}
