#pragma once

#include <QString>
#include <QtGlobal>

// How the text view places UTF-8 text on its grid of fixed-pitch cells. The text is cut into
// clusters, each a caret stop and drawn as one piece: a printable ASCII character (one cell),
// a tab (to the next stop every eight columns), a control character or a byte that is not
// UTF-8 (a small box of fixed width), or a user-perceived character of any other script (one or
// two cells; combining marks, joiners, variation selectors and emoji modifiers stay with the
// character before them). No shaping is needed to know where anything goes.
class TextCells
{
public:
    static constexpr int kTabStop = 8;
    // Cells of the box that shows a control character's mnemonic ("NUL", "ESC", "9B"), and of
    // the box that shows the value of a byte that is not UTF-8 ("FF").
    static constexpr int kControlCells = 3;
    static constexpr int kByteCells = 2;

    enum class Kind : quint8 { Ascii, Tab, Control, Invalid, Other };

    struct Cluster
    {
        qsizetype bytes = 0;
        int cells = 0; // tabs: 0, their width depends on the column
        Kind kind = Kind::Ascii;
        char32_t first = 0; // the first code point (the byte itself for Invalid)
    };

    // The cluster that starts at data[0]; size > 0. Never more than `size` bytes.
    static Cluster next(const char *data, qsizetype size);
    // Where the cluster that ends at data[size] starts (for moving back): the length of that
    // cluster, looking no further back than needed.
    static qsizetype previousLength(const char *data, qsizetype size);

    // How many bytes from data[0] are printable ASCII (0x20..0x7E): the run placed by
    // arithmetic alone. Vectorised.
    static qsizetype printableAsciiRun(const char *data, qsizetype size);

    // A run of characters placed one after the other without measuring clusters: printable
    // ASCII and the two-byte characters (U+00A0 to U+07FF: Latin, Greek, Cyrillic, Hebrew,
    // Arabic, ...), each a cluster of one cell or a mark of none that joins the one before.
    struct Run
    {
        qsizetype bytes = 0;
        qint64 cells = 0;
    };
    // The run at data[0, size), `size` reaching to the line's end, that ends at a cluster
    // boundary: before the first cluster that starts at or past byte `byteLimit` or cell
    // `cellLimit`, or before the last cluster when what follows the run might join it. Empty
    // when data[0] starts no such run.
    static Run simpleRun(const char *data, qsizetype size, qsizetype byteLimit, qint64 cellLimit);

    // The cells a tab takes at `column`.
    static int tabCells(qint64 column) { return int(kTabStop - column % kTabStop); }

    // What the box of a control character or stray byte shows: "NUL", "ESC", "DEL", "9B", ...
    static QString boxLabel(const Cluster &cluster);
};
