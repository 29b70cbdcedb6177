#include "TextLayoutModel.h"

#include "ComplexText.h"
#include "TextDocument.h"
#include "TextNavigation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Paragraph layouts kept (the lines on screen), and lines whose kind is remembered.
constexpr size_t kKeptParagraphs = 256;
constexpr size_t kRememberedLines = 64 * 1024;

// The offset in data[0, size) of the first "\n" or "\r", or `size`. Vectorised: the
// whole-text questions (longest line, rows of many lines) run at memory speed.
qsizetype terminatorIn(const char *data, qsizetype size)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const int mask
            = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == '\n' || data[i] == '\r')
            return i;
    }
    return size;
}

// Where the line that starts at `from` ends (its first "\n" or "\r"), or the text's size:
// read piece by piece, around the room the document keeps for typing.
qsizetype lineEndFrom(const TextDocument &document, qsizetype from)
{
    const qsizetype size = document.size();
    for (;;) {
        const QByteArrayView piece = document.piece(from);
        const qsizetype end = terminatorIn(piece.data(), piece.size());
        if (end < piece.size() || from + piece.size() >= size)
            return from + end;
        from += piece.size();
    }
}

// The start of the line after the one whose terminator begins at `end`.
qsizetype afterTerminator(const TextDocument &document, qsizetype end)
{
    const QByteArrayView terminator = document.span(end, end + 2);
    if (terminator.isEmpty())
        return end;
    return end + (terminator == QByteArrayView("\r\n") ? 2 : 1);
}

} // namespace

void TextLayoutModel::setDocument(const TextDocument *document)
{
    mDocument = document;
    mNeedsParagraph.clear();
    forgetLayouts();
    mLengths.forget();
}

void TextLayoutModel::setMetrics(const ParagraphLayout::Metrics &metrics)
{
    const double wrapWidth = mMetrics.wrapWidth; // the area's, set with the wrap columns
    mMetrics = metrics;
    mMetrics.wrapWidth = wrapWidth;
    mParagraphs.clear();
    // A paragraph's width in cells depends on the font.
    mColumns.clear();
}

bool TextLayoutModel::isParagraph(qsizetype line)
{
    if (!mDocument)
        return false;
    const auto known = mNeedsParagraph.find(line);
    if (known != mNeedsParagraph.end())
        return known->second;
    if (mNeedsParagraph.size() >= kRememberedLines)
        mNeedsParagraph.clear();
    const bool needs = ComplexText::needsParagraph(lineText(line));
    mNeedsParagraph.emplace(line, needs);
    return needs;
}

ParagraphLayout *TextLayoutModel::paragraphOf(qsizetype line)
{
    if (!isParagraph(line))
        return nullptr;
    auto it = mParagraphs.find(line);
    if (it != mParagraphs.end())
        return &it->second;
    if (mParagraphs.size() >= kKeptParagraphs)
        mParagraphs.clear();
    return &mParagraphs.emplace(line, ParagraphLayout(mMetrics, mWrapColumns)).first->second;
}

bool TextLayoutModel::rightToLeft(qsizetype position)
{
    if (!mDocument)
        return false;
    position = std::clamp<qsizetype>(position, 0, mDocument->size());
    const qsizetype line = mDocument->lines().lineOf(position);
    ParagraphLayout *paragraph = paragraphOf(line);
    const QByteArrayView text = lineText(line);
    return paragraph && paragraph->rightToLeft(text, qMin(position - lineStart(line), text.size()));
}

