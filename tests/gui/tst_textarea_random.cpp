// Long random sequences of what a user, an input method and assistive technology do to one text
// area holding bytes that are not all UTF-8 (stray continuation bytes, sequences cut short,
// overlong forms, surrogates), checked after every step against a model of the bytes: no step
// splits a valid sequence or swallows a stray byte, and every count in UTF-16 units agrees
// with the text a decoder makes of the bytes.
//
// The model knows characters only through Qt's decoder: a byte offset starts a character when
// decoding the bytes before it and the bytes from it gives the same text as decoding all of
// them, and the UTF-16 offset of a character start is the length of the text decoded before it.
//
// Every run prints its seed (see RandomRun); a failure names the seed, the step and the steps
// that led to it.

#include "textview/TextArea.h"

#include "../support/RandomRun.h"
#include "TextAreaTesting.h"

#include <QAccessible>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtTest>

namespace {

constexpr int kDefaultSteps = 3000;

QString decoded(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom
                               | QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

// The character starts of `bytes` and their UTF-16 offsets, as the decoder sees them.
struct Characters
{
    explicit Characters(const QByteArray &bytes)
    {
        const QString whole = decoded(bytes);
        for (qsizetype k = 0; k <= bytes.size(); ++k) {
            const QString before = decoded(bytes.left(k));
            if (before + decoded(bytes.mid(k)) == whole) {
                starts.append(k);
                units.append(before.size());
            }
        }
    }
    bool isStart(qsizetype byte) const { return starts.contains(byte); }
    // The byte of the character at UTF-16 offset `unit` (inside a surrogate pair, its start).
    qsizetype byteAt(qsizetype unit) const
    {
        qsizetype found = 0;
        for (qsizetype i = 0; i < starts.size() && units[i] <= unit; ++i)
            found = starts[i];
        return found;
    }
    qsizetype unitsBefore(qsizetype byte) const { return units[starts.indexOf(byte)]; }

    QList<qsizetype> starts;
    QList<qsizetype> units;
};

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

class Run
{
public:
    explicit Run(quint32 seed)
        : mRandom(seed)
        , mArea(focusedArea(QByteArray()))
    {
        refill();
    }

    QString failure;
    QStringList steps;

    void step(int number)
    {
        const QByteArray before = mArea->bytes();
        const int roll = pick(100);
        QString done;
        if (roll < 5)
            done = refill();
        else if (roll < 25)
            done = moveKey();
        else if (roll < 35)
            done = deleteKey(before);
        else if (roll < 45)
            done = typeCharacter(before);
        else if (roll < 55)
            done = placeCaret(before);
        else if (roll < 75)
            done = accessibleEdit(before);
        else if (roll < 85)
            done = inputMethodEdit(before);
        else if (roll < 92)
            done = copyAll();
        else
            done = undo();
        steps.append(QStringLiteral("%1: %2 -> %3").arg(number).arg(done, hex(mArea->bytes())));
        if (failure.isEmpty())
            checkAgreement();
    }

private:
    int pick(int n) { return int(mRandom.bounded(n)); }
    QAccessibleTextInterface *text() const
    {
        return QAccessible::queryAccessibleInterface(mArea.get())->textInterface();
    }
    QAccessibleEditableTextInterface *editable() const
    {
        return QAccessible::queryAccessibleInterface(mArea.get())->editableTextInterface();
    }
    void fail(const QString &why)
    {
        if (failure.isEmpty())
            failure = why;
    }
    void expect(const QByteArray &want, const QString &what)
    {
        mHistory.append(want);
        if (mArea->bytes() != want)
            fail(QStringLiteral("%1 left %2, want %3").arg(what, hex(mArea->bytes()), hex(want)));
    }

    QByteArray randomBytes()
    {
        static const QByteArray pieces[] = {
            "a",
            " ",
            "\n",
            "\r\n",
            "\xC3\xA9",
            "\xF0\x9F\x98\x80",
            "\xCC\x81",
            "\xE2\x80\x8D", // zero-width joiner
            "\x80",
            "\xA0",
            "\xFF",
            "\xC3",
            "\xE2\x82",
            "\xF0\x90\x80",
            "\xED\xA0\x80", // surrogate
            "\xC0\xAF", // overlong
            "\xF4\x90\x80\x80", // beyond U+10FFFF
        };
        QByteArray bytes;
        const int length = pick(16);
        for (int i = 0; i < length; ++i)
            bytes += pieces[pick(int(std::size(pieces)))];
        return bytes;
    }

    QString refill()
    {
        const QByteArray bytes = randomBytes();
        mArea->setBytes(bytes);
        mHistory = { bytes };
        return QStringLiteral("text %1").arg(hex(bytes));
    }

    QString moveKey()
    {
        static const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys = {
            { Qt::Key_Left, Qt::NoModifier },      { Qt::Key_Right, Qt::NoModifier },
            { Qt::Key_Left, Qt::ShiftModifier },   { Qt::Key_Right, Qt::ShiftModifier },
            { Qt::Key_Left, Qt::ControlModifier }, { Qt::Key_Right, Qt::ControlModifier },
            { Qt::Key_Home, Qt::NoModifier },      { Qt::Key_End, Qt::ShiftModifier },
        };
        const auto &key = keys.at(pick(int(keys.size())));
        QTest::keyClick(mArea.get(), key.first, key.second);
        return QStringLiteral("key %1 %2").arg(key.first).arg(int(key.second));
    }

    QString deleteKey(const QByteArray &before)
    {
        const bool backspace = pick(2) == 0;
        const qsizetype caret = mArea->caretPosition();
        const qsizetype from = qMin(mArea->anchorPosition(), caret);
        const qsizetype to = qMax(mArea->anchorPosition(), caret);
        QTest::keyClick(mArea.get(), backspace ? Qt::Key_Backspace : Qt::Key_Delete);
        const QString what = backspace ? QStringLiteral("Backspace") : QStringLiteral("Delete");
        if (from != to) {
            expect(before.left(from) + before.mid(to), what);
            return what;
        }
        // What goes is next to the caret and ends at a character start: a whole character, or
        // the last character of a cluster.
        const qsizetype removed = before.size() - mArea->bytes().size();
        const qsizetype edge = backspace ? caret - removed : caret + removed;
        const bool atEnd = backspace ? caret == 0 : caret == before.size();
        if (edge < 0 || edge > before.size() || (removed == 0) != atEnd
            || !Characters(before).isStart(edge)) {
            fail(QStringLiteral("%1 at %2 left %3").arg(what).arg(caret).arg(hex(mArea->bytes())));
            return what;
        }
        expect(backspace ? before.left(edge) + before.mid(caret)
                         : before.left(caret) + before.mid(edge),
               what);
        return what;
    }

    QString typeCharacter(const QByteArray &before)
    {
        static const QString typed[] = { QStringLiteral("x"), QStringLiteral("\u00E9"),
                                         QStringLiteral("\u0301"), QStringLiteral("\U0001F600") };
        const QString character = typed[pick(int(std::size(typed)))];
        const qsizetype from = qMin(mArea->anchorPosition(), mArea->caretPosition());
        const qsizetype to = qMax(mArea->anchorPosition(), mArea->caretPosition());
        typeText(mArea.get(), character);
        expect(before.left(from) + character.toUtf8() + before.mid(to), QStringLiteral("typing"));
        return QStringLiteral("type %1").arg(character);
    }

    QString placeCaret(const QByteArray &before)
    {
        const Characters characters(before);
        const int unit = pick(int(characters.units.last()) + 1);
        text()->setCursorPosition(unit);
        // A caret never rests between CR and LF: it goes after the pair.
        qsizetype want = characters.byteAt(unit);
        if (want > 0 && want < before.size() && before[want - 1] == '\r' && before[want] == '\n')
            ++want;
        if (mArea->caretPosition() != want)
            fail(QStringLiteral("the caret went to %1, want %2")
                     .arg(mArea->caretPosition())
                     .arg(want));
        return QStringLiteral("setCursorPosition(%1)").arg(unit);
    }

    QString accessibleEdit(const QByteArray &before)
    {
        const Characters characters(before);
        const int count = int(characters.units.last());
        int start = pick(count + 1);
        int end = pick(count + 1);
        if (end < start)
            std::swap(start, end);
        const QString inserted = pick(2) == 0 ? QString() : QStringLiteral("X");
        const int operation = pick(3);
        if (operation == 0)
            editable()->deleteText(start, end);
        else if (operation == 1)
            editable()->insertText(start, inserted);
        else
            editable()->replaceText(start, end, inserted);
        const qsizetype from = characters.byteAt(start);
        const qsizetype to = operation == 1 ? from : characters.byteAt(end);
        const QString what = operation == 0
            ? QStringLiteral("deleteText(%1, %2)").arg(start).arg(end)
            : operation == 1
            ? QStringLiteral("insertText(%1, \"%2\")").arg(start).arg(inserted)
            : QStringLiteral("replaceText(%1, %2, \"%3\")").arg(start).arg(end).arg(inserted);
        expect(before.left(from) + (operation == 0 ? QByteArray() : inserted.toUtf8())
                   + before.mid(to),
               what);
        return what;
    }

    QString inputMethodEdit(const QByteArray &before)
    {
        const Characters characters(before);
        const qsizetype caret = mArea->caretPosition();
        const qsizetype anchor = mArea->anchorPosition();
        const int start = pick(5) - 2;
        const int length = pick(3);
        const QString commit = pick(2) == 0 ? QString() : QStringLiteral("\u00FC");
        QInputMethodEvent event;
        event.setCommitString(commit, start, length);
        QApplication::sendEvent(mArea.get(), &event);
        const QString what = QStringLiteral("input method \"%1\" over (%2, %3)")
                                 .arg(commit)
                                 .arg(start)
                                 .arg(length);
        if (commit.isEmpty() && length == 0) {
            expect(before, what);
        } else if (start == 0 && length == 0) {
            expect(before.left(qMin(anchor, caret)) + commit.toUtf8()
                       + before.mid(qMax(anchor, caret)),
                   what);
        } else {
            // The range, cut to the text.
            const qsizetype first = characters.unitsBefore(caret) + start;
            const qsizetype from = characters.byteAt(qMax<qsizetype>(0, first));
            const qsizetype to = characters.byteAt(qMax<qsizetype>(0, first + length));
            expect(before.left(from) + commit.toUtf8() + before.mid(to), what);
        }
        return what;
    }

    QString copyAll()
    {
        // An empty selection copies nothing, as in any text field.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(mArea.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(mArea.get(), Qt::Key_C, Qt::ControlModifier);
        const QString whole = decoded(mArea->bytes());
        if (QGuiApplication::clipboard()->text()
            != (whole.isEmpty() ? QStringLiteral("before") : whole))
            fail(QStringLiteral("the clipboard holds %1 units")
                     .arg(QGuiApplication::clipboard()->text().size()));
        return QStringLiteral("Ctrl+A, Ctrl+C");
    }

    QString undo()
    {
        QTest::keyClick(mArea.get(), Qt::Key_Z, Qt::ControlModifier);
        if (!mHistory.contains(mArea->bytes()))
            fail(QStringLiteral("undo gave a text never seen"));
        return QStringLiteral("Ctrl+Z");
    }

    // What holds after every step: caret and anchor at character starts, and the counts of
    // assistive technology and input methods agree with the decoded text.
    void checkAgreement()
    {
        const QByteArray bytes = mArea->bytes();
        const Characters characters(bytes);
        if (!characters.isStart(mArea->caretPosition())
            || !characters.isStart(mArea->anchorPosition()))
            fail(QStringLiteral("caret %1 or anchor %2 inside a character")
                     .arg(mArea->caretPosition())
                     .arg(mArea->anchorPosition()));
        const QString whole = decoded(bytes);
        QAccessibleTextInterface *accessible = text();
        if (accessible->characterCount() != whole.size()
            || accessible->text(0, int(whole.size())) != whole
            || QAccessible::queryAccessibleInterface(mArea.get())->text(QAccessible::Value)
                != whole)
            fail(QStringLiteral("assistive technology counts %1 units, the text has %2")
                     .arg(accessible->characterCount())
                     .arg(whole.size()));
        if (accessible->cursorPosition() != characters.unitsBefore(mArea->caretPosition()))
            fail(QStringLiteral("assistive technology has the caret at %1")
                     .arg(accessible->cursorPosition()));
    }

    QRandomGenerator mRandom;
    std::unique_ptr<TextArea> mArea;
    QList<QByteArray> mHistory;
};

} // namespace

class TestTextAreaRandom : public QObject
{
    Q_OBJECT
private slots:
    void randomEditsOfStrayBytes()
    {
        const RandomRun random = RandomRun::fromEnvironment(kDefaultSteps);
        Run run(random.seed);
        for (int number = 1; number <= random.steps && run.failure.isEmpty(); ++number)
            run.step(number);
        if (!run.failure.isEmpty())
            QFAIL(qPrintable(random.failureReport(run.failure, run.steps, 20)));
    }
};

QTEST_MAIN(TestTextAreaRandom)
#include "tst_textarea_random.moc"
