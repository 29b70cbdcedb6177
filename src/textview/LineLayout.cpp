#include "LineLayout.h"

#include "LineBreaks.h"

#include <algorithm>
#include <cmath>
#include <limits>

LineLayout::LineLayout(qint64 wrapColumns)
    : mWidth(wrapColumns > 0 ? qMax<qint64>(2, wrapColumns) : kNoWrap)
{
}

qint64 LineLayout::clusterCells(const TextCells::Cluster &cluster, qint64 column) const
{
    if (cluster.kind != TextCells::Kind::Tab)
        return cluster.cells;
    // A tab reaches the next stop, or the row's end when the stop lies beyond it.
    return qMin<qint64>(TextCells::tabCells(column), mWidth - column);
}

LineLayout::State LineLayout::placed(State state, const TextCells::Cluster &cluster) const
{
    if (state.column >= mWidth) {
        return { state.byte, state.row + 1, 0 };
    }
    const qint64 cells = cluster.kind == TextCells::Kind::Tab ? 1 : cluster.cells;
    if (state.column > 0 && state.column + cells > mWidth)
        return { state.byte, state.row + 1, 0 };
    return state;
}

LineLayout::State LineLayout::scan(QByteArrayView line, State s, qsizetype byteLimit,
                                   qint64 target) const
{
    const char *data = line.data();
    const qsizetype size = qMin(line.size(), byteLimit);
    while (s.byte < size) {
        // No further than the target needs (with a byte to spare for the look at what follows).
        const qint64 wanted = target - linear(s);
        const qsizetype look
            = wanted < size - s.byte - 2 ? qsizetype(qMax<qint64>(wanted, 0)) + 2 : size - s.byte;
        if (!wraps() && static_cast<unsigned char>(data[s.byte]) >= 0x80) {
            // Unwrapped, a run of two-byte characters (and the ASCII between them) is counted
            // without measuring its clusters one by one.
            const TextCells::Run run = TextCells::simpleRun(data + s.byte, line.size() - s.byte,
                                                            size - s.byte, target - s.column);
            if (run.bytes > 0) {
                s.byte += run.bytes;
                s.column += run.cells;
                continue;
            }
        }
        // Text in other scripts goes cluster by cluster without looking for an ASCII run.
        qsizetype run = static_cast<unsigned char>(data[s.byte]) < 0x80
            ? TextCells::printableAsciiRun(data + s.byte, look)
            : 0;
        if (run > 1 && s.byte + run < line.size()
            && static_cast<unsigned char>(data[s.byte + run]) >= 0x80)
            --run; // the last character may carry a combining mark
        if (run > 1) {
            // Character i of the run lands on linear place base + i: division does the rest.
            const qint64 base = linear(s);
            const qint64 take = std::clamp<qint64>(target - base, 0, run);
            if (take == 0)
                return s;
            const qint64 end = base + take; // the place after the last character taken
            s.byte += take;
            s.row = (end - 1) / mWidth;
            s.column = (end - 1) % mWidth + 1;
            if (take < run)
                return s;
            continue;
        }
        const TextCells::Cluster cluster = TextCells::next(data + s.byte, line.size() - s.byte);
        const State at = placed(s, cluster);
        if (linear(at) >= target)
            return s;
        s.byte += cluster.bytes;
        s.row = at.row;
        s.column = at.column + clusterCells(cluster, at.column);
    }
    return s;
}

