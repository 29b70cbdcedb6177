#pragma once

#include <QByteArray>

// Where the caret goes in UTF-8 text when it moves by character or by word: a character is a
// cluster as the view draws it (see TextCells), and a line end ("\n", "\r\n" or a lone "\r") is
// one step. Works on the bytes alone, so a step costs the same anywhere in a text of any size.
//
// Words are Qt's text edits' words, the one rule for Ctrl with the arrows, Ctrl+Backspace and
// Ctrl+Delete, the double click and assistive technology: within a line, a word is a run of
// characters that are neither blanks nor signs, or a run of the ASCII signs Qt treats as words
// of their own (".", ",", "-", brackets, ...); blanks lie between words; a line end is a step of
// its own that no word move passes over.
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
    enum class WordClass { LineEnd, Blank, Sign, Letter };
    // What a code point is to words: a stray byte (U+FFFD to Qt) is a letter.
    static WordClass wordClass(char32_t codePoint);

    // The start of the next word: over the rest of this word (or run of signs), then over the
    // blanks after it, never past the line's end; at a line's end, the start of the next line.
    static qsizetype nextWord(const QByteArray &text, qsizetype position);
    // Back over blanks, then to the start of the word (or run of signs) before them, never
    // before the line's start; at a line's start, the end of the line before.
    static qsizetype previousWord(const QByteArray &text, qsizetype position);
    // The word a double click at the caret position `position` selects: the word that holds
    // the character after it, the word before the blanks it stands in, the word it ends (not
    // the blank after it); at a line's end after a blank or a sign, nothing.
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
