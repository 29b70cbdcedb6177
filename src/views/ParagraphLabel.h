#pragma once

#include <QLabel>

// A label whose text separates its lines by carriage returns, as texts written for another
// desktop do. QLabel keeps such a text on one line; this label shows each carriage return as a
// line break while text() keeps the text exactly as it was set.
class ParagraphLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ParagraphLabel(QWidget *parent = nullptr);

    // The text as it is drawn, with line breaks in place of the carriage returns.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
