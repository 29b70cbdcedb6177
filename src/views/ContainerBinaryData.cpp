/*
 * Shows a fixed notice and a presumed file type in two stacked labels, in place of text that
 * cannot be displayed. The constructor builds both labels and places them, and resizeEvent places
 * them again so they keep the widget's full width. On the first show Event_Open may switch to a
 * dark background. The drag handlers accept only drags from which DroppedFile::FirstPath gets a
 * path, and dropEvent passes that path on through FileDropped.
 */
#include "ContainerBinaryData.h"

#include "DarkAppearance.h"
#include "DroppedFile.h"
#include "ParagraphLabel.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QPalette>
#include <QShowEvent>
#include <QStringList>

namespace {

// Centred, wrapped and not selectable, with black text set in the palette so it does not depend on
// the label's default text colour.
void styleLabel(QLabel *label)
{
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x00));
    label->setPalette(palette);
}

} // namespace

ContainerBinaryData::ContainerBinaryData(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    resize(300, 250);

    mLbAssumedFileType = new QLabel(this);
    mLbAssumedFileType->setObjectName(QStringLiteral("lbAssumedFileType"));
    styleLabel(mLbAssumedFileType);
    // Copies the label's current font so that only the weight changes.
    QFont bold = mLbAssumedFileType->font();
    bold.setBold(true);
    mLbAssumedFileType->setFont(bold);

    mLabel1 = new ParagraphLabel(this);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    styleLabel(mLabel1);
    mLabel1->setText(NoticeText());

    placeLabels();
}

QString ContainerBinaryData::NoticeText()
{
    const QStringList lines = {
        QString(),
        QString(),
        QStringLiteral("Current data seems to be binary data "),
        QStringLiteral("and will not be displayed."),
        QString(),
        QStringLiteral("But data has been loaded into internal "),
        QStringLiteral("buffer and can be encoded or saved "),
        QStringLiteral("to a file."),
    };
    // The two empty entries at the start make the joined text open with two carriage returns,
    // which push the words down from the label's top.
    return lines.join(QLatin1Char('\r'));
}

void ContainerBinaryData::setAssumedFileType(const QString &label)
{
    mLbAssumedFileType->setText(QStringLiteral("Presumed file-type: ") + label);
}

QLabel *ContainerBinaryData::lbAssumedFileType() const
{
    return mLbAssumedFileType;
}

QLabel *ContainerBinaryData::Label1() const
{
    return mLabel1;
}

void ContainerBinaryData::placeLabels()
{
    // Both labels follow the left and right edges and keep their height.
    mLabel1->setGeometry(0, 0, width(), 147);
    // Sits 12 pixels below the notice, which ends at 147.
    mLbAssumedFileType->setGeometry(0, 159, width(), 81);
}

void ContainerBinaryData::Event_Open()
{
    if (mOpened)
        return;
    mOpened = true;
    // Decided once: a later change of the desktop's scheme is not followed.
    if (DarkAppearance::IsDark()) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, DarkAppearance::WindowBackground());
        setPalette(palette);
        // Without auto-fill, the palette's Window colour would not be painted behind the labels.
        setAutoFillBackground(true);
    }
}

void ContainerBinaryData::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Event_Open();
}

void ContainerBinaryData::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLabels();
}

void ContainerBinaryData::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DroppedFile::FirstPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContainerBinaryData::dragMoveEvent(QDragMoveEvent *event)
{
    // Repeats the test on every move, so a drag stays accepted only while it carries a path.
    if (!DroppedFile::FirstPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContainerBinaryData::dropEvent(QDropEvent *event)
{
    const QString path = DroppedFile::FirstPath(event->mimeData());
    // A drop that arrives while the widget is hidden is refused even when it holds a path.
    if (isHidden() || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit FileDropped(path);
}
