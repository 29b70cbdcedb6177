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

// Where the line that starts at `from` ends (its first "\n" or "\r"), or `size`. Vectorised:
// the whole-text questions (longest line, rows of many lines) run at memory speed.
qsizetype lineEndFrom(const char *data, qsizetype from, qsizetype size)
{
    qsizetype i = from;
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

// The start of the line after the one whose terminator begins at `end`.
qsizetype afterTerminator(const char *data, qsizetype end, qsizetype size)
{
    if (end >= size)
        return size;
    if (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
        return end + 2;
    return end + 1;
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
    mMetrics = metrics;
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
    return forward ? TextNavigation::nextCluster(mDocument->bytes(), position)
                   : TextNavigation::previousCluster(mDocument->bytes(), position);
}

void TextLayoutModel::setWrapColumns(qint64 columns)
{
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
    mCounted.clear();
    mParagraphs.clear();
    mScratch = LineLayout(mWrapColumns);
    mScratchLine = -1;
    mBlockRows.clear();
    mBlockBytes.clear();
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
        const QByteArray &bytes = mDocument->bytes();
        const qsizetype end = position + added;
        const bool cut = end < bytes.size() && (static_cast<uchar>(bytes[end]) & 0xC0) == 0x80;
        const qsizetype from = qMax(start, position - 3);
        const qsizetype to = qMin(lines.lineEnd(first), end + 3);
        if (kind == 0 || !cut)
            mNeedsParagraph.emplace(first,
                                    kind == 1
                                        || ComplexText::needsParagraph(
                                            QByteArrayView(bytes.constData() + from, to - from)));
    }
    if (paragraph && isParagraph(first)) {
        paragraph->editedFrom(position - start);
        mParagraphs.emplace(first, std::move(*paragraph));
    }
    const size_t validBlocks = size_t(first / kBlockLines) + 1;
    if (mBlockRows.size() > validBlocks) {
        mBlockRows.resize(validBlocks);
        mBlockBytes.resize(validBlocks);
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
    return QByteArrayView(mDocument->bytes().constData() + start, lines.lineEnd(line) - start);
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

TextLayoutModel::Place TextLayoutModel::place(qsizetype position)
{
    if (!mDocument)
        return {};
    position = std::clamp<qsizetype>(position, 0, mDocument->size());
    const qsizetype line = mDocument->lines().lineOf(position);
    const qsizetype start = lineStart(line);
    const QByteArrayView text = lineText(line);
    if (ParagraphLayout *paragraph = paragraphOf(line)) {
        const ParagraphLayout::Place p
            = paragraph->locate(text, qMin(position - start, text.size()));
        return { line, p.row, qint64(std::floor(p.x / mMetrics.advance)), p.x };
    }
    const LineLayout::State s = layoutOf(line).locate(text, qMin(position - start, text.size()));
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
    if (delta == 0) {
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
    const char *data = mDocument->bytes().constData();
    const qsizetype size = mDocument->size();
    qsizetype at = mDocument->lines().lineStart(fromLine);
    qint64 rows = 0;
    for (qsizetype line = fromLine; line < toLine; ++line) {
        const qsizetype end = lineEndFrom(data, at, size);
        rows += rowsForLength(end - at);
        at = afterTerminator(data, end, size);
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
    for (auto it = mCounted.lower_bound(fromLine); it != mCounted.end() && it->first < toLine;
         ++it)
        delta += it->second;
    for (const auto &[line, layout] : mLongLines) {
        if (line < fromLine || line >= toLine)
            continue;
        const QByteArrayView text = lineText(line);
        delta += layout.estimatedRowCount(text.size()) - rowsForLength(text.size());
    }
    return delta;
}

void TextLayoutModel::buildBlocks(qsizetype upToBlock)
{
    if (mBlockRows.empty()) {
        mBlockRows.push_back(0);
        mBlockBytes.push_back(0);
    }
    const qsizetype count = lineCount();
    const char *data = mDocument->bytes().constData();
    const qsizetype size = mDocument->size();
    upToBlock = qMin(upToBlock, count / kBlockLines);
    // One pass over the bytes of the blocks still missing.
    qsizetype at = mBlockBytes.back();
    while (qsizetype(mBlockRows.size()) <= upToBlock) {
        qint64 rows = mBlockRows.back();
        for (qsizetype i = 0; i < kBlockLines; ++i) {
            const qsizetype end = lineEndFrom(data, at, size);
            rows += wrapping() ? rowsForLength(end - at) : 1;
            at = afterTerminator(data, end, size);
        }
        mBlockRows.push_back(rows);
        mBlockBytes.push_back(at);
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
    return mBlockRows[size_t(block)] + estimateLines(block * kBlockLines, line)
        + correction(0, line);
}

qint64 TextLayoutModel::estimatedRowsBefore(RowRef row)
{
    const qint64 before = estimatedRowsBefore(row.line);
    if (row.row == 0 || !wrapping())
        return before + row.row;
    if (ParagraphLayout *paragraph = paragraphOf(row.line))
        return before + paragraph->estimatedRowsBefore(lineText(row.line), row.row);
    return before + row.row;
}

qint64 TextLayoutModel::estimatedTotalRows()
{
    if (!mDocument)
        return 1;
    const qsizetype count = lineCount();
    if (!wrapping())
        return count;
    // Rows of the lines seen so far, the rest extrapolated from their bytes per row: counting
    // every line of a large text at each wrap switch or width change is not needed to scroll.
    buildBlocks(qMin<qsizetype>(1, count / kBlockLines));
    const size_t known = mBlockRows.size() - 1;
    const qsizetype knownLines = qsizetype(known) * kBlockLines;
    if (knownLines >= count - kBlockLines || known == 0)
        return estimatedRowsBefore(count);
    const qint64 knownRows = mBlockRows[known];
    const qsizetype knownBytes = mBlockBytes[known];
    const qsizetype restBytes = mDocument->size() - knownBytes;
    const double rowsPerByte = double(knownRows) / double(qMax<qsizetype>(1, knownBytes));
    const qint64 rest = qMax<qint64>(count - knownLines, qint64(double(restBytes) * rowsPerByte));
    return knownRows + rest + correction(knownLines, count);
}

TextLayoutModel::RowRef TextLayoutModel::rowAtEstimate(qint64 value)
{
    if (!mDocument || value <= 0)
        return {};
    const qsizetype count = lineCount();
    if (!wrapping())
        return { qMin<qsizetype>(value, count - 1), 0 };
    // The block by the prefix sums (built as far as the value reaches), then line by line.
    for (;;) {
        const size_t built = mBlockRows.size();
        if (built > 0 && mBlockRows.back() > value)
            break;
        buildBlocks(qsizetype(built) + 63);
        if (mBlockRows.size() == built)
            break;
    }
    const auto it = std::upper_bound(mBlockRows.begin(), mBlockRows.end(), value);
    qsizetype line = qMax<qsizetype>(0, qsizetype(it - mBlockRows.begin()) - 1) * kBlockLines;
    line = qMin(line, count - 1);
    qint64 before = estimatedRowsBefore(line);
    // The blocks count bytes; rows counted since (words, wide characters) may put the row
    // in an earlier block.
    while (line > 0 && before > value) {
        line = qMax<qsizetype>(0, (line - 1) / kBlockLines * kBlockLines);
        before = estimatedRowsBefore(line);
    }
    const char *data = mDocument->bytes().constData();
    const qsizetype size = mDocument->size();
    qsizetype at = lineStart(line);
    while (line + 1 < count) {
        const qsizetype end = lineEndFrom(data, at, size);
        // The few lines walked here are laid out (and their rows kept for the estimate); a long
        // one counts as far as it is known.
        const qint64 rows = end - at < kLongLine ? rowsOf(line)
                                                 : rowsForLength(end - at) + correction(line, line + 1);
        if (before + rows > value)
            break;
        before += rows;
        ++line;
        at = afterTerminator(data, end, size);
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
    const char *data = mDocument->bytes().constData();
    const qsizetype size = mDocument->size();
    for (qsizetype at = 0;;) {
        const qsizetype end = lineEndFrom(data, at, size);
        mLengths.add(end - at);
        if (end >= size)
            break;
        at = afterTerminator(data, end, size);
    }
}
