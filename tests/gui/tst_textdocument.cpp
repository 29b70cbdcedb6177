#include "LineReference.h"
#include "textview/TextDocument.h"
#include "textview/TextNavigation.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Kind = TextDocument::EditKind;

struct Edit
{
    qsizetype position = 0;
    qsizetype removed = 0;
    QByteArray text;
    Kind kind = Kind::Other;
    // The view closes the undo step first (the caret moved, for example).
    bool breakBefore = false;
};
using Edits = QList<Edit>;
using Texts = QList<QByteArray>;

Edit typing(qsizetype position, const char *text)
{
    return { position, 0, QByteArray(text), Kind::Typing };
}

Edit deleting(qsizetype position, qsizetype removed)
{
    return { position, removed, QByteArray(), Kind::Deleting };
}

Edit other(qsizetype position, qsizetype removed, const char *text)
{
    return { position, removed, QByteArray(text), Kind::Other };
}

Edit afterBreak(Edit edit)
{
    edit.breakBefore = true;
    return edit;
}

void apply(TextDocument &document, const Edits &edits)
{
    for (const Edit &edit : edits) {
        if (edit.breakBefore)
            document.breakUndoGroup();
        document.replace(edit.position, edit.removed, edit.text, edit.kind);
    }
}

// The UTF-16 text of `bytes` as QString::fromUtf8() decodes it, except that a byte-order mark
// at the start stays the character U+FEFF, as anywhere else: the document keeps it as text.
QString decoded(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom
                               | QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

// Whether a character starts at byte `position`: decoding the bytes around it in two parts
// there gives as many UTF-16 units as decoding them whole, while a cut inside a character turns
// each of its bytes into a U+FFFD of its own. A character is at most four bytes long, so the
// bytes further away take no part.
bool startsCharacter(const QByteArray &text, qsizetype position)
{
    const qsizetype from = std::max<qsizetype>(position - 8, 0);
    const QByteArrayView around = QByteArrayView(text).sliced(from).first(
        std::min<qsizetype>(text.size() - from, position - from + 8));
    return decoded(around.first(position - from)).size()
        + decoded(around.sliced(position - from)).size()
        == decoded(around).size();
}

// Checks the document's UTF-16 offsets at the given byte and unit offsets against QString's own
// decoding of the text.
void compareUtf16Offsets(const TextDocument &document, const QList<qsizetype> &bytePositions,
                         const QList<qsizetype> &unitPositions)
{
    const QByteArray &text = document.bytes();
    QCOMPARE(document.utf16Size(), decoded(text).size());

    // The character starts to count the units before: where each byte position's character
    // starts, and the bytes the document gives for the unit positions.
    QList<qsizetype> starts;
    for (qsizetype position : bytePositions) {
        qsizetype start = position;
        while (!startsCharacter(text, start))
            --start;
        starts.append(start);
    }
    QList<qsizetype> found;
    for (qsizetype units : unitPositions) {
        found.append(document.byteOffset(units));
        QVERIFY(startsCharacter(text, found.back()));
    }
    // Units before each of them, decoding the text once, piece by piece between them.
    QList<qsizetype> sorted = starts + found;
    std::sort(sorted.begin(), sorted.end());
    QHash<qsizetype, qsizetype> unitsBefore;
    qsizetype previous = 0;
    qsizetype units = 0;
    for (qsizetype start : sorted) {
        units += decoded(QByteArrayView(text).sliced(previous, start - previous)).size();
        unitsBefore.insert(start, units);
        previous = start;
    }

    for (qsizetype i = 0; i < bytePositions.size(); ++i)
        QCOMPARE(document.utf16Offset(bytePositions[i]), unitsBefore.value(starts[i]));
    for (qsizetype i = 0; i < unitPositions.size(); ++i) {
        // The character holding that unit starts at the byte found, and it is the one that
        // takes two units when the unit falls inside a surrogate pair.
        const qsizetype before = unitsBefore.value(found[i]);
        const qsizetype asked = unitPositions[i];
        QVERIFY(before == asked || before == asked - 1);
        if (before == asked - 1)
            QVERIFY(decoded(QByteArrayView(text).sliced(found[i]).first(
                                std::min<qsizetype>(4, text.size() - found[i])))
                        .front()
                        .isHighSurrogate());
    }
}

// Where an array's bytes are, to tell a shared array from a copy (QCOMPARE would compare two
// char pointers as strings).
const void *storage(const QByteArray &bytes)
{
    return bytes.constData();
}

QList<qsizetype> upTo(qsizetype last)
{
    QList<qsizetype> all;
    for (qsizetype i = 0; i <= last; ++i)
        all.append(i);
    return all;
}

// ASCII runs of every length between multibyte characters and bytes that are not UTF-8, long
// enough for the document to keep checkpoints.
QByteArray mixedText(qsizetype pieces, quint32 seed)
{
    QRandomGenerator random(seed);
    const QByteArray others[] = { "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF",
                                  "\x80",     "\xE2\x82",     "\xED\xA0\x80",     "\n" };
    QByteArray text;
    for (qsizetype i = 0; i < pieces; ++i) {
        text.append(random.bounded(40), 'a');
        text.append(others[random.bounded(8)]);
    }
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Edits)

class TestTextDocument : public QObject
{
    Q_OBJECT

private slots:
    void keepsTextAsGiven_data();
    void keepsTextAsGiven();
    void replace_data();
    void replace();
    void typingOnDoesNotMoveTheText();
    void editsLeaveTheRestInPlace_data();
    void editsLeaveTheRestInPlace();
    void randomEditsMatchAPlainArray_data();
    void randomEditsMatchAPlainArray();
    void setTextStartsAfresh();
    void signalsComeAfterTheIndexFollows();
    void undoSteps_data();
    void undoSteps();
    void undoRanges_data();
    void undoRanges();
    void newEditDropsRedo();
    void undoOfWholeTextSharesIt();
    void historyIsBounded();
    void utf16Offsets_data();
    void utf16Offsets();
    void utf16OffsetsFollowEdits();
};

void TestTextDocument::keepsTextAsGiven_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("NUL and control characters") << QByteArray("\0a\x01\x1b\x7f\t\f\0", 8);
    QTest::newRow("CRLF, lone CR, LF") << QByteArray("a\r\nb\rc\nd");
    QTest::newRow("no final newline") << QByteArray("last line");
    QTest::newRow("not UTF-8") << QByteArray("\xFF\xFE\xC0\x80\xE2\x82");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFtext");
}

