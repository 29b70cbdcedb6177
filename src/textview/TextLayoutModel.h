#pragma once

#include "LineLayout.h"
#include "LineLengths.h"
#include "ParagraphLayout.h"

#include <QByteArrayView>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class TextDocument;

// The rows of a whole document on the view's grid: which line and row a position falls on,
// where each row starts, and how many rows there are. Rows of lines that are on screen are
// exact; for the scroll bar, lines not laid out count as their byte length in cells (exact for
// printable ASCII), and long lines that were partly laid out by what was seen of them.
// A line that holds right-to-left text or a script whose letters join or reorder is laid out
// as a paragraph instead (see ParagraphLayout): its rows are numbered as that class numbers
// them, and its places carry the x that Qt's layout gives.
// No widget: the view asks, this answers.
class TextLayoutModel
{
public:
    struct RowRef
    {
        qsizetype line = 0;
        qint64 row = 0;
        bool operator==(const RowRef &) const = default;
        auto operator<=>(const RowRef &) const = default;
    };
    struct Place
    {
        qsizetype line = 0;
        qint64 row = 0;
        qint64 column = 0;
        double x = 0; // pixels from the line's left edge
    };

    void setDocument(const TextDocument *document);
    // The font and grid that paragraphs are laid out in.
    void setMetrics(const ParagraphLayout::Metrics &metrics);
    // Cells per row, or 0 for no wrapping, and the pixels a wrapped paragraph's row may fill
    // (0: the cells' width).
    void setWrapColumns(qint64 columns, double width = 0);
    bool wrapping() const { return mWrapColumns > 0; }
    qint64 wrapColumns() const { return mWrapColumns; }
    double wrapWidth() const { return mMetrics.wrapWidth; }
    // The document is about to change (see TextDocument::aboutToChange): the lines the edit
    // touches are taken out of the line lengths while they can still be measured.
    void documentAboutToChange(qsizetype position, qsizetype removed);
    // The document changed (see TextDocument::changed); its line index already shows it.
    void documentChanged(qsizetype position, qsizetype removed, qsizetype added);

    qsizetype lineCount() const;
    // Whether the text has that line; asks the index only as far as it.
    bool lineExists(qsizetype line) const;
    qsizetype lineStart(qsizetype line) const;
    // The line's text without its terminator.
    QByteArrayView lineText(qsizetype line) const;
    LineLayout &layoutOf(qsizetype line);
    // The line's paragraph layout, or null for a line on the grid. Valid until the next call.
    ParagraphLayout *paragraphOf(qsizetype line);
    bool isParagraph(qsizetype line);
    // Where Left or Right takes the caret on a paragraph's line: as in Qt's text edits, one
    // caret stop on in the order of the text, backwards for Right in a right-to-left
    // paragraph; -1 on a grid line.
    qsizetype horizontalStep(qsizetype position, bool right);
    // Whether the text at `position` runs right to left (on a paragraph's line only).
    bool rightToLeft(qsizetype position);

    // Rows of `line`: exact for lines shorter than a few checkpoints, else as far as known.
    qint64 rowsOf(qsizetype line);
    bool rowExists(RowRef row);
    bool nextRow(RowRef &row);
    bool previousRow(RowRef &row);
    RowRef lastRow();

    // Where `position` is drawn; at a wrapped row's start, at the end of the row before when
    // `atRowEnd` (a caret moved along that row to its end).
    Place place(qsizetype position, bool atRowEnd = false);
    // Document offsets where a row starts and where it ends (the next row's start, or the end
    // of its line before the terminator).
    qsizetype rowStartPosition(RowRef row);
    qsizetype rowEndPosition(RowRef row);
    qsizetype positionAt(RowRef row, double column);

    // Scroll bar arithmetic: rows before `line`, rows in all, and the row at a scroll value.
    qint64 estimatedRowsBefore(qsizetype line);
    qint64 estimatedRowsBefore(RowRef row);
    qint64 estimatedTotalRows();
    RowRef rowAtEstimate(qint64 value);
    // Blocks of lines the scroll arithmetic has read so far: a jump deep into a large text
    // reads a few near it, not all before it.
    qsizetype countedBlocks() const;

    // Bytes of the longest line (an estimate of the widest row in cells when not wrapping).
    qsizetype longestLineBytes();
    // Cells of the widest line, unwrapped, for the horizontal scroll bar: the `count` lines from
    // `firstLine` on (those on screen) by their cells as far as they are laid out, every other
    // line by its bytes.
    qint64 widestColumns(qsizetype firstLine, qsizetype count);
    // The lengths of the lines as far as counted; handed on when the document moves to another
    // view, so that they are not counted again.
    const LineLengths &lineLengths() const { return mLengths; }
    void setLineLengths(LineLengths lengths) { mLengths = std::move(lengths); }
    // Which lines are known to need a paragraph layout, handed on in the same way: a huge
    // line is read for that once.
    using LineKinds = std::unordered_map<qsizetype, bool>;
    const LineKinds &knownLineKinds() const { return mNeedsParagraph; }
    void setKnownLineKinds(LineKinds kinds) { mNeedsParagraph = std::move(kinds); }

private:
    static constexpr qsizetype kBlockLines = 512;
    // A stretch of blocks is read on to a block at most this many bytes away; farther blocks
    // start a stretch of their own, the bytes between them extrapolated.
    static constexpr qsizetype kNearBytes = 1024 * 1024;
    static constexpr size_t kMaxRuns = 32;
    static constexpr qsizetype kLongLine = 2 * LineLayout::kCheckpointBytes;
    static constexpr size_t kCachedLongLines = 32;
    static constexpr size_t kCachedColumns = 256;
    static constexpr size_t kCountedLines = 4096;
    // Up to this many lines are measured through the index rather than read.
    static constexpr qsizetype kIndexedLines = 16;
    // An edit over more lines than this has the line lengths counted again when next asked.
    static constexpr qsizetype kManyEditedLines = 100000;

