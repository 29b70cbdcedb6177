#include "textview/TextArea.h"
#include "textview/TextDocument.h"

#include "TextAreaTesting.h"

#include <QAccessible>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QtTest>
// To play the part of assistive technology: Qt passes notices on only while the platform's
// accessibility is active, and only the platform can switch it on.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <functional>
#include <memory>

namespace {

// What a screen reader would be told, kept from each notice.
struct Notice
{
    QAccessible::Event type = QAccessible::InvalidEvent;
    QObject *object = nullptr;
    int position = -1;
    QString inserted;
    QString removed;
    int cursor = -1;
    int selectionStart = -1;
    int selectionEnd = -1;
};

QList<Notice> gNotices;

void recordNotice(QAccessibleEvent *event)
{
    Notice notice;
    notice.type = event->type();
    notice.object = event->object();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        notice.position = inserted->changePosition();
        notice.inserted = inserted->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        notice.position = removed->changePosition();
        notice.removed = removed->textRemoved();
        break;
    }
    case QAccessible::TextUpdated: {
        const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        notice.position = updated->changePosition();
        notice.inserted = updated->textInserted();
        notice.removed = updated->textRemoved();
        break;
    }
    case QAccessible::TextCaretMoved:
        notice.cursor = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
        break;
    case QAccessible::TextSelectionChanged: {
        const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
        notice.cursor = selection->cursorPosition();
        notice.selectionStart = selection->selectionStart();
        notice.selectionEnd = selection->selectionEnd();
        break;
    }
    default:
        break;
    }
    gNotices.append(notice);
}

QList<Notice> noticesOf(QAccessible::Event type, const QObject *object)
{
    QList<Notice> found;
    for (const Notice &notice : std::as_const(gNotices)) {
        if (notice.type == type && notice.object == object)
            found.append(notice);
    }
    return found;
}

bool isTextChange(QAccessible::Event type)
{
    return type == QAccessible::TextInserted || type == QAccessible::TextRemoved
        || type == QAccessible::TextUpdated;
}

QList<Notice> textChangesOf(const QObject *object)
{
    QList<Notice> found;
    for (const Notice &notice : std::as_const(gNotices)) {
        if (isTextChange(notice.type) && notice.object == object)
            found.append(notice);
    }
    return found;
}

// Whether assistive technology listens, as a screen reader starting or quitting switches it.
bool setListening(bool on)
{
    QPlatformAccessibility *platform
        = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform)
        return false;
    platform->setActive(on);
    return QAccessible::isActive() == on;
}

QAccessibleInterface *accessibleOf(TextArea *area)
{
    return QAccessible::queryAccessibleInterface(area);
}

QAccessibleTextInterface *textOf(TextArea *area)
{
    QAccessibleInterface *accessible = accessibleOf(area);
    return accessible ? accessible->textInterface() : nullptr;
}

} // namespace

class TestTextAreaAccessible : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editableTextRoleAndState();
    void textRanges_data();
    void textRanges();
    void boundaries_data();
    void boundaries();
    void boundariesAsQtTextEditsGiveThem_data();
    void boundariesAsQtTextEditsGiveThem();
    void linesOfAWrappingAreaAreItsRows_data();
    void linesOfAWrappingAreaAreItsRows();
    void rowsOfAWrappingAreaLeaveOutTheLineEnd();
    void rowOfAHugeWrappedLine();
    void boundariesAtTheEdgesOfTheLookedAtText();
    void longLineGivenInPieces();
    void caretFollowsKeys();
    void selections();
    void characterRectsFollowTheText();
    void characterRectsOfClusters_data();
    void characterRectsOfClusters();
    void pointNamesTheCharacterUnderIt_data();
    void pointNamesTheCharacterUnderIt();
    void characterRectsAreOnScreenOnly();
    void edits_data();
    void edits();
    void noticesOfTyping();
    void noticesOfCaretAndSelection();
    void editsWhileNobodyListensToldRightAfterwards();
    void largeChangeToldWithoutItsText();
    void movedDocumentIsToldForItsNewArea();
    void noBoxAtOrPastTheEnd_data();
    void noBoxAtOrPastTheEnd();
    void hiddenAreaIsReadOnlyAndWithoutBoxes_data();
    void hiddenAreaIsReadOnlyAndWithoutBoxes();
    void caretAtMinusOneGoesToTheEnd();
    void caretMovedToldWhereTextChangedAroundIt_data();
    void caretMovedToldWhereTextChangedAroundIt();
};

void TestTextAreaAccessible::initTestCase()
{
    QAccessible::installUpdateHandler(recordNotice);
    QVERIFY(setListening(true));
}

void TestTextAreaAccessible::init()
{
    QVERIFY(setListening(true));
    gNotices.clear();
}

void TestTextAreaAccessible::cleanup()
{
    gNotices.clear();
}

void TestTextAreaAccessible::editableTextRoleAndState()
{
    const auto area = focusedArea(QByteArray("text"));
    QAccessibleInterface *accessible = accessibleOf(area.get());
    QVERIFY(accessible);
    QCOMPARE(accessible->object(), area.get());
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->textInterface());
    QVERIFY(accessible->editableTextInterface());
    const QAccessible::State state = accessible->state();
    QVERIFY(state.editable);
    QVERIFY(!state.readOnly);
    QVERIFY(state.multiLine);
    QVERIFY(state.selectableText);
    QVERIFY(state.focusable);
    QVERIFY(state.focused);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("text"));
}

void TestTextAreaAccessible::textRanges_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ascii") << QByteArray("hello world") << 11 << 6 << 11 << QStringLiteral("world");
    // "h\u00e9llo \u20ac": two- and three-byte characters, one UTF-16 unit each.
    QTest::newRow("multibyte") << QByteArray("h\xC3\xA9llo \xE2\x82\xAC") << 7 << 1 << 7
                               << QString::fromUtf8("\xC3\xA9llo \xE2\x82\xAC");
    // A four-byte emoji is two UTF-16 units.
    QTest::newRow("emoji") << QByteArray("a\xF0\x9F\x98\x80"
                                         "b")
                           << 4 << 1 << 3 << QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("after emoji") << QByteArray("a\xF0\x9F\x98\x80"
                                               "bc")
                                 << 5 << 3 << 5 << QStringLiteral("bc");
    QTest::newRow("CRLF and lone CR kept")
        << QByteArray("a\r\nb\rc") << 6 << 1 << 5 << QStringLiteral("\r\nb\r");
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << 3 << 0 << 3
                              << QString::fromUtf8("a\0b", 3);
    QTest::newRow("empty range") << QByteArray("abc") << 3 << 2 << 2 << QString();
    QTest::newRow("empty text") << QByteArray() << 0 << 0 << 0 << QString();
    // A loaded file's byte-order mark is shown as the first character and counted like one.
    QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBF"
                                                         "ab")
                                           << 3 << 0 << 2 << (QChar(0xFEFF) + QStringLiteral("a"));
    // A sequence cut short by the end of the text: each of its bytes is a character.
    QTest::newRow("cut short at the end")
        << QByteArray("ab\xE2\x82") << 4 << 1 << 4 << QStringLiteral("b\uFFFD\uFFFD");
    QTest::newRow("stray bytes") << QByteArray("\xC3\xA9\x80[\xA0]\xF0\x90\x80\x80\x80") << 8 << 1
                                 << 8 << QStringLiteral("\uFFFD[\uFFFD]\U00010000\uFFFD");
}

