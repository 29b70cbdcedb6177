#include "WindowMain.h"

#include "CommandRun.h"
#include "MenuBar1.h"
#include "Toolbar1.h"
#include "WaitCursor.h"
#include "WindowAbout.h"

#include "core/BufferView.h"
#include "core/CodecDispatch.h"
#include "core/FileAccess.h"
#include "core/SupportedFileTypes.h"
#include "core/TextConverter.h"
#include "core/UndoManager.h"
#include "views/ContainerBinaryData.h"
#include "views/ContainerFooter.h"
#include "views/ContainerTextArea.h"
#include "views/WindowShowHash.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>

namespace {

constexpr int kDesignWidth = 632;
constexpr int kDesignHeight = 400;
constexpr int kRectangleBottomGap = 20; // Rectangle1 is 632 x 380 in a 400 high window
constexpr QRgb kRectangleColour = 0xC0C0C0;
constexpr QRgb kRectangleDarkColour = 0x333333;

bool isDarkAppearance(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

WindowMain::WindowMain(QWidget *parent)
    : QMainWindow(parent)
{
    setMenuBar(MenuBar1::Instance());
    setWindowTitle(QStringLiteral("Vexlor"));

    // The content area stands for the window's own area: its size is the design size, and the
    // controls are placed in it by the design's anchoring (see PlaceControls).
    auto *content = new QWidget(this);
    content->setMinimumSize(400, 300);
    content->setMaximumSize(32000, 32000);
    setCentralWidget(content);
    content->installEventFilter(this);

    mRectangle1 = new QFrame(content);
    mRectangle1->setObjectName(QStringLiteral("Rectangle1"));
    mRectangle1->setFrameShape(QFrame::NoFrame);
    mRectangle1->setAutoFillBackground(true);
    Rectangle1_Open();

    mContainerTextArea1 = new ContainerTextArea(mRectangle1);
    mContainerTextArea1->setObjectName(QStringLiteral("ContainerTextArea1"));
    connect(mContainerTextArea1, &ContainerTextArea::TextChanged, this,
            &WindowMain::ContainerTextArea1_TextChanged);
    connect(mContainerTextArea1, &ContainerTextArea::FileDropped, this,
            &WindowMain::ContainerTextArea1_FileDropped);

    mToolbar11 = new Toolbar1(this);
    mToolbar11->setObjectName(QStringLiteral("Toolbar11"));
    addToolBar(Qt::TopToolBarArea, mToolbar11);
    // The toolbar is part of the window's design: no menu offers to hide it.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(mToolbar11, &Toolbar1::Action, this, &WindowMain::Toolbar11_Action);
    connect(mToolbar11, &Toolbar1::DropDownMenuAction, this,
            &WindowMain::Toolbar11_DropDownMenuAction);

    mContainerBinaryData1 = new ContainerBinaryData(content);
    mContainerBinaryData1->setObjectName(QStringLiteral("ContainerBinaryData1"));
    mContainerBinaryData1->setAutoFillBackground(true);
    QPalette noticePalette = mContainerBinaryData1->palette();
    noticePalette.setColor(QPalette::Window, Qt::white);
    mContainerBinaryData1->setPalette(noticePalette);
    mContainerBinaryData1->setAssumedFileType(QString());
    connect(mContainerBinaryData1, &ContainerBinaryData::FileDropped, this,
            &WindowMain::ContainerBinaryData1_FileDropped);

    mContainerFooter1 = new ContainerFooter(content);
    mContainerFooter1->setObjectName(QStringLiteral("ContainerFooter1"));
    mContainerFooter1->setStatusText(QString());
    mContainerFooter1->setBufferBytes(0);
    mContainerFooter1->setEncodingText(QString());
    connect(mContainerFooter1, &ContainerFooter::TextEncodingChanged, this,
            &WindowMain::ContainerFooter1_TextEncodingChanged);

    connect(&mModel, &BufferModel::BufferBytesChanged, mContainerFooter1,
            &ContainerFooter::setBufferBytes);
    connect(&mModel, &BufferModel::EncodingTextChanged, mContainerFooter1,
            &ContainerFooter::setEncodingText);

    AddMenuHandlers();

    content->resize(kDesignWidth, kDesignHeight);
    PlaceControls();
    // The design size is the content's size; the menu bar and the toolbar come on top of it.
    resize(kDesignWidth,
           kDesignHeight + menuBar()->sizeHint().height() + mToolbar11->sizeHint().height());
}

WindowMain::~WindowMain() = default;

void WindowMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!mOpened) {
        mOpened = true;
        Event_Open();
    }
}

