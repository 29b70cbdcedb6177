/*
 * Maps a text document's lines to screen rows for a view that may wrap lines at a fixed number of
 * columns, and answers row navigation, position lookup and row-count estimates. Short lines get a
 * fresh LineLayout on each query, while long lines keep theirs in a bounded cache. Total row
 * counts come from per-block prefix sums of a byte-based estimate, plus a correction for the
 * cached long lines whose own layouts estimate differently. setDocument(), setWrapColumns() and
 * documentChanged() drop what they make stale, and everything else is rebuilt lazily on the next
 * query.
 */
#include "TextLayoutModel.h"

#include "TextDocument.h"

#include <algorithm>

void TextLayoutModel::setDocument(const TextDocument *document)
{
    mDocument = document;
    forgetLayouts();
}

void TextLayoutModel::setWrapColumns(qint64 columns)
{
    // Negative widths become 0 and any positive width is raised to at least 2, so 1 becomes 2; an
    // unchanged result keeps every cached layout.
    columns = qMax<qint64>(0, columns);
    if (columns > 0)
        columns = qMax<qint64>(2, columns);
    if (columns == mWrapColumns)
        return;
    mWrapColumns = columns;
    forgetLayouts();
}

void TextLayoutModel::forgetLayouts()
{
    mLongLines.clear();
    // The scratch layout is made again so it carries the current width.
    mScratch = LineLayout(mWrapColumns);
    mBlockRows.clear();
    // -1 means the longest line is unknown, so longestLineBytes() rescans on its next call.
    mLongest = -1;
}

void TextLayoutModel::documentChanged(qsizetype position, qsizetype removed, qsizetype added)
{
    Q_UNUSED(removed);
    if (!mDocument)
        return;
    // position + added is clamped to the document's size, so first and last are the lines that the
    // added text spans in the line index as it is read here.
    const LineIndex &lines = mDocument->lines();
    const qsizetype first = lines.lineOf(position);
    const qsizetype last = lines.lineOf(qMin(position + added, mDocument->size()));

    // What is known of the edited line before the edit stays; later lines may have moved.
    const qsizetype start = lines.lineStart(first);
    auto edited = mLongLines.find(first);
    LineLayout kept;
    const bool keep = edited != mLongLines.end();
    if (keep) {
        kept = edited->second;
        // The offset is relative to the line's start: an edit at byte 1030 of a line starting at
        // byte 1000 passes 30.
        kept.editedFrom(position - start);
    }
    // Later lines may have moved to other numbers: their layouts are made again when needed.
    for (auto it = mLongLines.begin(); it != mLongLines.end();) {
        if (it->first >= first)
            it = mLongLines.erase(it);
        else
            ++it;
    }
    if (keep)
        mLongLines.emplace(first, kept);
    // mBlockRows[k] holds the estimated rows before block k, so entries up to the edited line's
    // block cover only unchanged lines: with first = 2 * kBlockLines + 5, validBlocks is 3 and the
    // sums for blocks 0, 1 and 2 stay.
    const size_t validBlocks = size_t(first / kBlockLines) + 1;
    if (mBlockRows.size() > validBlocks)
        mBlockRows.resize(validBlocks);
    // A single-line edit is folded into the known maximum through that line's new length; an edit
    // spanning lines, or an unknown maximum, leaves a rescan for later.
    if (first == last && mLongest >= 0)
        mLongest = qMax(mLongest, lines.lineEnd(first) - start);
    else
        mLongest = -1;
}

qsizetype TextLayoutModel::lineCount() const
{
    return mDocument ? mDocument->lines().lineCount() : 1;
}

qsizetype TextLayoutModel::lineStart(qsizetype line) const
{
    return mDocument ? mDocument->lines().lineStart(line) : 0;
}

QByteArrayView TextLayoutModel::lineText(qsizetype line) const
{
    if (!mDocument)
        return {};
    const LineIndex &lines = mDocument->lines();
    const qsizetype start = lines.lineStart(line);
    return QByteArrayView(mDocument->bytes().constData() + start, lines.lineEnd(line) - start);
}