void TestTextAreaAccessible::textRanges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);

    const auto area = shownArea(bytes);
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    QCOMPARE(text->characterCount(), count);
    QCOMPARE(text->text(start, end), expected);
    // Every character, a leading byte-order mark included (QString::fromUtf8 would drop it), a
    // sequence cut short at the end too (U+FFFD a byte).
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom
                               | QStringDecoder::Flag::Stateless);
    const QString whole = decoder.decode(bytes);
    QCOMPARE(whole.size(), count);
    QCOMPARE(text->text(0, count), whole);
    QCOMPARE(accessibleOf(area.get())->text(QAccessible::Value), whole);
}

void TestTextAreaAccessible::boundaries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("side"); // -1 before, 0 at, 1 after
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    const QByteArray emoji("a\xF0\x9F\x98\x80"
                           "b");
    QTest::newRow("char at emoji") << emoji << 1 << int(QAccessible::CharBoundary) << 0
                                   << QString::fromUtf8("\xF0\x9F\x98\x80") << 1 << 3;
    QTest::newRow("char after emoji")
        << emoji << 1 << int(QAccessible::CharBoundary) << 1 << QStringLiteral("b") << 3 << 4;
    // "e" with a combining acute accent is one character for the reader.
    QTest::newRow("char at cluster")
        << QByteArray("e\xCC\x81x") << 0 << int(QAccessible::CharBoundary) << 0
        << QString::fromUtf8("e\xCC\x81") << 0 << 2;
    QTest::newRow("word at") << QByteArray("one two three") << 5 << int(QAccessible::WordBoundary)
                             << 0 << QStringLiteral("two") << 4 << 7;
    QTest::newRow("word at, after two-byte characters")
        << QByteArray("\xC3\xA9\xC3\xA9 w\xC3\xB6rd end") << 4 << int(QAccessible::WordBoundary)
        << 0 << QString::fromUtf8("w\xC3\xB6rd") << 3 << 7;
    // Far into a text of two-byte characters, beyond any window kept around the start.
    QByteArray far;
    for (int i = 0; i < 20000; ++i)
        far += "\xC3\xA9";
    far += " target tail";
    QTest::newRow("word at a CJK character")
        << QByteArray("Hello \xC3\xA9 \xC3\x9F \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
                      "\xF0\x9F\x98\x80 end")
        << 10 << int(QAccessible::WordBoundary) << 0
        << QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E") << 10 << 13;
    QTest::newRow("word far into the text") << far << 20003 << int(QAccessible::WordBoundary) << 0
                                            << QStringLiteral("target") << 20001 << 20007;
    const QByteArray lines("ab\r\ncd\ref");
    QTest::newRow("line at, CR end")
        << lines << 4 << int(QAccessible::LineBoundary) << 0 << QStringLiteral("cd\r") << 4 << 7;
    QTest::newRow("line before, CRLF end")
        << lines << 4 << int(QAccessible::LineBoundary) << -1 << QStringLiteral("ab\r\n") << 0 << 4;
    QTest::newRow("line after, last")
        << lines << 4 << int(QAccessible::LineBoundary) << 1 << QStringLiteral("ef") << 7 << 9;
    QTest::newRow("no line before the first")
        << lines << 1 << int(QAccessible::LineBoundary) << -1 << QString() << -1 << -1;
    QTest::newRow("line after emoji line")
        << QByteArray("\xF0\x9F\x98\x80\nxy") << 0 << int(QAccessible::LineBoundary) << 1
        << QStringLiteral("xy") << 3 << 5;
    // A lone CR ends a line as LF does: words and sentences end before it, as in Qt's text
    // edits (which hold it as a paragraph's end).
    QTest::newRow("sentence at, a lone CR last")
        << QByteArray("ab\r") << 0 << int(QAccessible::SentenceBoundary) << 0
        << QStringLiteral("ab") << 0 << 2;
    QTest::newRow("sentence at, before a lone CR")
        << QByteArray("Hi yo\rNext one") << 3 << int(QAccessible::SentenceBoundary) << 0
        << QStringLiteral("Hi yo") << 0 << 5;
    QTest::newRow("sentence after, over a lone CR")
        << QByteArray("Hi yo\rNext one") << 1 << int(QAccessible::SentenceBoundary) << 1
        << QStringLiteral("Next one") << 6 << 14;
    QTest::newRow("word at a lone CR after a blank")
        << QByteArray("ab \rcd") << 3 << int(QAccessible::WordBoundary) << 0 << QString() << 3 << 3;
    QTest::newRow("word after, over a lone CR")
        << QByteArray("ab \r cd") << 0 << int(QAccessible::WordBoundary) << 1 << QString() << 3
        << 3;
    QTest::newRow("whole text") << lines << 2 << int(QAccessible::NoBoundary) << 0
                                << QString::fromLatin1(lines) << 0 << 9;
}

void TestTextAreaAccessible::boundaries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(int, side);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);

    const auto area = shownArea(bytes);
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    int foundStart = -2;
    int foundEnd = -2;
    const auto type = QAccessible::TextBoundaryType(boundary);
    const QString found = side < 0 ? text->textBeforeOffset(offset, type, &foundStart, &foundEnd)
        : side == 0                ? text->textAtOffset(offset, type, &foundStart, &foundEnd)
                                   : text->textAfterOffset(offset, type, &foundStart, &foundEnd);
    QCOMPARE(found, expected);
    QCOMPARE(foundStart, start);
    QCOMPARE(foundEnd, end);
    if (start >= 0)
        QCOMPARE(text->text(start, end), expected);
}