qsizetype LineLayout::rowEnd(QByteArrayView line, qsizetype start) const
{
    const char *data = line.data();
    const qsizetype size = line.size();
    qint64 column = 0;
    qsizetype at = start;
    qsizetype overflow = -1; // the first cluster that does not fit
    while (at < size && overflow < 0) {
        // Characters fit while the row has room; spaces fit always, they hang past the edge.
        const qint64 room = qMax<qint64>(0, mWidth - column);
        const qsizetype look = qMin<qsizetype>(size - at, qsizetype(room) + 2);
        qsizetype run = static_cast<unsigned char>(data[at]) < 0x80
            ? TextCells::printableAsciiRun(data + at, look)
            : 0;
        if (run > 1 && at + run < size && static_cast<unsigned char>(data[at + run]) >= 0x80)
            --run; // the last character may carry a combining mark
        if (run > 1) {
            if (run <= room) {
                at += run;
                column += run;
                continue;
            }
            qsizetype p = at + qsizetype(room);
            while (p < size && data[p] == ' '
                   && (p + 1 >= size || static_cast<unsigned char>(data[p + 1]) < 0x80))
                ++p;
            column += p - at;
            at = p;
            if (p < size && data[p] != ' ' && static_cast<unsigned char>(data[p]) >= 0x20
                && static_cast<unsigned char>(data[p]) < 0x7F)
                overflow = p;
            continue;
        }
        const TextCells::Cluster cluster = TextCells::next(data + at, size - at);
        if (cluster.kind == TextCells::Kind::Ascii && cluster.first == ' ') {
            ++column;
            ++at;
            continue;
        }
        if (cluster.kind == TextCells::Kind::Tab) {
            // A tab is a blank, as in Qt's layout: after blanks that passed the edge it starts
            // the next row; one that reaches past the edge hangs there and ends its row (a row
            // that it starts goes on to the next opportunity).
            if (column > mWidth && at > start)
                return at;
            const qint64 cells = TextCells::tabCells(column);
            at += cluster.bytes;
            if (column + cells > mWidth && at - cluster.bytes > start)
                return at < size ? at : size;
            column += cells;
            continue;
        }
        if (column > 0 && column + cluster.cells > mWidth) {
            overflow = at;
            break;
        }
        column += clusterCells(cluster, column);
        at += cluster.bytes;
    }
    if (overflow < 0)
        return size;
    const qsizetype opportunity = LineBreaks::lastBreak(line, start, overflow);
    return opportunity > start ? opportunity : overflow;
}

LineLayout::State LineLayout::walkRows(QByteArrayView line, State s, qsizetype byteLimit,
                                       qint64 rowLimit, bool keep)
{
    const qsizetype size = line.size();
    while (s.row < rowLimit && s.byte < size) {
        const qsizetype nextCheckpoint = (s.byte / kCheckpointBytes + 1) * kCheckpointBytes;
        // Whole rows of letters and digits: the k-th starts k widths on, as long as the
        // character that does not fit on the row before is one of them too.
        const qint64 wantedRows = qMin<qint64>(rowLimit - s.row, (byteLimit - s.byte) / mWidth);
        qint64 rows = 0;
        if (wantedRows > 0) {
            qint64 reach = qMin<qint64>(wantedRows * mWidth + 1, size - s.byte);
            if (keep)
                reach = qMin<qint64>(reach, nextCheckpoint - s.byte + mWidth + 1);
            const qsizetype run = LineBreaks::unbreakableRun(line.data() + s.byte, reach);
            rows = qMin<qint64>(wantedRows, (run - 1) / mWidth);
        }
        State next;
        if (rows > 0) {
            next = { s.byte + qsizetype(rows * mWidth), s.row + rows, 0 };
        } else {
            const qsizetype end = rowEnd(line, s.byte);
            if (end >= size) {
                if (keep)
                    mLastRowSize = size;
                break;
            }
            if (end > byteLimit)
                break;
            next = { end, s.row + 1, 0 };
        }
        if (keep && next.byte >= nextCheckpoint)
            mCheckpoints.push_back(next);
        s = next;
    }
    return s;
}

LineLayout::State LineLayout::rowAt(QByteArrayView line, qsizetype byteLimit, qint64 rowLimit)
{
    // The known rows reach the target first, keeping states on the way.
    if (!complete(line.size()) && mFrontier.byte <= byteLimit && mFrontier.row < rowLimit)
        mFrontier = walkRows(line, mFrontier, byteLimit, rowLimit, true);
    // Then from the nearest row start known before the target.
    const auto before = [&](const State &s) {
        return s.byte <= byteLimit && s.row <= rowLimit;
    };
    const auto it = std::partition_point(mCheckpoints.begin(), mCheckpoints.end(), before);
    State from = it == mCheckpoints.begin() ? State {} : *(it - 1);
    if (before(mRecent) && mRecent.byte > from.byte)
        from = mRecent;
    if (before(mFrontier) && mFrontier.byte > from.byte)
        from = mFrontier;
    mRecent = walkRows(line, from, byteLimit, rowLimit, false);
    return mRecent;
}

