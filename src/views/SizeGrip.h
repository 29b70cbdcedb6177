#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

// The footer's corner grip: draws the "size_grip" picture in its bottom-right corner and
// resizes the window it sits in when dragged.
class SizeGrip : public QWidget
{
    Q_OBJECT
public:
    explicit SizeGrip(QWidget *parent = nullptr);

    // Whether the last press handed the resizing to the window system (true) or left it to
    // this grip's own mouse tracking (false).
    bool systemResizeStarted() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool mSystemResize = false;
    bool mDragging = false;
    QPoint mPressGlobal;
    QSize mPressWindowSize;
};