bool WindowMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        PlaceControls();
    return QMainWindow::eventFilter(watched, event);
}

void WindowMain::PlaceControls()
{
    const QWidget *content = centralWidget();
    const int width = content->width();
    const int height = content->height();
    const int footerHeight = mContainerFooter1->height() > 0 ? mContainerFooter1->height() : 23;
    mRectangle1->setGeometry(0, 0, width, height - kRectangleBottomGap);
    mContainerFooter1->setGeometry(0, height - footerHeight, width, footerHeight);
    // Editor and notice: left 0, top 2, the window's width, its height less the footer's and 1.
    const QRect viewRect(0, 2, width, height - footerHeight - 1);
    mContainerTextArea1->setGeometry(viewRect);
    mContainerBinaryData1->setGeometry(viewRect);
}

void WindowMain::Event_Open()
{
    mModel.setEncoding(TextEncoding(TextEncoding::Kind::Utf8));
    ShowEditor();
    PlaceControls();
    // The editor reports its empty text once when it opens, and that report stores the first
    // buffer. It normally opened with the window; where it could not (its rectangle hidden), it
    // opens now, so a buffer exists after start in every case.
    mContainerTextArea1->Event_Open();

    const auto buildMenu = [this](QAction *item, const QList<QPair<QString, QString>> &entries) {
        auto *menu = new QMenu(this);
        for (const auto &[text, selector] : entries) {
            QAction *entry = menu->addAction(text);
            entry->setData(selector);
        }
        mToolbar11->setDropDownMenu(item, menu);
    };
    buildMenu(mToolbar11->tbHash(), HashMenuEntries());
    buildMenu(mToolbar11->tbEncode(), EncodeMenuEntries());
    buildMenu(mToolbar11->tbDecode(), DecodeMenuEntries());

    ShowStatus(QStringLiteral(
        "Welcome. Enter text or click 'Open...' to encode to or decode shown data."));
}

void WindowMain::Rectangle1_Open()
{
    QPalette palette = mRectangle1->palette();
    const QColor fill(isDarkAppearance(palette) ? kRectangleDarkColour : kRectangleColour);
    palette.setColor(QPalette::Window, fill);
    mRectangle1->setPalette(palette);
}

QList<QPair<QString, QString>> WindowMain::HashMenuEntries()
{
    return {
        { QStringLiteral("CRC32"), QStringLiteral("to_crc32") },
        { QStringLiteral("MD5"), QStringLiteral("to_md5") },
        { QStringLiteral("SHA-1"), QStringLiteral("to_sha1") },
        { QStringLiteral("SHA-2 256"), QStringLiteral("to_sha256") },
        { QStringLiteral("SHA-3 256"), QStringLiteral("to_SHA3_256") },
        { QStringLiteral("SHA-2 512"), QStringLiteral("to_sha512") },
        { QStringLiteral("SHA-3 512"), QStringLiteral("to_SHA3_512") },
    };
}

QList<QPair<QString, QString>> WindowMain::EncodeMenuEntries()
{
    return {
        { QStringLiteral("to BASE64"), QStringLiteral("to_base64") },
        { QStringLiteral("to HEX"), QStringLiteral("to_hex") },
        { QStringLiteral("to Quoted Printable text"), QStringLiteral("to_quoted") },
        { QStringLiteral("to URL encoded text"), QStringLiteral("to_url") },
    };
}

QList<QPair<QString, QString>> WindowMain::DecodeMenuEntries()
{
    return {
        { QStringLiteral("from BASE64"), QStringLiteral("from_base64") },
        { QStringLiteral("from HEX"), QStringLiteral("from_hex") },
        { QStringLiteral("from Quoted Printable text"), QStringLiteral("from_quoted") },
        { QStringLiteral("from URL encoded text"), QStringLiteral("from_url") },
    };
}

