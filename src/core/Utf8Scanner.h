#pragma once

#include <QtGlobal>

// Reads UTF-8 one byte at a time and tells where well-formed sequences end. It accepts exactly
// the sequences of the Unicode standard: no overlong forms, no surrogates, nothing above
// U+10FFFF. It keeps its place between calls, so data can be fed in pieces.
class Utf8Scanner
{
public:
    enum class Step {
        Complete, // this byte ended a character; codePoint() holds it
        Pending, // this byte began or continued a character that needs more bytes
        InvalidByte, // this byte can never start a character; it is consumed
        Interrupted, // this byte cannot continue the character begun before it; it is not
                     // consumed and must be fed again as the start of a new character
    };

    Step feed(uchar byte)
    {
        if (mNeed == 0) {
            if (byte < 0x80) {
                mCodePoint = byte;
                return Step::Complete;
            }
            if (byte >= 0xC2 && byte <= 0xDF)
                return begin(1, byte & 0x1F, 0x80, 0xBF);
            if (byte >= 0xE0 && byte <= 0xEF)
                return begin(2, byte & 0x0F, byte == 0xE0 ? 0xA0 : 0x80,
                             byte == 0xED ? 0x9F : 0xBF);
            if (byte >= 0xF0 && byte <= 0xF4)
                return begin(3, byte & 0x07, byte == 0xF0 ? 0x90 : 0x80,
                             byte == 0xF4 ? 0x8F : 0xBF);
            return Step::InvalidByte;
        }
        if (byte < mLow || byte > mHigh) {
            mNeed = 0;
            return Step::Interrupted;
        }
        mCodePoint = (mCodePoint << 6) | (byte & 0x3Fu);
        mLow = 0x80;
        mHigh = 0xBF;
        return --mNeed == 0 ? Step::Complete : Step::Pending;
    }

    // True between characters: nothing begun is waiting for more bytes.
    bool atBoundary() const { return mNeed == 0; }
    char32_t codePoint() const { return mCodePoint; }
    void reset() { mNeed = 0; }

private:
    Step begin(int need, char32_t bits, uchar low, uchar high)
    {
        mNeed = need;
        mCodePoint = bits;
        mLow = low;
        mHigh = high;
        return Step::Pending;
    }

    int mNeed = 0;
    char32_t mCodePoint = 0;
    uchar mLow = 0x80;
    uchar mHigh = 0xBF;
};
