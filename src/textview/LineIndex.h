#pragma once

#include <QtGlobal>

#include <vector>

class TextStore;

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
    void reset(const TextStore *text);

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
    // A line whose start is kept. Marks are kept every so many lines or bytes; the starts
    // between two marks are found again by scanning the little text between them.
    struct Mark
    {
        qsizetype line = 0;
        qsizetype byte = 0;
    };

    qsizetype textSize() const;
    // Calls `found` for the start of every line ended by a terminator in bytes [from, to).
    template<typename Found>
    void forEachLineStart(qsizetype from, qsizetype to, Found &&found) const;
    // Scans on until at least `position` bytes are known (a whole chunk at a time).
    void scanTo(qsizetype position) const;
    // Scans on until `line` and the start of the line after it are known, or the text ends.
    void scanToLine(qsizetype line) const;
    // Whether line `line`, starting at byte `start`, gets a mark: the mark `last` before it is
    // far enough behind.
    static bool marks(const Mark &last, qsizetype line, qsizetype start);
    // Counts a line start found by a scan, marking it when the last mark is far enough behind.
    void found(qsizetype start) const;
    // Number of line starts in (mark.byte, end], scanning no further than a mark reaches.
    qsizetype startsAfter(const Mark &mark, qsizetype end) const;
    // The starts of the lines from mark `index` up to the next mark.
    const std::vector<qsizetype> &segment(std::size_t index) const;
    // The starts kept from segment() no longer hold: the marks or the text changed.
    void forgetSegments() const;
    std::size_t markOfLine(qsizetype line) const;
    std::size_t markOfByte(qsizetype position) const;

    const TextStore *mText = nullptr;
    // Bytes [0, mScanned) are scanned: every line start up to mScanned is known, mLines of them
    // (counting the start of the text). The first mark is the first line.
    mutable std::vector<Mark> mMarks { Mark() };
    mutable qsizetype mLines = 1;
    mutable qsizetype mScanned = 0;
    // The last two segments asked for, as views ask for neighbouring lines one after another:
    // lines on screen that straddle a mark are read from both sides of it on every pass.
    static constexpr std::size_t NoMark = std::size_t(-1);
    struct Segment
    {
        std::size_t mark = NoMark;
        std::vector<qsizetype> starts;
    };
    mutable Segment mCached[2];
};