void TestTextDocument::keepsTextAsGiven()
{
    QFETCH(QByteArray, text);
    TextDocument document;
    QSignalSpy changed(&document, &TextDocument::changed);
    const QByteArray given = text;
    document.setText(std::move(text));
    QCOMPARE(document.bytes(), given);
    // Taken over, not copied.
    QCOMPARE(storage(document.bytes()), storage(given));
    QCOMPARE(document.size(), given.size());
    QCOMPARE(document.isEmpty(), given.isEmpty());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0), QVariantList({ qsizetype(0), qsizetype(0), given.size() }));
    QVERIFY(!document.canUndo());
}

void TestTextDocument::replace_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("removed");
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("insert at the start")
        << QByteArray("bc") << qsizetype(0) << qsizetype(0) << QByteArray("a") << QByteArray("abc");
    QTest::newRow("insert in the middle") << QByteArray("a\nc") << qsizetype(2) << qsizetype(0)
                                          << QByteArray("b\r\n") << QByteArray("a\nb\r\nc");
    QTest::newRow("append") << QByteArray("ab") << qsizetype(2) << qsizetype(0)
                            << QByteArray("\0c", 2) << QByteArray("ab\0c", 4);
    QTest::newRow("remove") << QByteArray("a\r\nb") << qsizetype(1) << qsizetype(2) << QByteArray()
                            << QByteArray("ab");
    QTest::newRow("replace by longer")
        << QByteArray("abc") << qsizetype(1) << qsizetype(1) << QByteArray("\xE2\x82\xAC")
        << QByteArray("a\xE2\x82\xAC"
                      "c");
    QTest::newRow("replace by shorter") << QByteArray("a\xF0\x9F\x98\x80z") << qsizetype(1)
                                        << qsizetype(4) << QByteArray("\r") << QByteArray("a\rz");
    QTest::newRow("replace everything") << QByteArray("old\ntext") << qsizetype(0) << qsizetype(8)
                                        << QByteArray("new") << QByteArray("new");
    QTest::newRow("into empty") << QByteArray() << qsizetype(0) << qsizetype(0)
                                << QByteArray("\r\n") << QByteArray("\r\n");
    // Out of range: kept to the text, never past it.
    QTest::newRow("position past the end") << QByteArray("abc") << qsizetype(10) << qsizetype(5)
                                           << QByteArray("d") << QByteArray("abcd");
    QTest::newRow("removal past the end")
        << QByteArray("abc") << qsizetype(1) << qsizetype(10) << QByteArray() << QByteArray("a");
}

