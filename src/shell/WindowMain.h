#pragma once

#include "core/BufferModel.h"
#include "core/ByteBuffer.h"
#include "core/TextEncoding.h"

#include <QMainWindow>
#include <QString>

struct BufferView;
class ContainerBinaryData;
class ContainerFooter;
class ContainerTextArea;
class QAction;
class QFrame;
class Toolbar1;

// The one main window: owns the data (through BufferModel), places the views, the toolbar and
// the menu bar, and turns every user action into one command. The data rules live in the core;
// this class does the choreography: cursor, status texts, which view is shown.
class WindowMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit WindowMain(QWidget *parent = nullptr);
    ~WindowMain() override;

    // Controls.
    QFrame *Rectangle1() const { return mRectangle1; }
    ContainerTextArea *ContainerTextArea1() const { return mContainerTextArea1; }
    Toolbar1 *Toolbar11() const { return mToolbar11; }
    ContainerBinaryData *ContainerBinaryData1() const { return mContainerBinaryData1; }
    ContainerFooter *ContainerFooter1() const { return mContainerFooter1; }

    // Data, kept by the core's model.
    BufferModel &Model() { return mModel; }
    ByteBuffer RawData() const { return mModel.RawData(); }
    void setRawData(ByteBuffer buffer) { mModel.setRawData(std::move(buffer)); }
    bool IsBinaryData() const { return mModel.IsBinaryData(); }
    bool HasBOM() const { return mModel.HasBOM(); }
    TextEncoding Encoding() const { return mModel.Encoding(); }
    QString DetectedFileType() const { return mModel.DetectedFileType(); }
    QString DetectedFileTypeExt() const { return mModel.DetectedFileTypeExt(); }

    // Commands.
    void ToolBar_CloseApp();
    void ToolBar_OpenFile();
    void ToolBar_SaveFile();
    void ToolBar_DecodeData(const QString &selector);
    void ToolBar_About();
    void ToolBar_Clear();
    void ToolBar_WrapText(bool wrap);
    void ToolBar_Undo();
    void ToolBar_EncodeData(const QString &selector);
    void ToolBar_HashData(const QString &selector);
    void LoadFile(const QString &path);
    void UndoStore();
    void UndoRecall();

    // Reporting routines.
    void ShowStatus(const QString &text);
    // Virtual so that tests can answer the box without a person.
    virtual int ShowMessage(const QString &message, const QString &actionCaption,
                            bool cancelVisible, const QString &explanation, QWidget *parent);
    void HandleToolbarButtons();

    // Where the about window goes: centred over the main window's width (the half difference
    // truncated toward zero), 40 below its top.
    static int AboutLeft(int mainLeft, int mainWidth, int aboutWidth);

    // The texts of the drop-down menus: (entry text, command selector) in menu order.
    static QList<QPair<QString, QString>> HashMenuEntries();
    static QList<QPair<QString, QString>> EncodeMenuEntries();
    static QList<QPair<QString, QString>> DecodeMenuEntries();

protected:
    // The file dialogs are the only calls that wait for a person; tests replace them.
    virtual QString ChooseFileToOpen();
    virtual QString ChooseFileToSave(const QString &proposedName);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The steps the commands share; it shows what a command commits through ApplyView.
    friend class CommandRun;

    void Event_Open();
    void Rectangle1_Open();
    void ContainerTextArea1_TextChanged();
    void ContainerTextArea1_FileDropped(const QString &path);
    void ContainerBinaryData1_FileDropped(const QString &path);
    void ContainerFooter1_TextEncodingChanged(const QString &name);
    void Toolbar11_Action(QAction *item);
    void Toolbar11_DropDownMenuAction(QAction *item, QAction *entry);
    void AddMenuHandlers();
    void Event_EnableMenuItems();

    void PlaceControls();

    // Shows a prepared buffer: the notice with the presumed file type, or the text (in its
    // recognised encoding, which becomes the current one).
    void ApplyView(const BufferView &view);
    void ShowEditor();
    // The editor's text converted into the current encoding; `replaced` counts the characters
    // that encoding could not hold.
    ByteBuffer EditorTextAsBytes(qsizetype &replaced) const;
    static QString ReplacedNote(qsizetype replaced, const TextEncoding &encoding);
    static QString NativePath(const QString &path);

    BufferModel mModel;
    QFrame *mRectangle1 = nullptr;
    ContainerTextArea *mContainerTextArea1 = nullptr;
    Toolbar1 *mToolbar11 = nullptr;
    ContainerBinaryData *mContainerBinaryData1 = nullptr;
    ContainerFooter *mContainerFooter1 = nullptr;
    bool mOpened = false;
    // The view that stands for the data: the editor's text, or the binary-data notice. The
    // editor from the start, whatever the widgets' visibility during the window's opening.
    enum class ShownView { Editor, Notice };
    ShownView mShownView = ShownView::Editor;
    // Set while the wrap toggle moves the text between the editor's areas: that text change is
    // no edit, so it must not replace the buffer.
    bool mSwitchingWrap = false;
};
