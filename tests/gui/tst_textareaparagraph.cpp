// Lines of right-to-left text and of scripts whose letters join or reorder, beside a
// QPlainTextEdit holding the same text in the same font: the caret's stops, Left and Right,
// Home and End, hit tests and character boxes agree with Qt's own text edit; such a line wraps
// at words, and a huge one is laid out only where it is looked at.
#include "TextAreaTesting.h"

#include "textview/ComplexText.h"
#include "textview/ParagraphLayout.h"
#include "textview/TextDocument.h"
#include "textview/TextLayoutModel.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>

namespace {

const QString kMixed = QStringLiteral("שלום abc مرحبا");

// The byte offset of UTF-16 offset `units` in `text`.
qsizetype byteOffset(const QString &text, qsizetype units)
{
    return text.left(units).toUtf8().size();
}

// Qt's own text edit beside `area`: same text, font and size, not wrapping.
std::unique_ptr<QPlainTextEdit> referenceEdit(const TextArea &area, const QString &text)
{
    auto edit = std::make_unique<QPlainTextEdit>();
    edit->setFont(area.font());
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->resize(area.size());
    edit->show();
    edit->setPlainText(text);
    edit->setFocus();
    return edit;
}

// The grapheme boundaries of `text`: where both edits can put the caret.
QList<qsizetype> caretStops(const QString &text)
{
    QList<qsizetype> stops;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        stops.push_back(at);
    return stops;
}

// The x at which Qt's edit puts the caret at UTF-16 offset `unit`, counted as this view counts
// it: Qt's edit draws its text a document margin from the left, this view from the edge.
int referenceCaretX(QPlainTextEdit &edit, int unit)
{
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(unit);
    edit.setTextCursor(cursor);
    return edit.cursorRect().x() - qRound(edit.document()->documentMargin());
}

// Where the caret at a stop of `text` stands in `area` and not in Qt's edit; empty when
// it stands where Qt's edit puts it at every stop.
QString caretsApart(TextArea &area, QPlainTextEdit &reference, const QString &text)
{
    for (const qsizetype stop : caretStops(text)) {
        area.setSelection(byteOffset(text, stop), byteOffset(text, stop));
        const int x
            = static_cast<QWidget &>(area).inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        const int want = referenceCaretX(reference, int(stop));
        if (qAbs(x - want) > 1)
            return QStringLiteral("caret at %1: x %2, want %3").arg(stop).arg(x).arg(want);
    }
    return {};
}

// The rows of `text` wrapped at 30 cells, its paragraphs laid out in the tests' font.
struct WrappedModel
{
    explicit WrappedModel(const QByteArray &text)
    {
        document.setText(text);
        model.setMetrics({ QFont(QStringLiteral("Menlo")), 8, 16, 12 });
        model.setDocument(&document);
        model.setWrapColumns(30);
    }
    TextDocument document;
    TextLayoutModel model;
};

} // namespace

class TestTextAreaParagraph : public QObject
{
    Q_OBJECT
private slots:
    void paragraphNeededFor_data();
    void paragraphNeededFor();
    void everyStepMovesOn_data();
    void everyStepMovesOn();
    void keysMoveAsInPlainTextEdit_data();
    void keysMoveAsInPlainTextEdit();
    void caretAndHitTestAsInPlainTextEdit_data();
    void caretAndHitTestAsInPlainTextEdit();
    void characterBoxesFollowTheLayout();
    void selectionDrawnBehindTheParagraph();
    void wrapsAtWordsWithinTheWidth();
    void stretchesCutAtBlanksAndAreFoundAgain();
    void rowsOfAWrappedParagraphWalkAndScroll();
    void scrollCountPastAParagraph_data();
    void scrollCountPastAParagraph();
    void stretchesMeetWithoutWrapping();
    void hugeLineShownWhereTheCaretGoes();
    void editOfAParagraphLineIsShown();
    void tabOfAParagraphIsATab_data();
    void tabOfAParagraphIsATab();
    void boxesAfterAnEmojiAreTheirCharacters_data();
    void boxesAfterAnEmojiAreTheirCharacters();
    void wordLongerThanTheRowBreaksWithinIt_data();
    void wordLongerThanTheRowBreaksWithinIt();
};

