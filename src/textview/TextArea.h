#pragma once

#include "TextDocument.h"
#include "TextLayoutModel.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFont>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QMenu;
class QMimeData;

// One plain text area of the editor: a view of our own over a TextDocument (UTF-8 bytes held
// once), shown in one fixed-pitch font, black on white, line spacing 1.1, no margin or frame.
// Only what is on screen is laid out, so a text of any size and a line of any length cost the
// same to show, scroll, wrap and edit at the caret.
class TextArea : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // The text is shown in `font`, which should be fixed-pitch: ASCII is placed on its grid.
    explicit TextArea(const QFont &font, QWidget *parent = nullptr);
    ~TextArea() override;

    // ---- used by the container, the menu bar, the benchmarks and tests (kept from before) ----
    // The whole text: the document's bytes, shared, not copied.
    QByteArray bytes() const;
    qsizetype byteLength() const;
    // Replaces the whole text from code: nothing goes to the undo history, no userTextChanged();
    // caret, selection and view at the start.
    void setBytes(const QByteArray &utf8);
    QByteArray selectedBytes() const;
    // Replaces the selection as a user's edit: undoable, reported through userTextChanged().
    void replaceSelection(const QByteArray &utf8);
    // Replaces exactly the bytes [from, to) as a user's edit (assistive technology names its
    // ranges itself, and one that ends between CR and LF must not take the LF with it).
    void replaceRange(qsizetype from, qsizetype to, const QByteArray &utf8);
    void selectEverything();
    void setWrapping(bool on);
    bool isWrapping() const;
    // Takes over source's document (O(1)), leaving source with a new empty one.
    void takeDocumentFrom(TextArea *source);
    void resetDocument();
    // "Cut", "Copy", "Paste", separator, "Select All"; null while this area is hidden.
    QMenu *createContextMenu(QWidget *parent = nullptr);
    // Which drags the area takes: the filter names the local file a drag offers, or gives an
    // empty path to refuse it. Without a filter the area takes no drop.
    using DropFilter = std::function<QString(const QMimeData *)>;
    void setDropFilter(DropFilter filter);

    // ---- editing commands, as the Edit menu and the keys run them ----
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;
    bool hasSelectedText() const;
    bool isReadOnly() const;
    // A read-only area still moves the caret, selects and copies, but takes no edit.
    void setReadOnly(bool readOnly);
    void undo();
    void redo();
    void cut();
    void copy();
    // Inserts the clipboard's text exactly as it is ("\r\n" and a lone "\r" kept).
    void paste();
    void selectAll();

    // ---- caret, selection and geometry, in byte offsets of the document ----
    TextDocument *document() const;
    qsizetype caretPosition() const;
    qsizetype anchorPosition() const;
    // Sets anchor and caret (clamped, moved back to a character boundary) and keeps the caret
    // in view.
    void setSelection(qsizetype anchor, qsizetype caret);
    // A rectangular selection between the columns of two positions, over the lines between
    // them (Alt with the mouse or with Shift and the arrows makes one).
    void setRectangularSelection(qsizetype anchor, qsizetype caret);
    bool hasRectangularSelection() const;
    // The height of one row in pixels: the font's line height times 1.1.
    int rowHeight() const;
    // The on-screen rectangle of the character at `position`, in viewport coordinates; empty
    // when that character is not on screen.
    QRect characterRect(qsizetype position) const;
    // The caret position nearest to a point in viewport coordinates.
    qsizetype positionAt(const QPoint &viewportPoint) const;
    // The row on screen that holds `position`: where it starts, and where it ends (the next
    // row's start, or its line's end before the terminator). Without wrapping it is the line.
    struct RowSpan
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    RowSpan rowSpanAt(qsizetype position) const;
    // First and past-the-last byte offsets of the text currently on screen.
    qsizetype firstVisiblePosition() const;
    qsizetype endVisiblePosition() const;

    // Where the user is in the text: the selection, and the first character on screen.
    struct ViewPlace
    {
        qsizetype anchor = 0;
        qsizetype caret = 0;
        bool rectangular = false;
        qsizetype firstVisible = 0;
        // The caret was on screen: it stays there, sideways too.
        bool caretShown = false;
    };
    ViewPlace viewPlace() const;
    // Shows the same place of the same text (after takeDocumentFrom, say): the selection, and
    // at the top the row that holds the first visible character, also in view sideways, and
    // the caret if it was on screen.
    void setViewPlace(const ViewPlace &place);