void TestTextDocument::replace()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, removed);
    QFETCH(QByteArray, inserted);
    QFETCH(QByteArray, expected);

    // With the text held elsewhere too (the copy must not change) and held only here.
    for (const bool shared : { true, false }) {
        TextDocument document;
        document.setText(QByteArray(text.constData(), text.size()));
        document.lines().lineCount();
        const QByteArray before = shared ? document.bytes() : QByteArray();
        QSignalSpy changed(&document, &TextDocument::changed);
        document.replace(position, removed, inserted, Kind::Other);
        QCOMPARE(document.bytes(), expected);
        if (shared)
            QCOMPARE(before, text);
        QCOMPARE(changed.count(), 1);
        const qsizetype at = std::min(position, text.size());
        QCOMPARE(changed.at(0),
                 QVariantList({ at, std::min(removed, text.size() - at), inserted.size() }));
        compareWithReference(document.lines(), document.bytes());
        QCOMPARE(document.utf16Size(), decoded(expected).size());
        if (QTest::currentTestFailed())
            return;
    }
}

void TestTextDocument::typingOnDoesNotMoveTheText()
{
    // Typing at the end of a text held nowhere else edits it in place: once the first
    // character made room (copying the text if it was held elsewhere too), the next ones
    // neither copy nor move it.
    for (const bool heldElsewhere : { false, true }) {
        TextDocument document;
        document.setText(QByteArray(1000000, 'x'));
        const QByteArray holder = heldElsewhere ? document.bytes() : QByteArray();
        document.replace(document.size(), 0, "a", Kind::Typing);
        const void *data = storage(document.bytes());
        for (int i = 0; i < 1000; ++i)
            document.replace(document.size(), 0, "b", Kind::Typing);
        QCOMPARE(storage(document.bytes()), data);
        QCOMPARE(document.size(), 1001001);
        QCOMPARE(document.bytes().right(2), QByteArray("bb"));
    }
}

void TestTextDocument::editsLeaveTheRestInPlace_data()
{
    QTest::addColumn<qsizetype>("place");
    QTest::newRow("at the start") << qsizetype(0);
    QTest::newRow("in the middle") << qsizetype(500000);
    QTest::newRow("near the end") << qsizetype(999000);
}

void TestTextDocument::editsLeaveTheRestInPlace()
{
    // Once the first character made room (copying the text if it was held elsewhere too),
    // neither the text well before the place typed and deleted at nor the text after it moves,
    // wherever that place is, while nothing asks for the whole text in one piece. Reading
    // ranges on either side of the place, or across it, moves only the bytes next to it.
    QFETCH(qsizetype, place);
    for (const bool heldElsewhere : { false, true }) {
        TextDocument document;
        QByteArray text(1000000, 'x');
        text[0] = 'F';
        text[text.size() - 1] = 'L';
        document.setText(text);
        const QByteArray holder = heldElsewhere ? document.bytes() : QByteArray();
        document.replace(place, 0, "a", Kind::Typing);
        const qsizetype wellBefore = qMax<qsizetype>(0, place - 4096);
        const char *before = document.span(wellBefore, wellBefore + 1).data();
        const char *last = document.span(document.size() - 1, document.size()).data();
        const auto inPlace = [&] {
            return (place == 0 || document.span(wellBefore, wellBefore + 1).data() == before)
                && document.span(document.size() - 1, document.size()).data() == last;
        };
        for (int i = 1; i <= 1000; ++i) {
            document.replace(place + i, 0, "b", Kind::Typing);
            QVERIFY(inPlace());
            QCOMPARE(document.span(place + i - 1, place + i + 2).size(), 3);
        }
        for (int i = 0; i < 500; ++i) {
            document.replace(place + 1 + i, 1, {}, Kind::Deleting);
            QVERIFY(inPlace());
        }
        QCOMPARE(document.size(), 1000501);
        QCOMPARE(document.text(place, place + 4), QByteArray("abbb"));
        QCOMPARE(document.text(place + 500, place + 503), QByteArray(place == 0 ? "bFx" : "bxx"));
        QCOMPARE(document.bytes().front(), place == 0 ? 'a' : 'F');
        QCOMPARE(document.bytes().back(), 'L');
        QCOMPARE(document.bytes().constData()[document.size()], '\0');
        compareWithReference(document.lines(), document.bytes());
        if (heldElsewhere)
            QCOMPARE(holder, text);
    }
}