namespace {

struct Answer
{
    QString text;
    int start = -1;
    int end = -1;
    bool operator==(const Answer &) const = default;
};

QString describe(const Answer &answer)
{
    return QStringLiteral("[%1, %2) \"%3\"").arg(answer.start).arg(answer.end).arg(answer.text);
}

// Fails with where it happened and both answers when `found` is not `expected`.
#define COMPARE_ANSWER(found, expected, where)                                                     \
    do {                                                                                           \
        const Answer found_ = (found);                                                             \
        const Answer expected_ = (expected);                                                       \
        QVERIFY2(found_ == expected_,                                                              \
                 qPrintable(QStringLiteral("%1: got %2, want %3")                                  \
                                .arg(where, describe(found_), describe(expected_))));              \
    } while (false)

enum class Side { Before, At, After };

Answer ask(QAccessibleTextInterface *text, Side side, int offset,
           QAccessible::TextBoundaryType type)
{
    Answer answer;
    switch (side) {
    case Side::Before:
        answer.text = text->textBeforeOffset(offset, type, &answer.start, &answer.end);
        break;
    case Side::At:
        answer.text = text->textAtOffset(offset, type, &answer.start, &answer.end);
        break;
    case Side::After:
        answer.text = text->textAfterOffset(offset, type, &answer.start, &answer.end);
        break;
    }
    return answer;
}

// The first unit after `at` that is not `at` again, from the units a plain text edit gives at
// each offset: where it answers the same unit after an offset, the area moves on.
Answer unitAfter(const std::function<Answer(int)> &unitAt, const Answer &at, int count)
{
    for (int probe = at.end; probe <= count; ++probe) {
        const Answer unit = unitAt(probe);
        if (unit != at)
            return unit;
    }
    return {};
}

} // namespace

void TestTextAreaAccessible::boundariesAsQtTextEditsGiveThem_data()
{
    QTest::addColumn<QString>("text");
    // Where a screen reader asks after each key at the end of the text, at a lone sign, at the
    // end of a sentence, and in every script a word can be in.
    QTest::newRow("end of a word") << QStringLiteral("abc");
    QTest::newRow("two letters") << QStringLiteral("xx");
    QTest::newRow("a blank") << QStringLiteral(" ");
    QTest::newRow("a sign") << QStringLiteral("!");
    QTest::newRow("a line end") << QStringLiteral("\n");
    QTest::newRow("two sentences") << QStringLiteral("Hi. Yo");
    QTest::newRow("scripts") << QString::fromUtf8("Hello \xC3\xA9 \xC3\x9F \xE6\x97\xA5\xE6\x9C\xAC"
                                                  "\xE8\xAA\x9E \xF0\x9F\x98\x80 end");
    QTest::newRow("signs and lines")
        << QStringLiteral("one  two, three-four\n\nnext (line). Yes?ok\n\tx.y 'q'\n");
    QTest::newRow("clusters") << QString::fromUtf8("e\xCC\x81x a\xE2\x80\x8D"
                                                   "b \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA!");
}

// Every offset of the text, every kind of boundary, before, at and after the offset: the
// answers of a QPlainTextEdit holding the same text, and each question returns at once (a
// lookup that never returns makes this test time out). Two deliberate differences: a line
// comes with its line end, and where the plain text edit answers the unit at the offset again
// as the one before or after it (before the first, after the last, after a word that blanks
// follow), the area answers the next unit or none, so that a reader walking the text by
// "after" moves on.
void TestTextAreaAccessible::boundariesAsQtTextEditsGiveThem()
{
    QFETCH(QString, text);
    QPlainTextEdit plain;
    plain.setPlainText(text);
    QAccessibleTextInterface *reference
        = QAccessible::queryAccessibleInterface(&plain)->textInterface();
    QVERIFY(reference);
    const auto area = shownArea(text.toUtf8());
    QAccessibleTextInterface *accessible = textOf(area.get());
    QVERIFY(accessible);
    const int count = int(text.size());
    QCOMPARE(accessible->characterCount(), count);

    const QAccessible::TextBoundaryType types[]
        = { QAccessible::CharBoundary,      QAccessible::WordBoundary,
            QAccessible::SentenceBoundary,  QAccessible::LineBoundary,
            QAccessible::ParagraphBoundary, QAccessible::NoBoundary };
    for (QAccessible::TextBoundaryType type : types) {
        const bool lines
            = type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary;
        // The plain text edit's unit at an offset; its lines are the paragraphs (in a wide
        // area that does not wrap), and they come here with their line end. The offset -1
        // stands for the end of the text.
        const auto unitAt = [&](int offset) {
            Answer unit = ask(reference, Side::At, offset < 0 ? count : offset,
                              lines ? QAccessible::ParagraphBoundary : type);
            if (lines && unit.end < count) {
                unit.text += text.at(unit.end);
                ++unit.end;
            }
            return unit;
        };
        for (int offset = -1; offset <= count; ++offset) {
            const QString where = QStringLiteral("boundary %1, offset %2").arg(type).arg(offset);
            const Answer at = unitAt(offset);
            COMPARE_ANSWER(ask(accessible, Side::At, offset, type), at, where);

            Answer before = ask(reference, Side::Before, offset < 0 ? count : offset, type);
            if (lines && before.start >= 0)
                before = unitAt(before.start);
            if (before == at)
                before = Answer();
            COMPARE_ANSWER(ask(accessible, Side::Before, offset, type), before, where);

            const Answer after
                = type == QAccessible::NoBoundary ? Answer() : unitAfter(unitAt, at, count);
            COMPARE_ANSWER(ask(accessible, Side::After, offset, type), after, where);
        }
    }
}

void TestTextAreaAccessible::linesOfAWrappingAreaAreItsRows_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("words that wrap") << QByteArray("one two three four five six");
    QTest::newRow("a word wider than a row") << QByteArray("abcdefghijklmnopqrstu vw");
    QTest::newRow("a row just full") << QByteArray("abcdefghij klmnopqrst");
    QTest::newRow("hanging spaces") << QByteArray("ab      cd   ef        gh ");
    QTest::newRow("tabs") << QByteArray("a\tb\tc d e f\t\tg");
    QTest::newRow("a break after a hyphen") << QByteArray("well-known self-contained");
    QTest::newRow("a no-break space") << QByteArray("abcd efgh\xC2\xA0ijklmnop qr");
    QTest::newRow("Hebrew and Latin")
        << QByteArray("abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C"
                      "\xD7\x9D xyz uvw");
    QTest::newRow("empty lines") << QByteArray("one two three\n\nfour five six seven\n");
}

