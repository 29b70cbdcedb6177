#include "LineIndex.h"

#include "TextStore.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Questions about lines far ahead are answered by scanning this much at once, so that walking
// a text line by line does not start the search again for every line.
constexpr qsizetype ScanChunk = qsizetype(1) << 20;
// A line start is marked when the last mark is this many lines or bytes behind it: finding a
// start between marks scans less than MarkBytes, and the marks of 100 MB of short lines take
// a few hundred KiB instead of eight bytes a line.
constexpr qsizetype MarkLines = 128;
constexpr qsizetype MarkBytes = 8192;

// Calls `found` with the start of every line ended by a terminator in bytes [from, to) of one
// piece of the text, `data` holding byte `from`. The '\r' of a "\r\n" pair does not end its
// line, the '\n' does; `followedByLf` tells for a '\r' at the piece's last byte, so a pair split
// by a scan boundary or by the text's gap stays one terminator.
template<typename Found>
void forEachLineStartIn(const char *data, qsizetype from, qsizetype to, bool followedByLf,
                        Found &&found)
{
    const qsizetype length = to - from;
    auto terminatorAt = [&](qsizetype i) {
        if (data[i] == '\r' && (i + 1 < length ? data[i + 1] == '\n' : followedByLf))
            return;
        found(from + i + 1);
    };
    qsizetype i = 0;
#ifdef __SSE2__
    // 32 bytes a round: one mask bit per byte that is '\n' or '\r'; lines of ordinary length
    // leave most rounds without a single bit set.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 32 <= length; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 16));
        const auto low = std::uint32_t(std::uint16_t(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, lf), _mm_cmpeq_epi8(a, cr)))));
        const auto high = std::uint32_t(std::uint16_t(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr)))));
        for (std::uint32_t mask = low | (high << 16); mask != 0; mask &= mask - 1)
            terminatorAt(i + std::countr_zero(mask));
    }
#endif
    for (; i < length; ++i) {
        if (data[i] == '\n' || data[i] == '\r')
            terminatorAt(i);
    }
}

} // namespace

void LineIndex::reset(const TextStore *text)
{
    mText = text;
    mMarks.assign(1, Mark());
    mLines = 1;
    mScanned = 0;
    forgetSegments();
}

void LineIndex::edited(qsizetype position, qsizetype removed, qsizetype added)
{
    // A start p depends on bytes p - 1 (the terminator) and p (the '\n' that may pair with a
    // '\r'), so the edit can change the starts from the byte before it up to one past its end:
    // a "\r\n" split or joined at either edge.
    if (position > mScanned)
        return;
    forgetSegments();
    const qsizetype from = std::max<qsizetype>(position - 1, 0);
    const std::size_t first = markOfByte(from);
    const Mark base = mMarks[first];
    const qsizetype startsBefore = startsAfter(base, from);

    if (position + removed >= mScanned) {
        // The edit reaches past what is known: keep what lies before it, scan the rest lazily.
        mMarks.resize(first + 1);
        mLines = base.line + 1 + startsBefore;
        mScanned = from;
        return;
    }

    // The old starts to find again: those up to one past the edit, and those after it up to
    // the next mark wholly after it, which lie within MarkBytes of the mark before them.
    const qsizetype editEnd = position + removed + 1;
    const std::size_t next = markOfByte(editEnd) + 1;
    const qsizetype limit = next < mMarks.size() ? mMarks[next].byte - 1 : mScanned;
    const qsizetype oldEnd
        = std::max(editEnd, std::min(limit, mMarks[next - 1].byte + MarkBytes - 1));
    const qsizetype oldLinesAfter = next < mMarks.size() ? mMarks[next].line : mLines;
    const qsizetype oldLines = mLines;

    // The marks of the edited stretch are made anew; those after it stay where they are in
    // the vector and only shift, so a key in the middle of a huge text neither copies nor
    // reallocates the marks of the text after it.
    const qsizetype delta = added - removed;
    std::vector<Mark> fresh;
    Mark last = base;
    qsizetype lines = base.line + 1 + startsBefore;
    forEachLineStart(from, oldEnd + delta, [&](qsizetype start) {
        if (marks(last, lines, start)) {
            last = { lines, start };
            fresh.push_back(last);
        }
        ++lines;
    });
    const auto stretch = mMarks.begin() + qsizetype(first + 1);
    const auto stale = qsizetype(next - first - 1);
    if (qsizetype(fresh.size()) == stale) {
        std::copy(fresh.begin(), fresh.end(), stretch);
    } else {
        mMarks.erase(stretch, stretch + stale);
        mMarks.insert(mMarks.begin() + qsizetype(first + 1), fresh.begin(), fresh.end());
    }
    const qsizetype lineDelta = lines - oldLinesAfter;
    for (std::size_t i = first + 1 + fresh.size(); i < mMarks.size(); ++i) {
        mMarks[i].line += lineDelta;
        mMarks[i].byte += delta;
    }
    mLines = oldLines + lineDelta;
    mScanned += delta;
}

qsizetype LineIndex::lineCount() const
{
    scanTo(textSize());
    return mLines;
}