signals:
    // The user changed the text (typing, pasting, cutting, undo/redo, input method, an edit by
    // assistive technology): emitted once per user event, after the text holds the change.
    // Changes from code (setBytes, takeDocumentFrom, resetDocument) are never reported.
    void userTextChanged();
    void contextMenuItemChosen(const QString &itemText);
    // Files were dropped; the argument is the local path of the first one.
    void fileDropped(const QString &path);
    // The caret moved or the selection changed (for assistive technology and the menu bar).
    void cursorPositionChanged();
    void selectionChanged();
    // The document was replaced (takeDocumentFrom, resetDocument).
    void documentReplaced();

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // One row on screen: where it is in the layout and which bytes of it are shown.
    struct ScreenRow
    {
        TextLayoutModel::RowRef ref;
        qsizetype start = 0; // first byte shown
        qsizetype end = 0; // past the last byte shown
        qsizetype lineEnd = 0; // end of its line, before the terminator
    };
    enum class Unit { Character, Word, Line };

    void attachDocument(TextDocument *document);
    void onDocumentChanged(qsizetype position, qsizetype removed, qsizetype added);
    void reportPendingChange();
    void applyFont(const QFont &font);

    // The user's edit: `to - from` bytes at `from` become `text`; the caret goes after it.
    void edit(qsizetype from, qsizetype to, QByteArrayView text, TextDocument::EditKind kind);
    void insertTyped(const QByteArray &text, TextDocument::EditKind kind);
    // Removes the selection, or else the bytes [from, to) as an edit of `kind` (single
    // characters deleted one after another are undone together).
    void deleteSelectionOr(qsizetype from, qsizetype to,
                           TextDocument::EditKind kind = TextDocument::EditKind::Deleting);
    // `atRowEnd`: a caret at a wrapped row's start stands at the end of the row before, as one
    // moved along that row to its end does.
    void moveCaret(qsizetype position, bool select, bool keepColumn = false, bool atRowEnd = false);
    // Where the caret is drawn, and the row it is on.
    TextLayoutModel::Place caretPlace() const;
    void applySelection(qsizetype anchor, qsizetype caret, bool keepColumn);
    // Puts the caret, nothing selected, where an edit of the text leaves it.
    void placeCaretAfterEdit(qsizetype caret);
    // A selection that is no rectangle, whatever was selected before.
    void setPlainSelection(qsizetype anchor, qsizetype caret);
    // The bytes [first, second) of `line` that a rectangle between two columns takes. On a
    // line laid out as a paragraph, text may run right to left: the two ends are put in order.
    std::pair<qsizetype, qsizetype> rectanglePiece(qsizetype line, double left, double right) const;
    void restoreAfterHistory(const TextDocument::Range &range);

    // Where Up or Down, Home and End take the caret from `position`; from the caret itself they
    // go from the row it is drawn on. Up or Down keep the column and give -1 when there is no
    // row that way (a move of fewer rows stops at the last or first row). End also says whether
    // the caret then stands at a wrapped row's end (the next row's start, drawn at the end of
    // its own row).
    qsizetype verticalMove(qsizetype position, qint64 rows);
    qsizetype rowHome(qsizetype position);
    std::pair<qsizetype, bool> rowEnd(qsizetype position);
    // Offers the selection as the X11 primary selection, where the platform has one.
    void offerPrimarySelection();

    int visibleRowCount() const;
    qint64 visibleColumnCount() const;
    qint64 wrapColumnsForWidth() const;
    bool wrapWidthChanged() const;
    void relayout();
    void setTop(TextLayoutModel::RowRef top);
    void clampTop();
    void ensureCaretVisible();
    void updateScrollBars();
    void updateHorizontalBar();
    const std::vector<ScreenRow> &screenRows() const;
    void invalidateScreen();
    QRect caretRect() const;
    int screenRowOf(qsizetype position) const;
    int screenRowOf(const TextLayoutModel::Place &place) const;
    QPointF gridPoint(qint64 column, int screenRow) const;
    void restartBlink();
    void stopBlink();
    void autoScrollStep();
    void paintRow(QPainter &painter, const ScreenRow &row, int index,
                  const TextLayoutModel::Place &caret);
    // A row of a line laid out as a paragraph; `caret` when the caret stands on it.
    void paintParagraphRow(QPainter &painter, const ScreenRow &row, int index,
                           const TextLayoutModel::Place *caret);

    // Where text being composed by an input method must end to be seen.
    double composedRight() const;
    QString surroundingText(qsizetype &windowStart) const;
    QString droppedPath(const QMimeData *data) const;

    TextDocument *mDocument = nullptr;
    mutable TextLayoutModel mLayout;
    mutable std::vector<ScreenRow> mScreen;
    mutable bool mScreenValid = false;

    QFont mBoxFont;
    qreal mAdvance = 8;
    int mRowHeight = 16;
    qreal mBaseline = 12;

    qsizetype mAnchor = 0;
    qsizetype mCaret = 0;
    bool mRectangular = false;
    double mPreferredColumn = -1;
    // The caret stands at a wrapped row's start but is drawn at the end of the row before (End
    // took it there); Home, End, Up and Down go from that row.
    bool mCaretAtRowEnd = false;
    TextLayoutModel::RowRef mTop;
    qint64 mLeftColumn = 0;
    bool mWrapping = false;
    bool mSyncingBars = false;
    // The scroll bars wait for the area to be shown.
    bool mBarsStale = false;

    // Whether the area has the focus, as its focus events last said.
    bool mFocused = false;
    // The focus went to a popup (the area's own context menu, say): the selection stays drawn.
    bool mFocusInPopup = false;
    bool mCaretShown = true;
    QBasicTimer mBlinkTimer;
    QBasicTimer mAutoScrollTimer;
    QBasicTimer mTripleClickTimer;
    QPoint mTripleClickPoint;
    QPoint mMousePoint;
    // Wheel turns below one row, kept until they make one.
    int mWheelRemainder = 0;
    bool mMouseSelecting = false;
    Unit mUnit = Unit::Character;
    qsizetype mOriginStart = 0;
    qsizetype mOriginEnd = 0;

    QString mPreedit;
    DropFilter mDropFilter;

    // Counts nested writes from code, which are never reported as the user's.
    int mCodeWrites = 0;
    // Our own edit is under way: the caret is placed by the edit, not shifted.
    bool mOwnEdit = false;
    bool mChangePending = false;
    bool mReadOnly = false;
};
