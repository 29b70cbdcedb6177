#pragma once

#include <QtGlobal>

#include <map>
#include <vector>

// How many lines of a text have each length in bytes. The longest line is then known at once,
// and stays known across edits: an edit takes out the lines it touches and counts them again,
// whatever the size of the text.
class LineLengths
{
public:
    bool known() const { return mKnown; }
    // Nothing is counted any more: the text must be counted again before the next question.
    void forget();
    // Starts counting a text from nothing; add() then counts each of its lines.
    void start();
    void add(qsizetype length);
    // Takes out a line counted before. A length that was not counted means the counts no
    // longer match the text: they are forgotten.
    void remove(qsizetype length);

    // Bytes of the longest line; 0 when nothing is counted.
    qsizetype longest() const;
    // Bytes of the longest line other than `lines`: lengths of lines counted here, each
    // standing for one of them.
    qsizetype longestBesides(std::vector<qsizetype> lines) const;

private:
    // Lengths below this are counted in an array, longer ones in a map.
    static constexpr qsizetype kShort = 4096;

    std::vector<qsizetype> mShort;
    std::map<qsizetype, qsizetype> mLong;
    bool mKnown = false;
};