qsizetype LineIndex::lineStart(qsizetype line) const
{
    scanToLine(line);
    line = std::clamp<qsizetype>(line, 0, mLines - 1);
    const std::size_t mark = markOfLine(line);
    const std::vector<qsizetype> &starts = segment(mark);
    const auto index = std::size_t(line - mMarks[mark].line);
    return index < starts.size() ? starts[index] : starts.back();
}

qsizetype LineIndex::lineEnd(qsizetype line) const
{
    scanToLine(line);
    line = std::clamp<qsizetype>(line, 0, mLines - 1);
    if (line + 1 >= mLines)
        return textSize(); // the last line has no terminator
    const qsizetype start = lineStart(line);
    qsizetype end = lineStart(line + 1) - 1;
    if (mText->at(end) == '\n' && end > start && mText->at(end - 1) == '\r')
        --end;
    return end;
}

qsizetype LineIndex::lineNextStart(qsizetype line) const
{
    scanToLine(line);
    line = std::clamp<qsizetype>(line, 0, mLines - 1);
    return line + 1 < mLines ? lineStart(line + 1) : textSize();
}

qsizetype LineIndex::lineOf(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, textSize());
    scanTo(position);
    const std::size_t mark = markOfByte(position);
    const std::vector<qsizetype> &starts = segment(mark);
    const auto after = std::upper_bound(starts.begin(), starts.end(), position);
    return mMarks[mark].line + qsizetype(after - starts.begin()) - 1;
}

bool LineIndex::complete() const
{
    return mScanned >= textSize();
}

qsizetype LineIndex::textSize() const
{
    return mText ? mText->size() : 0;
}

template<typename Found>
void LineIndex::forEachLineStart(qsizetype from, qsizetype to, Found &&found) const
{
    // The text lies in at most two pieces, before and after its gap; neither read moves it.
    const qsizetype size = textSize();
    to = std::min(to, size);
    while (from < to) {
        const QByteArrayView piece = mText->runAt(from);
        const qsizetype end = std::min(to, from + piece.size());
        const bool followedByLf = end < size && mText->at(end) == '\n';
        forEachLineStartIn(piece.data(), from, end, followedByLf, found);
        from = end;
    }
}

void LineIndex::scanTo(qsizetype position) const
{
    const qsizetype size = textSize();
    if (position <= mScanned || mScanned >= size)
        return;
    const qsizetype to = std::min(size, std::max(position, mScanned + ScanChunk));
    forEachLineStart(mScanned, to, [this](qsizetype start) { found(start); });
    mScanned = to;
    forgetSegments();
}

void LineIndex::scanToLine(qsizetype line) const
{
    // lineEnd() and lineNextStart() need the start of the line after `line` too.
    while (mLines < line + 2 && !complete())
        scanTo(mScanned + ScanChunk);
}

bool LineIndex::marks(const Mark &last, qsizetype line, qsizetype start)
{
    return line - last.line >= MarkLines || start - last.byte >= MarkBytes;
}

void LineIndex::found(qsizetype start) const
{
    if (marks(mMarks.back(), mLines, start))
        mMarks.push_back({ mLines, start });
    ++mLines;
}

qsizetype LineIndex::startsAfter(const Mark &mark, qsizetype end) const
{
    // Past the mark no start lies MarkBytes or more away before the next mark.
    qsizetype count = 0;
    forEachLineStart(mark.byte, std::min(end, mark.byte + MarkBytes - 1),
                     [&count](qsizetype) { ++count; });
    return count;
}

const std::vector<qsizetype> &LineIndex::segment(std::size_t index) const
{
    // The segment asked for goes first; the other one kept is the one asked for before it.
    if (mCached[0].mark == index)
        return mCached[0].starts;
    std::swap(mCached[0], mCached[1]);
    if (mCached[0].mark == index)
        return mCached[0].starts;
    Segment &cached = mCached[0];
    const Mark &mark = mMarks[index];
    const qsizetype limit = index + 1 < mMarks.size() ? mMarks[index + 1].byte - 1 : mScanned;
    cached.starts.assign(1, mark.byte);
    forEachLineStart(mark.byte, std::min(limit, mark.byte + MarkBytes - 1),
                     [&cached](qsizetype start) { cached.starts.push_back(start); });
    cached.mark = index;
    return cached.starts;
}

void LineIndex::forgetSegments() const
{
    for (Segment &cached : mCached)
        cached.mark = NoMark;
}

std::size_t LineIndex::markOfLine(qsizetype line) const
{
    const auto after = std::upper_bound(mMarks.begin(), mMarks.end(), line,
                                        [](qsizetype l, const Mark &m) { return l < m.line; });
    return std::size_t(after - mMarks.begin()) - 1;
}

std::size_t LineIndex::markOfByte(qsizetype position) const
{
    const auto after = std::upper_bound(mMarks.begin(), mMarks.end(), position,
                                        [](qsizetype b, const Mark &m) { return b < m.byte; });
    return std::size_t(after - mMarks.begin()) - 1;
}