void TestTextAreaParagraph::paragraphNeededFor_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("needed");
    QTest::newRow("ASCII") << QByteArray("plain text, 123") << false;
    QTest::newRow("Latin, Greek, Cyrillic") << QByteArray("\xC3\xA9 \xCE\xBA \xD0\x96") << false;
    QTest::newRow("Armenian") << QByteArray("\xD5\xA2") << false;
    QTest::newRow("CJK and emoji") << QByteArray("\xE6\xBC\xA2\xF0\x9F\x98\x80") << false;
    QTest::newRow("left-to-right mark") << QByteArray("a\xE2\x80\x8E") << false;
    QTest::newRow("combining accent") << QByteArray("a\xCC\x81") << false;
    QTest::newRow("Hebrew") << QByteArray("x \xD7\xA9") << true;
    QTest::newRow("Arabic") << QByteArray("\xD9\x85") << true;
    QTest::newRow("Syriac") << QByteArray("\xDC\x90") << true;
    QTest::newRow("Thaana") << QByteArray("\xDE\x80") << true;
    QTest::newRow("NKo") << QByteArray("\xDF\x8A") << true;
    QTest::newRow("Devanagari") << QByteArray("\xE0\xA4\xA8") << true;
    QTest::newRow("Tamil") << QByteArray("\xE0\xAE\x95") << true;
    QTest::newRow("Thai") << QByteArray("\xE0\xB8\x81") << true;
    QTest::newRow("Tibetan") << QByteArray("\xE0\xBD\x80") << true;
    QTest::newRow("Myanmar") << QByteArray("\xE1\x80\x80") << true;
    QTest::newRow("Khmer") << QByteArray("\xE1\x9E\x80") << true;
    QTest::newRow("Mongolian") << QByteArray("\xE1\xA0\xA0") << true;
    QTest::newRow("right-to-left mark") << QByteArray("a\xE2\x80\x8F") << true;
    QTest::newRow("right-to-left embedding") << QByteArray("\xE2\x80\xAB") << true;
    QTest::newRow("right-to-left override") << QByteArray("\xE2\x80\xAE") << true;
    QTest::newRow("right-to-left isolate") << QByteArray("\xE2\x81\xA7") << true;
    QTest::newRow("Arabic presentation form") << QByteArray("\xEF\xBB\xB7") << true;
    QTest::newRow("Adlam (plane 1)") << QByteArray("\xF0\x9E\xA4\x80") << true;
    QTest::newRow("Brahmi (plane 1)") << QByteArray("\xF0\x91\x80\x85") << true;
    // A stray byte is a character of its own: it hides nothing after it, and is no Hebrew.
    QTest::newRow("stray byte before Hebrew") << QByteArray("\xC3\xD7\xA9") << true;
    QTest::newRow("stray CJK lead before Arabic") << QByteArray("\xE6\xD9\x85") << true;
    QTest::newRow("Hebrew lead byte alone") << QByteArray("ab\xD7") << false;
    QTest::newRow("Hebrew lead, ASCII") << QByteArray("\xD7z") << false;
    // Wherever it stands against the blocks the bytes are read in.
    for (const int before : { 40, 63, 64, 127, 130, 1000 }) {
        QTest::addRow("Arabic after %d ASCII bytes", before)
            << QByteArray(before, 'a').append("\xD8\xA8").append(QByteArray(before % 7, 'z'))
            << true;
        QTest::addRow("Cyrillic after %d ASCII bytes", before)
            << QByteArray(before, 'a').append("\xD0\x96").append(QByteArray(70, 'z')) << false;
    }
    QTest::newRow("emoji before Hebrew, far in")
        << QByteArray(100, ' ').append("\xF0\x9F\x98\x80\xD7\x90") << true;
    QTest::newRow("plane-1 lead before an emoji's second byte")
        << QByteArray(100, ' ').append("\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << false;
}

void TestTextAreaParagraph::paragraphNeededFor()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, needed);
    QCOMPARE(ComplexText::needsParagraph(QByteArrayView(bytes)), needed);
}

void TestTextAreaParagraph::everyStepMovesOn_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("emoji after Devanagari") << QStringLiteral("क😀x");
    QTest::newRow("emoji after Thai") << QStringLiteral("ก😀x");
}