// In a wrapping area a line is a row on screen, as a screen reader reads it on Up and Down: the
// answers of Qt's own text edit of the same font and width, at every offset, except where it
// answers the row at the offset again as the one before or after it.
void TestTextAreaAccessible::linesOfAWrappingAreaAreItsRows()
{
    QFETCH(QByteArray, text);
    const int columns = 10;
    const auto area = wrappingArea(text, columns);
    const PlainEdit plain(text, area->font(), columns);
    QAccessibleTextInterface *reference
        = QAccessible::queryAccessibleInterface(const_cast<QPlainTextEdit *>(&plain.edit))
              ->textInterface();
    QVERIFY(reference);
    QAccessibleTextInterface *accessible = textOf(area.get());
    QVERIFY(accessible);
    const int count = int(plain.text.size());
    QCOMPARE(accessible->characterCount(), count);

    const auto rowAt = [&](int offset) {
        return ask(reference, Side::At, offset < 0 ? count : offset, QAccessible::LineBoundary);
    };
    for (int offset = -1; offset <= count; ++offset) {
        const QString where = QStringLiteral("offset %1").arg(offset);
        const Answer at = rowAt(offset);
        COMPARE_ANSWER(ask(accessible, Side::At, offset, QAccessible::LineBoundary), at, where);
        Answer before
            = ask(reference, Side::Before, offset < 0 ? count : offset, QAccessible::LineBoundary);
        if (before == at)
            before = Answer();
        COMPARE_ANSWER(ask(accessible, Side::Before, offset, QAccessible::LineBoundary), before,
                       where);
        COMPARE_ANSWER(ask(accessible, Side::After, offset, QAccessible::LineBoundary),
                       unitAfter(rowAt, at, count), where);
    }
}

// Qt's text edit holds no CR LF: the rows of lines that end in one, or in a lone CR, stop
// before it as well; a paragraph still comes with its line end.
void TestTextAreaAccessible::rowsOfAWrappingAreaLeaveOutTheLineEnd()
{
    const auto area = wrappingArea("ab\r\ncd\ref", 10);
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    const auto line = [&](Side side, int offset) {
        return ask(text, side, offset, QAccessible::LineBoundary);
    };
    COMPARE_ANSWER(line(Side::At, 2), (Answer { QStringLiteral("ab"), 0, 2 }),
                   QStringLiteral("at the CR"));
    COMPARE_ANSWER(line(Side::At, 3), (Answer { QStringLiteral("ab"), 0, 2 }),
                   QStringLiteral("at the LF"));
    COMPARE_ANSWER(line(Side::After, 0), (Answer { QStringLiteral("cd"), 4, 6 }),
                   QStringLiteral("after"));
    COMPARE_ANSWER(line(Side::Before, 4), (Answer { QStringLiteral("ab"), 0, 2 }),
                   QStringLiteral("before"));
    COMPARE_ANSWER(line(Side::At, 6), (Answer { QStringLiteral("cd"), 4, 6 }),
                   QStringLiteral("at a lone CR"));
    COMPARE_ANSWER(line(Side::After, 6), (Answer { QStringLiteral("ef"), 7, 9 }),
                   QStringLiteral("after it"));
    COMPARE_ANSWER(line(Side::Before, 7), (Answer { QStringLiteral("cd"), 4, 6 }),
                   QStringLiteral("before it"));
    COMPARE_ANSWER(line(Side::After, -1), Answer(), QStringLiteral("after the last"));
    COMPARE_ANSWER(ask(text, Side::At, 4, QAccessible::ParagraphBoundary),
                   (Answer { QStringLiteral("cd\r"), 4, 7 }), QStringLiteral("paragraph"));
}

// Deep in a line of megabytes of words, the row at an offset and the rows next to it are
// exactly those on screen: the same whole words as the first row, at multiples of its length.
void TestTextAreaAccessible::rowOfAHugeWrappedLine()
{
    const auto area = wrappingArea(QByteArray("word ").repeated(400000), 40);
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    const Answer first = ask(text, Side::At, 0, QAccessible::LineBoundary);
    const int words = (first.end + 1) / 5;
    QVERIFY2(words > 1 && first.end <= 40, qPrintable(describe(first)));
    const QString row = QStringLiteral("word ").repeated(words).chopped(1);
    COMPARE_ANSWER(first, (Answer { row, 0, 5 * words - 1 }), QStringLiteral("first"));
    const int offset = 1000001;
    const int start = offset - offset % (5 * words);
    const auto rowFrom = [&](int from) {
        return Answer { row, from, from + 5 * words - 1 };
    };
    COMPARE_ANSWER(ask(text, Side::At, offset, QAccessible::LineBoundary), rowFrom(start),
                   QStringLiteral("at"));
    COMPARE_ANSWER(ask(text, Side::At, start + 5 * words - 1, QAccessible::LineBoundary),
                   rowFrom(start), QStringLiteral("at its hanging blank"));
    COMPARE_ANSWER(ask(text, Side::Before, offset, QAccessible::LineBoundary),
                   rowFrom(start - 5 * words), QStringLiteral("before"));
    COMPARE_ANSWER(ask(text, Side::After, offset, QAccessible::LineBoundary),
                   rowFrom(start + 5 * words), QStringLiteral("after"));
}

void TestTextAreaAccessible::boundariesAtTheEdgesOfTheLookedAtText()
{
    // Only a few KiB around the offset are looked at: units near the edges of that stretch
    // are still the plain text edit's, and a word longer than the stretch is given in part.
    QString text;
    for (int i = 0; i < 1500; ++i)
        text += QStringLiteral("Ab cd. ");
    text += QString(10000, u'x') + QStringLiteral(" end");
    QPlainTextEdit plain;
    plain.setPlainText(text);
    QAccessibleTextInterface *reference
        = QAccessible::queryAccessibleInterface(&plain)->textInterface();
    const auto area = shownArea(text.toUtf8());
    QAccessibleTextInterface *accessible = textOf(area.get());
    QVERIFY(accessible);
    for (int edge : { 4096, 8192, 10500 - 4096 }) {
        for (int offset = edge - 9; offset <= edge + 9; ++offset) {
            for (auto type : { QAccessible::CharBoundary, QAccessible::WordBoundary,
                               QAccessible::SentenceBoundary }) {
                const QString where = QStringLiteral("type %1 at %2").arg(type).arg(offset);
                COMPARE_ANSWER(ask(accessible, Side::At, offset, type),
                               ask(reference, Side::At, offset, type), where);
                COMPARE_ANSWER(ask(accessible, Side::Before, offset, type),
                               ask(reference, Side::Before, offset, type), where);
            }
        }
    }
    const int inLongWord = 10500 + 5000;
    const Answer piece = ask(accessible, Side::At, inLongWord, QAccessible::WordBoundary);
    QVERIFY(piece.start <= inLongWord && inLongWord <= piece.end);
    QVERIFY(piece.end - piece.start < 10000);
    QCOMPARE(piece.text, QString(piece.end - piece.start, u'x'));
    const Answer next = ask(accessible, Side::After, inLongWord, QAccessible::WordBoundary);
    QCOMPARE(next.text, QStringLiteral("end"));
    QCOMPARE(next.start, int(text.size()) - 3);
    const Answer previous = ask(accessible, Side::Before, inLongWord, QAccessible::WordBoundary);
    QCOMPARE(previous.text, QStringLiteral("."));
    QCOMPARE(previous.start, 10498);
}

