#include "TextNavigation.h"

#include <algorithm>

#include "TextCells.h"
#include "Utf8Sequence.h"

namespace {

bool isAsciiWordByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isWord(const QByteArray &text, qsizetype position)
{
    return TextCells::isWordCharacter(TextNavigation::codePointAt(text, position));
}

bool isSpace(const QByteArray &text, qsizetype position)
{
    return TextCells::isSpace(TextNavigation::codePointAt(text, position));
}

// Past the word that goes on at `position`.
qsizetype skipWordForward(const QByteArray &text, qsizetype p)
{
    const qsizetype size = text.size();
    while (p < size) {
        if (isAsciiWordByte(text[p])) {
            ++p;
            continue;
        }
        if (!isWord(text, p))
            break;
        p = TextNavigation::nextCluster(text, p);
    }
    return p;
}

// Back to the start of the word that ends at `position`.
qsizetype skipWordBackward(const QByteArray &text, qsizetype p)
{
    while (p > 0) {
        if (isAsciiWordByte(text[p - 1])) {
            --p;
            continue;
        }
        const qsizetype before = TextNavigation::previousCluster(text, p);
        if (!isWord(text, before))
            break;
        p = before;
    }
    return p;
}

} // namespace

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
    const qsizetype size = text.size();
    if (position >= size)
        return size;
    qsizetype p = position;
    if (isWord(text, p))
        p = skipWordForward(text, p);
    else if (!isSpace(text, p))
        p = nextCluster(text, p);
    while (p < size && isSpace(text, p))
        p = nextCluster(text, p);
    return p;
}

qsizetype TextNavigation::previousWord(const QByteArray &text, qsizetype position)
{
    qsizetype p = qMin(position, text.size());
    while (p > 0) {
        const qsizetype before = previousCluster(text, p);
        if (!isSpace(text, before))
            break;
        p = before;
    }
    if (p == 0)
        return 0;
    const qsizetype before = previousCluster(text, p);
    if (!isWord(text, before))
        return before;
    return skipWordBackward(text, p);
}

TextNavigation::Range TextNavigation::wordAt(const QByteArray &text, qsizetype position)
{
    if (position >= text.size())
        return { text.size(), text.size() };
    if (isWord(text, position))
        return { skipWordBackward(text, position), skipWordForward(text, position) };
    if (!isSpace(text, position))
        return { position, nextCluster(text, position) };
    Range blanks { position, position };
    while (blanks.end < text.size() && isSpace(text, blanks.end))
        blanks.end = nextCluster(text, blanks.end);
    while (blanks.start > 0) {
        const qsizetype before = previousCluster(text, blanks.start);
        if (!isSpace(text, before))
            break;
        blanks.start = before;
    }
    return blanks;
}
