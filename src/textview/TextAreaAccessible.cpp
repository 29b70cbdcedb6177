#include "TextAreaAccessible.h"

#include "TextArea.h"
#include "TextDocument.h"
#include "TextNavigation.h"
#include "TextUnits.h"
#include "Utf8Text.h"

#include <QAccessible>
#include <QFont>
#include <QFontInfo>

#include <algorithm>
#include <limits>

namespace {

// Text told along with a change, and the text searched for character, word and sentence
// boundaries, stay within this many bytes: assistive technology never makes a huge text or a
// single long line be converted as a whole, except when it asks for the whole text.
constexpr qsizetype kTextLimit = 64 * 1024;
constexpr qsizetype kBoundaryWindow = 4 * 1024;

QAccessibleInterface *textAreaFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("TextArea"))
        return nullptr;
    if (auto *area = qobject_cast<TextArea *>(object))
        return new TextAreaAccessible(area);
    return nullptr;
}

} // namespace

void TextAreaAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(textAreaFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

TextAreaAccessible::TextAreaAccessible(TextArea *area)
    : QAccessibleWidget(area, QAccessible::EditableText)
{
    mCursorConnection = QObject::connect(area, &TextArea::cursorPositionChanged, area,
                                         [this] { onCursorPositionChanged(); });
    mSelectionConnection = QObject::connect(area, &TextArea::selectionChanged, area,
                                            [this] { onSelectionChanged(); });
    mReplacedConnection = QObject::connect(area, &TextArea::documentReplaced, area,
                                           [this] { onDocumentReplaced(); });
    watchDocument();
}

TextAreaAccessible::~TextAreaAccessible()
{
    QObject::disconnect(mDocumentConnection);
    QObject::disconnect(mCursorConnection);
    QObject::disconnect(mSelectionConnection);
    QObject::disconnect(mReplacedConnection);
}

TextArea *TextAreaAccessible::area() const
{
    return static_cast<TextArea *>(widget());
}

TextDocument *TextAreaAccessible::document() const
{
    return area()->document();
}

qsizetype TextAreaAccessible::toByte(int utf16) const
{
    if (utf16 <= 0)
        return 0;
    return std::clamp<qsizetype>(document()->byteOffset(utf16), 0, document()->size());
}

int TextAreaAccessible::toUtf16(qsizetype byte) const
{
    // Qt's accessibility counts in int; a text beyond that is cut off for it.
    const qsizetype utf16
        = document()->utf16Offset(std::clamp<qsizetype>(byte, 0, document()->size()));
    return int(std::min<qsizetype>(utf16, std::numeric_limits<int>::max()));
}

bool TextAreaAccessible::isEditable() const
{
    // A hidden area shows the user nothing (a window may keep one aside, empty): assistive
    // technology must not change text that the user cannot see.
    return area()->isVisible() && !area()->isReadOnly();
}

QAccessible::State TextAreaAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    const bool readOnly = !isEditable();
    state.editable = !readOnly;
    state.readOnly = readOnly;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString TextAreaAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return Utf8Text::decode(document()->bytes());
    return QAccessibleWidget::text(kind);
}

void *TextAreaAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TextAreaAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const qsizetype anchor = area()->anchorPosition();
    const qsizetype caret = area()->caretPosition();
    if (selectionIndex != 0 || anchor == caret)
        return;
    *startOffset = toUtf16(std::min(anchor, caret));
    *endOffset = toUtf16(std::max(anchor, caret));
}

int TextAreaAccessible::selectionCount() const
{
    return area()->anchorPosition() != area()->caretPosition() ? 1 : 0;
}

void TextAreaAccessible::addSelection(int startOffset, int endOffset)
{
    // A text area has one selection: a new one takes its place.
    setSelection(0, startOffset, endOffset);
}

void TextAreaAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    const qsizetype caret = area()->caretPosition();
    area()->setSelection(caret, caret);
}

void TextAreaAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    area()->setSelection(toByte(startOffset), toByte(endOffset));
}

int TextAreaAccessible::cursorPosition() const
{
    return toUtf16(area()->caretPosition());
}

void TextAreaAccessible::setCursorPosition(int position)
{
    // A negative offset stands for the end of the text, as assistive technology uses it.
    const qsizetype byte = position < 0 ? document()->size() : toByte(position);
    area()->setSelection(byte, byte);
}

QString TextAreaAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype start = toByte(startOffset);
    const qsizetype end = toByte(endOffset);
    if (end <= start)
        return {};
    return Utf8Text::decode(document()->text(start, end));
}