void TestTextAreaAccessible::longLineGivenInPieces()
{
    // A screen reader asking for the line at the caret of a line of any length gets the piece
    // around the caret, not the whole line converted.
    const int length = 300000;
    const auto area = shownArea(QByteArray(length, 'a') + "\nnext");
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    int start = -1;
    int end = -1;
    const QString piece = text->textAtOffset(length / 2, QAccessible::LineBoundary, &start, &end);
    QVERIFY(start <= length / 2 && length / 2 < end);
    QVERIFY(end - start < length);
    QCOMPARE(piece.size(), end - start);

    QCOMPARE(text->textAfterOffset(length / 2, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("next"));
    QCOMPARE(start, length + 1);
    const QString before
        = text->textBeforeOffset(length + 2, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(end, length + 1);
    QVERIFY(end - start < length);
    QVERIFY(before.endsWith(QStringLiteral("aa\n")));
}

void TestTextAreaAccessible::caretFollowsKeys()
{
    // a, \u00e9 (2 bytes), an emoji (4 bytes, 2 units), b, newline, x
    const auto area = focusedArea(QByteArray("a\xC3\xA9\xF0\x9F\x98\x80"
                                             "b\nx"));
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    QCOMPARE(text->cursorPosition(), 0);
    const QList<int> expected { 1, 2, 4, 5, 6, 7 };
    for (int position : expected) {
        gNotices.clear();
        QTest::keyClick(area.get(), Qt::Key_Right);
        QCOMPARE(text->cursorPosition(), position);
        const QList<Notice> moved = noticesOf(QAccessible::TextCaretMoved, area.get());
        QVERIFY(!moved.isEmpty());
        QCOMPARE(moved.last().cursor, position);
    }
    QTest::keyClick(area.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(text->cursorPosition(), 0);

    // Setting it from assistive technology moves the area's caret.
    text->setCursorPosition(4);
    QCOMPARE(area->caretPosition(), qsizetype(7));
    QCOMPARE(area->anchorPosition(), qsizetype(7));
}

void TestTextAreaAccessible::selections()
{
    const auto area = focusedArea(QByteArray("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 end"));
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    QCOMPARE(text->selectionCount(), 0);

    text->setSelection(0, 1, 6);
    QCOMPARE(area->anchorPosition(), qsizetype(2));
    QCOMPARE(area->caretPosition(), qsizetype(10));
    QCOMPARE(area->selectedBytes(), QByteArray("t\xC3\xA9 \xF0\x9F\x98\x80"));
    QCOMPARE(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 6);
    QCOMPARE(text->cursorPosition(), 6);

    // Made with the keyboard, backwards: the range is still given start first.
    area->setSelection(10, 10);
    QTest::keyClick(area.get(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(area.get(), Qt::Key_Left, Qt::ShiftModifier);
    text->selection(0, &start, &end);
    QCOMPARE(start, 3);
    QCOMPARE(end, 6);
    QCOMPARE(text->cursorPosition(), 3);

    // One selection at a time: a new one takes the old one's place.
    text->addSelection(0, 2);
    QCOMPARE(text->selectionCount(), 1);
    QCOMPARE(area->selectedBytes(), QByteArray("\xC3\xA9t"));

    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    QVERIFY(!area->hasSelectedText());
    QCOMPARE(area->bytes(), QByteArray("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 end"));

    // A stray byte is a character: the caret goes before it, not before the byte ahead of it.
    area->setBytes(QByteArray("[\xA0["));
    text->setCursorPosition(1);
    QCOMPARE(area->caretPosition(), qsizetype(1));
    QCOMPARE(text->cursorPosition(), 1);
}

void TestTextAreaAccessible::characterRectsFollowTheText()
{
    // ASCII, two-byte, a wide character, an emoji, ASCII again; then a second line.
    const QByteArray firstLine("ab\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80xy");
    const auto area = shownArea(firstLine + "\nnext");
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    const QRect viewport(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());

    // UTF-16 offsets of the first line's characters (the emoji takes two units).
    const QList<int> offsets { 0, 1, 2, 3, 4, 6, 7 };
    QRect previous;
    for (int offset : offsets) {
        const QRect rect = text->characterRect(offset);
        QVERIFY2(!rect.isEmpty(), qPrintable(QString::number(offset)));
        QVERIFY2(viewport.contains(rect.center()), qPrintable(QString::number(offset)));
        if (!previous.isNull()) {
            // Each character has a box of its own, right of the one before, on the same row.
            QVERIFY2(rect.left() >= previous.right(), qPrintable(QString::number(offset)));
            QCOMPARE(rect.top(), previous.top());
        }
        QCOMPARE(text->offsetAtPoint(rect.center()), offset);
        previous = rect;
    }
    // The second line is below the first (its last letter: the text's end is no character).
    const QRect below = text->characterRect(12);
    QVERIFY(!below.isEmpty());
    QVERIFY(below.top() >= text->characterRect(0).bottom());
    QCOMPARE(text->offsetAtPoint(below.center()), 12);

    // Screen coordinates: moving the window moves the boxes with it.
    const QRect before = text->characterRect(1);
    area->move(area->pos() + QPoint(37, 23));
    QTRY_COMPARE(text->characterRect(1), before.translated(37, 23));
    QCOMPARE(text->offsetAtPoint(viewport.topLeft() - QPoint(50, 50)), -1);
}

void TestTextAreaAccessible::pointNamesTheCharacterUnderIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrapping");
    // Right-to-left words that end a line: the last letter stands where the line ends.
    QTest::newRow("Arabic line, then digits") << QStringLiteral(" مرحبا\n123") << false;
    QTest::newRow("Latin, then Arabic at the end") << QStringLiteral("\tabc123مرحبا\n") << false;
    QTest::newRow("Hebrew at the text's end") << QStringLiteral("abc שלום") << false;
    QTest::newRow("wrapped, Arabic at the end") << QStringLiteral("éabcשלום abcمرحبا") << true;
    // Qt's hit test stops short of a left-to-right word's letters in a right-to-left row.
    QTest::newRow("wrapped, Latin word in a right-to-left row")
        << QStringLiteral("שלום  abc مرحباé") << true;
    QTest::newRow("wrapped, Hebrew after digits") << QStringLiteral(" مرحبا\n123שלום") << true;
}

void TestTextAreaAccessible::pointNamesTheCharacterUnderIt()
{
    // The middle of each character's box names that character.
    QFETCH(QString, text);
    QFETCH(bool, wrapping);
    const auto area = wrapping ? wrappingArea(text.toUtf8(), 10) : shownArea(text.toUtf8());
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QAccessibleTextInterface *accessible = textOf(area.get());
    QVERIFY(accessible);
    for (int offset = 0; offset < text.size(); ++offset) {
        if (text.at(offset).isSpace())
            continue;
        const QRect box = accessible->characterRect(offset);
        QVERIFY2(box.width() > 2, qPrintable(QString::number(offset)));
        QCOMPARE(accessible->offsetAtPoint(box.center()), offset);
    }
}

void TestTextAreaAccessible::characterRectsOfClusters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("cluster"); // UTF-16 offset of the cluster's first character
    QTest::addColumn<int>("inside"); // UTF-16 offset of a later character of the same cluster

    QTest::newRow("combining acute") << QByteArray("xa\xCC\x81"
                                                   "b")
                                     << 1 << 2;
    QTest::newRow("two marks on a wide character")
        << QByteArray("x\xE6\x97\xA5\xCC\x81\xCC\xA3y") << 1 << 3;
    QTest::newRow("letter after a joiner") << QByteArray("-X\xE2\x80\x8D"
                                                         "a")
                                           << 1 << 3;
    QTest::newRow("second regional indicator")
        << QByteArray("-\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA") << 1 << 3;
}

void TestTextAreaAccessible::characterRectsOfClusters()
{
    // A character drawn as part of a cluster has the cluster's box, the one its base has.
    QFETCH(QByteArray, bytes);
    QFETCH(int, cluster);
    QFETCH(int, inside);
    const auto area = shownArea(bytes);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    const QRect base = text->characterRect(cluster);
    QVERIFY(!base.isEmpty());
    QCOMPARE(text->characterRect(inside), base);
    // The character before the cluster has a box of its own, left of it.
    QVERIFY(text->characterRect(0).right() < base.left());
}

void TestTextAreaAccessible::characterRectsAreOnScreenOnly()
{
    QByteArray text;
    for (int line = 0; line < 400; ++line)
        text += "line " + QByteArray::number(line) + '\n';
    const auto area = shownArea(text);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QAccessibleTextInterface *accessible = textOf(area.get());
    QVERIFY(accessible);
    const int far = int(text.indexOf("line 390"));
    QVERIFY(!accessible->characterRect(0).isEmpty());
    QVERIFY(accessible->characterRect(far).isEmpty());

    // Scrolled there, it is on screen and the start is not.
    accessible->scrollToSubstring(far, far + 8);
    QCOMPARE(accessible->cursorPosition(), far);
    QVERIFY(!accessible->characterRect(far).isEmpty());
    QVERIFY(accessible->characterRect(0).isEmpty());
}

void TestTextAreaAccessible::edits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("delete emoji") << QByteArray("a\xF0\x9F\x98\x80"
                                                "b")
                                  << 1 << 3 << QString() << QByteArray("ab");
    QTest::newRow("insert wide character after two-byte one")
        << QByteArray("\xC3\xA9z") << 1 << 1 << QString::fromUtf8("\xE6\xBC\xA2")
        << QByteArray("\xC3\xA9\xE6\xBC\xA2z");
    QTest::newRow("replace keeps CRLF")
        << QByteArray("x\xC3\xA9y") << 1 << 2 << QStringLiteral("\r\n\r") << QByteArray("x\r\n\ry");
    // A stray byte is a character of its own: the bytes before it stay.
    QTest::newRow("delete the stray byte after a cut-short sequence")
        << QByteArray("\xE2\x82") << 1 << 2 << QString() << QByteArray("\xE2");
    QTest::newRow("delete the stray byte after a two-byte character")
        << QByteArray("\xC3\xA9\x80") << 1 << 2 << QString() << QByteArray("\xC3\xA9");
    QTest::newRow("insert after a four-byte character, before a stray byte")
        << QByteArray("\xF0\x90\x80\x80\x80") << 2 << 2 << QStringLiteral("X")
        << QByteArray("\xF0\x90\x80\x80X\x80");
}

void TestTextAreaAccessible::edits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, inserted);
    QFETCH(QByteArray, expected);

    // The same edit through each of the three operations that can make it.
    for (int operation = 0; operation < 3; ++operation) {
        if (operation == 1 && start != end)
            continue; // insertText() inserts only
        if (operation == 0 && !inserted.isEmpty())
            continue; // deleteText() removes only
        const auto area = shownArea(bytes);
        QAccessibleEditableTextInterface *editable
            = accessibleOf(area.get())->editableTextInterface();
        QVERIFY(editable);
        QSignalSpy userChanged(area.get(), &TextArea::userTextChanged);
        gNotices.clear();
        if (operation == 0)
            editable->deleteText(start, end);
        else if (operation == 1)
            editable->insertText(start, inserted);
        else
            editable->replaceText(start, end, inserted);
        QCOMPARE(area->bytes(), expected);
        QCOMPARE(userChanged.count(), 1);
        QVERIFY(!textChangesOf(area.get()).isEmpty());
        // A user's edit: it can be undone.
        QVERIFY(area->isUndoAvailable());
        area->undo();
        QCOMPARE(area->bytes(), bytes);
    }
}

