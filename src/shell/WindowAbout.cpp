/*
 * Shows an about dialog with fixed layout, kept as one shared instance in gInstance. The private
 * constructor lays out the controls once at fixed coordinates. The version label is refilled
 * through showEvent and Event_Open each time the dialog is shown. ShowModalWithin moves the dialog
 * under the caller's window, keeps the position the caller set, and shows it without blocking.
 */
#include "WindowAbout.h"

#include "App.h"
#include "core/AppVersion.h"
#include "views/NamedImages.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// QPointer becomes null when the dialog is destroyed, for example together with its parent, so
// Instance() then builds a new one.
QPointer<WindowAbout> gInstance;

const int kTitleFontSize = 20;
// The smaller system font: the application font two pixels smaller.
const int kSmallFontStep = 2;

// PlainText keeps the text from being read as rich text. Wrapped labels start at the top, and
// single-line labels are centred vertically.
QLabel *makeLabel(QWidget *parent, const QString &name, const QRect &geometry, const QString &text,
                  bool multiline)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(multiline);
    label->setAlignment(Qt::AlignLeft | (multiline ? Qt::AlignTop : Qt::AlignVCenter));
    return label;
}

// A font set in points reports pixelSize() as -1, so QFontInfo supplies the resolved pixel size.
// For example, 13 px gives a small font of 11 px.
int pixelSizeOf(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

} // namespace

WindowAbout *WindowAbout::Instance()
{
    if (!gInstance)
        gInstance = new WindowAbout;
    return gInstance.data();
}

// The constructor is private, so only Instance() creates the dialog. The hints give a title bar
// with a close button only.
WindowAbout::WindowAbout()
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WindowAbout"));
    setWindowTitle(QStringLiteral("About"));
    // The hard-coded control geometries in CreateControls assume this 416 x 260 size.
    setFixedSize(416, 260);
    CreateControls();
}

void WindowAbout::CreateControls()
{
    mImageWell1 = new QLabel(this);
    mImageWell1->setObjectName(QStringLiteral("ImageWell1"));
    mImageWell1->setGeometry(29, 25, 68, 68);
    mImageWell1->setAlignment(Qt::AlignCenter);
    mImageWell1->setPixmap(NamedImages::logo());

    mPushButton1 = new QPushButton(QStringLiteral("OK"), this);
    mPushButton1->setObjectName(QStringLiteral("PushButton1"));
    mPushButton1->setGeometry(168, 215, 80, 24);
    mPushButton1->setDefault(true);
    connect(mPushButton1, &QPushButton::clicked, this, &QDialog::accept);

    mLabel1 = makeLabel(this, QStringLiteral("Label1"), QRect(130, 20, 137, 36),
                        QStringLiteral("Vexlor"), false);
    QFont titleFont = QApplication::font();
    titleFont.setPixelSize(kTitleFontSize);
    mLabel1->setFont(titleFont);

    mLabel2 = makeLabel(this, QStringLiteral("Label2"), QRect(130, 58, 266, 43), AppVersion::Notice,
                        true);

    mAppVersion = makeLabel(this, QStringLiteral("lbAppVersion"), QRect(130, 99, 249, 20),
                            QStringLiteral("Version"), false);
    QFont smallFont = QApplication::font();
    // qMax keeps the size positive. For example, a 2 px font would give 0 and becomes 1.
    smallFont.setPixelSize(qMax(1, pixelSizeOf(smallFont) - kSmallFontStep));
    mAppVersion->setFont(smallFont);

    mInfo = makeLabel(this, QStringLiteral("lbInfo"), QRect(30, 130, 360, 80),
                      QStringLiteral("Encode and decode any kind of data (text or binary) to and "
                                     "from base64 or hex. Calculate different hashes for the "
                                     "shown data. Please note, only text data will be shown in "
                                     "the editor window."),
                      true);
}

// The text is set before the base showEvent, so the label is current when the dialog appears.
void WindowAbout::showEvent(QShowEvent *event)
{
    Event_Open();
    QDialog::showEvent(event);
}

void WindowAbout::Event_Open()
{
    // Outside a Vexlor App (a test's plain QApplication) the built-in version data stand in.
    const App *app = App::Instance();
    const QString text = app
        ? AppVersion::VersionText(app->MajorVersion(), app->MinorVersion(), app->PatchVersion())
        : AppVersion::VersionText(AppVersion::Major, AppVersion::Minor, AppVersion::Patch);
    mAppVersion->setText(text);
}

void WindowAbout::ShowModalWithin(QWidget *parent)
{
    // The dialog is reparented only when the parent changes. setParent() hides the widget, and
    // show() below makes it visible again.
    if (parent && parentWidget() != parent) {
        // setParent() resets the window flags unless they are passed along; keep the position
        // the caller set.
        const QPoint position = pos();
        setParent(parent, windowFlags());
        move(position);
    }
    // With no parent, the dialog blocks the whole application instead of one window.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    show();
    // raise and activateWindow bring the dialog to the front even when it was already visible.
    raise();
    activateWindow();
}
