#pragma once

#include "TextUnits.h"

#include <QAccessibleWidget>
#include <QMetaObject>

class TextArea;
class TextDocument;

// What assistive technology sees of a text area: editable text with Qt's text and
// editable-text interfaces. The area counts in bytes of UTF-8, Qt's accessibility in UTF-16
// units; every offset is converted through the document's checkpoints, and only the text asked
// for is converted, so a screen reader following the caret of a huge text does not make each
// keystroke convert the whole document.
//
// It also tells assistive technology about text, caret and selection changes, but only while
// one listens: otherwise the notices cost a test of QAccessible::isActive() and nothing more.
class TextAreaAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit TextAreaAccessible(TextArea *area);
    ~TextAreaAccessible() override;

    // Makes Qt build this interface for every TextArea. Safe to call more than once.
    static void install();

    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface: each is an edit of the user's (undoable, reported).
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    enum class Side { Before, At, After };

    TextArea *area() const;
    // Whether assistive technology may change the text: only while the user can too.
    bool isEditable() const;
    TextDocument *document() const;
    qsizetype toByte(int utf16) const;
    int toUtf16(qsizetype byte) const;
    QString textNear(int offset, QAccessible::TextBoundaryType boundaryType, Side side,
                     int *startOffset, int *endOffset) const;
    struct Unit
    {
        TextUnits::Range range;
        QString text;
    };
    Unit unitNear(int offset, TextUnits::Kind kind, Side side, bool lookBeyond = true) const;
    QString lineText(int offset, Side side, int *startOffset, int *endOffset) const;
    QString rowText(int offset, Side side, int *startOffset, int *endOffset) const;
    QString spanText(qsizetype start, qsizetype end, qsizetype position, Side side,
                     int *startOffset, int *endOffset) const;

    void watchDocument();
    void onTextChanged(qsizetype position, qsizetype removed, qsizetype added);
    void onDocumentReplaced();
    void onCursorPositionChanged();
    void onSelectionChanged();

    QMetaObject::Connection mDocumentConnection;
    QMetaObject::Connection mCursorConnection;
    QMetaObject::Connection mSelectionConnection;
    QMetaObject::Connection mReplacedConnection;
    // The text's length in UTF-16 units as last told to assistive technology, or -1 when not
    // known: it gives the length of removed text, which is gone when the change is reported.
    mutable qsizetype mKnownUtf16Size = -1;
};