int TextAreaAccessible::characterCount() const
{
    const qsizetype size = document()->utf16Size();
    mKnownUtf16Size = size;
    return int(std::min<qsizetype>(size, std::numeric_limits<int>::max()));
}

QString TextAreaAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    return textNear(offset, boundaryType, Side::Before, startOffset, endOffset);
}

QString TextAreaAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const
{
    return textNear(offset, boundaryType, Side::After, startOffset, endOffset);
}

QString TextAreaAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int *startOffset, int *endOffset) const
{
    return textNear(offset, boundaryType, Side::At, startOffset, endOffset);
}

QString TextAreaAccessible::textNear(int offset, QAccessible::TextBoundaryType boundaryType,
                                     Side side, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const int count = characterCount();
    if (offset == -1)
        offset = count;
    if (offset < 0 || offset > count)
        return {};
    TextUnits::Kind kind = TextUnits::Kind::Character;
    switch (boundaryType) {
    case QAccessible::NoBoundary:
        if (side != Side::At)
            return {};
        *startOffset = 0;
        *endOffset = count;
        return text(0, count);
    case QAccessible::LineBoundary:
        if (area()->isWrapping())
            return rowText(offset, side, startOffset, endOffset);
        return lineText(offset, side, startOffset, endOffset);
    case QAccessible::ParagraphBoundary:
        return lineText(offset, side, startOffset, endOffset);
    case QAccessible::CharBoundary:
        kind = TextUnits::Kind::Character;
        break;
    case QAccessible::WordBoundary:
        kind = TextUnits::Kind::Word;
        break;
    case QAccessible::SentenceBoundary:
        kind = TextUnits::Kind::Sentence;
        break;
    }
    const Unit found = unitNear(offset, kind, side);
    if (!found.range.isValid())
        return {};
    *startOffset = found.range.start;
    *endOffset = found.range.end;
    return found.text;
}

// Characters, words and sentences are found in the text around the offset only, so that a
// question costs the same in a text of any size. A unit that reaches over that stretch is cut
// at its edge. Where the unit before or after lies beyond the stretch, it is looked for once
// more in the stretch around the edge, never further: a word of many KiB is read in pieces.
TextAreaAccessible::Unit TextAreaAccessible::unitNear(int offset, TextUnits::Kind kind, Side side,
                                                      bool lookBeyond) const
{
    const qsizetype position = toByte(offset);
    const qsizetype windowStart
        = document()->near(&TextNavigation::sequenceStart, position - kBoundaryWindow);
    const qsizetype windowEnd
        = document()->near(&TextNavigation::sequenceStart, position + kBoundaryWindow);
    const int windowStart16 = toUtf16(windowStart);
    const TextUnits units(Utf8Text::decode(document()->text(windowStart, windowEnd)),
                          windowEnd == document()->size());
    const int local = offset - windowStart16;
    TextUnits::Range range;
    switch (side) {
    case Side::At:
        range = units.at(local, kind);
        break;
    case Side::Before:
        range = units.before(local, kind);
        if (!range.isValid() && windowStart > 0 && lookBeyond && units.at(local, kind).start == 0) {
            // This unit starts at the edge, or goes on beyond it.
            const Unit there = unitNear(windowStart16 - 1, kind, Side::At, false);
            if (there.range.end <= windowStart16)
                return there;
            return unitNear(windowStart16 - 1, kind, Side::Before, false);
        }
        break;
    case Side::After:
        range = units.after(local, kind);
        if (!range.isValid() && windowEnd < document()->size() && lookBeyond) {
            // This unit, or the blanks that belong to it, reach the edge.
            const int edge = windowStart16 + units.size();
            const Unit there = unitNear(edge, kind, Side::At, false);
            if (there.range.start >= edge)
                return there;
            return unitNear(edge, kind, Side::After, false);
        }
        break;
    }
    if (!range.isValid())
        return {};
    return { { range.start + windowStart16, range.end + windowStart16 },
             units.text().mid(range.start, range.end - range.start) };
}

// Lines as the document counts them ("\n", "\r\n" or a lone "\r" ends one), each with its
// terminator, as Qt's text widgets give them. Of a line longer than the limit, the piece next to
// the offset is given.
QString TextAreaAccessible::lineText(int offset, Side side, int *startOffset, int *endOffset) const
{
    const TextDocument *doc = document();
    const LineIndex &lines = doc->lines();
    const qsizetype position = toByte(offset);
    qsizetype line = lines.lineOf(position);
    if (side == Side::Before)
        --line;
    else if (side == Side::After)
        ++line;
    if (line < 0 || line >= lines.lineCount())
        return {};
    return spanText(lines.lineStart(line), lines.lineNextStart(line), position, side, startOffset,
                    endOffset);
}