// ---- editor, notice and footer events ---------------------------------------------------------

void WindowMain::ContainerTextArea1_TextChanged()
{
    HandleToolbarButtons();
    // A switch of the wrap mode only moves the text, and while the notice stands for the data
    // the hidden editor's text is not the data: neither may replace the buffer (binary data
    // would be lost, loaded UTF-16 or ANSI bytes silently re-encoded). Which view stands for the
    // data is kept here, not read from the widgets: the editor opens, and reports its text,
    // before or after Qt shows the notice depending only on the order of the widgets.
    if (mSwitchingWrap || mShownView == ShownView::Notice)
        return;
    // The buffer becomes the editor's text, taken when something reads it: holding the text
    // on every key would make the editor copy all of it at the next key. The count is known now.
    mModel.setRawDataFrom(mContainerTextArea1->AllTextSize(),
                          [this] { return mContainerTextArea1->AllText(); });
}

void WindowMain::ContainerTextArea1_FileDropped(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return;
    LoadFile(path);
}

void WindowMain::ContainerBinaryData1_FileDropped(const QString &path)
{
    ContainerTextArea1_FileDropped(path);
}

void WindowMain::ContainerFooter1_TextEncodingChanged(const QString &name)
{
    const std::optional<TextEncoding> encoding = TextEncoding::fromName(name.toUpper());
    if (!encoding)
        return;
    qsizetype replaced = 0;
    CommandRun run(*this, CommandRun::Start::Quietly);
    // The buffer keeps the text from before the conversion.
    mModel.TakePendingBytes();
    if (!run.Compute(QStringLiteral("convert the text"),
                     [&] { replaced = mContainerTextArea1->SetEncoding(*encoding); }))
        return;
    if (replaced > 0)
        ShowStatus(ReplacedNote(replaced, *encoding).trimmed());
}

// ---- toolbar ------------------------------------------------------------------------------------

void WindowMain::Toolbar11_Action(QAction *item)
{
    if (!item)
        return;
    const QString name = item->objectName();
    const auto is = [&name](const char *candidate) {
        return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
    };
    if (is("tbQuit"))
        ToolBar_CloseApp();
    else if (is("tbOpenFile"))
        ToolBar_OpenFile();
    else if (is("tbSaveFile"))
        ToolBar_SaveFile();
    else if (is("tbEncode"))
        ToolBar_EncodeData(QStringLiteral("to_base64"));
    else if (is("tbDecode"))
        ToolBar_DecodeData(QStringLiteral("from_base64"));
    else if (is("tbHash"))
        ToolBar_HashData(QStringLiteral("to_md5"));
    else if (is("tbAbout"))
        ToolBar_About();
    else if (is("tbClear"))
        ToolBar_Clear();
    else if (is("tbWrapText"))
        ToolBar_WrapText(item->isChecked());
    else if (is("tbUndo"))
        ToolBar_Undo();
}

void WindowMain::Toolbar11_DropDownMenuAction(QAction *item, QAction *entry)
{
    if (!item || !entry)
        return;
    const QString name = item->objectName();
    const QString selector = entry->data().toString();
    if (name.compare(QLatin1String("tbEncode"), Qt::CaseInsensitive) == 0)
        ToolBar_EncodeData(selector);
    else if (name.compare(QLatin1String("tbDecode"), Qt::CaseInsensitive) == 0)
        ToolBar_DecodeData(selector);
    else if (name.compare(QLatin1String("tbHash"), Qt::CaseInsensitive) == 0)
        ToolBar_HashData(selector);
}

void WindowMain::HandleToolbarButtons()
{
    const bool dataPresent = mModel.RawDataSize() > 0 || mContainerTextArea1->HasText();
    mToolbar11->tbSaveFile()->setEnabled(dataPresent);
    mToolbar11->tbDecode()->setEnabled(dataPresent);
    mToolbar11->tbEncode()->setEnabled(dataPresent);
    mToolbar11->tbHash()->setEnabled(dataPresent);
    mToolbar11->tbUndo()->setEnabled(UndoManager::This().HasItems());
}

