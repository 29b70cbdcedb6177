#pragma once

#include "LineLayout.h"

#include <QFont>

#include <vector>

class QPainter;

// Draws one row of the text view from its placed pieces: printable ASCII runs as one string
// each, other clusters each through Qt's text layout (fallback fonts, combining marks, emoji) on
// their own cells, control characters and stray bytes as small labelled boxes, and the
// selection's cells behind them. Positions are cells of the fixed-pitch grid.
class TextRowPainter
{
public:
    struct Grid
    {
        double advance = 8; // pixels per cell
        int rowHeight = 16;
        double baseline = 12; // from the row's top
        qint64 leftColumn = 0; // the first column shown
    };

    TextRowPainter(QPainter &painter, const Grid &grid, const QFont &boxFont);

    // The colour behind selected text, on the grid and in paragraphs alike.
    static QColor selectionColour();

    // The x of a column's left edge.
    double x(qint64 column) const;
    // Fills the cells [from, to) of the row whose top is at `top`.
    void fillColumns(qint64 from, qint64 to, double top) const;
    // Fills the cells of the bytes [from, to) (offsets in the line) that the pieces hold.
    void fillSelection(const std::vector<LineLayout::Piece> &pieces, qsizetype from, qsizetype to,
                       double top) const;
    // Draws the pieces of a line whose bytes start at `line`. From byte `gapAt` on (-1: none)
    // everything is drawn `gapWidth` pixels further right, leaving room for composed text.
    void drawPieces(const std::vector<LineLayout::Piece> &pieces, const char *line, double top,
                    qsizetype gapAt, double gapWidth) const;

private:
    void drawBox(const LineLayout::Piece &piece, double x, double top) const;

    QPainter &mPainter;
    Grid mGrid;
    QFont mBoxFont;
};