LineLayout::State LineLayout::walkColumns(QByteArrayView line, State s, qsizetype byte) const
{
    const char *data = line.data();
    const qsizetype size = line.size();
    while (s.byte < byte) {
        qsizetype run = TextCells::printableAsciiRun(data + s.byte, qMin(size, byte + 1) - s.byte);
        if (run > 1 && s.byte + run < size
            && static_cast<unsigned char>(data[s.byte + run]) >= 0x80)
            --run; // the last character may carry a combining mark
        if (run > 1) {
            const qsizetype take = qMin(run, byte - s.byte);
            s.byte += take;
            s.column += take;
            continue;
        }
        const TextCells::Cluster cluster = TextCells::next(data + s.byte, size - s.byte);
        if (s.byte + cluster.bytes > byte)
            break;
        s.column += clusterCells(cluster, s.column);
        s.byte += cluster.bytes;
    }
    return s;
}

void LineLayout::extend(QByteArrayView line, qsizetype byteLimit, qint64 target)
{
    while (mFrontier.byte < line.size() && mFrontier.byte < byteLimit
           && linear(mFrontier) < target) {
        const qsizetype nextCheckpoint = (mFrontier.byte / kCheckpointBytes + 1) * kCheckpointBytes;
        const State s = scan(line, mFrontier, qMin(nextCheckpoint, byteLimit), target);
        if (s.byte == mFrontier.byte)
            break;
        mFrontier = s;
        if (s.byte >= nextCheckpoint)
            mCheckpoints.push_back(s);
    }
}

LineLayout::State LineLayout::seek(QByteArrayView line, qsizetype byteLimit, qint64 target)
{
    extend(line, byteLimit, target);
    // The last kept state before both limits, then a short scan from there.
    const auto before = [&](const State &s) {
        return s.byte < byteLimit && linear(s) < target;
    };
    const auto it = std::partition_point(mCheckpoints.begin(), mCheckpoints.end(), before);
    const State from = it == mCheckpoints.begin() ? State {} : *(it - 1);
    return scan(line, from, byteLimit, target);
}

LineLayout::State LineLayout::locate(QByteArrayView line, qsizetype byte)
{
    byte = std::clamp<qsizetype>(byte, 0, line.size());
    if (wraps()) {
        State s = walkColumns(line, rowAt(line, byte, std::numeric_limits<qint64>::max()), byte);
        s.column = qMin(s.column, mWidth);
        return s;
    }
    const State s = seek(line, byte, std::numeric_limits<qint64>::max());
    if (s.byte >= line.size())
        return s;
    return placed(s, TextCells::next(line.data() + s.byte, line.size() - s.byte));
}

LineLayout::State LineLayout::locateAtRowEnd(QByteArrayView line, qsizetype byte)
{
    const State s = locate(line, byte);
    if (!wraps() || s.row == 0 || s.column != 0 || s.byte != byte || byte >= line.size())
        return s;
    State end = walkColumns(line, { rowStart(line, s.row - 1), s.row - 1, 0 }, byte);
    end.column = qMin(end.column, mWidth);
    return end;
}

qsizetype LineLayout::rowStart(QByteArrayView line, qint64 row)
{
    if (row <= 0)
        return 0;
    if (!wraps())
        return line.size();
    const State s = rowAt(line, line.size(), row);
    return s.row == row ? s.byte : line.size();
}

