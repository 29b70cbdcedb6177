/*
 * Paints the label's text itself after turning "\r\n" and each lone "\r" into "\n", so the style
 * breaks lines there while text() keeps the original.
 */
#include "ParagraphLabel.h"

#include <QPainter>
#include <QStyle>

ParagraphLabel::ParagraphLabel(QWidget *parent)
    : QLabel(parent)
{
}

QString ParagraphLabel::shownText() const
{
    QString shown = text();
    // Pairs are replaced first: replacing each lone "\r" first would turn every "\r\n" into two
    // line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void ParagraphLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    int flags = static_cast<int>(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), shownText(),
                          foregroundRole());
}
