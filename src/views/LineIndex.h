#pragma once

#include <QByteArray>

#include <vector>

// Where the lines of a UTF-8 text start. A line ends at "\n", at "\r\n" or at a lone "\r"; the
// terminator belongs to the line it ends, and a text that ends with a terminator has one more,
// empty, line after it. An empty text has one empty line.
//
// The index is built lazily: only as far into the text as a question needs, by a vectorised
// search for the terminator bytes. An edit updates what is already known without rescanning
// the text before the edit, and shifts the starts after it.
class LineIndex
{
public:
    LineIndex() = default;

    // Forgets everything known: the text behind it changed as a whole.
    void reset(const QByteArray *text);

    // The text changed at `position`: `removed` bytes went, `added` bytes took their place.
    // The text pointer given to reset() must already show the new text.
    void edited(qsizetype position, qsizetype removed, qsizetype added);

    // Number of lines (at least 1). Scans the rest of the text when it is not known yet.
    qsizetype lineCount() const;
    // Byte offset at which `line` starts (0 <= line < lineCount()).
    qsizetype lineStart(qsizetype line) const;
    // Byte offset just past the line's last character, before its terminator.
    qsizetype lineEnd(qsizetype line) const;
    // Byte offset at which the next line starts (the text's size for the last line).
    qsizetype lineNextStart(qsizetype line) const;
    // The line that holds byte `position` (0 <= position <= size); a terminator's bytes belong
    // to the line they end.
    qsizetype lineOf(qsizetype position) const;
    // Whether the whole text has been scanned (lineCount() is then O(1)).
    bool complete() const;

private:
    qsizetype textSize() const;
    // Scans on until at least `position` bytes are known (a whole chunk at a time).
    void scanTo(qsizetype position) const;
    // Scans on until `line` and the start of the line after it are known, or the text ends.
    void scanToLine(qsizetype line) const;

    const QByteArray *mText = nullptr;
    // The starts of the lines found so far: every start in [0, mScanned], in order; the first is 0.
    mutable std::vector<qsizetype> mStarts { 0 };
    mutable qsizetype mScanned = 0;
};