void TestTextAreaParagraph::everyStepMovesOn()
{
    // Right from the start and Left from the end each move the caret on, whatever stops Qt
    // offers inside a character, until the caret has passed every character.
    QFETCH(QString, text);
    const QByteArray bytes = text.toUtf8();
    const auto area = focusedArea(bytes, QSize(400, 120));
    for (const Qt::Key key : { Qt::Key_Right, Qt::Key_Left }) {
        QSet<qsizetype> seen;
        const qsizetype from = key == Qt::Key_Right ? 0 : bytes.size();
        area->setSelection(from, from);
        seen.insert(from);
        for (int i = 0; i < bytes.size() && seen.size() < 2 + bytes.size(); ++i) {
            const qsizetype before = area->caretPosition();
            QTest::keyClick(area.get(), key);
            const qsizetype after = area->caretPosition();
            if (after == before)
                break;
            QVERIFY2(!seen.contains(after), qPrintable(QString::number(after)));
            seen.insert(after);
        }
        QVERIFY2(seen.contains(bytes.size() - from),
                 qPrintable(QStringLiteral("%1 from %2: stopped at %3")
                                .arg(key == Qt::Key_Right ? QStringLiteral("Right")
                                                          : QStringLiteral("Left"))
                                .arg(from)
                                .arg(area->caretPosition())));
    }
}

void TestTextAreaParagraph::keysMoveAsInPlainTextEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::newRow("mixed, Right") << kMixed << int(Qt::Key_Right);
    QTest::newRow("mixed, Left") << kMixed << int(Qt::Key_Left);
    QTest::newRow("mixed, Home") << kMixed << int(Qt::Key_Home);
    QTest::newRow("mixed, End") << kMixed << int(Qt::Key_End);
    const QString twoLines = kMixed + QStringLiteral("\nxyz");
    QTest::newRow("then a Latin line, Right") << twoLines << int(Qt::Key_Right);
    QTest::newRow("then a Latin line, Left") << twoLines << int(Qt::Key_Left);
    const QString latinFirst = QStringLiteral("abc\nשלום");
    QTest::newRow("after a Latin line, Right") << latinFirst << int(Qt::Key_Right);
    QTest::newRow("after a Latin line, Left") << latinFirst << int(Qt::Key_Left);
    const QString arabicDigits = QStringLiteral("عدد 123 و 45");
    QTest::newRow("Arabic with digits, Right") << arabicDigits << int(Qt::Key_Right);
    QTest::newRow("Arabic with digits, Left") << arabicDigits << int(Qt::Key_Left);
    const QString devanagari = QStringLiteral("नमस्ते दुनिया");
    QTest::newRow("Devanagari, Right") << devanagari << int(Qt::Key_Right);
    QTest::newRow("Devanagari, Left") << devanagari << int(Qt::Key_Left);
    // By words: backwards for Right where the paragraph runs right to left, as Right goes.
    const int wordRight = QKeyCombination(Qt::CTRL, Qt::Key_Right).toCombined();
    const int wordLeft = QKeyCombination(Qt::CTRL, Qt::Key_Left).toCombined();
    const QString words = QStringLiteral("שלום עולם abc مرحبا xyz");
    QTest::newRow("right-to-left words, Ctrl+Right") << words << wordRight;
    QTest::newRow("right-to-left words, Ctrl+Left") << words << wordLeft;
    const QString latinWords = QStringLiteral("abc שלום עולם, def مرحبا xyz");
    QTest::newRow("left-to-right words, Ctrl+Right") << latinWords << wordRight;
    QTest::newRow("left-to-right words, Ctrl+Left") << latinWords << wordLeft;
}

void TestTextAreaParagraph::keysMoveAsInPlainTextEdit()
{
    QFETCH(QString, text);
    QFETCH(int, key); // with its modifiers
    const QKeyCombination combination = QKeyCombination::fromCombined(key);
    const auto area = focusedArea(text.toUtf8(), QSize(400, 120));
    const auto reference = referenceEdit(*area, text);
    for (const qsizetype stop : caretStops(text)) {
        QTextCursor cursor = reference->textCursor();
        cursor.setPosition(int(stop));
        reference->setTextCursor(cursor);
        QTest::keyClick(reference.get(), combination.key(), combination.keyboardModifiers());
        const qsizetype expected = byteOffset(text, reference->textCursor().position());

        area->setSelection(byteOffset(text, stop), byteOffset(text, stop));
        QTest::keyClick(area.get(), combination.key(), combination.keyboardModifiers());
        QVERIFY2(area->caretPosition() == expected,
                 qPrintable(QStringLiteral("from %1: %2, want %3")
                                .arg(stop)
                                .arg(area->caretPosition())
                                .arg(expected)));
    }
}

void TestTextAreaParagraph::caretAndHitTestAsInPlainTextEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Hebrew, Latin, Arabic") << kMixed;
    QTest::newRow("Arabic with digits") << QStringLiteral("عدد 123 و 45");
    QTest::newRow("Latin then Hebrew") << QStringLiteral("see שלום now");
    QTest::newRow("Devanagari") << QStringLiteral("नमस्ते दुनिया");
    QTest::newRow("Thai") << QStringLiteral("สวัสดีครับ");
}