qsizetype TextLayoutModel::horizontalStep(qsizetype position, bool right)
{
    if (!mDocument)
        return -1;
    position = std::clamp<qsizetype>(position, 0, mDocument->size());
    const qsizetype line = mDocument->lines().lineOf(position);
    ParagraphLayout *paragraph = paragraphOf(line);
    if (!paragraph)
        return -1;
    const QByteArrayView text = lineText(line);
    const qsizetype at = qMin(position - lineStart(line), text.size());
    const bool forward = right != paragraph->rightToLeft(text, at);
    const qsizetype to = paragraph->step(text, at, forward);
    if (to >= 0)
        return lineStart(line) + to;
    // On over the line's end, or over a stretch's.
    return forward ? mDocument->near(&TextNavigation::nextCluster, position)
                   : mDocument->near(&TextNavigation::previousCluster, position);
}

void TextLayoutModel::setWrapColumns(qint64 columns, double width)
{
    columns = qMax<qint64>(0, columns);
    if (columns > 0)
        columns = qMax<qint64>(2, columns);
    else
        width = 0;
    if (width != mMetrics.wrapWidth) {
        mMetrics.wrapWidth = width;
        mParagraphs.clear();
    }
    if (columns == mWrapColumns)
        return;
    mWrapColumns = columns;
    forgetLayouts();
}

void TextLayoutModel::forgetLayouts()
{
    mLongLines.clear();
    mCounted.clear();
    mParagraphs.clear();
    mScratch = LineLayout(mWrapColumns);
    mScratchLine = -1;
    mRuns.clear();
    mColumns.clear();
}

void TextLayoutModel::moveColumns(qsizetype first, qsizetype oldLast, qsizetype newLast)
{
    std::unordered_map<qsizetype, qint64> moved;
    for (const auto &[line, columns] : mColumns) {
        if (line < first)
            moved.emplace(line, columns);
        else if (line > oldLast)
            moved.emplace(line + newLast - oldLast, columns);
    }
    mColumns = std::move(moved);
}

void TextLayoutModel::countLines(qsizetype fromLine, qsizetype toLine, bool add)
{
    const LineIndex &lines = mDocument->lines();
    for (qsizetype line = fromLine; line <= toLine && mLengths.known(); ++line) {
        const qsizetype length = lines.lineEnd(line) - lines.lineStart(line);
        if (add)
            mLengths.add(length);
        else
            mLengths.remove(length);
    }
}

void TextLayoutModel::documentAboutToChange(qsizetype position, qsizetype removed)
{
    mEdited = {};
    if (!mDocument || !mLengths.known())
        return;
    // The lines the edit touches, and one more on either side: a line end next to the edit
    // may join a "\r" and a "\n" into one terminator, or part them. Past those, the lines
    // keep their lengths.
    const LineIndex &lines = mDocument->lines();
    const qsizetype first = qMax<qsizetype>(0, lines.lineOf(position) - 1);
    qsizetype last = lines.lineOf(position + removed);
    if (lineExists(last + 1))
        ++last;
    // Many lines go: counting the text again later costs no more than taking them out now.
    if (last - first > kManyEditedLines) {
        mLengths.forget();
        return;
    }
    countLines(first, last, false);
    mEdited = { first, last, lines.lineNextStart(last), !lineExists(last + 1) };
}