void TestTextDocument::randomEditsMatchAPlainArray_data()
{
    QTest::addColumn<qsizetype>("pieces");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("fullCheckEvery");
    QTest::newRow("empty") << qsizetype(0) << 300 << 1;
    QTest::newRow("100 KB") << qsizetype(4500) << 400 << 1;
    QTest::newRow("16 MB") << qsizetype(760000) << 60 << 10;
}

void TestTextDocument::randomEditsMatchAPlainArray()
{
    // A document edited at random, against a plain array edited alike. Edits go where the room
    // kept for typing has its edges (the last edit's end and start, a byte to either side), far
    // from it, and at both ends of the text; removals reach across the last edit, and some
    // insertions are larger than all the room kept. After every edit the readers are compared
    // with the room left where the edit put it: pieces, ranges, copies, bytes, the line index,
    // UTF-16 offsets and the caret's steps; now and then the whole text (which closes the
    // room), and undo and redo.
    QFETCH(qsizetype, pieces);
    QFETCH(int, rounds);
    QFETCH(int, fullCheckEvery);
    QRandomGenerator random(quint32(pieces) + 11);
    QByteArray model = mixedText(pieces, 17);
    TextDocument document;
    document.setText(model);
    const QByteArray inserts[]
        = { "x",    "\n",       "\r",   "\r\n", "\xC3\xA9", "\xE2\x82\xAC",
            "\x80", "\xCC\x81", "\xC3", " ",    "word",     "\xF0\x9F\x98\x80" };
    qsizetype lastStart = 0;
    qsizetype lastEnd = 0;
    const auto fail = [&](int round, qsizetype position) {
        qWarning("round %d, edit at %lld of %lld bytes", round, qlonglong(position),
                 qlonglong(model.size()));
    };
    for (int round = 0; round < rounds; ++round) {
        const qsizetype size = model.size();
        qsizetype position = 0;
        switch (random.bounded(8)) {
        case 0:
            position = lastEnd;
            break;
        case 1:
            position = lastEnd - 1;
            break;
        case 2:
            position = lastEnd + 1;
            break;
        case 3:
            position = lastStart;
            break;
        case 4:
            position = 0;
            break;
        case 5:
            position = size;
            break;
        default:
            position = random.bounded(size + 1);
        }
        position = std::clamp<qsizetype>(position, 0, size);
        qsizetype removed = 0;
        switch (random.bounded(4)) {
        case 0:
            removed = random.bounded(std::min<qsizetype>(4, size - position) + 1);
            break;
        case 1: // across the last edit's end, where the room is
            removed = std::max<qsizetype>(0, lastEnd + random.bounded(3) - position);
            break;
        case 2:
            removed = random.bounded(std::min<qsizetype>(size / 8 + 1, size - position) + 1);
            break;
        }
        removed = std::min(removed, size - position);
        QByteArray inserted;
        if (round % 25 == 24)
            inserted = mixedText(size / 300 + 8000, quint32(round)); // more than the room kept
        else
            for (int i = random.bounded(4); i > 0; --i)
                inserted += inserts[random.bounded(12)];
        const QByteArray before = model;
        document.replace(position, removed, inserted, Kind::Other);
        model.replace(position, removed, inserted);
        lastStart = position;
        lastEnd = position + inserted.size();

        QCOMPARE(document.size(), model.size());
        // The pieces, read where they lie, are the text.
        qsizetype at = 0;
        while (at < model.size()) {
            const QByteArrayView piece = document.piece(at);
            QVERIFY(!piece.isEmpty());
            QVERIFY(piece == QByteArrayView(model).sliced(at, piece.size()));
            at += piece.size();
        }
        QVERIFY(document.piece(model.size()).isEmpty());
        // Copies and ranges around and across the edit, and anywhere.
        const qsizetype a = random.bounded(model.size() + 1);
        const qsizetype b = std::min(model.size(), a + random.bounded(300));
        const std::pair<qsizetype, qsizetype> ranges[]
            = { { position - 3, lastEnd + 3 }, { lastEnd - 1, lastEnd + 1 }, { a, b } };
        for (const auto &[from, to] : ranges) {
            const qsizetype f = std::clamp<qsizetype>(from, 0, model.size());
            const qsizetype t = std::clamp<qsizetype>(to, f, model.size());
            QCOMPARE(document.text(from, to), model.mid(f, t - f));
            QVERIFY(document.span(from, to) == QByteArrayView(model).sliced(f, t - f));
        }
        if (!model.isEmpty()) {
            const qsizetype one = random.bounded(model.size());
            QCOMPARE(document.at(one), model.at(one));
        }
        // The caret's steps read around it as over the whole text.
        for (const qsizetype p : { position, lastEnd, a }) {
            QCOMPARE(document.near(&TextNavigation::nextCluster, p),
                     TextNavigation::nextCluster(model, p));
            QCOMPARE(document.near(&TextNavigation::previousCluster, p),
                     TextNavigation::previousCluster(model, p));
            QCOMPARE(document.near(&TextNavigation::nextWord, p),
                     TextNavigation::nextWord(model, p));
            QCOMPARE(document.near(&TextNavigation::previousWord, p),
                     TextNavigation::previousWord(model, p));
            QCOMPARE(document.near(&TextNavigation::outsideLineBreak, p),
                     TextNavigation::outsideLineBreak(model, p));
        }
        if (round % fullCheckEvery == 0) {
            compareWithReference(document.lines(), model);
            // UTF-16 offsets at character starts, counted through the room.
            for (const qsizetype p : { lastStart, lastEnd, a }) {
                const qsizetype start = TextNavigation::sequenceStart(model, p);
                QCOMPARE(document.utf16Offset(start), decoded(model.first(start)).size());
            }
            QCOMPARE(document.utf16Size(), decoded(model).size());
        } else {
            QCOMPARE(document.lines().lineOf(lastEnd),
                     qsizetype(referenceLineStarts(model.first(lastEnd)).size() - 1));
        }
        if (QTest::currentTestFailed())
            return fail(round, position);
        if (round % 7 == 3)
            QCOMPARE(document.bytes(), model);
        if (round % 13 == 5 && (removed > 0 || !inserted.isEmpty())) {
            document.undo();
            QVERIFY(document.text(0, document.size()) == before);
            document.redo();
            QVERIFY(document.text(0, document.size()) == model);
        }
        if (QTest::currentTestFailed())
            return fail(round, position);
    }
    QCOMPARE(document.bytes(), model);
    compareWithReference(document.lines(), model);
}

