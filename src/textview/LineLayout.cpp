#include "LineLayout.h"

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
    const State s = seek(line, byte, std::numeric_limits<qint64>::max());
    if (s.byte >= line.size())
        return s;
    return placed(s, TextCells::next(line.data() + s.byte, line.size() - s.byte));
}

qsizetype LineLayout::rowStart(QByteArrayView line, qint64 row)
{
    if (row <= 0)
        return 0;
    if (mWidth == kNoWrap)
        return line.size();
    return seek(line, line.size(), row * mWidth).byte;
}

qsizetype LineLayout::hit(QByteArrayView line, qint64 row, double column)
{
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
    const qint64 rowBegin = mWidth == kNoWrap ? 0 : row * mWidth;
    return seek(line, line.size(), rowBegin + qMax<qint64>(0, column - TextCells::kTabStop));
}

qint64 LineLayout::rowCount(QByteArrayView line)
{
    if (mWidth == kNoWrap)
        return 1;
    extend(line, line.size(), std::numeric_limits<qint64>::max());
    return mFrontier.row + 1;
}

qint64 LineLayout::estimatedRowCount(qsizetype lineSize) const
{
    if (mWidth == kNoWrap)
        return 1;
    if (complete(lineSize))
        return mFrontier.row + 1;
    const double cellsPerByte
        = mFrontier.byte >= 4096 ? double(linear(mFrontier)) / double(mFrontier.byte) : 1.0;
    const double cells
        = double(linear(mFrontier)) + double(lineSize - mFrontier.byte) * cellsPerByte;
    return qMax<qint64>(mFrontier.row + 1, qint64(std::ceil(cells / double(mWidth))));
}

void LineLayout::editedFrom(qsizetype byte)
{
    // A cluster may reach back before the edit (a combining mark typed after its base).
    const qsizetype keep = byte - 64;
    while (!mCheckpoints.empty() && mCheckpoints.back().byte > keep)
        mCheckpoints.pop_back();
    mFrontier = mCheckpoints.empty() ? State {} : mCheckpoints.back();
}