void TestTextAreaAccessible::noticesOfTyping()
{
    const auto area = focusedArea(QByteArray("a\xF0\x9F\x98\x80"));
    QVERIFY(textOf(area.get()));
    area->setSelection(5, 5);

    gNotices.clear();
    QTest::keyClicks(area.get(), QStringLiteral("x"));
    QList<Notice> changes = textChangesOf(area.get());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).type, QAccessible::TextInserted);
    QCOMPARE(changes.at(0).position, 3);
    QCOMPARE(changes.at(0).inserted, QStringLiteral("x"));

    // Backspace over "x", then over the emoji: the removed length is in UTF-16 units.
    const QList<std::pair<int, int>> removals { { 3, 1 }, { 1, 2 } };
    for (const auto &[position, length] : removals) {
        gNotices.clear();
        QTest::keyClick(area.get(), Qt::Key_Backspace);
        changes = textChangesOf(area.get());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).type, QAccessible::TextRemoved);
        QCOMPARE(changes.at(0).position, position);
        QCOMPARE(changes.at(0).removed.size(), length);
    }
    QCOMPARE(area->bytes(), QByteArray("a"));

    // Typing over a selection replaces it.
    area->setBytes(QByteArray("\xC3\xA9\xC3\xA9\xC3\xA9"));
    area->setSelection(2, 6);
    gNotices.clear();
    typeText(area.get(), QString::fromUtf8("\xE2\x82\xAC"));
    QCOMPARE(area->bytes(), QByteArray("\xC3\xA9\xE2\x82\xAC"));
    changes = textChangesOf(area.get());
    QVERIFY(!changes.isEmpty());
    int removed = 0;
    QString added;
    for (const Notice &change : std::as_const(changes)) {
        QCOMPARE(change.position, 1);
        removed += int(change.removed.size());
        added += change.inserted;
    }
    QCOMPARE(removed, 2);
    QCOMPARE(added, QString::fromUtf8("\xE2\x82\xAC"));

    // A text set from code is told as a whole.
    gNotices.clear();
    area->setBytes(QByteArray("new"));
    changes = textChangesOf(area.get());
    QVERIFY(!changes.isEmpty());
    QCOMPARE(changes.last().position, 0);
    QCOMPARE(changes.last().inserted, QStringLiteral("new"));
}