// ---- menu bar -----------------------------------------------------------------------------------

void WindowMain::AddMenuHandlers()
{
    auto *bar = MenuBar1::Instance();
    const auto handle = [this, bar](const char *name, void (WindowMain::*command)()) {
        if (QAction *item = bar->item(QLatin1String(name)))
            connect(item, &QAction::triggered, this, [this, command] { (this->*command)(); });
    };
    handle("FileQuit", &WindowMain::ToolBar_CloseApp);
    handle("EditClear", &WindowMain::ToolBar_Clear);
    handle("mnuFileOpen", &WindowMain::ToolBar_OpenFile);
    handle("mnuSaveAs", &WindowMain::ToolBar_SaveFile);
    if (QAction *fileMenu = bar->item(QStringLiteral("FileMenu")); fileMenu && fileMenu->menu())
        connect(fileMenu->menu(), &QMenu::aboutToShow, this, &WindowMain::Event_EnableMenuItems);
    Event_EnableMenuItems();
}

void WindowMain::Event_EnableMenuItems()
{
    if (QAction *open = MenuBar1::Instance()->item(QStringLiteral("mnuFileOpen")))
        open->setEnabled(true);
}

// ---- reporting ----------------------------------------------------------------------------------

void WindowMain::ShowStatus(const QString &text)
{
    mContainerFooter1->setStatusText(text);
    update();
}

int WindowMain::ShowMessage(const QString &message, const QString &actionCaption,
                            bool cancelVisible, const QString &explanation, QWidget *parent)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Vexlor"));
    box.setText(message);
    box.setInformativeText(explanation);
    QPushButton *action = box.addButton(actionCaption, QMessageBox::AcceptRole);
    if (cancelVisible)
        box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(action);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    // 1 for the action button; the box has no alternate button (2), so anything else is 0.
    return box.clickedButton() == action ? 1 : 0;
}