void TestTextAreaParagraph::caretAndHitTestAsInPlainTextEdit()
{
    // Qt's edit draws its text a document margin from the left; this view from the edge.
    QFETCH(QString, text);
    const auto area = focusedArea(text.toUtf8(), QSize(400, 120));
    const auto reference = referenceEdit(*area, text);
    const int margin = qRound(reference->document()->documentMargin());
    const QString apart = caretsApart(*area, *reference, text);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
    // Clicks across the row and past its end land where they land in Qt's edit.
    const int y = area->rowHeight() / 2;
    for (int x = 1; x < 300; x += 3) {
        const qsizetype expected
            = byteOffset(text, reference->cursorForPosition(QPoint(x + margin, y)).position());
        QVERIFY2(area->positionAt(QPoint(x, y)) == expected,
                 qPrintable(QStringLiteral("x %1: %2, want %3")
                                .arg(x)
                                .arg(area->positionAt(QPoint(x, y)))
                                .arg(expected)));
    }
}

void TestTextAreaParagraph::characterBoxesFollowTheLayout()
{
    // Hebrew runs right to left: each letter's box lies left of the letter before it, and a
    // screen reader's point at a box's centre names that letter.
    const QString text = kMixed;
    const auto area = shownArea(text.toUtf8(), QSize(400, 120));
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(area.get());
    QVERIFY(accessible && accessible->textInterface());
    QAccessibleTextInterface *boxes = accessible->textInterface();
    for (int letter = 1; letter < 4; ++letter) {
        const QRect box = boxes->characterRect(letter);
        const QRect before = boxes->characterRect(letter - 1);
        QVERIFY(!box.isEmpty());
        QVERIFY2(box.right() <= before.left() + 1, qPrintable(QString::number(letter)));
        QCOMPARE(boxes->offsetAtPoint(box.center()), letter);
    }
    // The Latin word reads left to right, and lies left of the Hebrew.
    QVERIFY(boxes->characterRect(6).left() >= boxes->characterRect(5).right() - 1);
    QVERIFY(boxes->characterRect(7).right() <= boxes->characterRect(3).left() + 1);
    // Joined Arabic is narrower than its letters each set alone.
    const QString arabic = text.mid(9);
    const QRect first = boxes->characterRect(9);
    const QRect last = boxes->characterRect(13);
    const int joined = first.right() - last.left();
    int alone = 0;
    const QFontMetrics metrics(area->font());
    for (QChar letter : arabic)
        alone += metrics.horizontalAdvance(QString(letter) + QChar(0x200C)); // no joining
    QVERIFY2(joined < alone, qPrintable(QStringLiteral("%1 vs %2").arg(joined).arg(alone)));
}

void TestTextAreaParagraph::selectionDrawnBehindTheParagraph()
{
    // The selected letters of a right-to-left word, and the selected line end after the line,
    // are drawn on the selection's colour; the letters left out are not.
    const QString text = QStringLiteral("abc שלום");
    const auto area = focusedArea((text + QStringLiteral("\nnext")).toUtf8(), QSize(300, 100));
    const qsizetype lineEnd = text.toUtf8().size();
    area->setSelection(byteOffset(text, 5), lineEnd + 1); // "לום" and the line end
    const QImage image = area->viewport()->grab().toImage();
    const QColor selection(173, 214, 255);
    const auto shade = [&](int x) {
        return image.pixelColor(x, 1);
    }; // above every glyph
    const QRect kept = area->characterRect(byteOffset(text, 4)); // "ש", not selected
    const QRect taken = area->characterRect(byteOffset(text, 6)); // "ל"
    QCOMPARE(shade(taken.center().x()), selection);
    QVERIFY(shade(kept.center().x()) != selection);
    QVERIFY(shade(area->characterRect(1).center().x()) != selection);
    const QRect end = area->characterRect(lineEnd);
    QCOMPARE(shade(end.left() + end.width() / 2), selection);
}