void TestTextAreaAccessible::noticesOfCaretAndSelection()
{
    const auto area = focusedArea(QByteArray("\xC3\xA9t\xC3\xA9"));
    QVERIFY(textOf(area.get()));

    gNotices.clear();
    QTest::keyClick(area.get(), Qt::Key_End);
    QList<Notice> moved = noticesOf(QAccessible::TextCaretMoved, area.get());
    QVERIFY(!moved.isEmpty());
    QCOMPARE(moved.last().cursor, 3);

    gNotices.clear();
    QTest::keyClick(area.get(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(area.get(), Qt::Key_Left, Qt::ShiftModifier);
    const QList<Notice> selected = noticesOf(QAccessible::TextSelectionChanged, area.get());
    QVERIFY(!selected.isEmpty());
    QCOMPARE(selected.last().selectionStart, 1);
    QCOMPARE(selected.last().selectionEnd, 3);
    QCOMPARE(selected.last().cursor, 1);

    gNotices.clear();
    area->selectAll();
    QVERIFY(!noticesOf(QAccessible::TextSelectionChanged, area.get()).isEmpty());
    QCOMPARE(noticesOf(QAccessible::TextSelectionChanged, area.get()).last().selectionEnd, 3);
}

void TestTextAreaAccessible::editsWhileNobodyListensToldRightAfterwards()
{
    const auto area = focusedArea(QByteArray("quiet"));
    QVERIFY(textOf(area.get()));
    QCOMPARE(textOf(area.get())->characterCount(), 5);
    QVERIFY(setListening(false));
    typeText(area.get(), QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80"));
    area->setBytes(QByteArray("from code"));
    QVERIFY(setListening(true));
    QCOMPARE(area->bytes(), QByteArray("from code"));

    // The edits not told leave no stale length behind: the next removal is told with its
    // length, or as a change of unknown extent.
    area->setSelection(0, 4);
    gNotices.clear();
    QTest::keyClick(area.get(), Qt::Key_Delete);
    QList<Notice> changes = textChangesOf(area.get());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).position, 0);
    if (changes.at(0).type == QAccessible::TextRemoved)
        QCOMPARE(changes.at(0).removed.size(), 4);
    else
        QVERIFY(changes.at(0).removed.isEmpty() && changes.at(0).inserted.isEmpty());

    // Once a screen reader has read the text, removals are told with their length.
    QCOMPARE(textOf(area.get())->characterCount(), 5);
    area->setSelection(0, 2);
    gNotices.clear();
    QTest::keyClick(area.get(), Qt::Key_Delete);
    changes = textChangesOf(area.get());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).type, QAccessible::TextRemoved);
    QCOMPARE(changes.at(0).position, 0);
    QCOMPARE(changes.at(0).removed.size(), 2);
}

void TestTextAreaAccessible::largeChangeToldWithoutItsText()
{
    const auto area = focusedArea(QByteArray("start"));
    QVERIFY(textOf(area.get()));
    const QByteArray large(1024 * 1024, 'q');

    gNotices.clear();
    area->setSelection(5, 5);
    area->replaceSelection(large);
    QCOMPARE(area->byteLength(), large.size() + 5);
    QList<Notice> changes = textChangesOf(area.get());
    QVERIFY(!changes.isEmpty());
    for (const Notice &change : std::as_const(changes)) {
        QCOMPARE(change.position, 5);
        QVERIFY(change.inserted.size() < large.size());
    }

    gNotices.clear();
    area->setBytes(QByteArray("small again"));
    changes = textChangesOf(area.get());
    QVERIFY(!changes.isEmpty());
    for (const Notice &change : std::as_const(changes))
        QVERIFY(change.removed.size() < large.size());
}

void TestTextAreaAccessible::movedDocumentIsToldForItsNewArea()
{
    const auto from = shownArea(QByteArray("moved text"));
    const auto to = focusedArea(QByteArray());
    QVERIFY(textOf(from.get()));
    QVERIFY(textOf(to.get()));

    to->takeDocumentFrom(from.get());
    QCOMPARE(textOf(to.get())->text(0, 10), QStringLiteral("moved text"));
    QCOMPARE(textOf(from.get())->characterCount(), 0);

    to->setSelection(10, 10);
    gNotices.clear();
    QTest::keyClicks(to.get(), QStringLiteral("!"));
    QCOMPARE(to->bytes(), QByteArray("moved text!"));
    const QList<Notice> changes = textChangesOf(to.get());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).inserted, QStringLiteral("!"));
    QVERIFY(textChangesOf(from.get()).isEmpty());

    // The area left with a new document tells of its own edits.
    from->replaceSelection(QByteArray("fresh"));
    QCOMPARE(textChangesOf(from.get()).size(), 1);
    QCOMPARE(textChangesOf(to.get()).size(), 1);
}

void TestTextAreaAccessible::noBoxAtOrPastTheEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a word") << QByteArray("abc");
    QTest::newRow("a line end last") << QByteArray("line\n");
    QTest::newRow("an emoji last") << QByteArray("a\xF0\x9F\x98\x80");
    QTest::newRow("a stray byte last") << QByteArray("ab\xE2\x82");
    QTest::newRow("right to left") << QByteArray("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    QTest::newRow("empty") << QByteArray();
}

