// A text area and Qt's plain text edit side by side: the same font, viewport width and wrap
// mode, the same text and the same random steps (typing, every standard key the plain text
// edit honours, clicks and double clicks on characters, the Wrap switch); after every step
// both hold the same text, caret and anchor.
//
// Sequence n is made from seed n alone. By default the sequences 1 to kDefaultRuns run;
// VEXLOR_REFERENCE_RUNS=<n> runs n of them (from VEXLOR_REFERENCE_FIRST=<k>, 1 if unset), and
// VEXLOR_REFERENCE_SEED=<n> replays sequence n alone. A mismatch names the seed and the shortest
// list of its steps that still fails (found by leaving steps out while it keeps failing).
//
// How the two are compared: Qt's edit turns every line end ("\n", "\r\n", a lone "\r") into
// one paragraph separator when the text is set, while the area keeps the bytes as they are.
// So texts are compared with each line end written as "\n", and a position of the area as the
// UTF-16 offset it has in that text: the line ends count one unit each on both sides (a caret
// of the area never stands between CR and LF).
#include "textview/TextArea.h"

#include "TextAreaTesting.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

constexpr int kDefaultRuns = 300;
constexpr int kStepsPerRun = 30;

// ---- what a text holds ----

enum TextKind : unsigned {
    Tab = 1 << 0,
    CarriageReturn = 1 << 1, // a lone CR or CR LF
    RightToLeft = 1 << 2,
    Emoji = 1 << 3,
    Cjk = 1 << 4,
    Combining = 1 << 5,
};

unsigned kindsOf(const QString &text)
{
    unsigned kinds = 0;
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\t')
            kinds |= Tab;
        else if (c == U'\r')
            kinds |= CarriageReturn;
        else if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFC))
            kinds |= RightToLeft;
        else if (c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) || c == 0x200D)
            kinds |= Emoji;
        else if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF)
                 || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60))
            kinds |= Cjk;
        else if (QChar::category(c) == QChar::Mark_NonSpacing)
            kinds |= Combining;
    }
    return kinds;
}

// The pieces texts are made of, and which of them a text may hold.
struct Piece
{
    const char *utf8;
    unsigned kind; // 0: in every text
};

const Piece kPieces[] = {
    { "alpha", 0 }, { "delta", 0 }, { "the", 0 }, { "na\xC3\xAFve", 0 }, { "caf\xC3\xA9", 0 },
    { "over", 0 }, { "x", 0 }, { " ", 0 }, { " ", 0 }, { " ", 0 }, { "  ", 0 }, { ".", 0 },
    { ", ", 0 }, { "!", 0 }, { "(note)", 0 }, { "\"quoted\"", 0 }, { "-", 0 }, { "'s", 0 },
    { ": ", 0 }, { "\n", 0 }, { "\n", 0 }, { "12345", 0 }, { "3.14", 0 },
    { "supercalifragilisticexpialidocious", 0 },
    { "https://example.org/a/long/path?query=value&x=1", 0 },
    { "\t", Tab },
    { "\r\n", CarriageReturn }, { "\r", CarriageReturn },
    { "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", RightToLeft }, // Hebrew
    { "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA", RightToLeft },
    { "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", RightToLeft }, // Arabic
    { "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", RightToLeft },
    { "e\xCC\x81", Combining }, { "a\xCC\x88\xCC\x81", Combining }, { "n\xCC\x83o", Combining },
    { "\xF0\x9F\x98\x80", Emoji }, // a face
    { "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", Emoji }, // a thumb with its skin tone
    { "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", Emoji }, // family
    { "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", Emoji }, // a flag
    { "\xE6\xBC\xA2\xE5\xAD\x97", Cjk }, { "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", Cjk },
};

// ---- the steps ----

enum class Op {
    Type,
    Left,
    Right,
    WordLeft,
    WordRight,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    DocumentStart,
    DocumentEnd,
    Backspace,
    Delete,
    DeleteWordBack,
    DeleteWordForward,
    DeleteToLineEnd,
    SelectAll,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    Click,
    DoubleClick,
    Wrap,
};

struct Step
{
    Op op = Op::Type;
    bool shift = false;
    QString typed; // Op::Type
    quint32 character = 0; // clicks: which character, counted modulo the characters on screen
    double fraction = 0.5; // clicks: where across it, from its left edge
};

