#pragma once

#include <QByteArrayView>

// Tells whether bytes are well-formed UTF-8 as a whole: only complete characters, as
// Utf8Scanner accepts them. On x86-64 a vector check clears 64 bytes per step (AVX2 or SSE4.1,
// whichever the processor has); the byte-at-a-time reading decides from the last character
// the vector check cleared, so the answer is the scalar reading's whatever the level.
class Utf8Validator
{
public:
    enum class Level { Scalar, Sse41, Avx2 };

    static bool isValid(QByteArrayView bytes);

    // The same answer at a given level, so that tests can hold each level against the plain
    // reading. A level the processor lacks is taken down to the best one it has.
    static bool isValid(QByteArrayView bytes, Level level);

    // The level isValid(bytes) uses on this processor, and whether it can run a given one.
    static Level bestLevel();
    static bool supports(Level level);

    // How many bytes from the start the vector check alone clears: whole, well-formed
    // characters, ending at most a few dozen bytes before the first ill-formed sequence or the
    // character the data ends in the middle of. 0 at the scalar level.
    static qsizetype clearedPrefix(QByteArrayView bytes, Level level);
};