// As in Qt's text edits, every character has a box and the end of the text, or any offset
// past it, has none: no character stands there.
void TestTextAreaAccessible::noBoxAtOrPastTheEnd()
{
    QFETCH(QByteArray, bytes);
    const auto area = shownArea(bytes);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    const int count = text->characterCount();
    for (int offset = 0; offset < count; ++offset)
        QVERIFY2(!text->characterRect(offset).isEmpty(), qPrintable(QString::number(offset)));
    for (int offset : { count, count + 1, count + 1000 }) {
        const QRect none = text->characterRect(offset);
        QVERIFY2(!none.isValid(),
                 qPrintable(QStringLiteral("%1: %2, %3 %4x%5")
                                .arg(offset)
                                .arg(none.x())
                                .arg(none.y())
                                .arg(none.width())
                                .arg(none.height())));
    }
}

void TestTextAreaAccessible::hiddenAreaIsReadOnlyAndWithoutBoxes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The editor's other area: hidden, its document handed over, empty.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("with text") << QByteArray("some text");
}

// A hidden area shows nothing and takes no text: assistive technology neither finds boxes in it
// nor types into it behind the user's back; shown again, it is editable as before.
void TestTextAreaAccessible::hiddenAreaIsReadOnlyAndWithoutBoxes()
{
    QFETCH(QByteArray, bytes);
    const auto shown = shownArea(QByteArray("shown"));
    const auto area = shownArea(bytes);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    const QPoint corner = area->viewport()->mapToGlobal(QPoint(2, 2));
    area->hide();
    QAccessibleInterface *accessible = accessibleOf(area.get());
    QVERIFY(accessible);
    QAccessibleTextInterface *text = accessible->textInterface();
    QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
    QVERIFY(text && editable);

    const QAccessible::State state = accessible->state();
    QVERIFY(state.invisible);
    QVERIFY(state.readOnly);
    QVERIFY(!state.editable);
    for (int offset = 0; offset <= int(bytes.size()); ++offset)
        QVERIFY2(!text->characterRect(offset).isValid(), qPrintable(QString::number(offset)));
    QCOMPARE(text->offsetAtPoint(corner), -1);

    gNotices.clear();
    editable->insertText(0, QStringLiteral("typed"));
    editable->replaceText(0, 1, QStringLiteral("R"));
    editable->deleteText(0, 2);
    QCOMPARE(area->bytes(), bytes);
    QVERIFY(!area->isUndoAvailable());
    QVERIFY(textChangesOf(area.get()).isEmpty());

    area->show();
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QVERIFY(accessible->state().editable);
    QCOMPARE(text->characterRect(0).isValid(), !bytes.isEmpty());
    editable->insertText(0, QStringLiteral("typed"));
    QCOMPARE(area->bytes(), "typed" + bytes);
}

void TestTextAreaAccessible::caretAtMinusOneGoesToTheEnd()
{
    // -1 stands for the end of the text, as for the text's units.
    const auto area = focusedArea(QByteArray("h\xC3\xA9llo\n\xF0\x9F\x98\x80"));
    QAccessibleTextInterface *text = textOf(area.get());
    QVERIFY(text);
    text->setCursorPosition(2);
    QCOMPARE(area->caretPosition(), qsizetype(3));
    text->setCursorPosition(-1);
    QCOMPARE(text->cursorPosition(), text->characterCount());
    QCOMPARE(area->caretPosition(), area->byteLength());
    QCOMPARE(area->anchorPosition(), area->byteLength());
}

void TestTextAreaAccessible::caretMovedToldWhereTextChangedAroundIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor"); // UTF-16 units
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QList<int>>("keys"); // each with its modifiers; the last is watched

    const int paste = QKeyCombination(Qt::CTRL, Qt::Key_V).toCombined();
    const int undo = QKeyCombination(Qt::CTRL, Qt::Key_Z).toCombined();
    const int redo = QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z).toCombined();
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("paste over the selection before the caret")
        << QStringLiteral("abc def") << 0 << 3 << QStringLiteral("xyz") << QList<int> { paste };
    QTest::newRow("paste over an emoji, as long")
        << (QStringLiteral("a") + emoji + QStringLiteral("b")) << 1 << 3 << QStringLiteral("xy")
        << QList<int> { paste };
    QTest::newRow("typing over a letter")
        << QStringLiteral("abc") << 2 << 3 << QString() << QList<int> { int(Qt::Key_X) };
    QTest::newRow("undo of a paste as long as the selection")
        << QStringLiteral("abc def") << 0 << 3 << QStringLiteral("xyz")
        << QList<int> { paste, undo };
    QTest::newRow("redo of it") << QStringLiteral("abc def") << 0 << 3 << QStringLiteral("xyz")
                                << QList<int> { paste, undo, redo };
}

// After an edit the caret stands in changed text, and a screen reader reads it anew: it is told
// that the caret moved, as Qt's text edits tell it, even where the offset stays the same.
void TestTextAreaAccessible::caretMovedToldWhereTextChangedAroundIt()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, clipboard);
    QFETCH(QList<int>, keys);
    QGuiApplication::clipboard()->setText(clipboard);

    QPlainTextEdit plain;
    plain.setPlainText(text);
    plain.show();
    QApplication::setActiveWindow(&plain);
    plain.setFocus();
    QVERIFY(QAccessible::queryAccessibleInterface(&plain));
    QTextCursor cursor = plain.textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    plain.setTextCursor(cursor);

    const auto area = focusedArea(text.toUtf8());
    QVERIFY(textOf(area.get()));
    area->setSelection(text.left(anchor).toUtf8().size(), text.left(caret).toUtf8().size());

    const QList<QWidget *> both { &plain, area.get() };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i + 1 == keys.size())
            gNotices.clear();
        const QKeyCombination key = QKeyCombination::fromCombined(keys.at(i));
        for (QWidget *widget : both)
            QTest::keyClick(widget, key.key(), key.keyboardModifiers());
    }
    QCOMPARE(QString::fromUtf8(area->bytes()), plain.toPlainText());
    const QList<Notice> told = noticesOf(QAccessible::TextCaretMoved, &plain);
    QVERIFY2(!told.isEmpty(), "Qt's text edit tells of it");
    const QList<Notice> moved = noticesOf(QAccessible::TextCaretMoved, area.get());
    QVERIFY(!moved.isEmpty());
    QCOMPARE(moved.last().cursor, told.last().cursor);
    QCOMPARE(textOf(area.get())->cursorPosition(), plain.textCursor().position());
}

QTEST_MAIN(TestTextAreaAccessible)
#include "tst_textareaaccessible.moc"
