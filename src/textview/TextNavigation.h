#pragma once

#include <QByteArray>

// Where the caret goes in UTF-8 text when it moves by character or by word: a character is a
// cluster as the view draws it (see TextCells), a line end ("\n", "\r\n" or a lone "\r") is one
// step, a word is a run of letters, digits and "_" (any script), and every other sign is a word
// of its own. Works on the bytes alone, so a step costs the same anywhere in a text of any
// size; a run of ASCII word characters is skipped byte by byte without decoding.
class TextNavigation
{
public:
    struct Range
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    static qsizetype nextCluster(const QByteArray &text, qsizetype position);
    static qsizetype previousCluster(const QByteArray &text, qsizetype position);
    // The start of the cluster that holds byte `position` (a combining mark's is its base
    // character's); the text's size past the end.
    static qsizetype clusterStart(const QByteArray &text, qsizetype position);
    // The start of the next word: over the rest of this word (or one other sign), then over
    // the blanks after it.
    static qsizetype nextWord(const QByteArray &text, qsizetype position);
    // The start of this word, or of the word before when the caret is at a word's start.
    static qsizetype previousWord(const QByteArray &text, qsizetype position);
    // The word, run of blanks or single sign at `position`, as a double click selects it.
    static Range wordAt(const QByteArray &text, qsizetype position);
    // The start of the character that holds byte `position` (clamped to the text): the start
    // of the valid UTF-8 sequence that reaches over it, or `position` itself (see Utf8Sequence).
    static qsizetype sequenceStart(const QByteArray &text, qsizetype position);
    // Where a caret or an anchor may stand for `position`: between the CR and the LF of one
    // line break it moves after the pair, which is one line end; elsewhere it stays.
    static qsizetype outsideLineBreak(const QByteArray &text, qsizetype position);
    // The first code point of the cluster at `position`; 0 past the end.
    static char32_t codePointAt(const QByteArray &text, qsizetype position);
};