void TestTextDocument::setTextStartsAfresh()
{
    TextDocument document;
    document.setText("one\ntwo\nthree");
    QCOMPARE(document.lines().lineCount(), 3);
    QCOMPARE(document.utf16Size(), 13);
    document.replace(0, 0, "x", Kind::Typing);
    QVERIFY(document.canUndo());

    QSignalSpy changed(&document, &TextDocument::changed);
    QSignalSpy undoState(&document, &TextDocument::undoStateChanged);
    document.setText("\xE2\x82\xAC\r\n");
    QVERIFY(!document.canUndo());
    QCOMPARE(undoState.count(), 1);
    QCOMPARE(changed.at(0), QVariantList({ qsizetype(0), qsizetype(14), qsizetype(5) }));
    QCOMPARE(document.lines().lineCount(), 2);
    QCOMPARE(document.lines().lineEnd(0), 3);
    QCOMPARE(document.utf16Size(), 3);
}

void TestTextDocument::signalsComeAfterTheIndexFollows()
{
    // Who listens to changed() sees the new text's lines and offsets already.
    TextDocument document;
    document.setText("a\nb");
    QList<qsizetype> seen;
    connect(&document, &TextDocument::changed, this, [&] {
        seen = { document.lines().lineCount(), document.lines().lineOf(document.size()),
                 document.utf16Size() };
    });
    document.lines().lineCount();
    document.utf16Size();

    document.replace(1, 0, "\r\n\xF0\x9F\x98\x80", Kind::Typing);
    QCOMPARE(seen, QList<qsizetype>({ 3, 2, 7 }));
    document.undo();
    QCOMPARE(seen, QList<qsizetype>({ 2, 1, 3 }));
    document.redo();
    QCOMPARE(seen, QList<qsizetype>({ 3, 2, 7 }));
}

