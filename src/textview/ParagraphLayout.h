#pragma once

#include "LineLayout.h"

#include <QByteArrayView>
#include <QColor>
#include <QFont>

#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QTextLayout;

// One line that holds right-to-left text or a script whose letters join or reorder, laid out
// by Qt's text layout: bidirectional order, shaping, fallback fonts, caret stops and hit tests
// are Qt's, and every paragraph starts at the left edge, as in Qt's plain text edit.
//
// A long line is cut into stretches of a few KiB, each ending after a blank (or at another
// character start when no blank is near), and each stretch is a paragraph of its own, laid out
// only when a question reaches it. Where a stretch starts is found from the bytes around it,
// so no question reads the line from its start. When wrapping, rows are numbered by stretch
// (the stretch times kRowStride, plus the row within it), so that a row is named without
// laying out the stretches before it. Without wrapping the line is one row, and each stretch
// starts at the column the grid gives its first byte.
//
// The line's bytes are passed to each question, never kept; the owner drops the layout when
// the line changes.
class ParagraphLayout
{
public:
    struct Metrics
    {
        QFont font;
        double advance = 8; // pixels per cell of the grid
        int rowHeight = 16;
        double baseline = 12; // from a row's top
        // Pixels a wrapped row may fill: the whole width shown, not only its whole cells, as
        // Qt's text edit gives its paragraphs (0: the wrap columns' cells).
        double wrapWidth = 0;
    };
    struct Place
    {
        qint64 row = 0;
        double x = 0; // pixels from the line's left edge
    };

    static constexpr qsizetype kStretchBytes = 8 * 1024;
    static constexpr qint64 kRowStride = qint64(1) << 20;

    ParagraphLayout(const Metrics &metrics, qint64 wrapColumns);
    ~ParagraphLayout();
    ParagraphLayout(ParagraphLayout &&) noexcept;
    ParagraphLayout &operator=(ParagraphLayout &&) noexcept;

    // The line's bytes changed from `byte` on: its stretches are laid out again, and what the
    // grid knows before that byte stays.
    void editedFrom(QByteArrayView line, qsizetype byte);

    // Where stretch `index` starts; the line's size when the line has no such stretch.
    static qsizetype stretchStart(QByteArrayView line, qint64 index);
    static qint64 stretchOf(QByteArrayView line, qsizetype byte);

    bool rowExists(QByteArrayView line, qint64 row);
    bool nextRow(QByteArrayView line, qint64 &row);
    bool previousRow(QByteArrayView line, qint64 &row);
    qint64 lastRow(QByteArrayView line);
    // The row a caret at `byte` stands on, and its x.
    Place locate(QByteArrayView line, qsizetype byte);
    // The same, except that a byte at which a wrapped row starts is placed at the end of the
    // row before.
    Place locateAtRowEnd(QByteArrayView line, qsizetype byte);
    qsizetype rowStart(QByteArrayView line, qint64 row);
    qsizetype rowEnd(QByteArrayView line, qint64 row);
    // The caret position nearest to `x` on `row`.
    qsizetype hit(QByteArrayView line, qint64 row, double x);
    // The next (or previous) caret stop after `byte` in the order of the text; -1 at the
    // paragraph's end (or start).
    qsizetype step(QByteArrayView line, qsizetype byte, bool forward);
    // The width of the line unwrapped: Qt's for a line of one stretch, the grid's for a line
    // of several (whose stretches are placed on the grid's columns).
    double unwrappedWidth(QByteArrayView line);
    // Whether the paragraph that holds `byte` runs right to left.
    bool rightToLeft(QByteArrayView line, qsizetype byte);
    // The left and right edge of the character at `byte` (the caret's x for the line's end).
    std::pair<double, double> characterSpan(QByteArrayView line, qsizetype byte);
    // The first and past-the-last byte of what `row` shows between the x `from` and `to`.
    std::pair<qsizetype, qsizetype> shownBytes(QByteArrayView line, qint64 row, double from,
                                               double to);
    // For the scroll bar, which counts a line by its bytes over the width: about how many rows
    // come before `row` (each stretch takes the share of its bytes, its rows spread over it),
    // and the row that stands at such a count.
    qint64 estimatedRowsBefore(QByteArrayView line, qint64 row);
    qint64 rowAtEstimate(QByteArrayView line, qint64 rows);

    // Draws `row` with the line's left edge at `origin.x` and the row's top at `origin.y`,
    // the part between the x `from` and `to` (in the line's pixels), the bytes [selFrom,
    // selTo) of the line on the colour `selection`.
    void draw(QPainter &painter, QByteArrayView line, qint64 row, QPointF origin, double from,
              double to, qsizetype selFrom, qsizetype selTo, const QColor &selection);

private:
    struct Stretch;
    Stretch &stretch(QByteArrayView line, qint64 index);
    int rowsIn(QByteArrayView line, qint64 index);
    static qint64 stretchCount(QByteArrayView line);
    // The estimated rows before stretch `index`, and the estimated rows it spans (at least 1).
    qint64 estimateBefore(QByteArrayView line, qint64 index) const;
    qint64 estimateSpan(QByteArrayView line, qint64 index) const;

    Metrics mMetrics;
    qint64 mWrapColumns;
    // The grid's columns place the stretches of a line that is not wrapped.
    LineLayout mGrid;
    // The stretches laid out lately, newest last.
    std::vector<std::unique_ptr<Stretch>> mStretches;
};
