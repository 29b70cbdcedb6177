#pragma once

#include "TextCells.h"

#include <QByteArrayView>

#include <vector>

// Where the clusters of one line go on the view's grid of cells, with or without wrapping at a
// width in cells. A wrapped row ends at the last line-break opportunity before the first
// cluster that does not fit (LineBreaks), or at that cluster when the row holds none; spaces at
// a row's end hang past the edge, and so does a tab, which then ends its row (as in Qt's
// layout); tab stops count from the start of each row. A run of
// printable ASCII is placed by arithmetic, and rows in a run of letters and digits (Base64,
// hex) are cut by division. For a long line, states are kept lazily at every few KiB (row starts
// when wrapping), so that a question about any part of it scans from the nearest one instead of
// from the line's start; the line's bytes are passed to each question, never kept.
class LineLayout
{
public:
    // The width that stands for "no wrapping": one row, whatever the line's length.
    static constexpr qint64 kNoWrap = qint64(1) << 40;
    // Bytes between kept states.
    static constexpr qsizetype kCheckpointBytes = 16 * 1024;

    // A cluster boundary: `byte` from the line's start, and where the text before it ends on the
    // grid. `column` may equal the width: the row is full and the next cluster starts a new row.
    struct State
    {
        qsizetype byte = 0;
        qint64 row = 0;
        qint64 column = 0;
    };

    // A placed piece of a row: one cluster, or a run of printable ASCII (one cell a byte).
    struct Piece
    {
        qsizetype byte = 0;
        qsizetype bytes = 0;
        qint64 column = 0;
        qint64 cells = 0;
        TextCells::Kind kind = TextCells::Kind::Ascii;
        char32_t first = 0;
    };

    explicit LineLayout(qint64 wrapColumns = kNoWrap);

    qint64 wrapColumns() const { return mWidth; }

    // Where the cluster at `byte` (or the line's end) is drawn: the state before the last
    // cluster boundary at or before `byte`, with row and column where that cluster starts
    // (spaces that hang past a wrapped row's edge are placed at the edge).
    State locate(QByteArrayView line, qsizetype byte);
    // The same, except that a byte at which a wrapped row starts is placed at the end of the
    // row before (a caret moved to a row's end stands there).
    State locateAtRowEnd(QByteArrayView line, qsizetype byte);
    // The byte at which `row` starts; the line's size when the line has fewer rows.
    qsizetype rowStart(QByteArrayView line, qint64 row);
    // The cluster boundary nearest to `column` (in cells, fractions allowed) on `row`; past the
    // end of a wrapped row that is not the line's last, the start of the row's last cluster,
    // so that the place stays on that row.
    qsizetype hit(QByteArrayView line, qint64 row, double column);
    // Rows of the whole line, exactly (scans the rest of the line once).
    qint64 rowCount(QByteArrayView line);
    // Rows of the line as far as known, the rest estimated from the cells per byte seen so far.
    qint64 estimatedRowCount(qsizetype lineSize) const;
    // Cells of the whole line, unwrapped: as far as laid out, the rest one cell per byte.
    qint64 estimatedColumns(qsizetype lineSize) const
    {
        return linear(mFrontier) + qMax<qsizetype>(0, lineSize - mFrontier.byte);
    }
    // Whether the whole line has been scanned.
    bool complete(qsizetype lineSize) const
    {
        return wraps() ? mLastRowSize == lineSize : mFrontier.byte >= lineSize;
    }

    // The cluster boundary from which `row` is drawn when its part from `column` on is shown:
    // the row's start, or a boundary a little before the column (a tab or a box may reach in).
    State drawFrom(QByteArrayView line, qint64 row, qint64 column);
    // The pieces of `row` from the cluster boundary `from` on (see drawFrom), up to the row's
    // end or up to column `untilColumn` (when wrapping, up to one cell past the edge).
    template<typename Visit>
    void forEachPiece(QByteArrayView line, State from, qint64 row, qint64 untilColumn, Visit visit);

    // The line's bytes changed from `byte` on (`line` is the line after the change): what is
    // known before it stays, as far as the change cannot reach back.
    void editedFrom(QByteArrayView line, qsizetype byte);

