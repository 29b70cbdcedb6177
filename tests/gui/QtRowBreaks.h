#pragma once

#include <QString>
#include <QTextBoundaryFinder>

// Where Qt's text layout (QTextLayout, as Qt's plain text edit wraps it) may end a row inside a
// paragraph, the reference the view's rows are checked against: at an opportunity of Unicode line
// breaking found in the whole paragraph, or after any blank (a tab or a space that is not a
// no-break space; other controls are drawn as pictures, so they are not blanks here), but
// never before a blank (a tab that passes the edge is the row's own matter), and a row that
// holds spaces alone (from `rowStart`, a unit of `text`) never ends. `finder` reads `text`.
inline bool qtRowMayEnd(const QString &text, QTextBoundaryFinder &finder, qsizetype rowStart,
                        qsizetype at)
{
    const auto blank = [&](qsizetype unit) {
        const QChar c = text.at(unit);
        return c == u'\t'
            || (c.isSpace() && c.category() != QChar::Other_Control
                && c.decompositionTag() != QChar::NoBreak);
    };
    if (at <= rowStart || at >= text.size())
        return false;
    qsizetype ink = rowStart;
    while (ink < at && blank(ink) && text.at(ink) != u'\t')
        ++ink;
    if (ink >= at)
        return false;
    finder.setPosition(int(at));
    return !blank(at) && (finder.isAtBoundary() || blank(at - 1));
}