void TextLayoutModel::documentChanged(qsizetype position, qsizetype removed, qsizetype added)
{
    const EditedLines counted = std::exchange(mEdited, EditedLines());
    mScratchLine = -1;
    if (!mDocument)
        return;
    if (position == 0 && added == mDocument->size()) {
        // A new text as a whole: nothing known still holds, and nothing is asked yet.
        mNeedsParagraph.clear();
        forgetLayouts();
        mLengths.forget();
        return;
    }
    if (counted.first < 0) {
        mLengths.forget();
        mColumns.clear();
    } else {
        // The same stretch of text, with the edit in it, counted again.
        const LineIndex &index = mDocument->lines();
        const qsizetype last = counted.toTheEnd
            ? index.lineOf(mDocument->size())
            : index.lineOf(counted.nextStart + added - removed) - 1;
        countLines(counted.first, last, true);
        moveColumns(counted.first, counted.last, last);
    }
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
        kept.editedFrom(lineText(first), position - start);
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
    mCounted.erase(mCounted.lower_bound(first), mCounted.end());
    // The edited line's kind and paragraph, as far as the edit leaves them known.
    const auto known = mNeedsParagraph.find(first);
    const int kind = known == mNeedsParagraph.end() ? -1 : int(known->second);
    std::optional<ParagraphLayout> paragraph;
    if (auto it = mParagraphs.find(first); it != mParagraphs.end())
        paragraph = std::move(it->second);
    std::erase_if(mParagraphs, [first](const auto &entry) { return entry.first >= first; });
    std::erase_if(mNeedsParagraph, [first](const auto &entry) { return entry.first >= first; });
    if (kind >= 0 && removed == 0 && first == last) {
        // Text typed into a line: only the bytes around it can change its kind (a stray lead
        // byte before it may now start a sequence, or a sequence be cut in two), never the
        // rest of a huge line.
        const qsizetype end = position + added;
        const QByteArrayView after = mDocument->span(end, end + 1);
        const bool cut = !after.isEmpty() && (static_cast<uchar>(after[0]) & 0xC0) == 0x80;
        const qsizetype from = qMax(start, position - 3);
        const qsizetype to = qMin(lines.lineEnd(first), end + 3);
        if (kind == 0 || !cut)
            mNeedsParagraph.emplace(
                first, kind == 1 || ComplexText::needsParagraph(mDocument->span(from, to)));
    }
    if (paragraph && isParagraph(first)) {
        paragraph->editedFrom(lineText(first), position - start);
        mParagraphs.emplace(first, std::move(*paragraph));
    }
    // The blocks up to the edited line's keep their counts; those after it are read again.
    const qsizetype valid = first / kBlockLines;
    std::erase_if(mRuns, [valid](const BlockRun &run) { return run.first > valid; });
    if (!mRuns.empty() && mRuns.back().last() > valid) {
        const size_t keep = size_t(valid - mRuns.back().first) + 1;
        mRuns.back().rows.resize(keep);
        mRuns.back().bytes.resize(keep);
    }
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
    return mDocument->span(start, lines.lineEnd(line));
}

LineLayout &TextLayoutModel::layoutOf(qsizetype line)
{
    const QByteArrayView text = lineText(line);
    if (text.size() < kLongLine) {
        if (line != mScratchLine) {
            mScratch = LineLayout(mWrapColumns);
            mScratchLine = line;
        }
        return mScratch;
    }
    auto it = mLongLines.find(line);
    if (it != mLongLines.end())
        return it->second;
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
    if (text.size() < kLongLine) {
        const qint64 rows = layout.rowCount(text);
        noteRows(line, rows);
        return rows;
    }
    return layout.estimatedRowCount(text.size());
}

bool TextLayoutModel::lineExists(qsizetype line) const
{
    if (line <= 0 || !mDocument)
        return line == 0;
    // Asks the index no further than that line, not for the count of all lines.
    const LineIndex &lines = mDocument->lines();
    return lines.lineNextStart(line - 1) != lines.lineEnd(line - 1);
}

bool TextLayoutModel::rowExists(RowRef row)
{
    if (row.row < 0 || !lineExists(row.line))
        return false;
    if (row.row == 0)
        return true;
    if (!wrapping())
        return false;
    if (ParagraphLayout *paragraph = paragraphOf(row.line))
        return paragraph->rowExists(lineText(row.line), row.row);
    const QByteArrayView text = lineText(row.line);
    return layoutOf(row.line).rowStart(text, row.row) < text.size();
}

bool TextLayoutModel::nextRow(RowRef &row)
{
    if (ParagraphLayout *paragraph = wrapping() ? paragraphOf(row.line) : nullptr) {
        if (paragraph->nextRow(lineText(row.line), row.row))
            return true;
    } else if (rowExists({ row.line, row.row + 1 })) {
        ++row.row;
        return true;
    }
    noteRows(row.line, row.row + 1);
    if (!lineExists(row.line + 1))
        return false;
    row = { row.line + 1, 0 };
    return true;
}

