#include "TextArea.h"

#include "DroppedFile.h"
#include "MonospaceFont.h"

#include <Qsci/qscidocument.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFrame>
#include <QMenu>

#include <memory>

namespace {

// Marks a stretch of writes from code, so that the text changes Scintilla reports for them
// are not taken for the user's.
class CodeWrite
{
public:
    explicit CodeWrite(int &counter)
        : mCounter(counter)
    {
        ++mCounter;
    }
    ~CodeWrite() { --mCounter; }
    CodeWrite(const CodeWrite &) = delete;
    CodeWrite &operator=(const CodeWrite &) = delete;

private:
    int &mCounter;
};

// QScintilla's accessibility support counts the characters from the start of the document up to
// the caret whenever Scintilla updates its display (0.4 s per repaint at the end of 100 MB).
// While no assistive technology listens, a text area gets Qt's plain widget interface instead;
// with one active, QScintilla's own (the next class up) is used.
// Whether assistive technology has said it listens (kept from the activation notices, which
// also come where no platform accessibility backs QAccessible::isActive()).
bool gAssistiveTechnologyActive = false;

QAccessibleInterface *plainAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String("TextArea") || !object || !object->isWidgetType()
        || gAssistiveTechnologyActive || QAccessible::isActive())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
}

// Qt keeps an object's accessible interface once made. When assistive technology starts after
// text areas were first shown, their plain interfaces are dropped, so that the next query
// gets QScintilla's full one with the text.
class AccessibilityWatch : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        gAssistiveTechnologyActive = active;
        if (!active)
            return;
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets) {
            if (!qobject_cast<TextArea *>(widget))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            if (accessible && !accessible->textInterface())
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
        }
    }
};

} // namespace

TextArea::TextArea(const QString &fontFamily, QWidget *parent)
    : QsciScintilla(parent)
{
    setFrameShape(QFrame::NoFrame);
    setUtf8(true);
    for (int margin = 0; margin < 5; ++margin) {
        setMarginLineNumbers(margin, false);
        setMarginWidth(margin, 0);
    }
    setFolding(QsciScintilla::NoFoldStyle);
    setCaretLineVisible(false);
    setBraceMatching(QsciScintilla::NoBraceMatch);
    setAutoIndent(false);

    // Scintilla sizes its styles in points and reads a pixel-sized font as size -1 (its
    // default): hand it the same 14 pixels expressed in points for this screen.
    QFont font = MonospaceFont::Named(fontFamily, 14);
    font.setPointSizeF(14.0 * 72.0 / logicalDpiY());
    setFont(font);
    setColor(Qt::black);
    setPaper(Qt::white);
    // Applies the default style (font and colours) to every style the document may use.
    SendScintilla(SCI_STYLECLEARALL);
    // A little air between lines, close to a line spacing of 1.1 at this size.
    SendScintilla(SCI_SETEXTRAASCENT, 1);
    SendScintilla(SCI_SETEXTRADESCENT, 1);

    SendScintilla(SCI_SETVSCROLLBAR, 1);
    setWrapping(false);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);

    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(plainAccessible);
        static AccessibilityWatch watch;
        QAccessible::installActivationObserver(&watch);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);

    // For every insertion and deletion Scintilla reports, QScintilla also counts the characters
    // from the start of the document (0.4 s per keystroke at the end of 100 MB) and copies the
    // text (a second copy of a whole text that is set). Only the notices sent just before a
    // change are asked for, which cost neither; the change is reported once the event that made
    // it has been handled, when the text holds it.
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int modificationType, const char *, int, int, int, int, int, int, int) {
                onScintillaModified(modificationType);
            });
}

void TextArea::applyDocumentSettings()
{
    // The code page belongs to the Scintilla document, so every new document needs it again.
    SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);
}

void TextArea::onScintillaModified(int modificationType)
{
    // Scintilla reports every change, including the ones made from code: only the user's count.
    if (mCodeWrites != 0 || (modificationType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) == 0)
        return;
    if (mChangePending)
        return;
    mChangePending = true;
    // Edits are reported right after the event that made them (see event() and viewportEvent());
    // this catches one made any other way, once control returns to the event loop.
    QMetaObject::invokeMethod(this, &TextArea::reportPendingChange, Qt::QueuedConnection);
}

void TextArea::reportPendingChange()
{
    if (!mChangePending)
        return;
    mChangePending = false;
    emit userTextChanged();
}

bool TextArea::event(QEvent *event)
{
    const bool handled = QsciScintilla::event(event);
    reportPendingChange();
    return handled;
}

bool TextArea::viewportEvent(QEvent *event)
{
    const bool handled = QsciScintilla::viewportEvent(event);
    reportPendingChange();
    return handled;
}

QByteArray TextArea::bytes() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    if (length <= 0)
        return {};
    const auto *data = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    if (!data)
        return {};
    return QByteArray(data, length);
}

qsizetype TextArea::byteLength() const
{
    return SendScintilla(SCI_GETLENGTH);
}

