/*
 * Builds the bottom strip's labels, separators and size grip at fixed design positions, then
 * shifts them as the widget is resized. The setters only change label texts. A right-click on the
 * encoding label builds a new menu, runs it at the click point and deletes it. Choosing an item
 * goes through chooseEncoding, which updates the label before it emits TextEncodingChanged.
 */
#include "ContainerFooter.h"

#include "SizeGrip.h"
#include "core/ByteCountText.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>
#include <memory>

namespace {

// The footer is laid out for this width; wider or narrower, only the status text changes
// width and everything right of it keeps its distance from the right edge.
constexpr int DesignWidth = 684;
// The height the controls are placed for; any height above or below it is added to each control's
// height.
constexpr int DesignHeight = 23;

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    // Grey text, set in the palette, for every label in the strip.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x60, 0x60, 0x60));
    label->setPalette(palette);
    return label;
}

QFrame *makeSeparator(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

ContainerFooter::ContainerFooter(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // At the design size both offsets in placeControls are zero, so every control lands at its
    // listed coordinates.
    resize(DesignWidth, DesignHeight);

    // Created in this order, so lbEncoding lies above the separators it overlaps.
    mLbStatusText = makeLabel(this, "lbStatusText", QStringLiteral("Welcome"));

    mLbBytes = makeLabel(this, "lbBytes", QStringLiteral("0 bytes"));
    mLbBytes->setAlignment(Qt::AlignCenter);
    mLbBytes->setToolTip(QStringLiteral("Number of bytes in internal buffer."));
    mLbBytes->setAutoFillBackground(true);

    mCnGripImage = new SizeGrip(this);
    mCnGripImage->setObjectName(QStringLiteral("cnGripImage"));

    mSeparator1 = makeSeparator(this, "Separator1");
    mSeparator2 = makeSeparator(this, "Separator2");

    mLbEncoding = makeLabel(this, "lbEncoding", QStringLiteral("UTF8"));
    mLbEncoding->setAlignment(Qt::AlignCenter);
    mLbEncoding->setToolTip(QStringLiteral("Text-Encoding (right-click to change)"));
    mLbEncoding->setAutoFillBackground(true);
    // Right-clicks reach showEncodingMenu with the point in the label's own coordinates.
    mLbEncoding->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mLbEncoding, &QWidget::customContextMenuRequested, this,
            &ContainerFooter::showEncodingMenu);

    placeControls();
}

QString ContainerFooter::StatusText() const
{
    return mLbStatusText->text();
}

void ContainerFooter::setStatusText(const QString &text)
{
    mLbStatusText->setText(text);
}

void ContainerFooter::setBufferBytes(qint64 n)
{
    mLbBytes->setText(ByteCountText::Format(n));
}

QString ContainerFooter::EncodingText() const
{
    return mLbEncoding->text();
}

void ContainerFooter::setEncodingText(const QString &text)
{
    mLbEncoding->setText(text);
}

QLabel *ContainerFooter::lbStatusText() const
{
    return mLbStatusText;
}

QLabel *ContainerFooter::lbBytes() const
{
    return mLbBytes;
}

QLabel *ContainerFooter::lbEncoding() const
{
    return mLbEncoding;
}

QWidget *ContainerFooter::cnGripImage() const
{
    return mCnGripImage;
}

QFrame *ContainerFooter::Separator1() const
{
    return mSeparator1;
}

QFrame *ContainerFooter::Separator2() const
{
    return mSeparator2;
}

QMenu *ContainerFooter::buildEncodingMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    for (const char *name : { "UTF8", "UTF16", "ASCII", "Ansi" }) {
        const QString text = QLatin1String(name);
        QAction *action = menu->addAction(text);
        // The lambda keeps its own copy of the text, because the loop's QString is gone by the
        // time an item is triggered.
        connect(action, &QAction::triggered, this, [this, text] { chooseEncoding(text); });
    }
    return menu;
}

void ContainerFooter::chooseEncoding(const QString &itemText)
{
    // The label shows the choice before anyone hears of it.
    mLbEncoding->setText(itemText);
    emit TextEncodingChanged(itemText);
}

void ContainerFooter::showEncodingMenu(const QPoint &position)
{
    // exec() returns only after the menu closes, and a chosen item's handler has run by then, so
    // the menu can be deleted on return.
    const std::unique_ptr<QMenu> menu(buildEncodingMenu(this));
    menu->exec(mLbEncoding->mapToGlobal(position));
}

void ContainerFooter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void ContainerFooter::placeControls()
{
    // For a width of 784, dx is 100: the status text grows from 497 to 597 pixels, and every
    // control to its right moves 100 pixels right, keeping its distance from the right edge.
    const int dx = width() - DesignWidth;
    const int dh = height() - DesignHeight;
    // std::max clamps sizes at zero: the status width would turn negative below a width of 187,
    // and a height of 22 + dh falls to -1 when the height is zero.
    mLbStatusText->setGeometry(9, 0, std::max(0, 497 + dx), std::max(0, 23 + dh));
    mLbBytes->setGeometry(580 + dx, 0, 81, std::max(0, 22 + dh));
    mCnGripImage->setGeometry(662 + dx, 0, 23, std::max(0, 23 + dh));
    mSeparator1->setGeometry(571 + dx, 0, 9, std::max(0, 23 + dh));
    mSeparator2->setGeometry(512 + dx, 0, 9, std::max(0, 23 + dh));
    // At the design width it spans x 518 to 574, covering the last 3 pixels of Separator2 and the
    // first 3 of Separator1.
    mLbEncoding->setGeometry(518 + dx, 0, 56, std::max(0, 22 + dh));
}
