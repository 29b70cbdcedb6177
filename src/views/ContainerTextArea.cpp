#include "ContainerTextArea.h"

#include "DroppedFile.h"
#include "MonospaceFont.h"

#include "textview/TextArea.h"
#include "textview/Utf8Text.h"
#include "core/TextConverter.h"
#include "core/TextEncoding.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QShowEvent>

ContainerTextArea::ContainerTextArea(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(630, 300);

    mTextArea1h = new TextArea(MonospaceFont::Named(QStringLiteral("Menlo"), 14), this);
    mTextArea1h->setObjectName(QStringLiteral("TextArea1h"));
    mTextArea1h->setGeometry(20, 37, 300, 170);
    mTextArea1h->setWrapping(false);
    mTextArea1h->hide();
    mTextArea1h->setFocusPolicy(Qt::NoFocus);
    connectArea(mTextArea1h);

    mTextArea1nh = new TextArea(MonospaceFont::Named(QStringLiteral("Consolas"), 14), this);
    mTextArea1nh->setObjectName(QStringLiteral("TextArea1nh"));
    mTextArea1nh->setGeometry(332, 37, 286, 170);
    // Wrapping is switched on when this area is shown (see DisplayTextarea): a hidden area
    // that wraps would spend time laying out text nobody sees.
    mTextArea1nh->setWrapping(false);
    mTextArea1nh->hide();
    mTextArea1nh->setFocusPolicy(Qt::NoFocus);
    connectArea(mTextArea1nh);
}

void ContainerTextArea::connectArea(TextArea *area)
{
    area->setDropFilter(&DroppedFile::FirstPath);
    // Text changes reach this point only for the user's edits: the areas themselves drop the
    // changes made from code (setAllText, SetEncoding, moving the document). Of those, only the
    // visible area's are reported.
    connect(area, &TextArea::userTextChanged, this, [this, area] {
        if (area->isHidden())
            return;
        area->viewport()->setCursor(Qt::IBeamCursor);
        emit TextChanged();
    });
    connect(area, &TextArea::contextMenuItemChosen, this, [this, area](const QString &itemText) {
        if (!area->isHidden())
            HandleContextmenuClick(itemText);
    });
    connect(area, &TextArea::fileDropped, this, [this, area](const QString &path) {
        if (!area->isHidden())
            emit FileDropped(path);
    });
}

TextArea *ContainerTextArea::TextArea1h() const
{
    return mTextArea1h;
}

TextArea *ContainerTextArea::TextArea1nh() const
{
    return mTextArea1nh;
}

TextArea *ContainerTextArea::VisibleArea() const
{
    return mTextArea1h->isHidden() ? mTextArea1nh : mTextArea1h;
}

QByteArray ContainerTextArea::AllText() const
{
    return VisibleArea()->bytes();
}

qsizetype ContainerTextArea::AllTextSize() const
{
    return VisibleArea()->byteLength();
}

void ContainerTextArea::setAllText(const QByteArray &utf8)
{
    mTextArea1h->setBytes(utf8);
    mTextArea1nh->setBytes(utf8);
}

bool ContainerTextArea::HasText() const
{
    return VisibleArea()->byteLength() > 0;
}

void ContainerTextArea::placeAreas()
{
    const QRect area(1, 1, width() - 1, height() - 1);
    mTextArea1h->setGeometry(area);
    mTextArea1nh->setGeometry(area);
    mAreasPlaced = true;
}

void ContainerTextArea::DisplayTextarea(bool wrap)
{
    placeAreas();

    TextArea *shown = wrap ? mTextArea1nh : mTextArea1h;
    TextArea *hidden = wrap ? mTextArea1h : mTextArea1nh;
    TextArea *source = VisibleArea();
    // The keys go where the text goes: an area that is hidden while it holds the focus hands
    // it to the one shown (also when the window is not active right now).
    QWidget *focus = window()->focusWidget();
    const bool hadFocus
        = focus && (mTextArea1h->isAncestorOf(focus) || mTextArea1nh->isAncestorOf(focus));
    // The text moves into the area about to be shown, so a call that asks for the state already
    // shown keeps the text instead of moving it into the area that is then hidden. The user's
    // place in it, selection and first line on screen, moves along.
    const bool moving = source != shown;
    const TextArea::ViewPlace place = source->viewPlace();
    if (moving)
        shown->takeDocumentFrom(source);
    hidden->resetDocument();
    hidden->setWrapping(false);

    // Only the shown area takes the focus, by click or by Tab.
    shown->setFocusPolicy(Qt::StrongFocus);
    mTextArea1h->setVisible(!wrap);
    mTextArea1nh->setVisible(wrap);
    hidden->setFocusPolicy(Qt::NoFocus);
    shown->setWrapping(wrap);
    if (moving)
        shown->setViewPlace(place);
    if (hadFocus)
        shown->setFocus(Qt::OtherFocusReason);

    emit TextChanged();
}

void ContainerTextArea::SelectAllText()
{
    VisibleArea()->selectEverything();
}

void ContainerTextArea::CopySelectedTextToClipboard()
{
    const QByteArray selected = VisibleArea()->selectedBytes();
    QGuiApplication::clipboard()->setText(Utf8Text::decode(selected));
}

void ContainerTextArea::CutSelectedTextToClipboard()
{
    TextArea *area = VisibleArea();
    const QByteArray selected = area->selectedBytes();
    area->replaceSelection(QByteArray());
    QGuiApplication::clipboard()->setText(Utf8Text::decode(selected));
}

void ContainerTextArea::PasteTextFromClipboard()
{
    // A clipboard without text gives empty text, which still replaces the selection.
    const QString text = QGuiApplication::clipboard()->text();
    VisibleArea()->replaceSelection(text.toUtf8());
}

void ContainerTextArea::HandleContextmenuClick(const QString &itemText)
{
    const auto is = [&itemText](const char *name) {
        return itemText.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("Cut"))
        CutSelectedTextToClipboard();
    else if (is("Copy"))
        CopySelectedTextToClipboard();
    else if (is("Paste"))
        PasteTextFromClipboard();
    else if (is("Select All"))
        SelectAllText();
}

void ContainerTextArea::Event_Open()
{
    if (mOpened)
        return;
    mOpened = true;
    DisplayTextarea(false);
}

void ContainerTextArea::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Event_Open();
}

void ContainerTextArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Once placed, the areas follow the container on all four edges.
    if (mAreasPlaced)
        placeAreas();
}

qsizetype ContainerTextArea::SetEncoding(const TextEncoding &target)
{
    // The round trip through the target encoding replaces what it cannot hold; the editor keeps
    // showing UTF-8.
    const TextConverter::Encoded encoded = TextConverter::fromUtf8(AllText(), target);
    setAllText(TextConverter::toUtf8(encoded.bytes, target));
    return encoded.replaced;
}