bool TextLayoutModel::previousRow(RowRef &row)
{
    if (row.row > 0) {
        if (ParagraphLayout *paragraph = paragraphOf(row.line))
            return paragraph->previousRow(lineText(row.line), row.row);
        --row.row;
        return true;
    }
    if (row.line == 0)
        return false;
    --row.line;
    row.row = lastRowOf(row.line);
    return true;
}

qint64 TextLayoutModel::lastRowOf(qsizetype line)
{
    if (!wrapping())
        return 0;
    if (ParagraphLayout *paragraph = paragraphOf(line))
        return paragraph->lastRow(lineText(line));
    // A short line's rows are counted through rowsOf, which lets the scroll estimate know them.
    if (lineText(line).size() < kLongLine)
        return rowsOf(line) - 1;
    return layoutOf(line).rowCount(lineText(line)) - 1;
}

TextLayoutModel::RowRef TextLayoutModel::lastRow()
{
    const qsizetype line = lineCount() - 1;
    return { line, lastRowOf(line) };
}

TextLayoutModel::Place TextLayoutModel::place(qsizetype position, bool atRowEnd)
{
    if (!mDocument)
        return {};
    position = std::clamp<qsizetype>(position, 0, mDocument->size());
    const qsizetype line = mDocument->lines().lineOf(position);
    const qsizetype start = lineStart(line);
    const QByteArrayView text = lineText(line);
    if (ParagraphLayout *paragraph = paragraphOf(line)) {
        const qsizetype byte = qMin(position - start, text.size());
        const ParagraphLayout::Place p
            = atRowEnd ? paragraph->locateAtRowEnd(text, byte) : paragraph->locate(text, byte);
        return { line, p.row, qint64(std::floor(p.x / mMetrics.advance)), p.x };
    }
    const qsizetype byte = qMin(position - start, text.size());
    LineLayout &layout = layoutOf(line);
    const LineLayout::State s
        = atRowEnd ? layout.locateAtRowEnd(text, byte) : layout.locate(text, byte);
    return { line, s.row, s.column, double(s.column) * mMetrics.advance };
}

qsizetype TextLayoutModel::rowStartPosition(RowRef row)
{
    const QByteArrayView text = lineText(row.line);
    if (ParagraphLayout *paragraph = paragraphOf(row.line))
        return lineStart(row.line) + paragraph->rowStart(text, row.row);
    return lineStart(row.line) + layoutOf(row.line).rowStart(text, row.row);
}

qsizetype TextLayoutModel::rowEndPosition(RowRef row)
{
    const QByteArrayView text = lineText(row.line);
    if (ParagraphLayout *paragraph = paragraphOf(row.line))
        return lineStart(row.line) + paragraph->rowEnd(text, row.row);
    return lineStart(row.line) + layoutOf(row.line).rowStart(text, row.row + 1);
}

qsizetype TextLayoutModel::positionAt(RowRef row, double column)
{
    const QByteArrayView text = lineText(row.line);
    if (ParagraphLayout *paragraph = paragraphOf(row.line))
        return lineStart(row.line) + paragraph->hit(text, row.row, column * mMetrics.advance);
    return lineStart(row.line) + layoutOf(row.line).hit(text, row.row, column);
}

qint64 TextLayoutModel::rowsForLength(qsizetype length) const
{
    return qMax<qint64>(1, (length + mWrapColumns - 1) / mWrapColumns);
}

void TextLayoutModel::noteRows(qsizetype line, qint64 rows)
{
    if (!wrapping())
        return;
    const qsizetype length = lineText(line).size();
    if (length >= kLongLine)
        return; // a long line's own layout tells
    const qint64 delta = rows - rowsForLength(length);
    // A paragraph's rows are numbered by stretch, and the estimate spreads them over its
    // bytes: it counts by its length.
    if (delta == 0 || isParagraph(line)) {
        mCounted.erase(line);
        return;
    }
    if (mCounted.size() >= kCountedLines && mCounted.count(line) == 0)
        mCounted.clear();
    mCounted[line] = delta;
}

