/*
 * Paints one row on the fixed-pitch grid from its pieces: fillSelection turns a byte range of the
 * line into cell fills, and drawPieces draws each piece by kind, ASCII runs as text, other
 * clusters through Qt, control and invalid bytes as boxes, tabs as nothing. Every x comes from a
 * column through the grid's advance and left column. Fills should come before drawPieces for the
 * same row, since a fill drawn afterwards would paint over the text.
 */
#include "TextRowPainter.h"

#include <QPainter>

namespace {

const QColor kText(0, 0, 0);
const QColor kSelection(173, 214, 255);
const QColor kBox(110, 110, 110);

} // namespace

TextRowPainter::TextRowPainter(QPainter &painter, const Grid &grid, const QFont &boxFont)
    : mPainter(painter)
    , mGrid(grid)
    , mBoxFont(boxFont)
{
}

QColor TextRowPainter::selectionColour()
{
    return kSelection;
}

double TextRowPainter::x(qint64 column) const
{
    // Column 10 with leftColumn 4 and advance 8 gives x = 48; columns left of the view give
    // negative x.
    return double(column - mGrid.leftColumn) * mGrid.advance;
}

void TextRowPainter::fillColumns(qint64 from, qint64 to, double top) const
{
    if (to <= from)
        return;
    // Covers the whole row height from `top`, `to - from` cells wide.
    mPainter.fillRect(QRectF(x(from), top, double(to - from) * mGrid.advance, mGrid.rowHeight),
                      kSelection);
}

void TextRowPainter::fillSelection(const std::vector<LineLayout::Piece> &pieces, qsizetype from,
                                   qsizetype to, double top) const
{
    for (const LineLayout::Piece &piece : pieces) {
        // The selection is cut to the piece's own bytes; an ASCII piece at byte 10 and column 20
        // with selection [12, 15) fills columns 22 to 25, while any overlap with another kind
        // fills all of its cells.
        const qsizetype a = qMax(from, piece.byte);
        const qsizetype b = qMin(to, piece.byte + piece.bytes);
        if (a >= b)
            continue;
        // An ASCII run is one cell a byte, and the selection may cover part of it.
        if (piece.kind == TextCells::Kind::Ascii)
            fillColumns(piece.column + (a - piece.byte), piece.column + (b - piece.byte), top);
        else
            fillColumns(piece.column, piece.column + piece.cells, top);
    }
}

void TextRowPainter::drawPieces(const std::vector<LineLayout::Piece> &pieces, const char *line,
                                double top, qsizetype gapAt, double gapWidth) const
{
    mPainter.setPen(kText);
    const double baseline = top + mGrid.baseline;
    for (const LineLayout::Piece &piece : pieces) {
        double left = x(piece.column);
        // Pieces wholly at or after the gap shift right; one that starts before the gap keeps its
        // place and is split below if the gap falls inside it.
        if (gapAt >= 0 && piece.byte >= gapAt)
            left += gapWidth;
        const char *bytes = line + piece.byte;
        switch (piece.kind) {
        case TextCells::Kind::Ascii:
            // For an ASCII piece at byte 4 with 6 bytes and gapAt 7, the first 3 bytes are drawn
            // at `left` and the other 3 at left + 3 * advance + gapWidth.
            if (gapAt > piece.byte && gapAt < piece.byte + piece.bytes) {
                const qsizetype before = gapAt - piece.byte;
                mPainter.drawText(QPointF(left, baseline), QString::fromLatin1(bytes, before));
                mPainter.drawText(
                    QPointF(left + double(before) * mGrid.advance + gapWidth, baseline),
                    QString::fromLatin1(bytes + before, piece.bytes - before));
                break;
            }
            mPainter.drawText(QPointF(left, baseline), QString::fromLatin1(bytes, piece.bytes));
            break;
        case TextCells::Kind::Other:
            // Scripts, combining marks and emoji through Qt's text layout and its fallback
            // fonts, each cluster on its own cells of the grid.
            mPainter.drawText(QPointF(left, baseline), QString::fromUtf8(bytes, piece.bytes));
            break;
        case TextCells::Kind::Control:
        case TextCells::Kind::Invalid:
            drawBox(piece, left, top);
            break;
        // A tab's cells are left empty.
        case TextCells::Kind::Tab:
            break;
        }
    }
}

void TextRowPainter::drawBox(const LineLayout::Piece &piece, double left, double top) const
{
    // Inset by one pixel on each side and two above and below, so neighbouring boxes do not touch.
    const QRectF box(left + 1, top + 2, double(piece.cells) * mGrid.advance - 2,
                     mGrid.rowHeight - 4);
    // The pen and font changed here are restored, so later pieces keep the text pen that
    // drawPieces set before its loop.
    mPainter.save();
    QPen pen(kBox);
    if (piece.kind == TextCells::Kind::Invalid)
        pen.setStyle(Qt::DotLine); // a byte that is not text, unlike a control character
    mPainter.setPen(pen);
    mPainter.drawRect(box);
    mPainter.setFont(mBoxFont);
    mPainter.setPen(kText);
    // Only the kind and first code point are copied into the cluster, as boxLabel needs them for
    // the label.
    TextCells::Cluster cluster;
    cluster.kind = piece.kind;
    cluster.first = piece.first;
    mPainter.drawText(box, Qt::AlignCenter, TextCells::boxLabel(cluster));
    mPainter.restore();
}
