#include "SizeGrip.h"

#include "NamedImages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

SizeGrip::SizeGrip(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::SizeFDiagCursor);
}

bool SizeGrip::systemResizeStarted() const
{
    return mSystemResize;
}

void SizeGrip::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const QPixmap picture = NamedImages::size_grip();
    // Without the picture the grip stays transparent; it still resizes the window.
    if (picture.isNull())
        return;
    // Drawn at its own size, its bottom-right corner on the grip's: a picture larger than the
    // grip loses its top and left.
    const QSizeF size = picture.deviceIndependentSize();
    QPainter painter(this);
    painter.drawPixmap(QPointF(width() - size.width(), height() - size.height()), picture);
}

void SizeGrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mSystemResize = false;
    mDragging = false;
    QWidget *top = window();
    if (QWindow *handle = top->windowHandle())
        mSystemResize = handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    if (!mSystemResize) {
        // The window system cannot do it: follow the mouse ourselves.
        mDragging = true;
        mPressGlobal = event->globalPosition().toPoint();
        mPressWindowSize = top->size();
    }
    event->accept();
}

void SizeGrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!mDragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->globalPosition().toPoint() - mPressGlobal;
    QWidget *top = window();
    const QSize wanted = (mPressWindowSize + QSize(moved.x(), moved.y()))
                             .expandedTo(top->minimumSize())
                             .boundedTo(top->maximumSize());
    top->resize(wanted);
    event->accept();
}

void SizeGrip::mouseReleaseEvent(QMouseEvent *event)
{
    mDragging = false;
    QWidget::mouseReleaseEvent(event);
}
