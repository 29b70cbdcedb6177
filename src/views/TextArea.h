#pragma once

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QString>

class QMenu;

// One plain text area of the editor: a UTF-8 document shown in a single font, black on white,
// with no margins, folding or lexer. Text goes in and out as UTF-8 bytes, so no byte (NUL
// included) is lost and no QString copy of a large text is made.
class TextArea : public QsciScintilla
{
    Q_OBJECT
public:
    // The font is the named family at 14 px, or the system's fixed-width font when the family
    // is not installed.
    explicit TextArea(const QString &fontFamily, QWidget *parent = nullptr);

    // The whole text, one copy, straight from the document's storage.
    QByteArray bytes() const;
    qsizetype byteLength() const;
    // Replaces the whole text from code: nothing goes to the undo history, and no
    // userTextChanged() is raised.
    void setBytes(const QByteArray &utf8);

    // The selected text (all selections of a rectangular or multiple selection, joined).
    QByteArray selectedBytes() const;
    // Replaces the selection as an edit of the user's: it can be undone and it is reported
    // through userTextChanged().
    void replaceSelection(const QByteArray &utf8);
    void selectEverything();

    // Whether long lines wrap at the area's width (word wrap; a word wider than the area is
    // broken between characters).
    void setWrapping(bool on);
    bool isWrapping() const;

    // Takes over the document that source shows, leaving source with a new empty document.
    // The text itself is not copied, so this costs the same for any size of text. Wrapping is
    // suspended while the document comes in: an area that wraps would lay out the whole
    // document at once, whereas switching wrapping on afterwards wraps lazily.
    void takeDocumentFrom(TextArea *source);
    // Gives this area a new, empty document.
    void resetDocument();

    // The context menu: "Cut", "Copy", "Paste", a separator, "Select All". Only the area that is
    // shown offers one: null while the area's own visibility flag is off. The caller owns it.
    QMenu *createContextMenu(QWidget *parent = nullptr);

signals:
    // The user changed the text (typing, pasting, cutting, dragging text). Changes made from
    // code through setBytes(), takeDocumentFrom() and resetDocument() are not reported.
    void userTextChanged();
    // A context-menu item was chosen; the argument is the item's text.
    void contextMenuItemChosen(const QString &itemText);
    // Files were dropped; the argument is the local path of the first one.
    void fileDropped(const QString &path);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    void applyDocumentSettings();
    void onScintillaModified(int modificationType);
    void reportPendingChange();

    // Counts nested writes from code; Scintilla reports those as text changes too.
    int mCodeWrites = 0;
    // A user's edit is about to happen or has happened and is not yet reported.
    bool mChangePending = false;
    bool mWrapping = false;
};