qint64 TextLayoutModel::estimateLines(qsizetype fromLine, qsizetype toLine) const
{
    if (!wrapping())
        return toLine - fromLine;
    if (toLine - fromLine <= kIndexedLines) {
        // A few lines: their lengths come from the index, so a huge one is not read through.
        const LineIndex &lines = mDocument->lines();
        qint64 rows = 0;
        for (qsizetype line = fromLine; line < toLine; ++line)
            rows += rowsForLength(lines.lineEnd(line) - lines.lineStart(line));
        return rows;
    }
    qsizetype at = mDocument->lines().lineStart(fromLine);
    qint64 rows = 0;
    for (qsizetype line = fromLine; line < toLine; ++line) {
        const qsizetype end = lineEndFrom(*mDocument, at);
        rows += rowsForLength(end - at);
        at = afterTerminator(*mDocument, end);
    }
    return rows;
}

qint64 TextLayoutModel::correction(qsizetype fromLine, qsizetype toLine) const
{
    // Long lines laid out in part count as what was seen of them, not as their bytes, and
    // short lines whose rows were counted as those rows.
    qint64 delta = 0;
    if (!wrapping())
        return 0;
    for (auto it = mCounted.lower_bound(fromLine); it != mCounted.end() && it->first < toLine; ++it)
        delta += it->second;
    for (const auto &[line, layout] : mLongLines) {
        if (line < fromLine || line >= toLine)
            continue;
        const QByteArrayView text = lineText(line);
        delta += layout.estimatedRowCount(text.size()) - rowsForLength(text.size());
    }
    return delta;
}

qsizetype TextLayoutModel::lastBlock() const
{
    return (lineCount() - 1) / kBlockLines;
}

qsizetype TextLayoutModel::blockStart(qsizetype block) const
{
    return lineStart(block * kBlockLines);
}

size_t TextLayoutModel::runFrom(qsizetype block) const
{
    const auto next
        = std::upper_bound(mRuns.begin(), mRuns.end(), block,
                           [](qsizetype b, const BlockRun &run) { return b < run.first; });
    return size_t(next - mRuns.begin()) - 1;
}

void TextLayoutModel::scanBlocks(BlockRun &run, qsizetype upToBlock)
{
    upToBlock = qMin(upToBlock, lastBlock());
    // One pass over the bytes of the blocks still missing.
    qsizetype at = run.bytes.back();
    while (run.last() < upToBlock) {
        qint64 rows = run.rows.back();
        for (qsizetype i = 0; i < kBlockLines; ++i) {
            const qsizetype end = lineEndFrom(*mDocument, at);
            rows += wrapping() ? rowsForLength(end - at) : 1;
            at = afterTerminator(*mDocument, end);
        }
        run.rows.push_back(rows);
        run.bytes.push_back(at);
    }
}

void TextLayoutModel::joinRuns(size_t index)
{
    // Run `index` was read up to where the next one starts: one run from here on.
    BlockRun &run = mRuns[index];
    const BlockRun &next = mRuns[index + 1];
    const qint64 offset = run.rows.back();
    for (size_t i = size_t(run.last() - next.first) + 1; i < next.rows.size(); ++i) {
        run.rows.push_back(offset + next.rows[i]);
        run.bytes.push_back(next.bytes[i]);
    }
    mRuns.erase(mRuns.begin() + qsizetype(index) + 1);
}