void TestTextAreaParagraph::wrapsAtWordsWithinTheWidth()
{
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("שלום עולם مرحبا ");
    const QByteArray bytes = text.toUtf8();
    const auto area = focusedArea(bytes + "\nnext", QSize(240, 400));
    area->setWrapping(true);
    const int width = area->viewport()->width();
    QSet<int> rows;
    int previousTop = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = byteOffset(text, i);
        const QRect box = area->characterRect(at);
        if (box.isEmpty())
            break; // below the screen
        QVERIFY2(box.left() >= 0 && box.right() <= width, qPrintable(QString::number(i)));
        // A row starts after a blank: words are whole.
        if (i > 0 && box.top() != previousTop)
            QVERIFY2(text.at(i - 1) == QLatin1Char(' '), qPrintable(QString::number(i)));
        rows.insert(box.top());
        previousTop = box.top();
    }
    QVERIFY2(rows.size() > 5, qPrintable(QString::number(rows.size())));
    // The next line stays on the grid, below the paragraph.
    QTest::keyClick(area.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(area->caretPosition(), bytes.size() + 5);
    const QRect n = area->characterRect(bytes.size() + 1);
    QCOMPARE(area->characterRect(bytes.size() + 2).left() - n.left(), n.width());
}

void TestTextAreaParagraph::stretchesCutAtBlanksAndAreFoundAgain()
{
    // A long line is laid out by stretches: each starts after a blank (or, with none near, at
    // a character that does not lean on the one before), and each byte is found in its own.
    QByteArray words;
    while (words.size() < 100 * 1024)
        words += "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc ";
    QByteArray solid;
    while (solid.size() < 40 * 1024)
        solid += "\xD9\x85\xD9\x90"; // Arabic letter and a combining kasra
    for (const bool blanks : { true, false }) {
        const QByteArray &line = blanks ? words : solid;
        const QByteArrayView view(line);
        qsizetype previous = 0;
        for (qint64 index = 1;; ++index) {
            const qsizetype start = ParagraphLayout::stretchStart(view, index);
            if (start >= line.size())
                break;
            QVERIFY(start > previous);
            if (blanks)
                QCOMPARE(line.at(start - 1), ' ');
            else
                QVERIFY(line.at(start) == '\xD9' && line.at(start + 1) == '\x85');
            QCOMPARE(ParagraphLayout::stretchOf(view, start), index);
            QCOMPARE(ParagraphLayout::stretchOf(view, start - 1), index - 1);
            previous = start;
        }
        QVERIFY(previous > 0);
        QCOMPARE(ParagraphLayout::stretchOf(view, line.size()),
                 ParagraphLayout::stretchOf(view, line.size() - 1));
    }
}

void TestTextAreaParagraph::rowsOfAWrappedParagraphWalkAndScroll()
{
    // A paragraph of many stretches between two lines on the grid: walking its rows forwards
    // and backwards meets the same rows, they follow each other without gap or overlap, each
    // row's start is placed on it, and the scroll bar's count of each row leads back to it.
    using RowRef = TextLayoutModel::RowRef;
    QByteArray paragraph;
    for (int i = 0; paragraph.size() < 60 * 1024; ++i)
        paragraph += i % 7 == 0 ? QByteArray("word 12 ")
                                : QByteArray("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
                                             "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ");
    const QByteArray text = "first\n" + paragraph + "\nlast";
    WrappedModel wrapped(text);
    TextLayoutModel &model = wrapped.model;

    QList<RowRef> forwards;
    RowRef row;
    do
        forwards.push_back(row);
    while (model.nextRow(row));
    QCOMPARE(row, model.lastRow());
    QList<RowRef> backwards;
    do
        backwards.push_front(row);
    while (model.previousRow(row));
    QCOMPARE(backwards, forwards);

    qsizetype expectedStart = 6;
    qint64 previousEstimate = -1;
    int paragraphRows = 0;
    for (const RowRef &at : forwards) {
        if (at.line != 1)
            continue;
        ++paragraphRows;
        const qsizetype start = model.rowStartPosition(at);
        QCOMPARE(start, expectedStart);
        expectedStart = model.rowEndPosition(at);
        QVERIFY(expectedStart > start);
        const TextLayoutModel::Place place = model.place(start);
        QCOMPARE(RowRef({ place.line, place.row }), at);
        const qint64 estimate = model.estimatedRowsBefore(at);
        QVERIFY(estimate >= previousEstimate);
        if (estimate > previousEstimate) // rows the estimate cannot tell apart share a count
            QCOMPARE(model.rowAtEstimate(estimate), at);
        previousEstimate = estimate;
    }
    QCOMPARE(expectedStart, 6 + paragraph.size());
    QVERIFY(paragraphRows > 100);
}

