#include "TextUnits.h"

#include "TextNavigation.h"

#include <QTextBoundaryFinder>

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isBlank(QChar c)
{
    return TextNavigation::wordClass(c.unicode()) == TextNavigation::WordClass::Blank;
}

} // namespace

TextUnits::TextUnits(QString text, bool endsText)
    : mText(std::move(text))
    , mEndsText(endsText)
{
}

TextUnits::Range TextUnits::at(int position, Kind kind) const
{
    if (position < 0 || position > size())
        return {};
    switch (kind) {
    case Kind::Character:
        return characterAt(position);
    case Kind::Word:
        return wordAt(position);
    case Kind::Sentence:
        return sentenceAt(position);
    }
    return {};
}

TextUnits::Range TextUnits::before(int position, Kind kind) const
{
    const Range here = at(position, kind);
    if (here.start <= 0)
        return {};
    return at(here.start - 1, kind);
}

TextUnits::Range TextUnits::after(int position, Kind kind) const
{
    const Range here = at(position, kind);
    if (!here.isValid())
        return {};
    // The unit at the end of this one is most often the next one; where it is this one again
    // (the blanks after a word belong to it, a line's last sentence ends at the line end), go on.
    // Past the stretch's end lies more text, unknown here.
    const int last = mEndsText ? size() : size() - 1;
    int probe = here.end;
    while (probe <= last) {
        const Range next = at(probe, kind);
        if (next != here)
            return next;
        const int from = probe;
        while (probe < last && isBlank(mText.at(probe)) && !isLineEnd(mText.at(probe)))
            ++probe;
        if (probe == from)
            ++probe;
    }
    return {};
}

TextUnits::Range TextUnits::characterAt(int position) const
{
    if (position >= size())
        return { position, position };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, mText);
    finder.setPosition(position);
    const int end = int(finder.toNextBoundary());
    return { position, end < 0 ? size() : end };
}

TextUnits::Range TextUnits::wordAt(int position) const
{
    // The caret's words, found in the stretch's UTF-8 (every character of the stretch is whole:
    // it was decoded from bytes, and its edges are character starts).
    const QByteArray utf8 = mText.toUtf8();
    const qsizetype byte = QStringView(mText).left(position).toUtf8().size();
    const TextNavigation::Range word = TextNavigation::wordAt(utf8, byte);
    const auto units = [&utf8](qsizetype bytes) {
        return int(QString::fromUtf8(utf8.left(bytes)).size());
    };
    return { units(word.start), units(word.end) };
}

TextUnits::Range TextUnits::sentenceAt(int position) const
{
    const int start = lineStart(position);
    const int end = lineEnd(position);
    const QString line = mText.mid(start, end - start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, line);
    finder.setPosition(position - start);
    int sentenceStart = position - start;
    if (!(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
        sentenceStart = int(finder.toPreviousBoundary());
    const int sentenceEnd = int(finder.toNextBoundary());
    return { sentenceStart < 0 ? start : start + sentenceStart,
             sentenceEnd < 0 ? end : start + sentenceEnd };
}

int TextUnits::lineStart(int position) const
{
    while (position > 0 && !isLineEnd(mText.at(position - 1)))
        --position;
    return position;
}

int TextUnits::lineEnd(int position) const
{
    while (position < size() && !isLineEnd(mText.at(position)))
        ++position;
    return position;
}