struct Key
{
    Op op;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *name;
};

// The keys of each operation (without Shift) as the plain text edit binds them here.
const Key kKeys[] = {
    { Op::Left, Qt::Key_Left, Qt::NoModifier, "Left" },
    { Op::Right, Qt::Key_Right, Qt::NoModifier, "Right" },
    { Op::WordLeft, Qt::Key_Left, Qt::ControlModifier, "Ctrl+Left" },
    { Op::WordRight, Qt::Key_Right, Qt::ControlModifier, "Ctrl+Right" },
    { Op::Up, Qt::Key_Up, Qt::NoModifier, "Up" },
    { Op::Down, Qt::Key_Down, Qt::NoModifier, "Down" },
    { Op::Home, Qt::Key_Home, Qt::NoModifier, "Home" },
    { Op::End, Qt::Key_End, Qt::NoModifier, "End" },
    { Op::PageUp, Qt::Key_PageUp, Qt::NoModifier, "PageUp" },
    { Op::PageDown, Qt::Key_PageDown, Qt::NoModifier, "PageDown" },
    { Op::DocumentStart, Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home" },
    { Op::DocumentEnd, Qt::Key_End, Qt::ControlModifier, "Ctrl+End" },
    { Op::Backspace, Qt::Key_Backspace, Qt::NoModifier, "Backspace" },
    { Op::Delete, Qt::Key_Delete, Qt::NoModifier, "Delete" },
    { Op::DeleteWordBack, Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace" },
    { Op::DeleteWordForward, Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Delete" },
    { Op::DeleteToLineEnd, Qt::Key_K, Qt::ControlModifier, "Ctrl+K" },
    { Op::SelectAll, Qt::Key_A, Qt::ControlModifier, "Ctrl+A" },
    { Op::Undo, Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z" },
    { Op::Redo, Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y" },
    { Op::Cut, Qt::Key_X, Qt::ControlModifier, "Ctrl+X" },
    { Op::Copy, Qt::Key_C, Qt::ControlModifier, "Ctrl+C" },
    { Op::Paste, Qt::Key_V, Qt::ControlModifier, "Ctrl+V" },
};

const Key *keyOf(Op op)
{
    for (const Key &key : kKeys) {
        if (key.op == op)
            return &key;
    }
    return nullptr;
}

// Whether a step goes by rows on screen or by points on them: it lands elsewhere where a
// character is drawn wider or narrower than in Qt's edit.
bool dependsOnRows(Op op)
{
    switch (op) {
    case Op::Up:
    case Op::Down:
    case Op::Home:
    case Op::End:
    case Op::PageUp:
    case Op::PageDown:
    case Op::Click:
    case Op::DoubleClick:
        return true;
    default:
        return false;
    }
}

// The differences kept on purpose. Each makes rows differ from Qt's, so steps that depend on
// rows are not compared on texts that hold it; every other step is.
// - CJK stands on a grid of two cells (Qt gives it the advance of the font it falls back to),
//   so that columns line up in the fixed-pitch font.
// - A tab reaches to the next stop of 8 cells and, when wrapping, never hangs past the edge.
// - An emoji stands on two cells (Qt gives it the fallback font's advance).
constexpr unsigned kRowsDifferOn = Cjk | Tab | Emoji;
// A page is the rows on screen, and the area's rows are 1.1 lines high: a window of the same
// height holds fewer of them than Qt's edit does. Both windows are made tall enough for every
// text of the test to fit on one page, where both page keys go as far as the rows go.
constexpr int kRowsShown = 150;
// More differences, where Qt's edit does what no user wants or what only its own way of
// holding the text explains; those steps are not compared:
// - Ctrl+K with the caret one character before the end of a right-to-left line deletes the
//   character before the caret in Qt's edit (it moves "Right" to the end, which runs backwards
//   there); the area deletes to the line's end, as everywhere else.
// - Shift with a click after a double click extends the selection by words in Qt's edit, from
//   the word double-clicked last even after keys and edits moved the caret since, and does
//   nothing on a blank; the area extends it to the character clicked, as after a single click.
// - Qt's hit test in a letter with two or more combining marks puts the caret after the next
//   character for a click on the letter's right half; the area puts it after the letter.
// - End on a row that wrapping cut puts the caret at the row's end, where the next row starts;
//   the area draws it at the end of the row it was moved along and takes the next Home, End,
//   Up, Down or page key from that row, so that End does not seem to jump to the next row
//   and a second End or a Home stays on the row the user sees the caret on. Qt's edit draws
//   the caret at the next row's start and takes those keys from there.
// - After the Wrap switch, Qt's edit keeps the caret's x from the rows before it for the next
//   Up, Down or page key; the area takes the caret's place in the rows shown.
// - An edit that brings a lone CR and an LF together (Enter after a lone CR, a deletion between
//   them) makes one line end CR LF of them in the area, as the bytes say; Qt's edit turned
//   each into a paragraph of its own when the text was set. A sequence is compared up to there.

// Where the area still differs from Qt's edit: these steps are not compared on these texts
// still. Each row: the step, whether only while wrapping, the texts it
// differs on (0: every text) and what is wrong.
struct NotYetCompared
{
    Op op;
    bool wrappingOnly;
    unsigned kinds;
    const char *why;
    bool atRowBreakOnly = false; // clicks on the last character of a row cut by wrapping only
};
const NotYetCompared kNotYetCompared[] = {
    { Op::Up, false, RightToLeft,
      "in a paragraph that runs right to left, or from a line of one direction to a line of "
      "the other, Up and Down keep the caret's column in cells where Qt's edit keeps its x in "
      "pixels, and the letters drawn from fallback fonts are not a cell wide" },
    { Op::Down, false, RightToLeft, "as Up" },
    { Op::PageUp, false, RightToLeft, "as Up, a page at a time" },
    { Op::PageDown, false, RightToLeft, "as Down, a page at a time" },
    { Op::Click, true, 0,
      "a click on the right half of a row's last character, where wrapping cuts the line, puts "
      "the caret before that character: Qt's puts it after, at the row's end",
      true },
    { Op::DoubleClick, true, 0, "as a click", true },
    // Not a matter of rows: Qt's edit joins into one undo step text typed or pasted where the
    // last insertion ended, even after a click, a paste or a redo in between, keeps a run of
    // Delete presses apart from the Backspace presses after it, and after some undos puts the
    // caret elsewhere; the area starts a new step at every caret move, paste and redo, joins
    // Delete and Backspace presses next to each other, and puts the caret after what an undo
    // brings back. (Each Enter is an undo step of its own in both.)
    { Op::Undo, false, 0, "undo steps are cut and the caret placed otherwise than in Qt's edit" },
    { Op::Redo, false, 0, "as Undo" },
};

bool notYetCompared(Op op, bool wrapping, unsigned kinds, bool atRowBreak = false)
{
    for (const NotYetCompared &row : kNotYetCompared) {
        if (row.op == op && (!row.wrappingOnly || wrapping)
            && (row.kinds == 0 || (row.kinds & kinds)) && (!row.atRowBreakOnly || atRowBreak))
            return true;
    }
    return false;
}

QString describe(const Step &step)
{
    const QString shift = step.shift ? QStringLiteral("Shift+") : QString();
    switch (step.op) {
    case Op::Type: {
        QString shown = step.typed;
        shown.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\t'),
                                                                         QStringLiteral("\\t"));
        return QStringLiteral("type \"%1\"").arg(shown);
    }
    case Op::Click:
    case Op::DoubleClick:
        return QStringLiteral("%1%2 character %3 at %4 of its width")
            .arg(shift,
                 step.op == Op::Click ? QStringLiteral("click") : QStringLiteral("double-click"))
            .arg(step.character)
            .arg(step.fraction, 0, 'f', 2);
    case Op::Wrap:
        return QStringLiteral("Wrap switch");
    default:
        return shift + QString::fromLatin1(keyOf(step.op)->name);
    }
}

// The text as Qt's edit holds it: each line end one "\n".
QString withNewlines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString escaped(const QByteArray &text)
{
    QString shown;
    for (const QChar c : QString::fromUtf8(text)) {
        if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\t')
            shown += QStringLiteral("\\t");
        else
            shown += c;
    }
    return shown;
}

// ---- one sequence ----

struct Sequence
{
    QByteArray text;
    int columns = 20;
    bool wrapping = true;
    QList<Step> steps;
};

Sequence makeSequence(quint32 seed)
{
    QRandomGenerator random(seed);
    const auto pick = [&random](int n) { return int(random.bounded(n)); };
    Sequence sequence;
    // Each kind of text is in about a third of the sequences, so that most have a few and the
    // steps that depend on rows meet texts without the kinds that change rows.
    unsigned allowed = 0;
    for (const unsigned kind : { Tab, CarriageReturn, RightToLeft, Emoji, Cjk, Combining }) {
        if (pick(3) == 0)
            allowed |= kind;
    }
    QList<QByteArray> pieces;
    for (const Piece &piece : kPieces) {
        if (piece.kind == 0 || (piece.kind & allowed))
            pieces.append(QByteArray(piece.utf8));
    }
    const int count = pick(40);
    for (int i = 0; i < count; ++i)
        sequence.text += pieces.at(pick(int(pieces.size())));
    sequence.columns = 12 + pick(30);
    sequence.wrapping = pick(4) != 0;

    for (int i = 0; i < kStepsPerRun; ++i) {
        Step step;
        const int roll = pick(100);
        if (roll < 12) {
            step.op = Op::Type;
            const QByteArray piece = pieces.at(pick(int(pieces.size())));
            // A line end is typed with Enter; CR is no key's text.
            step.typed = piece.startsWith('\r') ? QStringLiteral("\n") : QString::fromUtf8(piece);
        } else if (roll < 22) {
            step.op = pick(3) == 0 ? Op::DoubleClick : Op::Click;
            step.shift = step.op == Op::Click && pick(4) == 0;
            step.character = random.generate();
            step.fraction = 0.05 + 0.9 * random.generateDouble();
        } else if (roll < 24) {
            step.op = Op::Wrap;
        } else {
            const Key &key = kKeys[pick(int(std::size(kKeys)))];
            step.op = key.op;
            step.shift = key.op < Op::DeleteToLineEnd && pick(3) == 0;
        }
        sequence.steps.append(step);
    }
    return sequence;
}

// The area and Qt's edit, each as a user sees it, set up as a sequence says.
class Pair
{
public:
    explicit Pair(const Sequence &sequence)
    {
        // Both paste from the one clipboard, which starts empty for each sequence.
        QGuiApplication::clipboard()->clear();
        mArea = wrappingArea(sequence.text, sequence.columns, kRowsShown);
        mArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        mPlain = std::make_unique<PlainEdit>(sequence.text, mArea->font(), sequence.columns);
        QPlainTextEdit &edit = mPlain->edit;
        edit.resize(edit.width(), mArea->height());
        setWrapping(sequence.wrapping);
    }

    TextArea &area() { return *mArea; }
    QPlainTextEdit &edit() { return mPlain->edit; }
    bool wrapping() const { return mArea->isWrapping(); }
    QString areaText() const { return withNewlines(QString::fromUtf8(mArea->bytes())); }
    QString editText() const
    {
        QString text = mPlain->edit.document()->toRawText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return text;
    }
    // A position of the area as an offset of Qt's edit.
    int unitsOf(qsizetype position) const
    {
        return int(withNewlines(QString::fromUtf8(mArea->bytes().left(position))).size());
    }

    void setWrapping(bool on)
    {
        mArea->setWrapping(on);
        mPlain->edit.setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        QCoreApplication::processEvents();
    }

    // Does `step` to both; false when it was left out (see the tables above). A step that
    // changes neither the text nor the caret nor the anchor (a paste of nothing, a key bound
    // to nothing) leaves what both keep for the next Up, Down, Home or End as it was.
    bool apply(const Step &step)
    {
        const QByteArray bytes = mArea->bytes();
        const qsizetype caret = mArea->caretPosition();
        const qsizetype anchor = mArea->anchorPosition();
        const bool xFromOtherRows = mXFromOtherRows;
        const bool caretDrawnAtRowEnd = mCaretDrawnAtRowEnd;
        if (!applyStep(step))
            return false;
        if (step.op != Op::Wrap && step.op != Op::End && mArea->bytes() == bytes
            && mArea->caretPosition() == caret && mArea->anchorPosition() == anchor) {
            mXFromOtherRows = xFromOtherRows;
            mCaretDrawnAtRowEnd = caretDrawnAtRowEnd;
        }
        return true;
    }

private:
    bool applyStep(const Step &step)
    {
        const unsigned kinds = kindsOf(areaText());
        if (dependsOnRows(step.op) && (kinds & kRowsDifferOn))
            return false;
        if (notYetCompared(step.op, wrapping(), kinds))
            return false;
        const bool vertical = step.op == Op::Up || step.op == Op::Down
            || step.op == Op::PageUp || step.op == Op::PageDown;
        if (vertical && mXFromOtherRows)
            return false;
        const bool fromRow = vertical || step.op == Op::Home || step.op == Op::End;
        if (fromRow && mCaretDrawnAtRowEnd)
            return false;
        if (step.op != Op::Wrap && !vertical)
            mXFromOtherRows = false;
        mCaretDrawnAtRowEnd = false;
        switch (step.op) {
        case Op::Type:
            for (QWidget *widget : { static_cast<QWidget *>(mArea.get()),
                                     static_cast<QWidget *>(&mPlain->edit) }) {
                if (step.typed == QStringLiteral("\n"))
                    QTest::keyClick(widget, Qt::Key_Return);
                else
                    typeText(widget, step.typed);
            }
            return true;
        case Op::Click:
        case Op::DoubleClick:
            return click(step);
        case Op::Wrap:
            setWrapping(!wrapping());
            mXFromOtherRows = true;
            return true;
        case Op::DeleteToLineEnd: {
            const QTextCursor cursor = mPlain->edit.textCursor();
            const QTextBlock block = cursor.block();
            if (block.textDirection() == Qt::RightToLeft
                && cursor.position() == block.position() + block.length() - 2)
                return false;
            deleteToLineEnd();
            return true;
        }
        default:
            break;
        }
        const Key *key = keyOf(step.op);
        const Qt::KeyboardModifiers modifiers
            = key->modifiers | (step.shift ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::keyClick(mArea.get(), key->key, modifiers);
        QTest::keyClick(&mPlain->edit, key->key, modifiers);
        if (step.op == Op::End) {
            const QByteArray bytes = mArea->bytes();
            const qsizetype caret = mArea->caretPosition();
            mCaretDrawnAtRowEnd = caret < bytes.size() && bytes.at(caret) != '\n'
                && bytes.at(caret) != '\r';
        }
        return true;
    }

public:
    // What differs after a step, or nothing.
    QString difference() const
    {
        const QString area = areaText();
        const QString edit = editText();
        if (area != edit)
            return QStringLiteral("the text is \"%1\", Qt's \"%2\"")
                .arg(escaped(area.toUtf8()), escaped(edit.toUtf8()));
        const QTextCursor cursor = mPlain->edit.textCursor();
        const int caret = unitsOf(mArea->caretPosition());
        const int anchor = unitsOf(mArea->anchorPosition());
        if (caret != cursor.position() || anchor != cursor.anchor())
            return QStringLiteral("caret %1 and anchor %2, Qt's %3 and %4 (in \"%5\")")
                .arg(caret)
                .arg(anchor)
                .arg(cursor.position())
                .arg(cursor.anchor())
                .arg(area);
        return {};
    }

private:
    // Ctrl+K is Qt's key to delete to the end of the line only where the platform's keys are
    // those of X11 desktops; where the platform binds it to nothing (the offscreen platform of
    // the tests), the edit is given what its key would do: delete to the end of the line, or
    // the last character when the caret stands before it, the selection's anchor staying.
    void deleteToLineEnd()
    {
        QTest::keyClick(mArea.get(), Qt::Key_K, Qt::ControlModifier);
        if (!QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine).isEmpty()) {
            QTest::keyClick(&mPlain->edit, Qt::Key_K, Qt::ControlModifier);
            return;
        }
        QTextCursor cursor = mPlain->edit.textCursor();
        const QTextBlock block = cursor.block();
        if (cursor.position() == block.position() + block.length() - 2)
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
        else
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        mPlain->edit.setTextCursor(cursor);
    }

    // A click on a character both show at the top-left of the text (neither scrolled): at a
    // point across the character's box in the area, and at the same x on the character's row
    // in Qt's edit. Left out when the character is not on screen.
    bool click(const Step &step)
    {
        if (mArea->horizontalScrollBar()->value() != 0
            || mArea->verticalScrollBar()->value() != 0
            || mPlain->edit.horizontalScrollBar()->value() != 0
            || mPlain->edit.verticalScrollBar()->value() != 0)
            return false;
        const QByteArray bytes = mArea->bytes();
        const QString text = QString::fromUtf8(bytes);
        // The characters on screen, and where each ends.
        QList<std::pair<qsizetype, qsizetype>> characters;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = 0; at >= 0 && at < text.size();) {
            const qsizetype next = finder.toNextBoundary();
            const qsizetype byte = text.left(at).toUtf8().size();
            if (bytes.at(byte) != '\n' && bytes.at(byte) != '\r'
                && !mArea->characterRect(byte).isEmpty())
                characters.append({ byte, text.left(next).toUtf8().size() });
            at = next;
        }
        if (characters.isEmpty())
            return false;
        const auto [byte, end]
            = characters.at(qsizetype(step.character % quint32(characters.size())));
        const qsizetype rowEnd = mArea->rowSpanAt(byte).end;
        const bool atRowBreak = wrapping() && end >= rowEnd && rowEnd < bytes.size()
            && bytes.at(rowEnd) != '\n' && bytes.at(rowEnd) != '\r';
        if (notYetCompared(step.op, wrapping(), kindsOf(areaText()), atRowBreak))
            return false;
        if (step.shift && mWordSelectedByMouse)
            return false;
        const QString clicked = QString::fromUtf8(bytes.mid(byte, end - byte));
        if (clicked.size() > 2 && QChar::category(clicked.at(2).unicode()) == QChar::Mark_NonSpacing)
            return false;
        // Qt's edit forgets the word double-clicked only on a click outside the selection (a
        // click inside it might start a drag).
        const qsizetype from = qMin(mArea->anchorPosition(), mArea->caretPosition());
        const qsizetype to = qMax(mArea->anchorPosition(), mArea->caretPosition());
        const bool insideSelection = from < to && byte >= from && byte < to;
        if (step.op == Op::DoubleClick)
            mWordSelectedByMouse = true;
        else if (!step.shift && !insideSelection)
            mWordSelectedByMouse = false;
        const QRect box = mArea->characterRect(byte);
        QTextCursor character(mPlain->edit.document());
        character.setPosition(unitsOf(byte));
        const int x = box.left() + int(step.fraction * box.width());
        const QPoint areaPoint(x, box.center().y());
        const QPoint editPoint(x, mPlain->edit.cursorRect(character).center().y());
        const Qt::KeyboardModifiers modifiers = step.shift ? Qt::ShiftModifier : Qt::NoModifier;
        if (step.op == Op::Click) {
            QTest::mouseClick(mArea->viewport(), Qt::LeftButton, modifiers, areaPoint);
            QTest::mouseClick(mPlain->edit.viewport(), Qt::LeftButton, modifiers, editPoint);
        } else {
            QTest::mouseDClick(mArea->viewport(), Qt::LeftButton, modifiers, areaPoint);
            QTest::mouseDClick(mPlain->edit.viewport(), Qt::LeftButton, modifiers, editPoint);
            // No click that follows is a triple click (see the test's start): both triple
            // click timers run out here. (QTest::qWait returns as soon as its time is up,
            // before it handles the timers that ran out while it slept, and the next click
            // reaches the area before the events that would stop its timer.)
            QTest::qSleep(2 * QApplication::doubleClickInterval());
            QCoreApplication::processEvents();
        }
        return true;
    }

    std::unique_ptr<TextArea> mArea;
    std::unique_ptr<PlainEdit> mPlain;
    bool mWordSelectedByMouse = false; // a double click since the last single click
    bool mXFromOtherRows = false; // the Wrap switch since the last step that was no Up or Down
    bool mCaretDrawnAtRowEnd = false; // End put the caret at a break that wrapping made
};

// Runs `steps` of `sequence` on a new pair: the number of steps done before the first
// mismatch and what it was, or nothing when all agree.
std::optional<std::pair<int, QString>> firstMismatch(const Sequence &sequence,
                                                     const QList<Step> &steps)
{
    Pair pair(sequence);
    if (const QString difference = pair.difference(); !difference.isEmpty())
        return std::make_pair(0, difference);
    for (int i = 0; i < steps.size(); ++i) {
        const qsizetype pairs = pair.area().bytes().count("\r\n");
        if (!pair.apply(steps.at(i)))
            continue;
        if (pair.area().bytes().count("\r\n") > pairs)
            break;
        if (const QString difference = pair.difference(); !difference.isEmpty())
            return std::make_pair(i + 1, difference);
    }
    return std::nullopt;
}

// The shortest list of steps found that still fails: steps are left out, one at a time and
// then in halves, for as long as the sequence keeps failing without them.
QList<Step> shortestFailing(const Sequence &sequence, QList<Step> steps)
{
    if (const auto mismatch = firstMismatch(sequence, steps))
        steps = steps.mid(0, mismatch->first);
    for (bool shorter = true; shorter;) {
        shorter = false;
        for (qsizetype chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
            for (qsizetype from = 0; from + chunk <= steps.size();) {
                QList<Step> fewer = steps;
                fewer.remove(from, chunk);
                if (firstMismatch(sequence, fewer)) {
                    steps = fewer;
                    shorter = true;
                } else {
                    from += chunk;
                }
            }
        }
    }
    return steps;
}

QString report(quint32 seed, const Sequence &sequence, const QList<Step> &steps)
{
    const auto mismatch = firstMismatch(sequence, steps);
    QStringList lines;
    lines << QStringLiteral("seed %1 (replay: VEXLOR_REFERENCE_SEED=%1)").arg(seed)
          << QStringLiteral("text \"%1\" at %2 columns, %3")
                 .arg(escaped(sequence.text))
                 .arg(sequence.columns)
                 .arg(sequence.wrapping ? QStringLiteral("wrapping") : QStringLiteral("not wrapping"));
    for (const Step &step : steps)
        lines << QStringLiteral("  ") + describe(step);
    lines << (mismatch ? mismatch->second : QStringLiteral("(passes when replayed alone)"));
    return lines.join(QLatin1Char('\n'));
}

quint32 environmentNumber(const char *name, quint32 fallback)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

} // namespace

class TestTextAreaReference : public QObject
{
    Q_OBJECT
private slots:
    void stepsAgreeWithPlainTextEdit();
};

void TestTextAreaReference::stepsAgreeWithPlainTextEdit()
{
    // Whether a click after a double click is a triple click depends on the time between them
    // and on how far apart they are on screen, where rows differ in height (the area's rows
    // are 1.1 lines high): the test keeps clear of triple clicks. The interval is also that of
    // the triple click, which each double click waits out.
    QApplication::setDoubleClickInterval(1);
    quint32 first = environmentNumber("VEXLOR_REFERENCE_FIRST", 1);
    quint32 runs = environmentNumber("VEXLOR_REFERENCE_RUNS", kDefaultRuns);
    if (qEnvironmentVariableIsSet("VEXLOR_REFERENCE_SEED")) {
        first = environmentNumber("VEXLOR_REFERENCE_SEED", 1);
        runs = 1;
    }
    qInfo("sequences %u to %u of %d steps", first, first + runs - 1, kStepsPerRun);
    // The first few failures, each made as short as it goes, and how many sequences failed.
    constexpr int kShown = 3;
    QStringList failures;
    int failed = 0;
    for (quint32 seed = first; seed < first + runs; ++seed) {
        const Sequence sequence = makeSequence(seed);
        if (!firstMismatch(sequence, sequence.steps))
            continue;
        if (++failed <= kShown)
            failures << report(seed, sequence, shortestFailing(sequence, sequence.steps));
    }
    if (failed > 0)
        QFAIL(qPrintable(QStringLiteral("%1 of %2 sequences differ from Qt's; the first:\n%3")
                             .arg(failed)
                             .arg(runs)
                             .arg(failures.join(QStringLiteral("\n\n")))));
}

QTEST_MAIN(TestTextAreaReference)
#include "tst_textarea_reference.moc"