void TestTextDocument::undoSteps_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Edits>("edits");
    // The text after each undo, until there is nothing left to undo.
    QTest::addColumn<Texts>("undone");

    QTest::newRow("typing run") << QByteArray()
                                << Edits { typing(0, "h"), typing(1, "e"), typing(2, "l"),
                                           typing(3, "l"), typing(4, "o") }
                                << Texts { "" };
    QTest::newRow("typing run of several bytes")
        << QByteArray("ab") << Edits { typing(2, "\xE2\x82\xAC"), typing(5, "cd") }
        << Texts { "ab" };
    QTest::newRow("caret jump") << QByteArray("abc") << Edits { typing(3, "x"), typing(0, "y") }
                                << Texts { "abcx", "abc" };
    QTest::newRow("group closed") << QByteArray()
                                  << Edits { typing(0, "a"), afterBreak(typing(1, "b")) }
                                  << Texts { "a", "" };
    QTest::newRow("typing then backspace")
        << QByteArray("ab") << Edits { typing(2, "c"), deleting(2, 1) } << Texts { "abc", "ab" };
    QTest::newRow("backspace run")
        << QByteArray("hello") << Edits { deleting(4, 1), deleting(3, 1), deleting(2, 1) }
        << Texts { "hello" };
    QTest::newRow("delete run") << QByteArray("hello")
                                << Edits { deleting(1, 1), deleting(1, 1), deleting(1, 1) }
                                << Texts { "hello" };
    QTest::newRow("delete then backspace")
        << QByteArray("hello") << Edits { deleting(2, 1), deleting(1, 1) } << Texts { "hello" };
    QTest::newRow("deletes apart")
        << QByteArray("hello") << Edits { deleting(4, 1), deleting(0, 1) }
        << Texts { "hell", "hello" };
    QTest::newRow("backspace then typing")
        << QByteArray("ab") << Edits { deleting(1, 1), typing(1, "c") } << Texts { "a", "ab" };
    QTest::newRow("other edits stay apart")
        << QByteArray() << Edits { other(0, 0, "ab"), other(2, 0, "cd") } << Texts { "ab", "" };
    QTest::newRow("line break ends the step")
        << QByteArray()
        << Edits { typing(0, "a"), typing(1, "b"), typing(2, "\n"), typing(3, "c"), typing(4, "d") }
        << Texts { "ab\n", "" };
    QTest::newRow("CR ends the step")
        << QByteArray() << Edits { typing(0, "a"), typing(1, "\r"), typing(2, "b") }
        << Texts { "a\r", "" };
    QTest::newRow("typing over a selection and on")
        << QByteArray("hello") << Edits { { 0, 5, "j", Kind::Typing }, typing(1, "o") }
        << Texts { "hello" };
    QTest::newRow("all deleted, then typed")
        << QByteArray("hello") << Edits { deleting(0, 5), typing(0, "x") } << Texts { "", "hello" };
}