QString WindowMain::ReplacedNote(qsizetype replaced, const TextEncoding &encoding)
{
    if (replaced <= 0)
        return QString();
    return QStringLiteral(" %1 %2 not be represented in %3 and %4 replaced by \"?\".")
        .arg(replaced)
        .arg(replaced == 1 ? QStringLiteral("character could") : QStringLiteral("characters could"))
        .arg(encoding.label())
        .arg(replaced == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

QString WindowMain::NativePath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// ---- small shell commands -----------------------------------------------------------------------

int WindowMain::AboutLeft(int mainLeft, int mainWidth, int aboutWidth)
{
    const double left = mainLeft + (mainWidth - aboutWidth) * 0.5;
    return static_cast<int>(left); // truncates toward zero: -4.5 gives -4
}

void WindowMain::ToolBar_About()
{
    WindowAbout *about = WindowAbout::Instance();
    about->move(AboutLeft(x(), width(), about->width()), y() + 40);
    about->ShowModalWithin(this);
}

void WindowMain::ToolBar_WrapText(bool wrap)
{
    mSwitchingWrap = true;
    mContainerTextArea1->DisplayTextarea(wrap);
    mSwitchingWrap = false;
}

void WindowMain::ToolBar_CloseApp()
{
    close();
}

// ---- views --------------------------------------------------------------------------------------

void WindowMain::ShowEditor()
{
    mShownView = ShownView::Editor;
    mContainerTextArea1->show();
    mContainerBinaryData1->hide();
}

void WindowMain::ApplyView(const BufferView &view)
{
    if (view.binary) {
        mShownView = ShownView::Notice;
        mContainerTextArea1->hide();
        mContainerBinaryData1->show();
        mModel.DetectBinaryFileType();
        mContainerBinaryData1->setAssumedFileType(mModel.DetectedFileType());
        return;
    }
    ShowEditor();
    if (view.encoding)
        mModel.ApplyEncoding(*view.encoding);
    mContainerTextArea1->setAllText(view.text);
}

ByteBuffer WindowMain::EditorTextAsBytes(qsizetype &replaced) const
{
    TextConverter::Encoded converted
        = TextConverter::fromUtf8(mContainerTextArea1->AllText(), mModel.Encoding());
    replaced = converted.replaced;
    return makeBuffer(std::move(converted.bytes));
}

// ---- undo ---------------------------------------------------------------------------------------

void WindowMain::UndoStore()
{
    mModel.UndoStore();
    HandleToolbarButtons();
}

void WindowMain::UndoRecall()
{
    CommandRun run(*this, CommandRun::Start::Quietly);
    const ByteBuffer current = mModel.RawData();
    if (!mModel.UndoRecall())
        return;
    BufferView recalled;
    const auto prepare = [&] {
        recalled = BufferView::Prepare(mModel.RawData());
    };
    const auto putBack = [&] {
        // The snapshot goes back where it was (it just left, so nothing is evicted).
        UndoManager::This().Store(mModel.RawData());
        setRawData(current);
    };
    if (!run.Compute(QStringLiteral("show the earlier data"), prepare, putBack))
        return;
    ApplyView(recalled);
    HandleToolbarButtons();
}

void WindowMain::ToolBar_Undo()
{
    UndoRecall();
}

// ---- load and save ------------------------------------------------------------------------------

QString WindowMain::ChooseFileToOpen()
{
    QFileDialog dialog(nullptr, QStringLiteral("Select a file"),
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                       SupportedFileTypes::DialogFilter());
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString WindowMain::ChooseFileToSave(const QString &proposedName)
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(SupportedFileTypes::DialogFilter());
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void WindowMain::ToolBar_OpenFile()
{
    const QString path = ChooseFileToOpen();
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (info.isDir()) {
        ShowMessage(QStringLiteral(
                        "Selected file is a directory and cannot be handled by this application."),
                    QStringLiteral("OK"), false, QString(), this);
        return;
    }
    LoadFile(path);
}

void WindowMain::LoadFile(const QString &path)
{
    const QString nativePath = NativePath(path);
    ShowStatus(QStringLiteral("Loading '") + nativePath + QStringLiteral("' ..."));
    // Qt takes the focus away from the locked editor and does not give it back: whatever the
    // load's end, the focus goes back where it was. Not to an area hidden behind the notice,
    // though: keys there would edit a text that is not the data.
    const QPointer<QWidget> focused = focusWidget();
    const auto giveFocusBack = qScopeGuard([&focused] {
        if (focused && focused->isVisible() && focused->isEnabled())
            focused->setFocus(Qt::OtherFocusReason);
    });
    mContainerTextArea1->setEnabled(false);
    CommandRun run(*this, CommandRun::Start::Waiting);
    // The file is read before anything changes, so a file that cannot be read leaves the
    // buffer, the views and the undo history exactly as they were.
    FileReadResult read = FileAccess::ReadWholeFile(path);
    // The editor is locked only while pending events run and the file is read: nothing below
    // lets events run before the load has ended.
    mContainerTextArea1->setEnabled(true);
    if (!read.ok) {
        run.EndWaiting();
        ShowStatus(QStringLiteral("Loading '") + nativePath + QStringLiteral("' failed."));
        ShowMessage(QStringLiteral("The file '") + nativePath
                        + QStringLiteral("' could not be loaded."),
                    QStringLiteral("OK"), false, read.error, this);
        return;
    }

    BufferView loaded;
    if (!run.Compute(QStringLiteral("show '") + nativePath + QLatin1Char('\''),
                     [&] { loaded = BufferView::Prepare(makeBuffer(std::move(read.bytes))); }))
        return;
    run.Commit(loaded);
    if (loaded.binary)
        mContainerTextArea1->setAllText(QByteArray()); // the editor stays empty behind the notice
    HandleToolbarButtons();
    ShowStatus(QStringLiteral("File '") + nativePath + QStringLiteral("' loaded."));
}

void WindowMain::ToolBar_SaveFile()
{
    const QString path = ChooseFileToSave(mModel.ProposedSaveName());
    if (path.isEmpty())
        return;
    const ByteBuffer buffer = mModel.RawData();
    FileWriteResult written;
    {
        WaitCursor wait;
        ShowStatus(QStringLiteral("Writing data to file, please wait..."));
        written = FileAccess::WriteWholeFile(path, buffer ? *buffer : QByteArray());
    }
    if (!written.ok) {
        const QString nativePath = NativePath(path);
        ShowStatus(QStringLiteral("Writing data to file '") + nativePath
                   + QStringLiteral("' failed."));
        ShowMessage(QStringLiteral("The file '") + nativePath
                        + QStringLiteral("' could not be written."),
                    QStringLiteral("OK"), false, written.error, this);
        return;
    }
    ShowStatus(QStringLiteral("File successfully written."));
}

// ---- encode, decode, hash, clear ----------------------------------------------------------------

void WindowMain::ToolBar_EncodeData(const QString &selector)
{
    CommandRun run(*this, CommandRun::Start::Waiting,
                   QStringLiteral("Encoding data, please wait..."));
    const TextEncoding textEncoding = mModel.Encoding();
    qsizetype replaced = 0;
    BufferView encoded;
    const auto encode = [&] {
        const ByteBuffer input
            = mModel.IsBinaryData() ? mModel.RawData() : EditorTextAsBytes(replaced);
        std::optional<QByteArray> result
            = CodecDispatch::EncodeData(selector, input ? *input : QByteArray());
        // The encoded result is always shown as text.
        encoded = BufferView::Prepare(makeBuffer(result ? std::move(*result) : QByteArray()),
                                      BufferView::Show::AsText);
    };
    if (!run.Compute(QStringLiteral("encode the data"), encode))
        return;
    run.Commit(encoded);
    run.Finish(QStringLiteral("Data successfully encoded.") + ReplacedNote(replaced, textEncoding));
}

void WindowMain::ToolBar_DecodeData(const QString &selector)
{
    CommandRun run(*this, CommandRun::Start::Waiting,
                   QStringLiteral("Decoding data, please wait..."));
    // Text the decoder cannot read is an error, not a success: the buffer, the views, the
    // encoding and the undo history stay as they were.
    DecodeResult result;
    BufferView decoded;
    const auto decode = [&] {
        result = CodecDispatch::DecodeData(selector, mContainerTextArea1->AllText());
        if (result.ok())
            decoded = BufferView::Prepare(makeBuffer(std::move(result.bytes)));
    };
    if (!run.Compute(QStringLiteral("decode the data"), decode))
        return;
    if (!result.ok()) {
        run.Finish(QStringLiteral("Data could not be decoded: ") + result.error);
        return;
    }
    run.Commit(decoded);
    run.Finish(QStringLiteral("Data successfully decoded."));
}

void WindowMain::ToolBar_HashData(const QString &selector)
{
    CommandRun run(*this, CommandRun::Start::LettingEventsRun);
    const TextEncoding textEncoding = mModel.Encoding();
    qsizetype replaced = 0;
    ByteBuffer input;
    std::optional<QByteArray> digest;
    const auto hash = [&] {
        input = mModel.IsBinaryData() ? mModel.RawData() : EditorTextAsBytes(replaced);
        digest = CodecDispatch::HashData(selector, input ? *input : QByteArray());
    };
    if (!run.Compute(QStringLiteral("compute the hash value"), hash))
        return;
    // A digest that could not be computed (an algorithm the crypto library does not offer) is
    // said so, not shown as an empty value.
    if (!digest) {
        ShowStatus(QStringLiteral("The hash value could not be computed."));
        return;
    }
    // Text is hashed as the bytes of the current encoding, which then stay the buffer.
    if (input != mModel.RawData())
        setRawData(input);
    if (replaced > 0)
        ShowStatus(ReplacedNote(replaced, textEncoding).trimmed());
    WindowShowHash::Instance()->ShowModalWithin(this, QString::fromLatin1(*digest));
}

void WindowMain::ToolBar_Clear()
{
    CommandRun run(*this, CommandRun::Start::Quietly);
    run.Commit(BufferView::Cleared());
    run.Finish(QStringLiteral("All buffers cleared."));
}
