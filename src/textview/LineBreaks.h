#pragma once

#include <QByteArrayView>
#include <QList>

// Where a wrapped row may end inside a line of UTF-8 text, as Qt's text layout ends rows (so
// that rows are those of Qt's plain text edit): at the line-break opportunities of Unicode line
// breaking (QTextBoundaryFinder::Line), and after any blank whatever follows it, never before a
// blank, and never after spaces alone. A stretch of ASCII is read by a small table of its own
// (the same answers, at memory speed) from the row's first byte on; a stretch that holds any
// other byte is handed to QTextBoundaryFinder with a few characters before the row, as numbers
// are read in context. An answer depends on the line's bytes alone, never on what was asked
// before.
class LineBreaks
{
public:
    // The last opportunity in (from, limit], reading the line from `from`; -1 when there is
    // none. `limit` is a cluster boundary below the line's size: the cluster that starts there
    // is what the row cannot hold.
    static qsizetype lastBreak(QByteArrayView line, qsizetype from, qsizetype limit);

    // How many bytes from data[0] are letters, digits and the symbols that join them (as in
    // Base64 and hex): a stretch of them holds no opportunity, so rows in it are cut by
    // division alone.
    static qsizetype unbreakableRun(const char *data, qsizetype size);

    // Every opportunity in (0, size) of ASCII text read as a whole, for checking the table.
    static QList<qsizetype> asciiBreaks(QByteArrayView text);
};