void TestTextDocument::undoSteps()
{
    QFETCH(QByteArray, text);
    QFETCH(Edits, edits);
    QFETCH(Texts, undone);

    TextDocument document;
    document.setText(text);
    apply(document, edits);
    const QByteArray edited = document.bytes();

    Texts states;
    while (document.canUndo()) {
        document.undo();
        states.append(document.bytes());
        compareWithReference(document.lines(), document.bytes());
    }
    QCOMPARE(states, undone);
    QVERIFY(document.canRedo());

    states.removeLast();
    std::reverse(states.begin(), states.end());
    states.append(edited);
    Texts redone;
    while (document.canRedo()) {
        document.redo();
        redone.append(document.bytes());
        compareWithReference(document.lines(), document.bytes());
    }
    QCOMPARE(redone, states);
}

void TestTextDocument::undoRanges_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<qsizetype>("undoStart");
    QTest::addColumn<qsizetype>("undoEnd");
    QTest::addColumn<qsizetype>("redoStart");
    QTest::addColumn<qsizetype>("redoEnd");

    // After undo the restored text, after redo the text made again: empty where there is none.
    QTest::newRow("typed") << QByteArray("xxyy")
                           << Edits { typing(2, "a"), typing(3, "b"), typing(4, "c") }
                           << qsizetype(2) << qsizetype(2) << qsizetype(2) << qsizetype(5);
    QTest::newRow("backspaced") << QByteArray("hello") << Edits { deleting(4, 1), deleting(3, 1) }
                                << qsizetype(3) << qsizetype(5) << qsizetype(3) << qsizetype(3);
    QTest::newRow("selection replaced")
        << QByteArray("hello world") << Edits { other(6, 5, "there!") } << qsizetype(6)
        << qsizetype(11) << qsizetype(6) << qsizetype(12);
    QTest::newRow("whole text replaced")
        << QByteArray("hello") << Edits { other(0, 5, "bye") } << qsizetype(0) << qsizetype(5)
        << qsizetype(0) << qsizetype(3);
}

void TestTextDocument::undoRanges()
{
    QFETCH(QByteArray, text);
    QFETCH(Edits, edits);
    QFETCH(qsizetype, undoStart);
    QFETCH(qsizetype, undoEnd);
    QFETCH(qsizetype, redoStart);
    QFETCH(qsizetype, redoEnd);

    TextDocument document;
    document.setText(text);
    apply(document, edits);
    const TextDocument::Range undone = document.undo();
    QCOMPARE(undone.start, undoStart);
    QCOMPARE(undone.end, undoEnd);
    QCOMPARE(document.bytes(), text);
    const TextDocument::Range redone = document.redo();
    QCOMPARE(redone.start, redoStart);
    QCOMPARE(redone.end, redoEnd);
}

void TestTextDocument::newEditDropsRedo()
{
    TextDocument document;
    QSignalSpy undoState(&document, &TextDocument::undoStateChanged);
    QSignalSpy changed(&document, &TextDocument::changed);

    document.undo(); // nothing to undo: nothing happens
    QCOMPARE(changed.count(), 0);
    document.replace(0, 0, "a", Kind::Typing);
    QCOMPARE(undoState.count(), 1);
    document.replace(1, 0, "b", Kind::Typing);
    QCOMPARE(undoState.count(), 1); // canUndo() stayed true
    document.undo();
    QCOMPARE(undoState.count(), 2);
    QVERIFY(!document.canUndo());
    QVERIFY(document.canRedo());

    document.replace(0, 0, "c", Kind::Typing);
    QCOMPARE(undoState.count(), 3);
    QVERIFY(!document.canRedo());
    const qsizetype changes = changed.count();
    document.redo();
    QCOMPARE(changed.count(), changes);
    QCOMPARE(document.bytes(), QByteArray("c"));
    document.undo();
    QCOMPARE(document.bytes(), QByteArray());
    QVERIFY(!document.canUndo()); // the step undone before went with the new edit
}

void TestTextDocument::undoOfWholeTextSharesIt()
{
    // Replacing a whole huge text and taking it back neither copies it into the history nor
    // out of it: the history holds the very array.
    QByteArray text(1 << 20, 'q');
    const void *data = storage(text);
    TextDocument document;
    document.setText(std::move(text));
    document.replace(0, document.size(), "x", Kind::Other);
    QCOMPARE(document.bytes(), QByteArray("x"));
    document.undo();
    QCOMPARE(storage(document.bytes()), data);
    QCOMPARE(document.lines().lineCount(), 1);
    document.redo();
    QCOMPARE(document.bytes(), QByteArray("x"));
}