void TestTextAreaParagraph::scrollCountPastAParagraph_data()
{
    QTest::addColumn<int>("paragraphBytes");
    QTest::addColumn<int>("linesBefore");
    QTest::newRow("one stretch") << 3000 << 1;
    QTest::newRow("a few stretches, short for the grid") << 20 * 1024 << 1;
    QTest::newRow("a long line") << 60 * 1024 << 1;
    QTest::newRow("a few stretches, 4 MB into the text") << 20 * 1024 << 50000;
}

void TestTextAreaParagraph::scrollCountPastAParagraph()
{
    // A wrapped paragraph among lines on the grid, walked row by row from the line before it:
    // the scroll bar's count never goes back, each count leads back to its row, past the
    // paragraph too, and the count of all rows lies past the last one. Deep in a text, only
    // the blocks of lines around it are read for that.
    using RowRef = TextLayoutModel::RowRef;
    QFETCH(int, paragraphBytes);
    QFETCH(int, linesBefore);
    QByteArray paragraph;
    while (paragraph.size() < paragraphBytes)
        paragraph += "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D word ";
    QByteArray text;
    for (int i = 0; i < linesBefore; ++i)
        text += QByteArray(80 - i % 3, char('a' + i % 26)) + '\n';
    text += paragraph + "\n";
    for (int i = 0; i < 700; ++i)
        text += QByteArray(i % 50, 'a') + '\n';
    WrappedModel wrapped(text);
    TextLayoutModel &model = wrapped.model;

    RowRef row { linesBefore - 1, 0 };
    qint64 previous = -1;
    do {
        const qint64 value = model.estimatedRowsBefore(row);
        QVERIFY(value >= previous);
        if (value > previous) // rows of a paragraph the count cannot tell apart share it
            QCOMPARE(model.rowAtEstimate(value), row);
        previous = value;
    } while (model.nextRow(row));
    QVERIFY(model.estimatedTotalRows() > previous);
    QVERIFY(model.estimatedTotalRows() < 3 * linesBefore + paragraphBytes / 30 + 2 * 700);
    QVERIFY(model.countedBlocks() <= 8);
}

void TestTextAreaParagraph::stretchesMeetWithoutWrapping()
{
    // An empty line (a paragraph line emptied by an edit) still has its one row.
    for (const qint64 width : { qint64(0), qint64(20) }) {
        ParagraphLayout empty({ QFont(QStringLiteral("Menlo")), 8, 16, 12 }, width);
        const QByteArrayView none;
        QCOMPARE(empty.lastRow(none), qint64(0));
        QCOMPARE(empty.locate(none, 0).row, qint64(0));
        QCOMPARE(empty.hit(none, 0, 50.0), qsizetype(0));
        QCOMPARE(empty.rowEnd(none, 0), qsizetype(0));
        QCOMPARE(empty.step(none, 0, true), qsizetype(-1));
        QVERIFY(empty.characterSpan(none, 0).second > empty.characterSpan(none, 0).first);
    }

    // On one row, each stretch of a long line fills the columns up to the next one: the boxes
    // of its characters reach from where it starts to where the next starts, with no gap.
    QByteArray line;
    for (int i = 0; line.size() < 30 * 1024; ++i)
        line += QByteArray::number(i)
            + " \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD ";
    const QByteArrayView view(line);
    ParagraphLayout layout({ QFont(QStringLiteral("Menlo")), 8, 16, 12 }, 0);
    QList<std::pair<double, double>> extents;
    for (qint64 index = 0; index < 3; ++index) {
        double left = 1e12;
        double right = -1e12;
        const qsizetype end = ParagraphLayout::stretchStart(view, index + 1);
        for (qsizetype at = ParagraphLayout::stretchStart(view, index); at < end; ++at) {
            if ((line.at(at) & 0xC0) == 0x80)
                continue;
            const auto [a, b] = layout.characterSpan(view, at);
            left = qMin(left, a);
            right = qMax(right, b);
            QCOMPARE(layout.locate(view, at).row, qint64(0));
        }
        extents.push_back({ left, right });
    }
    QVERIFY(qAbs(extents[0].first) < 1);
    QVERIFY2(qAbs(extents[0].second - extents[1].first) < 1,
             qPrintable(QStringLiteral("%1 %2").arg(extents[0].second).arg(extents[1].first)));
    QVERIFY(qAbs(extents[1].second - extents[2].first) < 1);
}

