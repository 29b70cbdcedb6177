/*
 * Counts how many lines have each byte length: short lengths in a flat array indexed by length,
 * longer ones in an ordered map, so the longest is found by walking down from the top. Nothing is
 * counted until start(). A remove() that finds no count drops all counts back to unknown.
 */
#include "LineLengths.h"

#include <algorithm>
#include <functional>

void LineLengths::forget()
{
    mShort.clear();
    mLong.clear();
    mKnown = false;
}

void LineLengths::start()
{
    forget();
    mShort.assign(std::size_t(kShort), 0);
    mKnown = true;
}

void LineLengths::add(qsizetype length)
{
    if (!mKnown)
        return;
    if (length < kShort)
        ++mShort[std::size_t(length)];
    else
        ++mLong[length];
}

void LineLengths::remove(qsizetype length)
{
    if (!mKnown)
        return;
    if (length < kShort) {
        qsizetype &count = mShort[std::size_t(length)];
        // A length counted zero times cannot be taken out again, so the counts no longer fit the
        // text and are all dropped rather than going negative.
        if (count <= 0)
            return forget();
        --count;
        return;
    }
    const auto it = mLong.find(length);
    if (it == mLong.end())
        return forget();
    if (--it->second == 0)
        mLong.erase(it);
}

qsizetype LineLengths::longest() const
{
    return longestBesides({});
}

qsizetype LineLengths::longestBesides(std::vector<qsizetype> lines) const
{
    if (!mKnown)
        return 0;
    // Sorted longest first so that one cursor moves through `lines` alongside the lengths walked
    // in falling order: first the map from its end, then the array downward.
    std::sort(lines.begin(), lines.end(), std::greater<>());
    auto other = lines.cbegin();
    // Whether more lines have `length` than `lines` holds (those in it longer are passed).
    const auto beyondLines = [&](qsizetype length, qsizetype count) {
        while (other != lines.cend() && *other > length)
            ++other;
        qsizetype among = 0;
        for (; other != lines.cend() && *other == length; ++other)
            ++among;
        return count > among;
    };
    // Example: counts {5000: 2} and lines {5000, 5000}: both lines are set aside, 2 is not more
    // than 2, so the walk goes on to shorter lengths.
    for (auto it = mLong.crbegin(); it != mLong.crend(); ++it) {
        if (beyondLines(it->first, it->second))
            return it->first;
    }
    // Length 0 is never looked at; when only empty lines are left, the result is 0 anyway.
    for (qsizetype length = kShort - 1; length > 0; --length) {
        const qsizetype count = mShort[std::size_t(length)];
        if (count > 0 && beyondLines(length, count))
            return length;
    }
    return 0;
}
