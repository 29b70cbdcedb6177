#include "LineIndex.h"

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

// The byte at `i` is '\n' or '\r': records the start of the line it ends, unless it is the
// '\r' of a "\r\n" pair, whose '\n' ends the line. The pair's second byte may lie past the
// scanned range: looking at it keeps a pair split by a scan boundary one terminator.
inline void terminatorAt(const char *data, qsizetype size, qsizetype i,
                         std::vector<qsizetype> &starts)
{
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
        return;
    starts.push_back(i + 1);
}

// Appends the start of every line ended by a terminator in bytes [from, to) of the text.
void appendLineStarts(const char *data, qsizetype size, qsizetype from, qsizetype to,
                      std::vector<qsizetype> &starts)
{
    qsizetype i = from;
#ifdef __SSE2__
    // 32 bytes a round: one mask bit per byte that is '\n' or '\r'; lines of ordinary length
    // leave most rounds without a single bit set.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 32 <= to; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 16));
        const auto low = std::uint32_t(std::uint16_t(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, lf), _mm_cmpeq_epi8(a, cr)))));
        const auto high = std::uint32_t(std::uint16_t(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr)))));
        for (std::uint32_t mask = low | (high << 16); mask != 0; mask &= mask - 1)
            terminatorAt(data, size, i + std::countr_zero(mask), starts);
    }
#endif
    for (; i < to; ++i) {
        if (data[i] == '\n' || data[i] == '\r')
            terminatorAt(data, size, i, starts);
    }
}

} // namespace

void LineIndex::reset(const QByteArray *text)
{
    mText = text;
    mStarts.assign(1, 0);
    mScanned = 0;
}

void LineIndex::edited(qsizetype position, qsizetype removed, qsizetype added)
{
    // A start p depends on bytes p - 1 (the terminator) and p (the '\n' that may pair with a
    // '\r'), so the edit can change the starts from the byte before it up to one past its end:
    // a "\r\n" split or joined at either edge.
    if (position > mScanned)
        return;
    const qsizetype from = std::max<qsizetype>(position - 1, 0);
    const auto firstChanged = std::upper_bound(mStarts.begin(), mStarts.end(), from);
    if (position + removed >= mScanned) {
        // The edit reaches past what is known: keep what lies before it, scan the rest lazily.
        mStarts.erase(firstChanged, mStarts.end());
        mScanned = from;
        return;
    }
    const auto lastChanged = std::upper_bound(firstChanged, mStarts.end(), position + removed + 1);
    std::vector<qsizetype> found;
    appendLineStarts(mText->constData(), textSize(), from, position + added + 1, found);

    const qsizetype delta = added - removed;
    if (delta != 0) {
        for (auto it = lastChanged; it != mStarts.end(); ++it)
            *it += delta;
    }
    const auto oldCount = lastChanged - firstChanged;
    const auto newCount = qsizetype(found.size());
    const auto at = firstChanged - mStarts.begin();
    if (newCount > oldCount)
        mStarts.insert(lastChanged, newCount - oldCount, 0);
    else if (newCount < oldCount)
        mStarts.erase(firstChanged + newCount, lastChanged);
    std::copy(found.begin(), found.end(), mStarts.begin() + at);
    mScanned += delta;
}

qsizetype LineIndex::lineCount() const
{
    scanTo(textSize());
    return qsizetype(mStarts.size());
}

qsizetype LineIndex::lineStart(qsizetype line) const
{
    scanToLine(line);
    const auto last = qsizetype(mStarts.size()) - 1;
    return mStarts[std::size_t(std::clamp<qsizetype>(line, 0, last))];
}

qsizetype LineIndex::lineEnd(qsizetype line) const
{
    scanToLine(line);
    line = std::clamp<qsizetype>(line, 0, qsizetype(mStarts.size()) - 1);
    if (std::size_t(line) + 1 >= mStarts.size())
        return textSize(); // the last line has no terminator
    const qsizetype start = mStarts[std::size_t(line)];
    qsizetype end = mStarts[std::size_t(line) + 1] - 1;
    const char *data = mText->constData();
    if (data[end] == '\n' && end > start && data[end - 1] == '\r')
        --end;
    return end;
}

qsizetype LineIndex::lineNextStart(qsizetype line) const
{
    scanToLine(line);
    line = std::clamp<qsizetype>(line, 0, qsizetype(mStarts.size()) - 1);
    if (std::size_t(line) + 1 >= mStarts.size())
        return textSize();
    return mStarts[std::size_t(line) + 1];
}

qsizetype LineIndex::lineOf(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, textSize());
    scanTo(position);
    const auto after = std::upper_bound(mStarts.begin(), mStarts.end(), position);
    return qsizetype(after - mStarts.begin()) - 1;
}

bool LineIndex::complete() const
{
    return mScanned >= textSize();
}

qsizetype LineIndex::textSize() const
{
    return mText ? mText->size() : 0;
}

void LineIndex::scanTo(qsizetype position) const
{
    const qsizetype size = textSize();
    if (position <= mScanned || mScanned >= size)
        return;
    const qsizetype to = std::min(size, std::max(position, mScanned + ScanChunk));
    appendLineStarts(mText->constData(), size, mScanned, to, mStarts);
    mScanned = to;
}

void LineIndex::scanToLine(qsizetype line) const
{
    // lineEnd() and lineNextStart() need the start of the line after `line` too.
    while (qsizetype(mStarts.size()) < line + 2 && !complete())
        scanTo(mScanned + ScanChunk);
}