void TextLayoutModel::reachBlock(qsizetype block)
{
    // The first blocks give the rate of rows per byte that the rest is extrapolated at.
    if (mRuns.empty())
        mRuns.emplace_back();
    if (mRuns.front().last() < 1) {
        scanBlocks(mRuns.front(), 1);
        if (mRuns.size() > 1 && mRuns[0].last() >= mRuns[1].first)
            joinRuns(0);
    }
    const qsizetype last = lastBlock();
    block = std::clamp<qsizetype>(block, 0, last);
    const qsizetype to = qMin(block + 1, last);
    size_t index = runFrom(block);
    if (mRuns[index].last() >= to)
        return;
    const bool hasNext = index + 1 < mRuns.size();
    const qsizetype limit = hasNext ? mRuns[index + 1].first : last;
    if (mRuns[index].last() >= block || blockStart(to) - mRuns[index].bytes.back() <= kNearBytes) {
        scanBlocks(mRuns[index], qMin(to, limit));
    } else {
        // A run of its own, read on into the next run when that is near.
        const qsizetype start = blockStart(block);
        const bool near = hasNext && mRuns[index + 1].bytes.front() - start <= kNearBytes;
        BlockRun run;
        run.first = block;
        run.bytes = { start };
        scanBlocks(run, near ? limit : qMin(to, limit));
        mRuns.insert(mRuns.begin() + qsizetype(++index), std::move(run));
    }
    if (index + 1 < mRuns.size() && mRuns[index].last() >= mRuns[index + 1].first)
        joinRuns(index);
    if (mRuns.size() > kMaxRuns) {
        // The run farthest from this block goes; never the first, whose rate the rest takes.
        size_t farthest = index == 1 ? 2 : 1;
        for (size_t i = 1; i < mRuns.size(); ++i) {
            if (i != index && qAbs(mRuns[i].first - block) > qAbs(mRuns[farthest].first - block))
                farthest = i;
        }
        mRuns.erase(mRuns.begin() + qsizetype(farthest));
    }
}

qint64 TextLayoutModel::extrapolate(qsizetype lines, qsizetype bytes) const
{
    const BlockRun &first = mRuns.front();
    const double rowsPerByte
        = double(first.rows.back()) / double(qMax<qsizetype>(1, first.bytes.back()));
    return qMax<qint64>(lines, qint64(double(bytes) * rowsPerByte));
}

qint64 TextLayoutModel::runBase(size_t index) const
{
    qint64 base = 0;
    for (size_t i = 1; i <= index; ++i) {
        const BlockRun &before = mRuns[i - 1];
        const BlockRun &run = mRuns[i];
        base += before.rows.back()
            + extrapolate((run.first - before.last()) * kBlockLines,
                          run.bytes.front() - before.bytes.back());
    }
    return base;
}

qint64 TextLayoutModel::blockBase(qsizetype block) const
{
    const size_t index = runFrom(block);
    return runBase(index) + mRuns[index].rows[size_t(block - mRuns[index].first)];
}

qint64 TextLayoutModel::countedBefore(qsizetype line) const
{
    // What was counted between runs is left out, as the rows there are extrapolated: the
    // estimate grows by at least a row a line everywhere.
    const qsizetype last = lastBlock();
    qint64 delta = 0;
    for (const BlockRun &run : mRuns) {
        const qsizetype from = run.first * kBlockLines;
        if (from >= line)
            break;
        const qsizetype end = run.last() >= last ? lineCount() : run.last() * kBlockLines;
        delta += correction(from, qMin(line, end));
    }
    return delta;
}

qsizetype TextLayoutModel::extrapolatedBlock(size_t run, qint64 runEnd, qsizetype endBlock,
                                             qint64 value) const
{
    // The last block before `endBlock` whose extrapolated start lies at or before `value`.
    const BlockRun &from = mRuns[run];
    qsizetype low = from.last();
    qsizetype high = endBlock;
    while (high - low > 1) {
        const qsizetype middle = low + (high - low) / 2;
        const qint64 start = runEnd
            + extrapolate((middle - from.last()) * kBlockLines,
                          blockStart(middle) - from.bytes.back());
        if (start <= value)
            low = middle;
        else
            high = middle;
    }
    return low;
}