void TestTextAreaParagraph::hugeLineShownWhereTheCaretGoes()
{
    // 8 MB of Arabic and Hebrew words on one line: the end is reached, drawn and hit without
    // laying out the whole line, in both areas.
    QByteArray line;
    line.reserve(8 * 1024 * 1024 + 64);
    while (line.size() < 8 * 1024 * 1024)
        line += "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ";
    line += "end";
    for (const bool wrapping : { false, true }) {
        const auto area = focusedArea(line, QSize(300, 200));
        area->setWrapping(wrapping);
        QTest::keyClick(area.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(area->caretPosition(), line.size());
        const QRect caret
            = static_cast<QWidget *>(area.get())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY(area->rect().contains(caret.center()));
        area->grab(); // paints the rows around the caret
        // "end" reads left to right at the end of a right-to-left paragraph: its "e" is hit.
        const QRect e = area->characterRect(line.size() - 3);
        QVERIFY(!e.isEmpty());
        QCOMPARE(area->positionAt(e.center() - QPoint(e.width() / 4, 0)), line.size() - 3);
        // Right runs back in a right-to-left paragraph.
        QTest::keyClick(area.get(), Qt::Key_Right);
        QCOMPARE(area->caretPosition(), line.size() - 1);
        QTest::keyClick(area.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(area->caretPosition(), 0);
    }
}

void TestTextAreaParagraph::editOfAParagraphLineIsShown()
{
    // Typing into a right-to-left line lays it out anew: the new letter is part of the word.
    const auto area = focusedArea(QByteArray("\xD7\xA9\xD7\x9C"), QSize(300, 100));
    const QRect before = area->characterRect(0);
    QTest::keyClick(area.get(), Qt::Key_End);
    typeText(area.get(), QStringLiteral("ום"));
    QCOMPARE(area->bytes(), QStringLiteral("שלום").toUtf8());
    // The paragraph starts at the left edge, as in Qt's edit: its first letter is the rightmost.
    const QRect after = area->characterRect(0);
    QVERIFY(after.left() > before.left());
    QVERIFY(area->characterRect(2).right() <= after.left() + 1);
    QVERIFY(area->characterRect(6).right() <= area->characterRect(4).left() + 1);
    QVERIFY(area->characterRect(6).left() <= 1);
    // A line made Latin again goes back to the grid.
    area->selectAll();
    typeText(area.get(), QStringLiteral("x "));
    QCOMPARE(area->characterRect(1).left(), area->characterRect(0).right() + 1);
    // Hebrew typed into a line on the grid turns it into a paragraph.
    typeText(area.get(), QStringLiteral("של"));
    QVERIFY(area->characterRect(4).right() <= area->characterRect(2).left() + 1);
    QVERIFY(area->characterRect(2).left() >= area->characterRect(1).right() - 1);
    area->selectAll();
    typeText(area.get(), QStringLiteral("ab"));
    QCOMPARE(area->characterRect(1).left(), area->characterRect(0).right() + 1);
}

void TestTextAreaParagraph::tabOfAParagraphIsATab_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tab"); // UTF-16 offset of the tab
    QTest::newRow("Latin, a tab, Hebrew") << QStringLiteral("ab\tשלום") << 2;
    QTest::newRow("Devanagari, a tab, Latin") << QStringLiteral("नम\txyz") << 2;
    QTest::newRow("Hebrew, a tab, Hebrew") << QStringLiteral("של\tעולם") << 2;
}

// A tab on a line laid out as a paragraph is blank room up to the next tab stop, as on the grid
// and in Qt's text edit: no picture of a control character is drawn for it, and the letters
// after it stand where Qt's edit puts them.
void TestTextAreaParagraph::tabOfAParagraphIsATab()
{
    QFETCH(QString, text);
    QFETCH(int, tab);
    // A line on the grid below gives the tab stop: the ninth cell's left edge.
    const QByteArray grid("\n01234567x");
    const auto area = focusedArea(text.toUtf8() + grid, QSize(400, 120));
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    const int stop = area->characterRect(area->byteLength() - 1).left();
    const int cell = area->characterRect(area->byteLength() - 1).width();

    // Its box reaches to the tab stop, several cells: not the one of a picture.
    const QRect box = area->characterRect(byteOffset(text, tab));
    QVERIFY2(box.width() > 3 * cell,
             qPrintable(QStringLiteral("%1 px, a tab stop every %2").arg(box.width()).arg(stop)));
    // Nothing is drawn there.
    const QImage image = area->viewport()->grab().toImage();
    const QColor paper = image.pixelColor(box.center().x(), area->viewport()->height() - 2);
    int inked = 0;
    for (int x = box.left() + 2; x < box.right() - 1; ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            inked += image.pixelColor(x, y) != paper;
    }
    QCOMPARE(inked, 0);
    // Where Qt's own edit with the same tab stops puts the caret, the area does.
    const auto reference = referenceEdit(*area, text);
    reference->setTabStopDistance(stop);
    const QString apart = caretsApart(*area, *reference, text);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
}

void TestTextAreaParagraph::boxesAfterAnEmojiAreTheirCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("word"); // UTF-16 offset of "abc", a blank before it
    // An emoji takes two UTF-16 units of Qt's layout, one character of the text.
    QTest::newRow("right to left") << QStringLiteral("של 😀 abc") << 6;
    QTest::newRow("Devanagari") << QStringLiteral("क 😀 abc") << 5;
    QTest::newRow("Thai, two emoji") << QStringLiteral("ก😀😀 abc") << 6;
}