void TestTextDocument::historyIsBounded()
{
    // The most recent thousand steps stay.
    TextDocument document;
    for (int i = 0; i < 1200; ++i)
        document.replace(0, 0, "x", Kind::Other);
    int undone = 0;
    while (document.canUndo()) {
        document.undo();
        ++undone;
    }
    QCOMPARE(undone, 1000);
    QCOMPARE(document.bytes(), QByteArray(200, 'x'));

    // Steps holding whole texts go sooner, all but the last one.
    document.setText(QByteArray(4 << 20, 'a'));
    for (int i = 0; i < 40; ++i)
        document.replace(0, document.size(), QByteArray(4 << 20, char('b' + i % 20)), Kind::Other);
    undone = 0;
    while (document.canUndo()) {
        document.undo();
        ++undone;
    }
    QVERIFY(undone >= 1);
    QVERIFY(undone < 40);
    QCOMPARE(document.bytes(), QByteArray(4 << 20, char('b' + (40 - undone - 1) % 20)));
}

void TestTextDocument::utf16Offsets_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ASCII") << QByteArray("plain text\r\n");
    QTest::newRow("two-byte") << QByteArray("caf\xC3\xA9 \xD0\x9F\xD1\x80");
    QTest::newRow("three-byte") << QByteArray("\xE2\x82\xAC"
                                              "1 \xE4\xB8\xAD");
    QTest::newRow("four-byte") << QByteArray("a\xF0\x9F\x98\x80\xF0\x9F\x98\x80z");
    QTest::newRow("NUL") << QByteArray("\0\xC3\xA9\0", 4);
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFx");
    QTest::newRow("lone continuation") << QByteArray("a\x80\xBF"
                                                     "b");
    QTest::newRow("truncated") << QByteArray("\xE2\x82"
                                             "a\xF0\x9F\x98");
    QTest::newRow("overlong") << QByteArray("\xC0\x80\xE0\x80\x80");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80\xED\x9F\xBF");
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80\xF4\x8F\xBF\xBF");
    QTest::newRow("never UTF-8") << QByteArray("\xFF\xFE\xF8\x88");
    QTest::newRow("ASCII across blocks")
        << (QByteArray(37, 'a') + "\xC3\xA9" + QByteArray(40, 'b'));
}

void TestTextDocument::utf16Offsets()
{
    QFETCH(QByteArray, text);
    TextDocument document;
    document.setText(text);
    compareUtf16Offsets(document, upTo(text.size()), upTo(decoded(text).size()));
}

void TestTextDocument::utf16OffsetsFollowEdits()
{
    // Edits far into a long text, with offsets asked (and checkpoints kept) before each; among
    // them edits that cut characters apart or join bytes into one.
    TextDocument document;
    document.setText(mixedText(12000, 5));
    QRandomGenerator random(6);
    const QByteArray pieces[] = { "x", "\xE2\x82", "\xAC", "\xF0\x9F\x98\x80", "\x80", "\xC3" };
    for (int round = 0; round < 60; ++round) {
        document.utf16Offset(random.bounded(document.size() + 1));
        const qsizetype position = random.bounded(document.size() + 1);
        const qsizetype most = round % 10 == 9 ? 200000 : 6;
        const qsizetype removed = random.bounded(std::min(most, document.size() - position) + 1);
        QByteArray inserted = round % 30 == 29 ? mixedText(60000, round) : QByteArray();
        for (int i = random.bounded(4); i > 0; --i)
            inserted += pieces[random.bounded(6)];
        document.replace(position, removed, inserted, Kind::Other);

        QList<qsizetype> bytes { 0, document.size(), position, position + 1,
                                 position + inserted.size() };
        QList<qsizetype> units;
        const qsizetype size = decoded(document.bytes()).size();
        for (int i = 0; i < 8; ++i) {
            bytes.append(random.bounded(document.size() + 1));
            units.append(random.bounded(size + 1));
        }
        bytes.removeIf([&](qsizetype b) { return b > document.size(); });
        compareUtf16Offsets(document, bytes, units);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_GUILESS_MAIN(TestTextDocument)
#include "tst_textdocument.moc"