qsizetype TextLayoutModel::blockAtEstimate(qint64 value)
{
    reachBlock(0);
    // The runs in order, each with its first block's estimate; a value between runs falls in
    // the extrapolated blocks there.
    qint64 structural = 0; // rows before the run, from bytes
    qint64 counted = 0; // corrections of the lines before it
    for (size_t i = 0; i < mRuns.size(); ++i) {
        const BlockRun &run = mRuns[i];
        if (i > 0) {
            const BlockRun &before = mRuns[i - 1];
            const qint64 gap = extrapolate((run.first - before.last()) * kBlockLines,
                                           run.bytes.front() - before.bytes.back());
            if (value < structural + counted + gap)
                return extrapolatedBlock(i - 1, structural + counted, run.first, value);
            structural += gap;
        }
        const qint64 start = structural + counted;
        const qint64 inRun = correction(run.first * kBlockLines, run.last() * kBlockLines);
        if (value < start + run.rows.back() + inRun) {
            // The last block whose count, with the rows counted in the run before it, lies at
            // or before the value: the lines walked from there on are those the value was
            // counted over, so that the walk counts them as it did.
            qsizetype low = 0;
            qsizetype high = qsizetype(run.rows.size()) - 1;
            while (high - low > 1) {
                const qsizetype middle = low + (high - low) / 2;
                const qint64 at = start + run.rows[size_t(middle)]
                    + correction(run.first * kBlockLines, (run.first + middle) * kBlockLines);
                if (at <= value)
                    low = middle;
                else
                    high = middle;
            }
            return run.first + low;
        }
        structural += run.rows.back();
        counted += inRun;
    }
    return extrapolatedBlock(mRuns.size() - 1, structural + counted, lastBlock() + 1, value);
}

qsizetype TextLayoutModel::countedBlocks() const
{
    qsizetype blocks = 0;
    for (const BlockRun &run : mRuns)
        blocks += run.last() - run.first;
    return blocks;
}

qint64 TextLayoutModel::estimatedRowsBefore(qsizetype line)
{
    if (!mDocument)
        return 0;
    if (!wrapping())
        return line;
    const qsizetype block = qMin(line / kBlockLines, lastBlock());
    reachBlock(block);
    return blockBase(block) + estimateLines(block * kBlockLines, line) + countedBefore(line);
}

qint64 TextLayoutModel::estimatedRowsBefore(RowRef row)
{
    const qint64 before = estimatedRowsBefore(row.line);
    if (row.row == 0 || !wrapping())
        return before + row.row;
    if (ParagraphLayout *paragraph = paragraphOf(row.line))
        return before + paragraph->estimatedRowsBefore(lineText(row.line), row.row);
    // A row past those the line's bytes tell (words, wide characters): the line's rows are
    // counted, so that the next line's count comes after this row's.
    if (row.row >= rowsForLength(lineText(row.line).size())
        && lineText(row.line).size() < kLongLine)
        rowsOf(row.line);
    return before + row.row;
}

qint64 TextLayoutModel::estimatedTotalRows()
{
    if (!mDocument)
        return 1;
    const qsizetype count = lineCount();
    if (!wrapping())
        return count;
    // Rows of the lines read so far, the rest extrapolated from their bytes: counting every
    // line of a large text at each wrap switch or width change is not needed to scroll. The
    // rest of a text is read when it is near.
    const qsizetype last = lastBlock();
    reachBlock(0);
    if (mDocument->size() - mRuns.back().bytes.back() <= kNearBytes)
        reachBlock(last);
    const BlockRun &end = mRuns.back();
    if (end.last() >= last)
        return estimatedRowsBefore(count);
    return runBase(mRuns.size() - 1) + end.rows.back()
        + extrapolate(count - end.last() * kBlockLines, mDocument->size() - end.bytes.back())
        + countedBefore(count);
}

