#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The bytes of a text, with room to type on kept where it was last edited: a gap in the array.
// An edit moves the gap to itself, which moves only the bytes between the two places, so a run
// of keys near one place of a huge text moves nothing after the first.
//
// Readers see the text without the gap. whole() closes it (moves it to the end, as far as the
// last edit lies from the end) and gives the text in one piece; span() gives a range in one
// piece and moves the gap only out of that range, if it lies inside, so it costs at most the
// range's length. Views from span() stay valid until the next edit, the next whole(), or the
// next span() of a range that holds the gap.
class TextStore
{
public:
    // Takes `text` over as the whole text, without a gap: a shared array stays shared.
    void assign(QByteArray text);

    qsizetype size() const;
    bool isEmpty() const;

    // The whole text in one piece: the array itself (implicitly shared, no copy). An edit after
    // a copy of it was taken leaves that copy unchanged.
    const QByteArray &whole() const;
    // Bytes [from, to) (clamped to the text) in one piece.
    QByteArrayView span(qsizetype from, qsizetype to) const;
    // The bytes from `position` on that lie in one piece: up to the gap or the end. Never
    // moves the gap.
    QByteArrayView runAt(qsizetype position) const;
    // A copy of bytes [from, to), read around the gap without moving it.
    QByteArray copy(qsizetype from, qsizetype to) const;
    // The byte at `position` (0 <= position < size()).
    char at(qsizetype position) const;

    // Replaces `removed` bytes at `position` by `text`; positions are clamped by the caller.
    void replace(qsizetype position, qsizetype removed, QByteArrayView text);

private:
    // Moves the gap to logical offset `position`.
    void moveGap(qsizetype position) const;
    // Makes the gap hold at least `room` bytes, in place when the array has room at its end.
    void widenGap(qsizetype room);
    // Builds the edited text anew, with a gap after the edit: the array is shared, or too full.
    void rebuild(qsizetype position, qsizetype removed, QByteArrayView text);
    // Copies logical bytes [from, to) to `out`, around the gap.
    void copyOut(qsizetype from, qsizetype to, char *out) const;

    // The array holds the text's bytes with mGapSize unused bytes at mGapStart (a logical
    // offset); without a gap its size is the text's.
    mutable QByteArray mBytes;
    mutable qsizetype mGapStart = 0;
    mutable qsizetype mGapSize = 0;
};
