/*
 * Builds and shows the single dialog that displays a digest: a fixed-size window with a centred
 * title, a read-only wrapping text box and an OK button that accepts the dialog. Instance()
 * creates the dialog on first use and again after it is destroyed, because the QPointer it keeps
 * turns null when the dialog is deleted. ShowModalWithin() refills the text box, moves the dialog
 * under the given parent when needed, and shows it window-modal without waiting for it to close.
 */
#include "WindowShowHash.h"

#include "DarkAppearance.h"
#include "MonospaceFont.h"

#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {

constexpr int TextPixelSize = 14;

QPointer<WindowShowHash> &instance()
{
    static QPointer<WindowShowHash> window;
    return window;
}

} // namespace

WindowShowHash *WindowShowHash::Instance()
{
    if (instance().isNull())
        instance() = new WindowShowHash();
    return instance().data();
}

// The dialog is created without a parent; ShowModalWithin() attaches it to one later.
WindowShowHash::WindowShowHash()
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Hash Value"));
    // The children are placed with fixed geometry inside this fixed size instead of through a
    // layout.
    setFixedSize(460, 224);

    mLbTitle = new QLabel(QStringLiteral("Hash Value"), this);
    mLbTitle->setObjectName(QStringLiteral("lbTitle"));
    mLbTitle->setGeometry(20, 20, 420, 32);
    mLbTitle->setAlignment(Qt::AlignCenter);
    mLbTitle->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont titleFont = mLbTitle->font();
    titleFont.setPixelSize(TextPixelSize);
    mLbTitle->setFont(titleFont);
    QPalette titlePalette = mLbTitle->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x00));
    mLbTitle->setPalette(titlePalette);

    mTbHashValue = new QTextEdit(this);
    mTbHashValue->setObjectName(QStringLiteral("tbHashValue"));
    mTbHashValue->setGeometry(20, 64, 420, 95);
    mTbHashValue->setReadOnly(true);
    mTbHashValue->setTabChangesFocus(true);
    mTbHashValue->setFont(MonospaceFont::Named(QStringLiteral("Consolas"), TextPixelSize));
    mTbHashValue->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mTbHashValue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTbHashValue->setLineWrapMode(QTextEdit::WidgetWidth);
    // Digests have no blanks to break at: long ones break between any two characters.
    mTbHashValue->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPalette textPalette = mTbHashValue->palette();
    textPalette.setColor(QPalette::Base, QColor(0xFF, 0xFE, 0xFE));
    textPalette.setColor(QPalette::Text, QColor(0x00, 0x00, 0x00));
    mTbHashValue->setPalette(textPalette);

    mBtnOk = new QPushButton(QStringLiteral("OK"), this);
    mBtnOk->setObjectName(QStringLiteral("btnOk"));
    mBtnOk->setGeometry(170, 179, 120, 25);
    // As the default button, OK is pressed by Enter anywhere in the dialog.
    mBtnOk->setDefault(true);
    connect(mBtnOk, &QPushButton::clicked, this, &QDialog::accept);

    // Tab moves from the text box to OK; setTabChangesFocus() keeps Tab from being taken by the
    // box.
    setTabOrder(mTbHashValue, mBtnOk);
}

QLabel *WindowShowHash::lbTitle() const
{
    return mLbTitle;
}

QTextEdit *WindowShowHash::tbHashValue() const
{
    return mTbHashValue;
}

QPushButton *WindowShowHash::btnOk() const
{
    return mBtnOk;
}

void WindowShowHash::ShowModalWithin(QWidget *parent, const QString &text)
{
    // Once dark, the text area keeps the desktop's window colour for the life of the window.
    if (DarkAppearance::IsDark()) {
        QPalette palette = mTbHashValue->palette();
        palette.setColor(QPalette::Base, DarkAppearance::WindowBackground());
        mTbHashValue->setPalette(palette);
    }

    // Clearing first drops the previous digest and its block format.
    mTbHashValue->clear();
    const double textSize = static_cast<double>(static_cast<float>(TextPixelSize));
    QTextBlockFormat paragraph;
    // Each line of the digest is a fixed 14 * 1.3 = 18.2 px high.
    paragraph.setLineHeight(textSize * 1.3, QTextBlockFormat::FixedHeight);
    paragraph.setAlignment(Qt::AlignHCenter);
    QTextCursor cursor(mTbHashValue->document());
    cursor.setBlockFormat(paragraph);
    cursor.insertText(text);

    // setParent() hides the widget, so it is called only when the parent really changes, and
    // show() below makes the dialog visible again.
    if (parentWidget() != parent) {
        // Re-parenting drops the window flags unless they are handed over again.
        setParent(parent, windowFlags());
    }
    // Modality is set before show(), since Qt applies it when the window is shown; WindowModal
    // blocks only the parent's window, and show() returns at once.
    setWindowModality(Qt::WindowModal);
    show();
    activateWindow();
}