TextLayoutModel::RowRef TextLayoutModel::rowAtEstimate(qint64 value)
{
    if (!mDocument || value <= 0)
        return {};
    const qsizetype count = lineCount();
    if (!wrapping())
        return { qMin<qsizetype>(value, count - 1), 0 };
    // The block by the runs' counts (read where the value falls), then line by line.
    qsizetype line = qMin(blockAtEstimate(value) * kBlockLines, count - 1);
    qint64 before = estimatedRowsBefore(line);
    // The blocks count bytes; rows counted since (words, wide characters) may put the row
    // in an earlier block.
    while (line > 0 && before > value) {
        line = qMax<qsizetype>(0, (line - 1) / kBlockLines * kBlockLines);
        before = estimatedRowsBefore(line);
    }
    qsizetype at = lineStart(line);
    while (line + 1 < count) {
        const qsizetype end = lineEndFrom(*mDocument, at);
        // The few lines walked here are laid out (and their rows kept for the estimate); a long
        // one counts as far as it is known, and a paragraph by its bytes, as its rows do.
        const qint64 rows = end - at >= kLongLine
            ? rowsForLength(end - at) + correction(line, line + 1)
            : (isParagraph(line) ? rowsForLength(end - at) : rowsOf(line));
        if (before + rows > value)
            break;
        before += rows;
        ++line;
        at = afterTerminator(*mDocument, end);
        // The lines walked into stay in a run, where their counts are the estimate's.
        if (line % kBlockLines == 0)
            reachBlock(line / kBlockLines);
    }
    if (ParagraphLayout *paragraph = paragraphOf(line))
        return { line, paragraph->rowAtEstimate(lineText(line), qMax<qint64>(0, value - before)) };
    RowRef row { line, qMax<qint64>(0, value - before) };
    if (!rowExists(row))
        row.row = lastRowOf(line);
    return row;
}

qsizetype TextLayoutModel::longestLineBytes()
{
    if (!mDocument)
        return 0;
    countLineLengths();
    return mLengths.longest();
}

qint64 TextLayoutModel::columnsOf(qsizetype line, QByteArrayView text)
{
    // Of a long line, as much as was seen; a short one is laid out whole, once.
    if (text.size() >= kLongLine)
        return layoutOf(line).estimatedColumns(text.size());
    if (const auto known = mColumns.find(line); known != mColumns.end())
        return known->second;
    // A paragraph is as wide as Qt lays it out, which its cells on the grid do not tell.
    ParagraphLayout *paragraph = wrapping() ? nullptr : paragraphOf(line);
    const qint64 columns = paragraph
        ? qint64(std::ceil(paragraph->unwrappedWidth(text) / mMetrics.advance))
        : layoutOf(line).locate(text, text.size()).column;
    if (mColumns.size() >= kCachedColumns)
        mColumns.clear();
    mColumns.emplace(line, columns);
    return columns;
}

qint64 TextLayoutModel::widestColumns(qsizetype firstLine, qsizetype count)
{
    if (!mDocument)
        return 0;
    countLineLengths();
    std::vector<qsizetype> shown;
    qint64 widest = 0;
    for (qsizetype line = firstLine; line < firstLine + count && lineExists(line); ++line) {
        const QByteArrayView text = lineText(line);
        shown.push_back(text.size());
        widest = qMax(widest, columnsOf(line, text));
    }
    return qMax<qint64>(widest, mLengths.longestBesides(std::move(shown)));
}

void TextLayoutModel::countLineLengths()
{
    if (mLengths.known())
        return;
    mLengths.start();
    const qsizetype size = mDocument->size();
    for (qsizetype at = 0;;) {
        const qsizetype end = lineEndFrom(*mDocument, at);
        mLengths.add(end - at);
        if (end >= size)
            break;
        at = afterTerminator(*mDocument, end);
    }
}