// In a wrapping area a line is a row on screen, as Qt's text edits give it to a screen reader
// that follows the caret up and down: without the line end, and without the blank that a row
// which wraps breaks after (a caret there would stand on the next row). Each row is looked up
// in the area's layout, which lays out only the rows asked for.
QString TextAreaAccessible::rowText(int offset, Side side, int *startOffset, int *endOffset) const
{
    const TextArea *textArea = area();
    const LineIndex &lines = document()->lines();
    const qsizetype position = toByte(offset);
    TextArea::RowSpan row = textArea->rowSpanAt(position);
    qsizetype line = lines.lineOf(row.start);
    if (side == Side::Before) {
        if (row.start == 0)
            return {};
        row = textArea->rowSpanAt(document()->near(&TextNavigation::sequenceStart, row.start - 1));
        line = lines.lineOf(row.start);
    } else if (side == Side::After) {
        if (row.end < lines.lineEnd(line)) {
            row = textArea->rowSpanAt(row.end);
        } else {
            // The last line has no terminator, and no line after it.
            const qsizetype next = lines.lineNextStart(line);
            if (next == lines.lineEnd(line))
                return {};
            row = textArea->rowSpanAt(next);
            ++line;
        }
    }
    qsizetype end = row.end;
    if (end > row.start && end < lines.lineEnd(line)) {
        const qsizetype last = document()->near(&TextNavigation::sequenceStart, end - 1);
        const QString character = Utf8Text::decode(document()->text(last, end));
        if (!character.isEmpty() && character.back().isSpace())
            end = last;
    }
    return spanText(row.start, end, std::clamp(position, row.start, end), side, startOffset,
                    endOffset);
}

// The bytes [start, end) as a unit of text; of one longer than the limit, the piece next to
// `position` for the unit at it, the end of the unit before it, the start of the one after it.
QString TextAreaAccessible::spanText(qsizetype start, qsizetype end, qsizetype position, Side side,
                                     int *startOffset, int *endOffset) const
{
    if (end - start > kTextLimit) {
        const qsizetype near = side == Side::Before ? end : side == Side::After ? start : position;
        start = document()->near(&TextNavigation::sequenceStart,
                                 std::max(start, near - kTextLimit / 2));
        end = document()->near(&TextNavigation::sequenceStart,
                               std::min(end, near + kTextLimit / 2));
    }
    *startOffset = toUtf16(start);
    *endOffset = toUtf16(end);
    return Utf8Text::decode(document()->text(start, end));
}

QRect TextAreaAccessible::characterRect(int offset) const
{
    // No character lies at or past the end, and a hidden area shows none.
    const qsizetype byte = toByte(offset);
    if (offset < 0 || byte >= document()->size() || !area()->isVisible())
        return {};
    // A combining mark, a joiner or the second of a pair of regional indicators is drawn as part
    // of its cluster: its box is the cluster's.
    const QRect rect
        = area()->characterRect(document()->near(&TextNavigation::clusterStart, byte));
    if (rect.isEmpty())
        return {};
    return QRect(area()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int TextAreaAccessible::offsetAtPoint(const QPoint &point) const
{
    const QWidget *viewport = area()->viewport();
    const QPoint local = viewport->mapFromGlobal(point);
    if (!viewport->isVisible() || !viewport->rect().contains(local))
        return -1;
    // positionAt() gives the nearest caret position, which is after the character when the
    // point is in its right half: the character is the one whose box holds the point.
    const qsizetype nearest = area()->positionAt(local);
    // Where a line ends in text that runs right to left, the line end's box stands over the
    // last letter: a letter under the point names it before the line end does.
    const bool lineEnd = nearest == document()->size() || document()->at(nearest) == '\n'
        || document()->at(nearest) == '\r';
    if (!lineEnd && area()->characterRect(nearest).contains(local))
        return toUtf16(nearest);
    qsizetype candidate = nearest;
    qsizetype hit = -1;
    // A character drawn as one cluster (a letter with combining marks) spans a few code points;
    // its first one names it.
    for (int step = 0; step < 8 && candidate > 0; ++step) {
        candidate = document()->near(&TextNavigation::sequenceStart, candidate - 1);
        if (area()->characterRect(candidate).contains(local))
            hit = candidate;
        else if (hit >= 0)
            break;
    }
    // Between runs of both directions Qt's hit test may stop a character or two short of the
    // one under the point, on its line.
    for (qsizetype next = nearest; hit < 0 && next < document()->size() && next - nearest < 32;) {
        if (document()->at(next) == '\n' || document()->at(next) == '\r')
            break;
        next = document()->near(&TextNavigation::nextCluster, next);
        if (next < document()->size() && area()->characterRect(next).contains(local))
            hit = next;
    }
    return toUtf16(hit >= 0 ? hit : nearest);
}

void TextAreaAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // As Qt's line edit does: the caret visits the end, then rests at the start, so that as
    // much of the range as fits is in view.
    const qsizetype end = toByte(endIndex);
    const qsizetype start = toByte(startIndex);
    area()->setSelection(end, end);
    area()->setSelection(start, start);
}

QString TextAreaAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    if (offset < 0)
        return {};
    // One font and one colour for the whole text.
    *startOffset = 0;
    *endOffset = characterCount();
    const QFontInfo font(area()->font());
    return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:normal;"
                          "font-style:normal;color:rgb(0,0,0);background-color:rgb(255,255,255);")
        .arg(font.family())
        .arg(font.pointSizeF());
}

void TextAreaAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void TextAreaAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void TextAreaAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (!isEditable())
        return;
    const qsizetype from = toByte(startOffset);
    const qsizetype to = toByte(endOffset);
    area()->replaceRange(qMin(from, to), qMax(from, to), text.toUtf8());
}

// ---- notices to assistive technology ----

void TextAreaAccessible::watchDocument()
{
    QObject::disconnect(mDocumentConnection);
    TextDocument *doc = document();
    mDocumentConnection
        = QObject::connect(doc, &TextDocument::changed, area(),
                           [this, doc](qsizetype position, qsizetype removed, qsizetype added) {
                               // A document moved to another area may still be connected for a
                               // moment.
                               if (document() == doc)
                                   onTextChanged(position, removed, added);
                           });
}

void TextAreaAccessible::onTextChanged(qsizetype position, qsizetype removed, qsizetype added)
{
    if (!QAccessible::isActive()) {
        mKnownUtf16Size = -1;
        return;
    }
    const TextDocument *doc = document();
    const int position16 = toUtf16(position);
    const bool insertedTold = added <= kTextLimit;
    const QString inserted
        = insertedTold ? Utf8Text::decode(doc->text(position, position + added)) : QString();
    const qsizetype added16
        = insertedTold ? inserted.size() : toUtf16(position + added) - position16;
    const qsizetype before = mKnownUtf16Size;
    mKnownUtf16Size = removed == 0 && before >= 0 ? before + added16 : doc->utf16Size();
    const qsizetype removed16 = removed == 0 ? 0
        : before >= 0                        ? before - (mKnownUtf16Size - added16)
                                             : -1;

    // The removed text is gone by now; as Qt's own text edits do, its length is told with
    // spaces. A change too large to tell, or whose removed length is not known (a length that
    // does not fit the removed bytes is not), is told as an update of unknown extent.
    const bool removedTold
        = removed == 0 || (removed16 > 0 && removed16 <= removed && removed16 <= kTextLimit);
    if (removed == 0 && insertedTold) {
        QAccessibleTextInsertEvent event(area(), position16, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (removedTold && added == 0) {
        QAccessibleTextRemoveEvent event(area(), position16, QString(removed16, u' '));
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(
            area(), position16, removedTold ? QString(removed16, u' ') : QString(), inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void TextAreaAccessible::onDocumentReplaced()
{
    watchDocument();
    if (!QAccessible::isActive()) {
        mKnownUtf16Size = -1;
        return;
    }
    const bool small = document()->size() <= kTextLimit;
    const qsizetype before = mKnownUtf16Size;
    const QString now = small ? Utf8Text::decode(document()->bytes()) : QString();
    mKnownUtf16Size = small ? now.size() : -1;
    QAccessibleTextUpdateEvent event(
        area(), 0, before >= 0 && before <= kTextLimit ? QString(before, u' ') : QString(), now);
    QAccessible::updateAccessibility(&event);
    onCursorPositionChanged();
}

void TextAreaAccessible::onCursorPositionChanged()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent event(area(), toUtf16(area()->caretPosition()));
    QAccessible::updateAccessibility(&event);
}

void TextAreaAccessible::onSelectionChanged()
{
    if (!QAccessible::isActive())
        return;
    const qsizetype anchor = area()->anchorPosition();
    const qsizetype caret = area()->caretPosition();
    QAccessibleTextSelectionEvent event(area(), toUtf16(std::min(anchor, caret)),
                                        toUtf16(std::max(anchor, caret)));
    event.setCursorPosition(toUtf16(caret));
    QAccessible::updateAccessibility(&event);
}