qsizetype LineLayout::hit(QByteArrayView line, qint64 row, double column)
{
    if (wraps()) {
        const qsizetype start = rowStart(line, row);
        const qsizetype end = rowStart(line, row + 1);
        // The end of a row that is not the line's last is the next row's start: a place on
        // this row is at most its last cluster's start, as in Qt's text layout.
        qsizetype last = start;
        const auto onRow = [&](qsizetype byte) {
            return byte == end && end < line.size() ? last : byte;
        };
        State s { start, row, 0 };
        while (s.byte < end) {
            if (s.column >= mWidth && s.column > 0) {
                // Only spaces hang past the edge, one byte each: the rest of the row.
                last = end - 1;
                return onRow(end);
            }
            const TextCells::Cluster cluster
                = TextCells::next(line.data() + s.byte, line.size() - s.byte);
            const qint64 cells = clusterCells(cluster, s.column);
            last = s.byte;
            if (column < double(s.column + cells))
                return onRow(column >= double(s.column) + double(cells) / 2.0
                                 ? s.byte + cluster.bytes
                                 : s.byte);
            s.byte += cluster.bytes;
            s.column += cells;
        }
        return onRow(end);
    }
    const qint64 rowBegin = mWidth == kNoWrap ? 0 : row * mWidth;
    const qint64 whole = qint64(std::floor(qMax(0.0, column)));
    // From a little before the column (no cluster is wider than a tab stop), cluster by cluster
    // to the one that covers it, then the nearer of its two ends.
    State s = seek(line, line.size(), rowBegin + qMax<qint64>(0, whole - TextCells::kTabStop));
    while (s.byte < line.size()) {
        const TextCells::Cluster cluster
            = TextCells::next(line.data() + s.byte, line.size() - s.byte);
        const State at = placed(s, cluster);
        if (at.row != row)
            return s.byte; // past the end of a wrapped row
        const qint64 cells = clusterCells(cluster, at.column);
        if (column < double(at.column + cells))
            return column >= double(at.column) + double(cells) / 2.0 ? s.byte + cluster.bytes
                                                                     : s.byte;
        s.byte += cluster.bytes;
        s.row = at.row;
        s.column = at.column + cells;
    }
    return s.byte;
}

LineLayout::State LineLayout::drawFrom(QByteArrayView line, qint64 row, qint64 column)
{
    if (wraps())
        return { rowStart(line, row), row, 0 };
    const qint64 rowBegin = mWidth == kNoWrap ? 0 : row * mWidth;
    return seek(line, line.size(), rowBegin + qMax<qint64>(0, column - TextCells::kTabStop));
}

qint64 LineLayout::rowCount(QByteArrayView line)
{
    if (!wraps())
        return 1;
    rowAt(line, line.size(), std::numeric_limits<qint64>::max());
    return mFrontier.row + 1;
}

qint64 LineLayout::estimatedRowCount(qsizetype lineSize) const
{
    if (!wraps())
        return 1;
    if (complete(lineSize))
        return mFrontier.row + 1;
    if (lineSize <= 0)
        return 1;
    // Rows of the rest at the rate seen so far (a row a width of bytes until enough is seen).
    const double rowsPerByte = mFrontier.byte >= 4096
        ? double(mFrontier.row) / double(mFrontier.byte)
        : 1.0 / double(mWidth);
    return qMax<qint64>(mFrontier.row + 1,
                        mFrontier.row
                            + qint64(std::ceil(double(lineSize - mFrontier.byte) * rowsPerByte)));
}

void LineLayout::editedFrom(QByteArrayView line, qsizetype byte)
{
    // A cluster may reach back before the edit (a combining mark typed after its base), and
    // where a wrapped row ends is read from the clusters up to a width past it and a few more
    // (the opportunities look ahead): a row start stays known only that many clusters before
    // the edit, however many bytes they take. Every cluster but a tab takes a cell at least.
    constexpr qsizetype kLookAhead = 24;
    const qsizetype clusters = kLookAhead + (wraps() ? qsizetype(mWidth) : 0);
    qsizetype keep = qMin(byte, line.size());
    for (qsizetype i = 0; i < clusters && keep > 0; ++i)
        keep -= qMax<qsizetype>(1, TextCells::previousLength(line.data(), keep));
    while (!mCheckpoints.empty() && mCheckpoints.back().byte > keep)
        mCheckpoints.pop_back();
    mFrontier = mCheckpoints.empty() ? State {} : mCheckpoints.back();
    mLastRowSize = -1;
    mRecent = mFrontier;
}