void TextArea::setBytes(const QByteArray &utf8)
{
    const CodeWrite guard(mCodeWrites);
    // SCI_SETTEXT stops at the first NUL byte, and collecting undo for the old text would keep
    // a second copy of it: clear and append with an explicit length, undo collection off.
    // Text that arrives while wrapping is on is wrapped whole at once (seconds per megabyte of
    // long lines); with wrapping switched on afterwards, only what is shown is wrapped at first.
    if (mWrapping)
        SendScintilla(SCI_SETWRAPMODE, SC_WRAP_NONE);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    SendScintilla(SCI_CLEARALL);
    if (!utf8.isEmpty())
        SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.constData());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    // Caret and view at the start. SCI_GOTOPOS would lay out the first line to scroll the caret
    // into view: seconds for a line of megabytes, and wasted in an area that is not shown.
    SendScintilla(SCI_SETEMPTYSELECTION, 0);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, 0);
    SendScintilla(SCI_SETXOFFSET, 0);
    if (mWrapping)
        SendScintilla(SCI_SETWRAPMODE, SC_WRAP_WORD);
}

QByteArray TextArea::selectedBytes() const
{
    if (SendScintilla(SCI_GETSELECTIONEMPTY))
        return {};
    if (SendScintilla(SCI_GETSELECTIONS) == 1
        && SendScintilla(SCI_GETSELECTIONMODE) == SC_SEL_STREAM) {
        const long start = SendScintilla(SCI_GETSELECTIONSTART);
        const long end = SendScintilla(SCI_GETSELECTIONEND);
        if (end <= start)
            return {};
        const auto *data = static_cast<const char *>(
            reinterpret_cast<void *>(SendScintilla(SCI_GETRANGEPOINTER, start, end - start)));
        return data ? QByteArray(data, end - start) : QByteArray();
    }
    // Rectangular and multiple selections: Scintilla joins the pieces itself. The size it
    // reports counts a terminating NUL, which is not part of the text.
    const long size = SendScintilla(SCI_GETSELTEXT, 0UL, static_cast<void *>(nullptr));
    if (size <= 1)
        return {};
    QByteArray text(size, '\0');
    SendScintilla(SCI_GETSELTEXT, 0UL, static_cast<void *>(text.data()));
    text.truncate(size - 1);
    return text;
}

void TextArea::replaceSelection(const QByteArray &utf8)
{
    // SCI_REPLACESEL takes a NUL-terminated string: remove the selection, then add the text
    // with its length, as one step for undo.
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_REPLACESEL, static_cast<uintptr_t>(0), "");
    if (!utf8.isEmpty())
        SendScintilla(SCI_ADDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_SCROLLCARET);
    reportPendingChange();
}

void TextArea::selectEverything()
{
    SendScintilla(SCI_SELECTALL);
}

void TextArea::setWrapping(bool on)
{
    mWrapping = on;
    SendScintilla(SCI_SETWRAPMODE, on ? SC_WRAP_WORD : SC_WRAP_NONE);
    // Without wrapping, the horizontal scroll bar follows the longest line laid out so far.
    SendScintilla(SCI_SETHSCROLLBAR, on ? 0 : 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, on ? 0 : 1);
    if (!on)
        SendScintilla(SCI_SETSCROLLWIDTH, 1);
}

bool TextArea::isWrapping() const
{
    return mWrapping;
}

void TextArea::takeDocumentFrom(TextArea *source)
{
    if (!source || source == this)
        return;
    const CodeWrite guard(mCodeWrites);
    const CodeWrite sourceGuard(source->mCodeWrites);
    const bool wraps = mWrapping;
    if (wraps)
        SendScintilla(SCI_SETWRAPMODE, SC_WRAP_NONE);
    setDocument(source->document());
    applyDocumentSettings();
    source->resetDocument();
    if (wraps)
        SendScintilla(SCI_SETWRAPMODE, SC_WRAP_WORD);
}

void TextArea::resetDocument()
{
    const CodeWrite guard(mCodeWrites);
    setDocument(QsciDocument());
    applyDocumentSettings();
}

QMenu *TextArea::createContextMenu(QWidget *parent)
{
    if (isHidden())
        return nullptr;
    auto *menu = new QMenu(parent);
    const auto addItem = [this, menu](const QString &text) {
        QAction *action = menu->addAction(text);
        connect(action, &QAction::triggered, this,
                [this, text] { emit contextMenuItemChosen(text); });
    };
    addItem(QStringLiteral("Cut"));
    addItem(QStringLiteral("Copy"));
    addItem(QStringLiteral("Paste"));
    menu->addSeparator();
    addItem(QStringLiteral("Select All"));
    return menu;
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(createContextMenu(this));
    if (!menu) {
        event->ignore();
        return;
    }
    menu->exec(event->globalPos());
    event->accept();
}

void TextArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DroppedFile::FirstPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void TextArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (!DroppedFile::FirstPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void TextArea::dropEvent(QDropEvent *event)
{
    const QString path = DroppedFile::FirstPath(event->mimeData());
    if (!path.isEmpty()) {
        event->acceptProposedAction();
        emit fileDropped(path);
        return;
    }
    QsciScintilla::dropEvent(event);
}

void TextArea::enterEvent(QEnterEvent *event)
{
    viewport()->setCursor(Qt::IBeamCursor);
    QsciScintilla::enterEvent(event);
}

// The selection is shown only while the area has the focus.
void TextArea::focusInEvent(QFocusEvent *event)
{
    SendScintilla(SCI_HIDESELECTION, 0);
    QsciScintilla::focusInEvent(event);
}

void TextArea::focusOutEvent(QFocusEvent *event)
{
    SendScintilla(SCI_HIDESELECTION, 1);
    QsciScintilla::focusOutEvent(event);
}
