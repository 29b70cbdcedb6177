#pragma once

#include <QtGlobal>

#include <vector>

class TextStore;

// Converts between byte offsets into a UTF-8 text and offsets in UTF-16 code units, the unit
// QString and Qt's accessibility count in. A character of four bytes counts two units; each
// byte that is not part of a valid UTF-8 sequence counts one (it is shown as U+FFFD), as
// QString::fromUtf8() decodes it; a byte-order mark counts as the character U+FEFF, also at the
// start of the text.
//
// Counting from the start of a huge text for every question would be slow, so checkpoints are
// kept lazily about every 64 KiB, each at a byte that starts a character. Such a byte starts a
// character whatever precedes it, so the checkpoints after an edit stay valid: they only move
// by the edit's difference in bytes and in units.
class Utf16Index
{
public:
    void reset(const TextStore *text);

    // Call both around every edit: before it, while the text still holds the removed bytes,
    // and after it.
    void aboutToEdit(qsizetype position, qsizetype removed);
    void edited(qsizetype position, qsizetype removed, qsizetype added);

    // Units before `byteOffset`; inside a character, the units before that character.
    qsizetype utf16Offset(qsizetype byteOffset) const;
    // Byte offset of the character at `utf16Offset`; inside a surrogate pair, its start.
    qsizetype byteOffset(qsizetype utf16Offset) const;
    qsizetype utf16Size() const;

private:
    struct Checkpoint
    {
        qsizetype byte = 0;
        qsizetype units = 0;
    };

    qsizetype textSize() const;
    // The byte at `position`, read where it lies.
    uchar byteAt(qsizetype position) const;
    // Length of the valid UTF-8 sequence at `position`, 0 for a byte that starts none.
    int sequenceLength(qsizetype position) const;
    // Adds the next checkpoint; false at the end of the text.
    bool addCheckpoint() const;
    // The last checkpoint at or before `byte`, adding checkpoints up to it as needed.
    Checkpoint checkpointBefore(qsizetype byte) const;
    // Walks from a character start toward `byte` or `units`, whichever comes first, stopping at
    // the start of the character that would pass either.
    Checkpoint walk(Checkpoint from, qsizetype byte, qsizetype units) const;
    // The same, reading no further than about `byte` (one piece of the text at a time).
    Checkpoint walkWithin(Checkpoint from, qsizetype byte, qsizetype units) const;

    const TextStore *mText = nullptr;
    mutable std::vector<Checkpoint> mCheckpoints { Checkpoint() };

    // What aboutToEdit() counted: the units of old bytes [mEditFrom, mEditTo), both character
    // starts around the edit; mEditTo < 0 when the edit was too big to count.
    qsizetype mEditFrom = 0;
    qsizetype mEditTo = -1;
    qsizetype mEditUnits = 0;
};
