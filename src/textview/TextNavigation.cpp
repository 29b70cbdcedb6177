#include "TextNavigation.h"

#include <algorithm>
#include <string_view>

#include "TextCells.h"
#include "Utf8Sequence.h"

namespace {

using WordClass = TextNavigation::WordClass;

// The class of the character that starts at byte `p` (a stray byte is a letter).
WordClass classAt(const QByteArray &text, qsizetype p)
{
    const auto *data = reinterpret_cast<const uchar *>(text.constData());
    if (data[p] < 0x80)
        return TextNavigation::wordClass(data[p]);
    const Utf8Sequence::CodePoint c = Utf8Sequence::decode(data + p, text.size() - p);
    return c.length == 0 ? WordClass::Letter : TextNavigation::wordClass(c.value);
}

// The character after byte `p`.
qsizetype nextCharacter(const QByteArray &text, qsizetype p)
{
    const auto *data = reinterpret_cast<const uchar *>(text.constData());
    return p + qMax(1, Utf8Sequence::length(data + p, text.size() - p));
}

// The start of the character that ends at byte `p`.
qsizetype previousCharacter(const QByteArray &text, qsizetype p)
{
    return TextNavigation::sequenceStart(text, p - 1);
}

// Past the characters of class `kind` from `p`.
qsizetype skipForward(const QByteArray &text, qsizetype p, WordClass kind)
{
    while (p < text.size() && classAt(text, p) == kind)
        p = nextCharacter(text, p);
    return p;
}

// Back to the first of the characters of class `kind` that end at `p`.
qsizetype skipBackward(const QByteArray &text, qsizetype p, WordClass kind)
{
    while (p > 0) {
        const qsizetype before = previousCharacter(text, p);
        if (classAt(text, before) != kind)
            break;
        p = before;
    }
    return p;
}

// Past the word or run of signs that starts at `p` (a blank or a line end there: `p`).
qsizetype wordEnd(const QByteArray &text, qsizetype p)
{
    if (p >= text.size())
        return p;
    const WordClass kind = classAt(text, p);
    return kind == WordClass::Sign || kind == WordClass::Letter ? skipForward(text, p, kind) : p;
}

// Back over the blanks that end at `p`, then over the word or run of signs before them.
qsizetype wordStartBefore(const QByteArray &text, qsizetype p)
{
    p = skipBackward(text, p, WordClass::Blank);
    if (p == 0)
        return p;
    const WordClass kind = classAt(text, previousCharacter(text, p));
    return kind == WordClass::Sign || kind == WordClass::Letter ? skipBackward(text, p, kind) : p;
}

bool isLineEndAt(const QByteArray &text, qsizetype p)
{
    return p < text.size() && (text[p] == '\n' || text[p] == '\r');
}

bool isLineStartAt(const QByteArray &text, qsizetype p)
{
    return p == 0 || text[p - 1] == '\n' || text[p - 1] == '\r';
}

} // namespace

TextNavigation::WordClass TextNavigation::wordClass(char32_t c)
{
    if (c == U'\n' || c == U'\r')
        return WordClass::LineEnd;
    if (QChar::isSpace(c))
        return WordClass::Blank;
    // The signs Qt's text edits treat as words of their own.
    static constexpr std::string_view kSigns = ".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    if (c < 0x80 && kSigns.find(char(c)) != std::string_view::npos)
        return WordClass::Sign;
    return WordClass::Letter;
}

qsizetype TextNavigation::outsideLineBreak(const QByteArray &text, qsizetype position)
{
    if (position > 0 && position < text.size() && text[position - 1] == '\r'
        && text[position] == '\n')
        return position + 1;
    return position;
}

char32_t TextNavigation::codePointAt(const QByteArray &text, qsizetype position)
{
    if (position < 0 || position >= text.size())
        return 0;
    return TextCells::next(text.constData() + position, qMin<qsizetype>(8, text.size() - position))
        .first;
}

qsizetype TextNavigation::nextCluster(const QByteArray &text, qsizetype position)
{
    if (position >= text.size())
        return text.size();
    if (text[position] == '\r' && position + 1 < text.size() && text[position + 1] == '\n')
        return position + 2;
    // Clusters never reach over a line end or any other control character.
    return position + TextCells::next(text.constData() + position, text.size() - position).bytes;
}

qsizetype TextNavigation::sequenceStart(const QByteArray &text, qsizetype position)
{
    return Utf8Sequence::start(text.constData(), text.size(), position);
}

qsizetype TextNavigation::previousCluster(const QByteArray &text, qsizetype position)
{
    if (position <= 0)
        return 0;
    position = qMin(position, text.size());
    if (position >= 2 && text[position - 1] == '\n' && text[position - 2] == '\r')
        return position - 2;
    return position - TextCells::previousLength(text.constData(), position);
}

qsizetype TextNavigation::clusterStart(const QByteArray &text, qsizetype position)
{
    const qsizetype start = sequenceStart(text, position);
    if (start >= text.size())
        return text.size();
    // The cluster that ends with this character, clusters being cut there.
    const auto *data = reinterpret_cast<const uchar *>(text.constData());
    return previousCluster(
        text, start + qMax(1, Utf8Sequence::length(data + start, text.size() - start)));
}

qsizetype TextNavigation::nextWord(const QByteArray &text, qsizetype position)
{
    if (position >= text.size())
        return text.size();
    if (isLineEndAt(text, position))
        return nextCluster(text, position);
    return skipForward(text, wordEnd(text, position), WordClass::Blank);
}

qsizetype TextNavigation::previousWord(const QByteArray &text, qsizetype position)
{
    position = qMin(position, text.size());
    if (position <= 0)
        return 0;
    if (isLineStartAt(text, position))
        return previousCluster(text, position);
    return wordStartBefore(text, position);
}

TextNavigation::Range TextNavigation::wordAt(const QByteArray &text, qsizetype position)
{
    position = qMin(position, text.size());
    qsizetype start = position;
    if (!isLineStartAt(text, position)) {
        const bool atLineEnd = position == text.size() || isLineEndAt(text, position);
        if (atLineEnd) {
            const WordClass before = classAt(text, previousCharacter(text, position));
            if (before == WordClass::Blank || before == WordClass::Sign)
                return { position, position };
        }
        // From just after the character at the position, so that a word it ends is found
        // rather than the blank after it.
        start = wordStartBefore(text, atLineEnd ? position : nextCharacter(text, position));
    }
    return { start, wordEnd(text, start) };
}
