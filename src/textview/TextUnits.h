#pragma once

#include <QString>

// The characters, words and sentences of a stretch of text, as assistive technology reads a
// text by them, found as Qt's own text edits find them:
// - a character is a grapheme cluster (a line end "\r\n" is one);
// - a word is the caret's word (TextNavigation::wordAt, what a double click selects): a run of
//   characters between blanks and the signs that are words of their own (".", ",", "-",
//   brackets and the other ASCII punctuation, in runs); a blank belongs to the word before it,
//   and where a line ends after a blank or a sign, the word there is empty;
// - a sentence follows Unicode's sentence boundaries, within its line.
// Words and sentences never reach over a line end ("\n", "\r\n" or a lone "\r").
//
// Positions are UTF-16 offsets into the stretch. The stretch is all that is looked at: a unit
// that reaches over its edges is cut there, and its end is the text's end only when told so.
class TextUnits
{
public:
    enum class Kind { Character, Word, Sentence };

    struct Range
    {
        int start = -1;
        int end = -1;
        bool isValid() const { return start >= 0; }
        bool operator==(const Range &) const = default;
    };

    TextUnits(QString text, bool endsText);

    const QString &text() const { return mText; }
    int size() const { return int(mText.size()); }

    // The unit at `position` (0 to size()); at the end of the text, an empty character.
    Range at(int position, Kind kind) const;
    // The unit before the one at `position`; invalid when that one starts the stretch.
    Range before(int position, Kind kind) const;
    // The first unit after the one at `position` that is not that one again; invalid when the
    // stretch ends first (at the text's end: the empty character there).
    Range after(int position, Kind kind) const;

private:
    Range characterAt(int position) const;
    Range wordAt(int position) const;
    Range sentenceAt(int position) const;
    // The line that holds `position`, without its terminator.
    int lineStart(int position) const;
    int lineEnd(int position) const;

    QString mText;
    bool mEndsText = false;
};