// The characters after an emoji on a line laid out as a paragraph have their own boxes: "abc"
// reads left to right, each letter a box of its own, and the blank before it is not under it.
void TestTextAreaParagraph::boxesAfterAnEmojiAreTheirCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, word);
    const auto area = shownArea(text.toUtf8(), QSize(400, 120));
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    const auto box = [&](int unit) {
        return area->characterRect(byteOffset(text, unit));
    };
    const QRect blank = box(word - 1);
    for (int letter = word; letter < word + 3; ++letter) {
        const QString where = QString::number(letter);
        QVERIFY2(box(letter).width() > 2, qPrintable(where));
        QVERIFY2(!box(letter).intersects(blank), qPrintable(where));
        if (letter > word)
            QVERIFY2(box(letter).left() >= box(letter - 1).right(), qPrintable(where));
    }
    // Each letter's box is where Qt's edit puts it: its left edge at the caret before it, the
    // first one's right edge at the caret after it (the caret before it may stand on the
    // other side of the blank where the direction changes).
    const auto reference = referenceEdit(*area, text);
    const auto caretX = [&](int unit) {
        return referenceCaretX(*reference, unit);
    };
    QVERIFY2(
        qAbs(box(word).right() + 1 - caretX(word + 1)) <= 1,
        qPrintable(QStringLiteral("%1, want %2").arg(box(word).right() + 1).arg(caretX(word + 1))));
    for (int letter = word + 1; letter < word + 3; ++letter)
        QVERIFY2(qAbs(box(letter).left() - caretX(letter)) <= 1,
                 qPrintable(QStringLiteral("%1: %2, want %3")
                                .arg(letter)
                                .arg(box(letter).left())
                                .arg(caretX(letter))));
    // The letter a screen reader points at is the one there.
    QAccessibleTextInterface *accessible
        = QAccessible::queryAccessibleInterface(area.get())->textInterface();
    QVERIFY(accessible);
    for (int letter = word; letter < word + 3; ++letter)
        QCOMPARE(accessible->offsetAtPoint(accessible->characterRect(letter).center()), letter);
    QCOMPARE(accessible->text(word, word + 3), QStringLiteral("abc"));
}

void TestTextAreaParagraph::wordLongerThanTheRowBreaksWithinIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Hebrew") << QStringLiteral("של ")
            + QStringLiteral("אבגדהוזחטיכלמנסעפצקרשת").repeated(3);
    QTest::newRow("Latin after Arabic")
        << QStringLiteral("مرحبا ") + QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(3);
    QTest::newRow("Devanagari") << QStringLiteral("क ") + QStringLiteral("कखगघङचछजझञ").repeated(6);
}

// A word longer than a row of a wrapped paragraph is cut where the row is full, as Qt's text
// edit cuts it, rather than run past the right edge.
void TestTextAreaParagraph::wordLongerThanTheRowBreaksWithinIt()
{
    QFETCH(QString, text);
    const auto area = wrappingArea(text.toUtf8(), 20);
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    const int width = area->viewport()->width();
    QSet<int> rows;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QRect box = area->characterRect(byteOffset(text, i));
        const QString where = QString::number(i);
        QVERIFY2(!box.isEmpty(), qPrintable(where));
        QVERIFY2(box.left() >= 0 && box.right() <= width, qPrintable(where));
        rows.insert(box.top());
    }
    // The long word takes several rows, the first of them right after the short one.
    QVERIFY2(rows.size() >= 3, qPrintable(QString::number(rows.size())));
    const QRect second = area->characterRect(byteOffset(text, text.indexOf(u' ') + 1));
    QCOMPARE(second.top(), area->characterRect(0).top() + area->rowHeight());
}

QTEST_MAIN(TestTextAreaParagraph)
#include "tst_textareaparagraph.moc"