    // The state at which the cluster at `state` starts on the grid (the next row when it does
    // not fit on the current one).
    State placed(State state, const TextCells::Cluster &cluster) const;

private:
    bool wraps() const { return mWidth != kNoWrap; }
    // Where the row that starts at `start` ends: the next row's first byte, or the line's size.
    qsizetype rowEnd(QByteArrayView line, qsizetype start) const;
    // From the row start `s`, rows on while the next one starts at or before `byteLimit` and is
    // numbered at most `rowLimit`; whole rows of letters and digits by division. Keeps states
    // when `keep`.
    State walkRows(QByteArrayView line, State s, qsizetype byteLimit, qint64 rowLimit, bool keep);
    // The start of the last row that starts at or before `byteLimit` and is numbered at most
    // `rowLimit`.
    State rowAt(QByteArrayView line, qsizetype byteLimit, qint64 rowLimit);
    // Cluster by cluster from the row start `s` to `byte` (or to the cluster that holds it).
    State walkColumns(QByteArrayView line, State s, qsizetype byte) const;

    // Scans from `from` while the next cluster starts before `byteLimit` and its place on the
    // grid (row * width + column) is before `target`.
    State scan(QByteArrayView line, State from, qsizetype byteLimit, qint64 target) const;
    // Moves the known frontier forward, keeping states, until it reaches either limit.
    void extend(QByteArrayView line, qsizetype byteLimit, qint64 target);
    State seek(QByteArrayView line, qsizetype byteLimit, qint64 target);
    qint64 linear(const State &state) const { return state.row * mWidth + state.column; }
    qint64 clusterCells(const TextCells::Cluster &cluster, qint64 column) const;

    qint64 mWidth;
    std::vector<State> mCheckpoints;
    State mFrontier;
    // When wrapping: the line's size when mFrontier was found to start its last row (text
    // typed at the line's end makes it a row that may go on), and the row found last (the next
    // question is most often about the same row or the one after).
    qsizetype mLastRowSize = -1;
    State mRecent;
};

template<typename Visit>
void LineLayout::forEachPiece(QByteArrayView line, State from, qint64 row, qint64 untilColumn,
                              Visit visit)
{
    const char *data = line.data();
    const qsizetype size = line.size();
    const qsizetype end = wraps() ? rowStart(line, row + 1) : size;
    if (wraps())
        untilColumn = qMin(untilColumn, mWidth + 1); // hanging spaces are not drawn further
    State s = from;
    if (s.row != row) // the boundary that ends the row before
        s = { from.byte, row, 0 };
    while (s.byte < end && s.column < untilColumn) {
        // Only as far as the row or the shown columns reach, with a byte to spare.
        const qint64 wanted = qMin(wraps() ? mWidth + 1 : mWidth, untilColumn) - s.column;
        const qsizetype look
            = wanted < end - s.byte - 2 ? qsizetype(qMax<qint64>(wanted, 0)) + 2 : end - s.byte;
        qsizetype run = TextCells::printableAsciiRun(data + s.byte, look);
        if (run > 1 && s.byte + run < size
            && static_cast<unsigned char>(data[s.byte + run]) >= 0x80)
            --run; // the last character may carry a combining mark
        if (run > 1) {
            const qint64 room = (wraps() ? mWidth + 1 : mWidth) - s.column;
            if (room <= 0)
                return;
            const qint64 take = qMin<qint64>(qMin<qint64>(run, room), untilColumn - s.column);
            visit(Piece { s.byte, take, s.column, take, TextCells::Kind::Ascii,
                          char32_t(static_cast<unsigned char>(data[s.byte])) });
            s.byte += take;
            s.column += take;
            continue;
        }
        const TextCells::Cluster cluster = TextCells::next(data + s.byte, size - s.byte);
        if (!wraps() && placed(s, cluster).row != row)
            return;
        const qint64 cells = clusterCells(cluster, s.column);
        visit(Piece { s.byte, cluster.bytes, s.column, cells, cluster.kind, cluster.first });
        s.byte += cluster.bytes;
        s.column += cells;
    }
}
