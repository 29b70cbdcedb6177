#pragma once

#include "textview/TextArea.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <memory>

// Helpers of the tests that drive a text area as its user does.

// A shown area holding `text`, caret at its start.
inline std::unique_ptr<TextArea> shownArea(const QByteArray &text, QSize size = QSize(400, 200))
{
    auto area = std::make_unique<TextArea>(QStringLiteral("Menlo"));
    area->resize(size);
    area->show();
    area->setBytes(text);
    return area;
}

// The same with the keyboard focus, ready to be typed into.
inline std::unique_ptr<TextArea> focusedArea(const QByteArray &text, QSize size = QSize(400, 200))
{
    auto area = shownArea(text, size);
    QApplication::setActiveWindow(area.get());
    area->setFocus();
    return area;
}

// Where the caret is drawn, in the viewport's coordinates (those of characterRect()), as the
// area tells an input method.
inline QRect drawnCaret(TextArea &area)
{
    const QRect rect
        = static_cast<QWidget &>(area).inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return QRect(area.viewport()->mapFrom(&area, rect.topLeft()), rect.size());
}

// Types text as a keyboard does, one key event per character. QTest::keyClicks() gets only
// Latin-1 right: other characters (a euro sign, CJK, an emoji) arrive as key events with that
// character as their text and no key code of their own.
inline void typeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character.unicode() < 0x80) {
            QTest::keyClick(widget, character.toLatin1());
            continue;
        }
        const qsizetype length = character.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                            Qt::NoModifier);
        i += length - 1;
    }
}

// A shown area with the focus that wraps at `columns` cells of the system's fixed-pitch font
// (of a size given in full, so that the font it measures is the font it draws), `rows` rows
// high.
inline std::unique_ptr<TextArea> wrappingArea(const QByteArray &text, int columns, int rows = 30)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    auto area = std::make_unique<TextArea>(font);
    area->setWrapping(true);
    area->show();
    area->setBytes(text);
    QApplication::setActiveWindow(area.get());
    area->setFocus();
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('x'));
    const int frame = area->width() - area->viewport()->width();
    const int rowHeight = qRound(1.1 * metrics.lineSpacing());
    area->resize(frame + qRound((columns + 0.5) * advance), (rows + 1) * rowHeight + frame);
    QCoreApplication::processEvents();
    return area;
}

// Qt's own text edit with the same font, the same tab stops and a width of `columns` cells.
struct PlainEdit
{
    QPlainTextEdit edit;
    QString text;

    PlainEdit(const QByteArray &utf8, const QFont &font, int columns)
        : text(QString::fromUtf8(utf8))
    {
        const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
        edit.setFont(font);
        edit.setFrameShape(QFrame::NoFrame);
        edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit.document()->setDocumentMargin(0);
        edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit.setTabStopDistance(8 * advance);
        edit.resize(qRound((columns + 0.5) * advance), 400);
        edit.setPlainText(text);
        edit.show();
        QCoreApplication::processEvents();
    }
    qsizetype byteOf(int utf16) const { return text.left(utf16).toUtf8().size(); }
    QTextLayout *layout() const { return edit.document()->firstBlock().layout(); }
    QList<qsizetype> rowStarts() const
    {
        QList<qsizetype> starts;
        for (int i = 0; i < layout()->lineCount(); ++i)
            starts.append(byteOf(layout()->lineAt(i).textStart()));
        return starts;
    }
    // Where a click far right of a row puts the caret.
    qsizetype pastEndOfRow(int row) const { return byteOf(layout()->lineAt(row).xToCursor(1e6)); }
};