    qint64 rowsForLength(qsizetype length) const;
    // A short line's rows were counted: the scroll estimate takes them from now on.
    void noteRows(qsizetype line, qint64 rows);
    // Estimated rows of the lines [fromLine, toLine), read in one pass over their bytes.
    qint64 estimateLines(qsizetype fromLine, qsizetype toLine) const;
    qint64 correction(qsizetype fromLine, qsizetype toLine) const;

    // Consecutive blocks read from their bytes: rows[i] is the estimated rows of the lines from
    // block `first` up to block first + i, bytes[i] the byte at which that block starts.
    struct BlockRun
    {
        qsizetype first = 0;
        std::vector<qint64> rows { 0 };
        std::vector<qsizetype> bytes { 0 };
        qsizetype last() const { return first + qsizetype(rows.size()) - 1; }
    };
    qsizetype lastBlock() const;
    qsizetype blockStart(qsizetype block) const;
    // The last run that starts at or before `block`.
    size_t runFrom(qsizetype block) const;
    void scanBlocks(BlockRun &run, qsizetype upToBlock);
    // Reads block `block` and the start of the next one into a run, reading no more than
    // kNearBytes besides unless a run already ends in it.
    void reachBlock(qsizetype block);
    void joinRuns(size_t index);
    // Rows of the lines between two runs, from their lines and bytes, at the first blocks' rate.
    qint64 extrapolate(qsizetype lines, qsizetype bytes) const;
    // Estimated rows before run `index` starts, and before `block` (which a run must hold).
    qint64 runBase(size_t index) const;
    qint64 blockBase(qsizetype block) const;
    // The corrections of the lines before `line` that lie in runs.
    qint64 countedBefore(qsizetype line) const;
    // The block in which the estimate reaches `value`, as near as the runs tell.
    qsizetype blockAtEstimate(qint64 value);
    qsizetype extrapolatedBlock(size_t run, qint64 runEnd, qsizetype endBlock, qint64 value) const;
    void forgetLayouts();
    void countLineLengths();
    // Cells of the line, unwrapped, as far as laid out (see widestColumns).
    qint64 columnsOf(qsizetype line, QByteArrayView text);
    // Counts the lines [fromLine, toLine] into the line lengths, or takes them out.
    void countLines(qsizetype fromLine, qsizetype toLine, bool add);
    // The lines [first, oldLast] of an edit are now [first, newLast]: what is known of their
    // cells goes, that of the lines after them moves with them.
    void moveColumns(qsizetype first, qsizetype oldLast, qsizetype newLast);
    qint64 lastRowOf(qsizetype line);

    const TextDocument *mDocument = nullptr;
    qint64 mWrapColumns = 0;
    // Layouts of long lines, by line number: they keep their states between questions.
    std::unordered_map<qsizetype, LineLayout> mLongLines;
    // Short lines whose rows were counted and differ from their length in cells (words wrap
    // earlier than the width, wide characters take two cells): rows counted minus estimated.
    std::map<qsizetype, qint64> mCounted;
    // The layout of the short line asked about last: the rows of a screen are asked one after
    // the other.
    LineLayout mScratch;
    qsizetype mScratchLine = -1;
    ParagraphLayout::Metrics mMetrics;
    // Paragraph layouts of the lines lately shown, and which lines need one.
    std::unordered_map<qsizetype, ParagraphLayout> mParagraphs;
    LineKinds mNeedsParagraph;
    // Blocks of kBlockLines lines read for the scroll bar, in runs by their first block; the
    // first run starts the text. Only the blocks a question reaches are read: between runs, and
    // after the last, rows are extrapolated from bytes, so a jump deep into a large text reads
    // the blocks near it and not all before it.
    std::vector<BlockRun> mRuns;
    LineLengths mLengths;
    // The lines an edit under way touches, taken out of mLengths before it: the first of them,
    // and where the last one ends (its next line's start, or the text's end) before the edit.
    struct EditedLines
    {
        qsizetype first = -1;
        qsizetype last = -1;
        qsizetype nextStart = 0;
        bool toTheEnd = false;
    };
    EditedLines mEdited;
    // Cells of short lines laid out whole for the horizontal range, by line number: kept while
    // the lines are edited around them, so that a key costs the layout of its own line only.
    std::unordered_map<qsizetype, qint64> mColumns;
};