LineLayout &TextLayoutModel::layoutOf(qsizetype line)
{
    // Lines shorter than kLongLine share mScratch, which is reset on every call, so the returned
    // reference is only good until the next layoutOf() call.
    const QByteArrayView text = lineText(line);
    if (text.size() < kLongLine) {
        mScratch = LineLayout(mWrapColumns);
        return mScratch;
    }
    auto it = mLongLines.find(line);
    if (it != mLongLines.end())
        return it->second;
    // A full cache is emptied as a whole instead of evicting one line; the dropped layouts are
    // rebuilt on demand.
    if (mLongLines.size() >= kCachedLongLines)
        mLongLines.clear();
    return mLongLines.emplace(line, LineLayout(mWrapColumns)).first->second;
}

qint64 TextLayoutModel::rowsOf(qsizetype line)
{
    if (!wrapping())
        return 1;
    const QByteArrayView text = lineText(line);
    LineLayout &layout = layoutOf(line);
    // Short lines are counted exactly, while long ones use the layout's estimate, so a long line
    // need not be laid out to its end.
    if (text.size() < kLongLine)
        return layout.rowCount(text);
    return layout.estimatedRowCount(text.size());
}

bool TextLayoutModel::rowExists(RowRef row)
{
    if (row.line < 0 || row.line >= lineCount() || row.row < 0)
        return false;
    // Row 0 of any existing line exists, even for an empty line; further rows exist only while
    // wrapping and only if their start falls before the line's end.
    if (row.row == 0)
        return true;
    if (!wrapping())
        return false;
    const QByteArrayView text = lineText(row.line);
    return layoutOf(row.line).rowStart(text, row.row) < text.size();
}

bool TextLayoutModel::nextRow(RowRef &row)
{
    if (rowExists({ row.line, row.row + 1 })) {
        ++row.row;
        return true;
    }
    // On the last row of the last line the reference stays unchanged and false is returned.
    if (row.line + 1 >= lineCount())
        return false;
    row = { row.line + 1, 0 };
    return true;
}

bool TextLayoutModel::previousRow(RowRef &row)
{
    if (row.row > 0) {
        --row.row;
        return true;
    }
    if (row.line == 0)
        return false;
    --row.line;
    // Stepping back into the previous line lands on its last row, which rowCount() finds by laying
    // out that whole line.
    row.row = wrapping() ? layoutOf(row.line).rowCount(lineText(row.line)) - 1 : 0;
    return true;
}

TextLayoutModel::RowRef TextLayoutModel::lastRow()
{
    const qsizetype line = lineCount() - 1;
    return { line, wrapping() ? layoutOf(line).rowCount(lineText(line)) - 1 : 0 };
}

TextLayoutModel::Place TextLayoutModel::place(qsizetype position)
{
    if (!mDocument)
        return {};
    position = std::clamp<qsizetype>(position, 0, mDocument->size());
    const qsizetype line = mDocument->lines().lineOf(position);
    const qsizetype start = lineStart(line);
    const QByteArrayView text = lineText(line);
    // The offset is capped at the line's length, so a position past the line's text maps to the
    // end of that text.
    const LineLayout::State s = layoutOf(line).locate(text, qMin(position - start, text.size()));
    return { line, s.row, s.column };
}

qsizetype TextLayoutModel::rowStartPosition(RowRef row)
{
    const QByteArrayView text = lineText(row.line);
    return lineStart(row.line) + layoutOf(row.line).rowStart(text, row.row);
}

qsizetype TextLayoutModel::rowEndPosition(RowRef row)
{
    const QByteArrayView text = lineText(row.line);
    return lineStart(row.line) + layoutOf(row.line).rowStart(text, row.row + 1);
}

qsizetype TextLayoutModel::positionAt(RowRef row, double column)
{
    const QByteArrayView text = lineText(row.line);
    return lineStart(row.line) + layoutOf(row.line).hit(text, row.row, column);
}

qint64 TextLayoutModel::bytesEstimate(qsizetype line) const
{
    if (!wrapping())
        return 1;
    const LineIndex &lines = mDocument->lines();
    const qsizetype length = lines.lineEnd(line) - lines.lineStart(line);
    // Rounds up, with at least 1: a 250-byte line at 80 columns gives (250 + 79) / 80 = 4 rows,
    // and an empty line gives 1.
    return qMax<qint64>(1, (length + mWrapColumns - 1) / mWrapColumns);
}

