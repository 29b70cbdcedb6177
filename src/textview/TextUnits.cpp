#include "TextUnits.h"

#include <QTextBoundaryFinder>

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

// The signs that Qt's text edits treat as words of their own when moving by words.
bool isSign(QChar c)
{
    static constexpr QLatin1StringView signs(".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\");
    return c.unicode() < 0x80 && signs.contains(c);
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
    const int start = lineStart(position);
    const int end = lineEnd(position);
    const auto blank = [this](int i) {
        return isBlank(mText.at(i));
    };
    const auto sign = [this](int i) {
        return isSign(mText.at(i));
    };

    int wordStart = position;
    if (position > start && !(position == end && (blank(position - 1) || sign(position - 1)))) {
        // Back from just after the position: over blanks, then over the word or the run of
        // signs before them.
        wordStart = position < end ? position + 1 : position;
        while (wordStart > start && blank(wordStart - 1))
            --wordStart;
        if (wordStart > start && sign(wordStart - 1)) {
            while (wordStart > start && sign(wordStart - 1))
                --wordStart;
        } else {
            while (wordStart > start && !blank(wordStart - 1) && !sign(wordStart - 1))
                --wordStart;
        }
    }
    int wordEnd = wordStart;
    if (wordEnd < end && sign(wordEnd)) {
        while (wordEnd < end && sign(wordEnd))
            ++wordEnd;
    } else {
        while (wordEnd < end && !blank(wordEnd) && !sign(wordEnd))
            ++wordEnd;
    }
    return { wordStart, wordEnd };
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