qint64 TextLayoutModel::correction(qsizetype fromLine, qsizetype toLine) const
{
    // Long lines laid out in part count as what was seen of them, not as their bytes.
    qint64 delta = 0;
    if (!wrapping())
        return 0;
    for (const auto &[line, layout] : mLongLines) {
        if (line < fromLine || line >= toLine)
            continue;
        const QByteArrayView text = lineText(line);
        // Each cached long line in range adds its layout's estimate minus the byte estimate that
        // the block sums already hold for it.
        delta += layout.estimatedRowCount(text.size()) - bytesEstimate(line);
    }
    return delta;
}

void TextLayoutModel::buildBlocks(qsizetype upToBlock)
{
    if (mBlockRows.empty())
        mBlockRows.push_back(0);
    const qsizetype count = lineCount();
    // mBlockRows[0] is 0, and each new entry adds one block's estimate to the previous one, so
    // mBlockRows[k] estimates the rows before line k * kBlockLines. Entries are only appended
    // here.
    while (qsizetype(mBlockRows.size()) <= upToBlock) {
        const qsizetype block = qsizetype(mBlockRows.size()) - 1;
        qint64 rows = mBlockRows.back();
        const qsizetype end = qMin(count, (block + 1) * kBlockLines);
        if (!wrapping()) {
            rows += end - block * kBlockLines;
        } else {
            for (qsizetype line = block * kBlockLines; line < end; ++line)
                rows += bytesEstimate(line);
        }
        mBlockRows.push_back(rows);
    }
}

qint64 TextLayoutModel::estimatedRowsBefore(qsizetype line)
{
    if (!mDocument)
        return 0;
    if (!wrapping())
        return line;
    const qsizetype block = line / kBlockLines;
    buildBlocks(block);
    // The whole blocks come from the sums, then the lines of the partial block are added one by
    // one, then the correction for the cached long lines above.
    qint64 rows = mBlockRows[size_t(block)];
    for (qsizetype l = block * kBlockLines; l < line; ++l)
        rows += bytesEstimate(l);
    return rows + correction(0, line);
}

qint64 TextLayoutModel::estimatedTotalRows()
{
    return estimatedRowsBefore(lineCount());
}

TextLayoutModel::RowRef TextLayoutModel::rowAtEstimate(qint64 value)
{
    if (!mDocument || value <= 0)
        return {};
    const qsizetype count = lineCount();
    if (!wrapping())
        return { qMin<qsizetype>(value, count - 1), 0 };
    // The block by the prefix sums, then line by line within it.
    buildBlocks(count / kBlockLines);
    // upper_bound finds the first sum greater than value, and the block before it holds the row:
    // with sums 0, 900, 1800 and value 1000 it points at 1800, so block 1 is chosen. The sums lack
    // the correction, so the walk below settles the exact line.
    const auto it = std::upper_bound(mBlockRows.begin(), mBlockRows.end(), value);
    qsizetype line = qMax<qsizetype>(0, qsizetype(it - mBlockRows.begin()) - 1) * kBlockLines;
    line = qMin(line, count - 1);
    qint64 before = estimatedRowsBefore(line);
    while (line + 1 < count) {
        const qint64 rows = bytesEstimate(line) + correction(line, line + 1);
        if (before + rows > value)
            break;
        before += rows;
        ++line;
    }
    RowRef row { line, qMax<qint64>(0, value - before) };
    // An estimate can exceed a line's real rows; the row is then clamped to the line's last row.
    if (!rowExists(row))
        row.row = layoutOf(line).rowCount(lineText(line)) - 1;
    return row;
}

qsizetype TextLayoutModel::longestLineBytes()
{
    if (!mDocument)
        return 0;
    // A full scan over every line, done only after the cached value was invalidated.
    if (mLongest < 0) {
        const LineIndex &lines = mDocument->lines();
        const qsizetype count = lines.lineCount();
        qsizetype longest = 0;
        for (qsizetype line = 0; line < count; ++line)
            longest = qMax(longest, lines.lineEnd(line) - lines.lineStart(line));
        mLongest = longest;
    }
    return mLongest;
}
