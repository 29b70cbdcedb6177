// End-to-end tests of the real main window, offscreen: every command flow, its status texts,
// the toolbar's enabled states, the undo chain and the handling of failures.

#include "../support/AnsweredWindow.h"
#include "core/SupportedFileTypes.h"
#include "core/UndoManager.h"
#include "shell/MenuBar1.h"
#include "shell/Toolbar1.h"
#include "shell/WindowAbout.h"
#include "shell/WindowMain.h"
#include "views/ContainerBinaryData.h"
#include "views/ContainerFooter.h"
#include "views/ContainerTextArea.h"
#include "textview/TextArea.h"
#include "views/WindowShowHash.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

namespace {

// Sixteen fixed bytes that the file-type detection reports as "PNG Image". They give every case
// binary data that is shown in the notice instead of the editor, and the same bytes give a fixed
// CRC32 in hashOfBinaryDataKeepsTheBuffer.
QByteArray pngBytes()
{
    return QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
}

} // namespace

// Each case gets a new AnsweredWindow from init, shown and exposed, and an empty undo history. The
// temporary folder is shared by all cases for the whole run, so a file name used twice is
// overwritten, and a fifo made once stays for later rows.
class TestWindowMain : public QObject
{
    Q_OBJECT

private:
    // Held by unique_ptr so that cleanup can destroy the window between cases with reset().
    std::unique_ptr<AnsweredWindow> mWindow;
    // Made once for the test object. It is removed with all its files when the object is destroyed
    // at the end of the run.
    QTemporaryDir mDir;

    // Dereferences without a check: only valid between init and cleanup.
    AnsweredWindow &w() { return *mWindow; }
    // WriteOnly truncates a file that already exists under that name. A failed open or a short
    // write ends the whole run through qFatal, since every later comparison would rest on the
    // wrong file. The file is closed when the QFile leaves scope, before the path is returned.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = mDir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write test file");
        return path;
    }
    QByteArray buffer() { return w().RawData() ? *w().RawData() : QByteArray("<none>"); }
    QString status() { return w().ContainerFooter1()->StatusText(); }
    // The editor's bytes read as UTF-8, so comparisons can use QString literals with non-ASCII
    // characters.
    QString editorText() { return QString::fromUtf8(w().ContainerTextArea1()->AllText()); }
    // The binary-data container is visible exactly when data is shown as a notice instead of text.
    bool noticeShown() { return w().ContainerBinaryData1()->isVisible(); }
    // Types like a person: one key event per character, also for characters beyond ASCII.
    void typeText(const QString &text)
    {
        // Events go straight to the visible area with sendEvent, not through the window's focus
        // handling, so the typed text lands there whatever has focus.
        TextArea *area = w().ContainerTextArea1()->VisibleArea();
        area->setFocus();
        for (const QChar c : text) {
            // Key code 0 with the character as the event's text: the area must insert from the
            // text alone, as it does for characters no key code names.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(area, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(area, &release);
        }
    }
    // Finds the toolbar button made for the action. Returns nullptr when there is no button or it
    // is not a QToolButton, so callers can check with QVERIFY before using the menu.
    QMenu *dropDownMenu(QAction *item)
    {
        auto *button = qobject_cast<QToolButton *>(w().Toolbar11()->widgetForAction(item));
        return button ? button->menu() : nullptr;
    }
    // Order: Save, Encode, Decode, Hash. Cases compare the result with lists of four bools in that
    // order.
    QList<bool> dataButtonStates()
    {
        Toolbar1 *bar = w().Toolbar11();
        return { bar->tbSaveFile()->isEnabled(), bar->tbEncode()->isEnabled(),
                 bar->tbDecode()->isEnabled(), bar->tbHash()->isEnabled() };
    }

private slots:
    // Runs once before the first case. SupportedFileTypes::Initialize() must run before any load,
    // so that detection can name types such as "PNG Image" and choose the proposed file extension.
    void initTestCase()
    {
        // The file-type lines are checked where they are made; here they would only be noise.
        QLoggingCategory::setFilterRules(QStringLiteral("vexlor.filetype.debug=false"));
        SupportedFileTypes::Initialize();
        QVERIFY(mDir.isValid());
    }

    // UndoManager::This() is shared by the whole process, so it is drained by popping GetLast()
    // until HasItems() is false. Waiting for the window to be exposed lets the views finish their
    // first showing, which creates the empty buffer (see
    // theFirstBufferExistsWhateverOrderTheViewsOpenIn).
    void init()
    {
        // Every case starts with an empty history, as the program does.
        while (UndoManager::This().HasItems())
            UndoManager::This().GetLast();
        mWindow = std::make_unique<AnsweredWindow>();
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    }

    // The hash window is a singleton that outlives the main window. Closing it here keeps a digest
    // shown in one case from passing the visibility checks of the next.
    void cleanup()
    {
        if (WindowShowHash::Instance()->isVisible())
            WindowShowHash::Instance()->close();
        mWindow.reset();
    }

    // A new window has an empty buffer that is not null, the welcome status, no encoding label,
    // and Undo and all four data buttons disabled.
    void startsWithAnEmptyBufferAndTheWelcome()
    {
        QVERIFY(w().RawData());
        QCOMPARE(w().RawData()->size(), 0);
        QCOMPARE(status(),
                 QStringLiteral(
                     "Welcome. Enter text or click 'Open...' to encode to or decode shown data."));
        QCOMPARE(w().ContainerFooter1()->EncodingText(), QString());
        QCOMPARE(w().ContainerFooter1()->lbBytes()->text(), QStringLiteral("0 bytes"));
        QVERIFY(w().ContainerTextArea1()->isVisible());
        QVERIFY(!noticeShown());
        QCOMPARE(w().Encoding(), TextEncoding(TextEncoding::Kind::Utf8));

        QCOMPARE(dataButtonStates(), QList<bool>({ false, false, false, false }));
        Toolbar1 *bar = w().Toolbar11();
        QVERIFY(!bar->tbUndo()->isEnabled());
        // These five commands must be usable even with nothing loaded; the object name in the
        // failure message tells which one is not.
        for (QAction *always : { bar->tbQuit(), bar->tbOpenFile(), bar->tbClear(),
                                 bar->tbWrapText(), bar->tbAbout() })
            QVERIFY2(always->isEnabled(), qPrintable(always->objectName()));

        // Editor and notice share the content area less the footer and one point.
        const int contentHeight = w().centralWidget()->height();
        // The editor starts 2 px down and spans the full width. Worked with the design size: 400 -
        // 23 - 1 = 376, so the rectangle is (0, 2, 632, 376).
        QCOMPARE(w().ContainerTextArea1()->geometry(),
                 QRect(0, 2, w().centralWidget()->width(), contentHeight - 23 - 1));
        // The notice takes exactly the editor's rectangle, so switching between them never moves
        // the content.
        QCOMPARE(w().ContainerBinaryData1()->geometry(), w().ContainerTextArea1()->geometry());
        // The design size is checked last, so the rectangles above are derived from the actual
        // size and fail on their own if the layout is wrong.
        QCOMPARE(w().centralWidget()->size(), QSize(632, 400));
    }

    void theFirstBufferExistsWhateverOrderTheViewsOpenIn_data()
    {
        QTest::addColumn<QString>("arrangement");
        QTest::newRow("notice shown before the editor") << QStringLiteral("notice first");
        QTest::newRow("editor hidden until the window opens") << QStringLiteral("editor hidden");
        QTest::newRow("editor's rectangle hidden") << QStringLiteral("rectangle hidden");
    }

    // Builds its own window rather than using the one from init, and changes the children before
    // the first show. Until then no buffer exists.
    void theFirstBufferExistsWhateverOrderTheViewsOpenIn()
    {
        QFETCH(QString, arrangement);
        AnsweredWindow window;
        QVERIFY(!window.RawData());
        if (arrangement == QLatin1String("notice first"))
            window.ContainerBinaryData1()->lower(); // Qt shows a widget's children in this order
        else if (arrangement == QLatin1String("editor hidden"))
            window.ContainerTextArea1()->hide();
        else
            window.Rectangle1()->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // After the show the empty buffer exists, the notice is hidden and the non-wrapping area
        // is the visible one, whichever order the views opened in.
        QVERIFY(window.RawData());
        QCOMPARE(window.RawData()->size(), 0);
        QVERIFY(window.ContainerBinaryData1()->isHidden());
        QVERIFY(!window.ContainerTextArea1()->isHidden());
        // The editor has opened and reported its text once: the buttons are computed.
        QCOMPARE(window.ContainerTextArea1()->VisibleArea(),
                 window.ContainerTextArea1()->TextArea1h());
        QVERIFY(!window.Toolbar11()->tbUndo()->isEnabled());

        // Typing and clearing work on that buffer as after a plain start.
        window.ContainerTextArea1()->VisibleArea()->setFocus();
        QTest::keyClicks(window.ContainerTextArea1()->VisibleArea(), QStringLiteral("ab"));
        QCOMPARE(*window.RawData(), QByteArray("ab"));
        // Clear must store the typed "ab" as a snapshot, so that one Undo brings it back in this
        // window too.
        window.ToolBar_Clear();
        window.ToolBar_Undo();
        QCOMPARE(*window.RawData(), QByteArray("ab"));
    }

    void dropDownMenusCarryTheSelectors()
    {
        // Pairs each drop-down button with the static list its menu is built from.
        Toolbar1 *bar = w().Toolbar11();
        const QList<QPair<QAction *, QList<QPair<QString, QString>>>> menus = {
            { bar->tbHash(), WindowMain::HashMenuEntries() },
            { bar->tbEncode(), WindowMain::EncodeMenuEntries() },
            { bar->tbDecode(), WindowMain::DecodeMenuEntries() },
        };
        for (const auto &[item, entries] : menus) {
            QMenu *menu = dropDownMenu(item);
            QVERIFY2(menu, qPrintable(item->objectName()));
            const QList<QAction *> actions = menu->actions();
            // Same count and same order: a menu entry's label is its text and its selector is its
            // data().
            QCOMPARE(actions.size(), entries.size());
            for (int i = 0; i < actions.size(); ++i) {
                QCOMPARE(actions[i]->text(), entries[i].first);
                QCOMPARE(actions[i]->data().toString(), entries[i].second);
            }
        }
        // The selector's exact spelling, mixed case included, is what hashShowsTheDigest passes to
        // ToolBar_HashData.
        QCOMPARE(WindowMain::HashMenuEntries().at(4).second, QStringLiteral("to_SHA3_256"));
    }

    void typingReplacesTheBufferWithoutASnapshot_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("count");
        // One character: the buttons are worked out while the buffer is still empty, so only
        // the editor's text can enable them.
        QTest::newRow("one character")
            << QStringLiteral("x") << QByteArray("x") << QStringLiteral("1 byte");
        // "héllo" has five characters but six UTF-8 bytes, since é takes two, and the plural label
        // follows the byte count.
        QTest::newRow("beyond ASCII")
            << QStringLiteral("héllo") << QByteArray("h\xc3\xa9llo") << QStringLiteral("6 bytes");
    }

    // Typing replaces the buffer with the editor's UTF-8 text and never adds to the undo history.
    void typingReplacesTheBufferWithoutASnapshot()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, count);
        const qint64 snapshots = UndoManager::This().Count();
        typeText(typed);
        QCOMPARE(buffer(), bytes);
        QCOMPARE(w().ContainerFooter1()->lbBytes()->text(), count);
        QCOMPARE(UndoManager::This().Count(), snapshots);
        QCOMPARE(dataButtonStates(), QList<bool>({ true, true, true, true }));

        // Deleting everything keeps the buttons enabled: they are computed before the buffer
        // is replaced by the empty text.
        TextArea *area = w().ContainerTextArea1()->VisibleArea();
        // One Backspace per QChar: é is a single UTF-16 unit, so five presses empty "héllo".
        for (qsizetype i = 0; i < typed.size(); ++i)
            QTest::keyClick(area, Qt::Key_Backspace);
        QCOMPARE(buffer(), QByteArray());
        QCOMPARE(dataButtonStates(), QList<bool>({ true, true, true, true }));
    }

    // Across all rows the buffer keeps the file's raw bytes, while the editor shows them as UTF-8:
    // the UTF-8 BOM stays, a UTF-16LE file becomes UTF-8 text that starts with a UTF-8 BOM, and
    // the ANSI byte 0xE9 becomes two bytes. An empty file is reported as UTF8.
    void loadsTextFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("shown"); // the editor's text, as UTF-8
        QTest::newRow("utf8") << QByteArray("caf\xc3\xa9\n") << QStringLiteral("UTF8")
                              << QByteArray("caf\xc3\xa9\n");
        QTest::newRow("utf8 bom") << QByteArray("\xef\xbb\xbfok") << QStringLiteral("UTF8")
                                  << QByteArray("\xef\xbb\xbfok");
        // The length is given because the literal holds NUL bytes; without it the array would end
        // at the first one.
        QTest::newRow("utf16le bom") << QByteArray("\xff\xfeh\0i\0", 6) << QStringLiteral("UTF16")
                                     << QByteArray("\xef\xbb\xbfhi");
        // The literal is split because a hex escape takes every hex digit that follows, so "\xe9B"
        // would be read as a single escape.
        QTest::newRow("ansi") << QByteArray("A\xe9"
                                            "B")
                              << QStringLiteral("ANSI")
                              << QByteArray("A\xc3\xa9"
                                            "B");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("UTF8") << QByteArray();
    }

    void loadsTextFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, label);
        QFETCH(QByteArray, shown);
        const qint64 snapshots = UndoManager::This().Count();
        const QString path = writeFile(QStringLiteral("text.txt"), bytes);
        // LoadFile is called directly, without going through the open dialog.
        w().LoadFile(path);

        QCOMPARE(buffer(), bytes);
        QCOMPARE(w().ContainerTextArea1()->AllText(), shown);
        QCOMPARE(w().ContainerFooter1()->EncodingText(), label);
        QCOMPARE(status(), QStringLiteral("File '") + path + QStringLiteral("' loaded."));
        QVERIFY(!noticeShown());
        QVERIFY(w().ContainerTextArea1()->isEnabled());
        // Each load adds one snapshot. The min with 26 matches a history that holds at most 26
        // entries; after init has drained it, the expected count is 1.
        QCOMPARE(UndoManager::This().Count(), std::min<qint64>(snapshots + 1, 26));
        QVERIFY(w().Toolbar11()->tbUndo()->isEnabled());
        // The busy cursor shown during loading must be gone again afterwards.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // The BOM FE FF marks big-endian UTF-16. Turning wrap on and off shows the text through both
    // areas, and neither may write the text back into the buffer as UTF-8.
    void encodingUtf16TextEncodesItsUtf16Bytes()
    {
        const QByteArray utf16("\xfe\xff\0h\0i", 6);
        w().LoadFile(writeFile(QStringLiteral("utf16.txt"), utf16));
        // Showing it (and switching the wrap mode) must not turn the bytes into UTF-8.
        w().ToolBar_WrapText(true);
        w().ToolBar_WrapText(false);
        QCOMPARE(buffer(), utf16);

        // The original six bytes are encoded, not the editor's UTF-8 text; the Base64 result is
        // then labelled UTF8.
        w().ToolBar_EncodeData(QStringLiteral("to_base64"));
        QCOMPARE(buffer(), utf16.toBase64());
        QCOMPARE(editorText(), QString::fromLatin1(utf16.toBase64()));
        QCOMPARE(w().ContainerFooter1()->EncodingText(), QStringLiteral("UTF8"));
        QCOMPARE(status(), QStringLiteral("Data successfully encoded."));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void loadsBinaryDataIntoTheNotice()
    {
        // The editor is filled first, so the later check proves a binary load empties the hidden
        // editor.
        w().ContainerTextArea1()->setAllText("old text");
        const QByteArray png = pngBytes();
        w().LoadFile(writeFile(QStringLiteral("image.png"), png));
        QVERIFY(noticeShown());
        QVERIFY(!w().ContainerTextArea1()->isVisible());
        QCOMPARE(buffer(), png);
        QCOMPARE(w().DetectedFileType(), QStringLiteral("PNG Image"));
        QCOMPARE(w().ContainerBinaryData1()->lbAssumedFileType()->text(),
                 QStringLiteral("Presumed file-type: PNG Image"));
        QCOMPARE(w().ContainerTextArea1()->AllText(), QByteArray());
        // Binary data enables all four data buttons, just as text does.
        QCOMPARE(dataButtonStates(), QList<bool>({ true, true, true, true }));

        // A wrap switch while the notice is shown leaves the binary data alone.
        const ByteBuffer before = w().RawData();
        w().ToolBar_WrapText(true);
        QCOMPARE(w().RawData(), before);
        w().ToolBar_WrapText(false);
        QCOMPARE(w().RawData(), before);
    }

    void encodingBinaryDataUsesTheBuffer()
    {
        const QByteArray png = pngBytes();
        w().LoadFile(writeFile(QStringLiteral("image.png"), png));
        // Upper-case selector; the hex output is upper case too. Encoding turns binary into text,
        // so the notice gives way to the editor.
        w().ToolBar_EncodeData(QStringLiteral("TO_HEX"));
        QCOMPARE(buffer(), png.toHex().toUpper());
        QVERIFY(!noticeShown());
        QCOMPARE(editorText(), QString::fromLatin1(png.toHex().toUpper()));

        // Decoding it again shows the notice with the type detected anew.
        w().ToolBar_DecodeData(QStringLiteral("from_hex"));
        // Decoding back gives binary data, so the type is detected again and the notice returns.
        QCOMPARE(buffer(), png);
        QVERIFY(noticeShown());
        QCOMPARE(status(), QStringLiteral("Data successfully decoded."));
    }

    // The proposed name follows the detected type: text gets .txt, the PNG header .png, undetected
    // bytes .bin, and the last row expects a bare trailing dot.
    void saveProposesANameByType_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("text") << QByteArray("plain") << QStringLiteral("Untitled.txt");
        QTest::newRow("png") << pngBytes() << QStringLiteral("Untitled.png");
        QTest::newRow("unknown") << QByteArray("\x01\x02\x03\x04\x05\x06", 6)
                                 << QStringLiteral("Untitled.bin");
        QTest::newRow("mach-o") << QByteArray("\xcf\xfa\xed\xfe\x07\x00", 6)
                                << QStringLiteral("Untitled.");
    }

    // The path set in fileToSave is where the save lands, and proposedName records the name the
    // window offered. The written file must hold the loaded bytes unchanged.
    void saveProposesANameByType()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, proposed);
        w().LoadFile(writeFile(QStringLiteral("input.dat"), bytes));
        const QString target = mDir.filePath(QStringLiteral("saved.out"));
        w().fileToSave = target;
        w().ToolBar_SaveFile();
        QCOMPARE(w().proposedName, proposed);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
        QCOMPARE(status(), QStringLiteral("File successfully written."));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // The target starts with 1000 bytes, so reading back exactly the two UTF-8 bytes of "ü" proves
    // the file was truncated and not partly overwritten.
    void savingTypedTextWritesItsUtf8BytesOverALargerFile()
    {
        const QString target = writeFile(QStringLiteral("larger.txt"), QByteArray(1000, 'x'));
        typeText(QStringLiteral("ü"));
        w().fileToSave = target;
        w().ToolBar_SaveFile();
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("\xc3\xbc"));
    }

    // Empty fileToOpen and fileToSave make the open and save dialogs return no file. Nothing may
    // change, not even the welcome status.
    void cancelledDialogsChangeNothing()
    {
        const ByteBuffer before = w().RawData();
        const qint64 snapshots = UndoManager::This().Count();
        w().fileToOpen.clear();
        w().ToolBar_OpenFile();
        w().fileToSave.clear();
        w().ToolBar_SaveFile();
        // Confirms the save dialog was really reached, so "nothing changed" is not just the
        // command being skipped.
        QVERIFY(w().saveAsked);
        QCOMPARE(w().RawData(), before);
        QCOMPARE(UndoManager::This().Count(), snapshots);
        QCOMPARE(status(),
                 QStringLiteral(
                     "Welcome. Enter text or click 'Open...' to encode to or decode shown data."));
    }

    // Choosing a folder in the open dialog gives exactly one warning, with this text, and keeps
    // the buffer.
    void openingAFolderWarns()
    {
        const ByteBuffer before = w().RawData();
        w().fileToOpen = mDir.path();
        w().ToolBar_OpenFile();
        QCOMPARE(w().messages(),
                 QStringList({ QStringLiteral(
                     "Selected file is a directory and cannot be handled by this application.") }));
        QCOMPARE(w().RawData(), before);
    }

    // Unlike the open dialog, drops of a folder or of a missing file are ignored silently: no
    // message and no change.
    void droppedFoldersAndMissingFilesAreIgnored()
    {
        const ByteBuffer before = w().RawData();
        emit w().ContainerTextArea1()->FileDropped(mDir.path());
        emit w().ContainerBinaryData1()->FileDropped(mDir.filePath(QStringLiteral("missing")));
        QCOMPARE(w().RawData(), before);
        QVERIFY(w().messages().isEmpty());

        // A readable file dropped on the notice container loads as usual.
        const QString path = writeFile(QStringLiteral("dropped.txt"), "dropped");
        emit w().ContainerBinaryData1()->FileDropped(path);
        QCOMPARE(buffer(), QByteArray("dropped"));
    }

    void aFailedLoadChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QStringLiteral("does-not-exist");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    // Each row names something LoadFile cannot read; the state loaded from before.txt must survive
    // untouched.
    void aFailedLoadChangesNothing()
    {
        QFETCH(QString, name);
        const QString path = mDir.filePath(name);
        // mkfifo is POSIX; mode 0600 lets the owner read and write. The existence check is needed
        // because the folder lives for the whole run and theFocusStaysWhereItWasAfterALoad makes
        // the same fifo.
        if (name == QLatin1String("fifo") && !QFile::exists(path))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (name == QLatin1String("folder"))
            QVERIFY(QDir(mDir.path()).mkpath(name));

        w().LoadFile(writeFile(QStringLiteral("before.txt"), "before"));
        const ByteBuffer before = w().RawData();
        const qint64 snapshots = UndoManager::This().Count();
        const TextEncoding encoding = w().Encoding();

        w().LoadFile(path);
        QCOMPARE(w().RawData(), before);
        QCOMPARE(editorText(), QStringLiteral("before"));
        QCOMPARE(UndoManager::This().Count(), snapshots);
        QCOMPARE(w().Encoding(), encoding);
        QVERIFY(w().ContainerTextArea1()->isEnabled());
        // Exactly one message, and it names the file that failed.
        QCOMPARE(w().messages().size(), 1);
        QVERIFY(w().messages().first().contains(path));
        // The first recorded box must also carry an explanation, not only the main text.
        QVERIFY(!w().shown.first().explanation.isEmpty());
        QCOMPARE(status(), QStringLiteral("Loading '") + path + QStringLiteral("' failed."));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // Reading a file locks the editor for a moment: the area that held the keyboard focus holds
    // it again afterwards, so the next key goes into the text as before, whether the load
    // succeeded or failed. Where binary data takes the editor's place, the keys go nowhere they
    // could change the data.
    void theFocusStaysWhereItWasAfterALoad_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("expected"); // the editor's text after the key, or "notice"
        QTest::newRow("text opened") << QStringLiteral("open") << QStringLiteral("text") << false
                                     << QStringLiteral("zloaded");
        QTest::newRow("text opened, wrapping area")
            << QStringLiteral("open") << QStringLiteral("text") << true
            << QStringLiteral("zloaded");
        QTest::newRow("text dropped on the editor")
            << QStringLiteral("drop") << QStringLiteral("text") << false
            << QStringLiteral("zloaded");
        QTest::newRow("unreadable file opened") << QStringLiteral("open") << QStringLiteral("fifo")
                                                << false << QStringLiteral("typedz");
        QTest::newRow("unreadable file dropped")
            << QStringLiteral("drop") << QStringLiteral("fifo") << true << QStringLiteral("typedz");
        QTest::newRow("binary data opened") << QStringLiteral("open") << QStringLiteral("binary")
                                            << false << QStringLiteral("notice");
    }
    // wrap picks which of the two areas is visible and holds focus. Text is typed first, so the
    // test can see where the next key lands after the load.
    void theFocusStaysWhereItWasAfterALoad()
    {
        QFETCH(QString, how);
        QFETCH(QString, file);
        QFETCH(bool, wrap);
        QFETCH(QString, expected);
        QString path;
        if (file == QLatin1String("text")) {
            path = writeFile(QStringLiteral("loaded.txt"), "loaded");
        } else if (file == QLatin1String("binary")) {
            path = writeFile(QStringLiteral("image.png"), pngBytes());
        } else {
            path = mDir.filePath(QStringLiteral("fifo"));
            if (!QFile::exists(path))
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        // The checked state is set on the action and the handler is called, so the action and the
        // visible area agree, as after a click.
        w().Toolbar11()->tbWrapText()->setChecked(wrap);
        w().ToolBar_WrapText(wrap);
        // The window is made active because a key sent to the window reaches its focus widget only
        // while it is the active window.
        QApplication::setActiveWindow(&w());
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        typeText(QStringLiteral("typed"));
        TextArea *area = w().ContainerTextArea1()->VisibleArea();
        QCOMPARE(QApplication::focusWidget(), area);

        if (how == QLatin1String("open")) {
            w().fileToOpen = path;
            w().ToolBar_OpenFile();
        } else {
            // Emitted by the visible area itself, as a drop on the editor would be.
            emit area->fileDropped(path);
        }
        // Only the fifo cannot be read, so only that row gives a message.
        QCOMPARE(w().messages().size(), file == QLatin1String("fifo") ? 1 : 0);
        // A key as the person presses it: to the window, which gives it to its focus.
        const ByteBuffer before = w().RawData();
        // Sent to the window, so Qt hands it to whichever widget holds focus after the load.
        QTest::keyClick(w().windowHandle(), Qt::Key_Z);
        // The editor is hidden behind the notice: focus may be nowhere or on a visible widget
        // inside the window, and the key must change neither the buffer nor the hidden editor's
        // text.
        if (expected == QLatin1String("notice")) {
            QVERIFY(noticeShown());
            QVERIFY(w().isActiveWindow());
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(!focus || (focus->isVisible() && w().isAncestorOf(focus)));
            QCOMPARE(w().RawData(), before);
            QCOMPARE(editorText(), QString());
        } else {
            // Worked: after a load the caret is at the start, so Z goes before "loaded", giving
            // "zloaded". After a failed load the caret stays after "typed", giving "typedz".
            QCOMPARE(QApplication::focusWidget(), area);
            QCOMPARE(editorText(), expected);
            QCOMPARE(buffer(), expected.toUtf8());
        }
    }

    void aFailedSaveKeepsTheTargetAndSaysSo()
    {
        typeText(QStringLiteral("data"));
        // A path below a regular file cannot be created, whoever runs the test.
        const QString blocker = writeFile(QStringLiteral("blocker"), "keep");
        w().fileToSave = blocker + QStringLiteral("/child.txt");
        // The save fails because the parent directory cannot be created under a file.
        w().ToolBar_SaveFile();
        QCOMPARE(w().messages().size(), 1);
        QCOMPARE(status(),
                 QStringLiteral("Writing data to file '") + w().fileToSave
                     + QStringLiteral("' failed."));
        // The file that blocked the path must keep its content.
        QFile kept(blocker);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // '#' is not a Base64 character: the status must name it in quotes, and the buffer, the editor
    // text and the history stay as they were.
    void invalidInputIsNotDecoded()
    {
        typeText(QStringLiteral("SGVsbG8#"));
        const ByteBuffer before = w().RawData();
        const qint64 snapshots = UndoManager::This().Count();
        w().ToolBar_DecodeData(QStringLiteral("from_base64"));
        QVERIFY2(status().startsWith(QLatin1String("Data could not be decoded: ")),
                 qPrintable(status()));
        QVERIFY(status().contains(QLatin1String("'#'")));
        QCOMPARE(w().RawData(), before);
        QCOMPARE(UndoManager::This().Count(), snapshots);
        QCOMPARE(editorText(), QStringLiteral("SGVsbG8#"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // A valid Base64 text is replaced by its decoded bytes in both the buffer and the editor.
    void decodingValidBase64()
    {
        typeText(QStringLiteral("SGVsbG8="));
        w().ToolBar_DecodeData(QStringLiteral("from_base64"));
        QCOMPARE(buffer(), QByteArray("Hello"));
        QCOMPARE(editorText(), QStringLiteral("Hello"));
        QCOMPARE(status(), QStringLiteral("Data successfully decoded."));
    }

    // Each encode stores the buffer it replaces, so Undo walks back one step at a time: first the
    // single encoding, then the loaded data with its text.
    void undoChainAfterTwoEncodes()
    {
        w().LoadFile(writeFile(QStringLiteral("chain.txt"), "chain"));
        const ByteBuffer loaded = w().RawData();
        w().ToolBar_EncodeData(QStringLiteral("to_base64"));
        w().ToolBar_EncodeData(QStringLiteral("to_base64"));
        QCOMPARE(buffer(), QByteArray("chain").toBase64().toBase64());
        w().ToolBar_Undo();
        QCOMPARE(buffer(), QByteArray("chain").toBase64());
        QCOMPARE(editorText(), QString::fromLatin1(QByteArray("chain").toBase64()));
        w().ToolBar_Undo();
        QCOMPARE(w().RawData(), loaded);
        QCOMPARE(editorText(), QStringLiteral("chain"));
    }

    // The first Clear stores the PNG data and the second stores the empty buffer. Undo therefore
    // gives empty data first and then the PNG, with the notice and the detected type back.
    void undoChainAfterTwoClears()
    {
        w().LoadFile(writeFile(QStringLiteral("clear.png"), pngBytes()));
        const ByteBuffer loaded = w().RawData();
        w().ToolBar_Clear();
        QCOMPARE(status(), QStringLiteral("All buffers cleared."));
        QVERIFY(!noticeShown());
        QCOMPARE(buffer(), QByteArray());
        w().ToolBar_Clear();
        w().ToolBar_Undo();
        QCOMPARE(buffer(), QByteArray());
        QVERIFY(!noticeShown());
        w().ToolBar_Undo();
        QCOMPARE(w().RawData(), loaded);
        QVERIFY(noticeShown());
        QCOMPARE(w().DetectedFileType(), QStringLiteral("PNG Image"));
    }

    void undoOfAnEmptyHistoryChangesNothing()
    {
        // Drained here as well, so the Undo below meets a truly empty history.
        while (UndoManager::This().HasItems())
            UndoManager::This().GetLast();
        typeText(QStringLiteral("x"));
        const ByteBuffer before = w().RawData();
        // Undo with nothing stored changes nothing and keeps its button disabled.
        w().ToolBar_Undo();
        QCOMPARE(w().RawData(), before);
        QVERIFY(!w().Toolbar11()->tbUndo()->isEnabled());
        // Clearing right after start stores the empty buffer, so Undo becomes enabled.
        w().ToolBar_Clear();
        QVERIFY(w().Toolbar11()->tbUndo()->isEnabled());
        // One Undo after the clear brings back "x" and empties the history again, so the button
        // turns off.
        w().ToolBar_Undo();
        QCOMPARE(buffer(), QByteArray("x"));
        QVERIFY(!w().Toolbar11()->tbUndo()->isEnabled());
    }

    // Each command that replaces the data from outside the editor stores what was there first;
    // edits made afterwards add nothing, so one Undo brings back the data from before.
    void undoBringsBackTheDataFromBeforeEachCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("load text") << QStringLiteral("load text");
        QTest::newRow("load binary") << QStringLiteral("load binary");
        QTest::newRow("clear") << QStringLiteral("clear");
        QTest::newRow("encode") << QStringLiteral("encode");
        QTest::newRow("decode") << QStringLiteral("decode");
    }

    // "SGk=" is valid Base64, so the decode row changes the buffer as well. The binary load shows
    // the notice, so that row skips the typed edit.
    void undoBringsBackTheDataFromBeforeEachCommand()
    {
        QFETCH(QString, command);
        typeText(QStringLiteral("SGk="));
        const qint64 snapshots = UndoManager::This().Count();
        if (command == QLatin1String("load text"))
            w().LoadFile(writeFile(QStringLiteral("other.txt"), "other"));
        else if (command == QLatin1String("load binary"))
            w().LoadFile(writeFile(QStringLiteral("other.png"), pngBytes()));
        else if (command == QLatin1String("clear"))
            w().ToolBar_Clear();
        else if (command == QLatin1String("encode"))
            w().ToolBar_EncodeData(QStringLiteral("to_hex"));
        else
            w().ToolBar_DecodeData(QStringLiteral("from_base64"));
        // Every command must really change the buffer, or the Undo check below would pass without
        // doing anything.
        QVERIFY(buffer() != QByteArray("SGk="));
        QCOMPARE(UndoManager::This().Count(), snapshots + 1);
        if (!noticeShown()) {
            typeText(QStringLiteral("!")); // an edit takes no snapshot
            QCOMPARE(UndoManager::This().Count(), snapshots + 1);
        }

        // Undo must restore the typed text with its byte count and UTF8 label, and leave the
        // history exactly as before the command.
        w().ToolBar_Undo();
        QCOMPARE(buffer(), QByteArray("SGk="));
        QCOMPARE(editorText(), QStringLiteral("SGk="));
        QVERIFY(!noticeShown());
        QCOMPARE(w().ContainerFooter1()->lbBytes()->text(), QStringLiteral("4 bytes"));
        QCOMPARE(w().ContainerFooter1()->EncodingText(), QStringLiteral("UTF8"));
        QCOMPARE(UndoManager::This().Count(), snapshots);
        QVERIFY(!w().Toolbar11()->tbUndo()->isEnabled());
    }

    void clearEmptiesTheEditorAndTheBuffer_data()
    {
        QTest::addColumn<bool>("noticeFirst");
        QTest::newRow("typed text") << false;
        // The hidden editor holds the Base64 text that was decoded into the shown binary data.
        QTest::newRow("notice shown after decoding") << true;
    }

    // Clear empties the buffer and both editor areas, shows the editor again and keeps the
    // encoding label that was shown before.
    void clearEmptiesTheEditorAndTheBuffer()
    {
        QFETCH(bool, noticeFirst);
        typeText(QStringLiteral("some text"));
        if (noticeFirst) {
            // Base64 of the PNG header goes into the editor, so decoding it gives binary data and
            // shows the notice.
            w().ContainerTextArea1()->setAllText(pngBytes().toBase64());
            w().ToolBar_DecodeData(QStringLiteral("from_base64"));
            QVERIFY(noticeShown());
        }
        const QString label = w().ContainerFooter1()->EncodingText();
        w().ToolBar_Clear();
        QCOMPARE(buffer(), QByteArray());
        QCOMPARE(w().ContainerTextArea1()->AllText(), QByteArray());
        QVERIFY(!w().ContainerTextArea1()->HasText());
        QVERIFY(w().ContainerTextArea1()->isVisible());
        QVERIFY(!noticeShown());
        QCOMPARE(w().ContainerFooter1()->lbBytes()->text(), QStringLiteral("0 bytes"));
        QCOMPARE(w().ContainerFooter1()->EncodingText(), label);
        QCOMPARE(status(), QStringLiteral("All buffers cleared."));
        // Both areas were emptied: switching the wrap mode brings no old text back.
        w().ToolBar_WrapText(true);
        QCOMPARE(w().ContainerTextArea1()->AllText(), QByteArray());
        w().ToolBar_WrapText(false);
        QCOMPARE(w().ContainerTextArea1()->AllText(), QByteArray());
    }

    // Every drop-down entry, found by the text the user sees, runs its own encoder, decoder or
    // digest. Expected values: Python's base64, binascii (hex, quoted-printable) and
    // urllib.parse.quote_from_bytes(safe=""), and the published test vectors for "abc".
    void dropDownEntriesRunTheirSelectors_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("expected"); // the new buffer, or the digest shown

        // "a b=é" holds a space, an '=' and a non-ASCII character, which the encodings treat
        // differently. Worked for URL encoding: the space becomes %20, '=' becomes %3D and é
        // becomes %C3%A9.
        const QString text = QStringLiteral("a b=é");
        const QString encode = QStringLiteral("tbEncode");
        QTest::newRow("to BASE64")
            << encode << QStringLiteral("to BASE64") << text << QByteArray("YSBiPcOp");
        QTest::newRow("to HEX") << encode << QStringLiteral("to HEX") << text
                                << QByteArray("6120623DC3A9");
        QTest::newRow("to Quoted Printable text")
            << encode << QStringLiteral("to Quoted Printable text") << text
            << QByteArray("a b=3D=C3=A9");
        QTest::newRow("to URL encoded text") << encode << QStringLiteral("to URL encoded text")
                                             << text << QByteArray("a%20b%3D%C3%A9");

        const QByteArray decoded("a b=\xc3\xa9");
        const QString decode = QStringLiteral("tbDecode");
        QTest::newRow("from BASE64")
            << decode << QStringLiteral("from BASE64") << QStringLiteral("YSBiPcOp") << decoded;
        QTest::newRow("from HEX") << decode << QStringLiteral("from HEX")
                                  << QStringLiteral("6120623DC3A9") << decoded;
        QTest::newRow("from Quoted Printable text")
            << decode << QStringLiteral("from Quoted Printable text")
            << QStringLiteral("a b=3D=C3=A9") << decoded;
        QTest::newRow("from URL encoded text") << decode << QStringLiteral("from URL encoded text")
                                               << QStringLiteral("a%20b%3D%C3%A9") << decoded;

        const QString hash = QStringLiteral("tbHash");
        const QString abc = QStringLiteral("abc");
        QTest::newRow("CRC32") << hash << QStringLiteral("CRC32") << abc << QByteArray("352441c2");
        QTest::newRow("MD5") << hash << QStringLiteral("MD5") << abc
                             << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("SHA-1") << hash << QStringLiteral("SHA-1") << abc
                               << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
        QTest::newRow("SHA-2 256")
            << hash << QStringLiteral("SHA-2 256") << abc
            << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("SHA-3 256")
            << hash << QStringLiteral("SHA-3 256") << abc
            << QByteArray("3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
        QTest::newRow("SHA-2 512")
            << hash << QStringLiteral("SHA-2 512") << abc
            << QByteArray("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                          "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
        QTest::newRow("SHA-3 512")
            << hash << QStringLiteral("SHA-3 512") << abc
            << QByteArray("b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e"
                          "10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0");
    }

    // The entry is found by the label the user sees, not by its position or its selector, and
    // triggering it acts as a choice from the menu.
    void dropDownEntriesRunTheirSelectors()
    {
        QFETCH(QString, button);
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(QByteArray, expected);
        Toolbar1 *bar = w().Toolbar11();
        // Maps the button name in the row to its toolbar action; any name other than the first two
        // means the hash button.
        QAction *item = button == QLatin1String("tbEncode") ? bar->tbEncode()
            : button == QLatin1String("tbDecode")           ? bar->tbDecode()
                                                            : bar->tbHash();
        QMenu *menu = dropDownMenu(item);
        QVERIFY(menu);
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == entry)
                chosen = action;
        }
        QVERIFY2(chosen, qPrintable(entry));

        typeText(typed);
        chosen->trigger(); // as a choice from the drop-down menu
        // A hash shows the digest in its own window and leaves the buffer as the typed UTF-8;
        // encoders and decoders replace the buffer and the editor's text.
        if (item == bar->tbHash()) {
            QVERIFY(WindowShowHash::Instance()->isVisible());
            QCOMPARE(WindowShowHash::Instance()->tbHashValue()->toPlainText(),
                     QString::fromLatin1(expected));
            QCOMPARE(buffer(), typed.toUtf8());
        } else {
            QCOMPARE(buffer(), expected);
            QCOMPARE(editorText(), QString::fromUtf8(expected));
        }
    }

    // Text shown in another encoding is hashed as that encoding's bytes, which then stay the
    // buffer (typing had made it UTF-8); the footer's byte count follows.
    void hashOfTextInAnotherEncodingKeepsItsBytes_data()
    {
        // Worked for the UTF-16LE row: typing makes the buffer UTF-8 with a BOM, and hashing turns
        // the text back into UTF-16LE, so the buffer grows from six file bytes to eight with the
        // added "c".
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("typedBuffer"); // after typing "c" at the end: UTF-8
        QTest::addColumn<QByteArray>("hashed");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("md5"); // Python hashlib and coreutils md5sum agree
        QTest::newRow("utf16le") << QByteArray::fromHex("FFFE61006200") << QStringLiteral("UTF16")
                                 << QByteArray::fromHex("EFBBBF616263")
                                 << QByteArray::fromHex("FFFE610062006300")
                                 << QStringLiteral("8 bytes")
                                 << QStringLiteral("c627105fad747457b7e88ed1016e065f");
        // An odd length, so that the bytes are not read as UTF-16.
        QTest::newRow("ansi") << QByteArray("caf\xe9!") << QStringLiteral("ANSI")
                              << QByteArray("caf\xc3\xa9!c") << QByteArray("caf\xe9!c")
                              << QStringLiteral("6 bytes")
                              << QStringLiteral("59e7dfa24ea4412bf903fdb7d6ab1fd1");
    }

    // Ctrl+End puts the caret at the end, so "c" is appended to the loaded text.
    void hashOfTextInAnotherEncodingKeepsItsBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, label);
        QFETCH(QByteArray, typedBuffer);
        QFETCH(QByteArray, hashed);
        QFETCH(QString, count);
        QFETCH(QString, md5);
        w().LoadFile(writeFile(QStringLiteral("other-encoding.txt"), file));
        QCOMPARE(w().ContainerFooter1()->EncodingText(), label);
        TextArea *area = w().ContainerTextArea1()->VisibleArea();
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
        typeText(QStringLiteral("c"));
        QCOMPARE(buffer(), typedBuffer);
        const qint64 snapshots = UndoManager::This().Count();

        // The hash neither stores a snapshot nor changes the encoding label, yet the buffer takes
        // the bytes in the shown encoding.
        w().ToolBar_HashData(QStringLiteral("to_md5"));
        QCOMPARE(WindowShowHash::Instance()->tbHashValue()->toPlainText(), md5);
        QCOMPARE(buffer(), hashed);
        QCOMPARE(w().ContainerFooter1()->lbBytes()->text(), count);
        QCOMPARE(UndoManager::This().Count(), snapshots);
        QCOMPARE(w().ContainerFooter1()->EncodingText(), label);
    }

    void hashShowsTheDigest_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("digest");
        QTest::newRow("crc32") << QStringLiteral("to_crc32") << QStringLiteral("352441c2");
        QTest::newRow("md5") << QStringLiteral("to_md5")
                             << QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("sha1") << QStringLiteral("to_sha1")
                              << QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d");
        QTest::newRow("sha256")
            << QStringLiteral("to_sha256")
            << QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("sha3-256")
            << QStringLiteral("to_SHA3_256")
            << QStringLiteral("3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
        QTest::newRow("sha512")
            << QStringLiteral("to_sha512")
            << QStringLiteral("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
        QTest::newRow("sha3-512")
            << QStringLiteral("to_SHA3_512")
            << QStringLiteral("b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e"
                              "10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0");
    }

    // Every selector hashes the UTF-8 bytes of "abc"; hashing adds no snapshot and leaves the
    // buffer alone.
    void hashShowsTheDigest()
    {
        QFETCH(QString, selector);
        QFETCH(QString, digest);
        typeText(QStringLiteral("abc"));
        const qint64 snapshots = UndoManager::This().Count();
        w().ToolBar_HashData(selector);
        QCOMPARE(WindowShowHash::Instance()->tbHashValue()->toPlainText(), digest);
        QVERIFY(WindowShowHash::Instance()->isVisible());
        QCOMPARE(UndoManager::This().Count(), snapshots);
        QCOMPARE(buffer(), QByteArray("abc"));
    }

    // Binary data is hashed straight from the buffer; it stays unchanged and stays shown in the
    // notice.
    void hashOfBinaryDataKeepsTheBuffer()
    {
        w().LoadFile(writeFile(QStringLiteral("hash.png"), pngBytes()));
        const ByteBuffer before = w().RawData();
        const qint64 snapshots = UndoManager::This().Count();
        w().ToolBar_HashData(QStringLiteral("to_crc32"));
        QCOMPARE(w().RawData(), before);
        QCOMPARE(UndoManager::This().Count(), snapshots);
        // Python: "%08x" % zlib.crc32(bytes.fromhex("89504E470D0A1A0A0000000D49484452")), and
        // the CRC that gzip stores for the same bytes.
        QCOMPARE(WindowShowHash::Instance()->tbHashValue()->toPlainText(),
                 QStringLiteral("01af0ebd"));
        QVERIFY(noticeShown());
    }

    // An unknown selector leaves the hash window closed and reports the failure in the status.
    void aHashThatCannotBeComputedIsNotShown()
    {
        typeText(QStringLiteral("abc"));
        w().ToolBar_HashData(QStringLiteral("to_nothing"));
        QVERIFY(!WindowShowHash::Instance()->isVisible());
        QCOMPARE(status(), QStringLiteral("The hash value could not be computed."));
    }

    void encodingReportsCharactersTheEncodingCannotHold()
    {
        // An odd length, so that the bytes are not read as UTF-16.
        w().LoadFile(writeFile(QStringLiteral("ansi.txt"), QByteArray("caf\xe9!")));
        QCOMPARE(w().ContainerFooter1()->EncodingText(), QStringLiteral("ANSI"));
        TextArea *area = w().ContainerTextArea1()->VisibleArea();
        // A collapsed selection at the byte length puts the caret at the very end of the text.
        area->setSelection(area->byteLength(), area->byteLength());
        typeText(QStringLiteral("\u03a9")); // Greek capital omega: not in windows-1252
        w().ToolBar_EncodeData(QStringLiteral("to_hex"));
        // The text is converted to ANSI before encoding: the five file bytes stay and omega
        // becomes '?', 0x3F.
        QCOMPARE(buffer(), QByteArray("636166E9213F"));
        QCOMPARE(status(),
                 QStringLiteral("Data successfully encoded. 1 character could not be "
                                "represented in ANSI and was replaced by \"?\"."));
    }

    // Decoding reads the editor text even while the notice is shown.
    void decodingWhileTheNoticeIsShownUsesTheEditorText()
    {
        // After a binary load the hidden editor is empty: decoding gives an empty buffer.
        w().LoadFile(writeFile(QStringLiteral("notice.png"), pngBytes()));
        w().ToolBar_DecodeData(QStringLiteral("from_base64"));
        QCOMPARE(buffer(), QByteArray());
        QVERIFY(!noticeShown());

        // After binary data came from decoding, the editor keeps the encoded text: decoding
        // again gives the same data and one more snapshot.
        w().ContainerTextArea1()->setAllText(pngBytes().toBase64());
        w().ToolBar_DecodeData(QStringLiteral("from_base64"));
        QVERIFY(noticeShown());
        const qint64 snapshots = UndoManager::This().Count();
        // Decoding again gives the same data and still stores a snapshot, so Count grows by one.
        w().ToolBar_DecodeData(QStringLiteral("from_base64"));
        QCOMPARE(buffer(), pngBytes());
        QCOMPARE(UndoManager::This().Count(), snapshots + 1);
    }

    // Undo restores the encoding along with the bytes: the UTF16 label and the encoding kind come
    // back with the UTF-16 buffer.
    void undoBringsBackTheEncodingOfText()
    {
        const QByteArray utf16("\xff\xfe"
                               "a\0b\0",
                               6);
        w().LoadFile(writeFile(QStringLiteral("undo16.txt"), utf16));
        w().ToolBar_EncodeData(QStringLiteral("to_base64"));
        QCOMPARE(w().ContainerFooter1()->EncodingText(), QStringLiteral("UTF8"));
        w().ToolBar_Undo();
        QCOMPARE(buffer(), utf16);
        QCOMPARE(w().ContainerFooter1()->EncodingText(), QStringLiteral("UTF16"));
        QCOMPARE(w().Encoding().kind(), TextEncoding::Kind::Utf16);
    }

    // The expected digest is computed over the file's raw bytes, BOM included, so the hash must
    // use those bytes and not the editor's UTF-8 text.
    void hashOfUtf16TextHashesItsUtf16Bytes()
    {
        const QByteArray utf16("\xff\xfe"
                               "a\0b\0",
                               6);
        w().LoadFile(writeFile(QStringLiteral("hash16.txt"), utf16));
        w().ToolBar_HashData(QStringLiteral("to_md5"));
        const QByteArray expected
            = QCryptographicHash::hash(utf16, QCryptographicHash::Md5).toHex();
        QCOMPARE(WindowShowHash::Instance()->tbHashValue()->toPlainText(),
                 QString::fromLatin1(expected));
        QCOMPARE(buffer(), utf16);
    }

    void toolbarClicksRunTheirDefaults()
    {
        typeText(QStringLiteral("Hi"));
        // A plain click sends Action with the button's action, which runs that button's default
        // entry; here encode gives Base64 and decode reverses it.
        emit w().Toolbar11()->Action(w().Toolbar11()->tbEncode());
        QCOMPARE(buffer(), QByteArray("SGk="));
        emit w().Toolbar11()->Action(w().Toolbar11()->tbDecode());
        QCOMPARE(buffer(), QByteArray("Hi"));
        emit w().Toolbar11()->Action(w().Toolbar11()->tbHash());
        QCOMPARE(WindowShowHash::Instance()->tbHashValue()->toPlainText(),
                 QStringLiteral("c1a5298f939e87e8f962a5edfc206918"));
        // Closed so the hash window does not stay open through the rest of the case.
        WindowShowHash::Instance()->close();

        // A text that URL encoding changes: the entry's result cannot be mistaken for its input.
        w().ContainerTextArea1()->setAllText("H i");
        // at(3) relies on the fourth entry being URL encoding, in the order
        // dropDownMenusCarryTheSelectors checks against EncodeMenuEntries.
        QAction *entry
            = dropDownMenu(w().Toolbar11()->tbEncode())->actions().at(3); // to URL encoded text
        emit w().Toolbar11()->DropDownMenuAction(w().Toolbar11()->tbEncode(), entry);
        QCOMPARE(buffer(), QByteArray("H%20i")); // Python: urllib.parse.quote("H i", safe="")

        emit w().Toolbar11()->Action(w().Toolbar11()->tbClear());
        QCOMPARE(buffer(), QByteArray());
        // Clear stored the URL-encoded buffer, so Undo brings it back.
        emit w().Toolbar11()->Action(w().Toolbar11()->tbUndo());
        QCOMPARE(buffer(), QByteArray("H%20i"));
    }

    void wrapToggleKeepsTheText()
    {
        typeText(QStringLiteral("wrap me"));
        QAction *wrap = w().Toolbar11()->tbWrapText();
        // The checked state is set first, as a click would set it, because the handler follows it:
        // checked shows TextArea1nh, unchecked TextArea1h.
        wrap->setChecked(true);
        emit w().Toolbar11()->Action(wrap);
        QCOMPARE(w().ContainerTextArea1()->VisibleArea(), w().ContainerTextArea1()->TextArea1nh());
        QCOMPARE(editorText(), QStringLiteral("wrap me"));
        QCOMPARE(buffer(), QByteArray("wrap me"));
        wrap->setChecked(false);
        emit w().Toolbar11()->Action(wrap);
        QCOMPARE(w().ContainerTextArea1()->VisibleArea(), w().ContainerTextArea1()->TextArea1h());
    }

    // Menu items are found by object name and must run the same commands as the toolbar. FileQuit
    // only hides the window, so the run goes on and cleanup still destroys it.
    void menuHandlersRunTheCommands()
    {
        typeText(QStringLiteral("menu"));
        MenuBar1 *bar = qobject_cast<MenuBar1 *>(w().menuBar());
        QVERIFY(bar);
        bar->item(QStringLiteral("EditClear"))->trigger();
        QCOMPARE(buffer(), QByteArray());
        QCOMPARE(status(), QStringLiteral("All buffers cleared."));

        w().fileToOpen = writeFile(QStringLiteral("menu.txt"), "opened");
        bar->item(QStringLiteral("mnuFileOpen"))->trigger();
        QCOMPARE(buffer(), QByteArray("opened"));

        w().fileToSave = mDir.filePath(QStringLiteral("menu-saved.txt"));
        bar->item(QStringLiteral("mnuSaveAs"))->trigger();
        QVERIFY(QFile::exists(w().fileToSave));

        QVERIFY(w().isVisible());
        bar->item(QStringLiteral("FileQuit"))->trigger();
        QVERIFY(!w().isVisible());
    }

    // Choices are given as the footer sends them, "Ansi" in mixed case. An empty status column
    // means the earlier status must stay; singular and plural texts are both covered.
    void footerEncodingChoiceReportsReplacements_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("status"); // empty: the status stays as it was
        QTest::newRow("ascii, one lost")
            << QStringLiteral("a€b") << QStringLiteral("ASCII") << QStringLiteral("a?b")
            << QStringLiteral("1 character could not be represented in ASCII and was replaced "
                              "by \"?\".");
        QTest::newRow("ascii, two lost")
            << QStringLiteral("€a€") << QStringLiteral("ASCII") << QStringLiteral("?a?")
            << QStringLiteral("2 characters could not be represented in ASCII and were "
                              "replaced by \"?\".");
        QTest::newRow("ansi, one lost")
            << QStringLiteral("aΩ") << QStringLiteral("Ansi") << QStringLiteral("a?")
            << QStringLiteral("1 character could not be represented in ANSI and was replaced "
                              "by \"?\".");
        QTest::newRow("ansi, nothing lost")
            << QStringLiteral("a€") << QStringLiteral("Ansi") << QStringLiteral("a€") << QString();
        QTest::newRow("utf16, nothing lost") << QStringLiteral("aΩ€") << QStringLiteral("UTF16")
                                             << QStringLiteral("aΩ€") << QString();
    }

    // An earlier status is set first, so the test can tell whether the choice writes one. The
    // choice rewrites only the editor's text and leaves Encoding() as it was.
    void footerEncodingChoiceReportsReplacements()
    {
        QFETCH(QString, typed);
        QFETCH(QString, choice);
        QFETCH(QString, shown);
        QFETCH(QString, status);
        typeText(typed);
        const TextEncoding before = w().Encoding();
        w().ShowStatus(QStringLiteral("earlier status"));
        emit w().ContainerFooter1()->TextEncodingChanged(choice);
        QCOMPARE(editorText(), shown);
        QCOMPARE(w().Encoding(), before);
        QCOMPARE(this->status(), status.isEmpty() ? QStringLiteral("earlier status") : status);
    }

    // The choice converts the editor's text only: the buffer keeps the typed text, so that a
    // command after it takes the typed text into its undo history.
    void footerEncodingChoiceKeepsTheTypedTextInTheBuffer()
    {
        typeText(QStringLiteral("€a"));
        emit w().ContainerFooter1()->TextEncodingChanged(QStringLiteral("ASCII"));
        QCOMPARE(editorText(), QStringLiteral("?a"));
        QCOMPARE(buffer(), QStringLiteral("€a").toUtf8());

        // Encoding uses the editor's converted "?a", yet Undo restores "€a", because the snapshot
        // is taken from the buffer, which still holds the typed text.
        w().ToolBar_EncodeData(QStringLiteral("to_base64"));
        QCOMPARE(editorText(), QStringLiteral("P2E=")); // "?a"
        w().ToolBar_Undo();
        QCOMPARE(editorText(), QStringLiteral("€a"));
        QCOMPARE(buffer(), QStringLiteral("€a").toUtf8());
    }

    // Worked with AboutLeft(left, width, 416) = left + (width - 416) / 2: 100 + 216 / 2 = 208; 3 +
    // (-15) / 2 = 3 - 7 = -4, since C++ integer division truncates toward zero; 50 + 0 = 50.
    void aboutWindowPlacement_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expected");
        QTest::newRow("centred") << 100 << 632 << 208;
        QTest::newRow("truncated toward zero") << 3 << 401 << -4;
        QTest::newRow("same width") << 50 << 416 << 50;
    }

    void aboutWindowPlacement()
    {
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(int, expected);
        QCOMPARE(WindowMain::AboutLeft(left, width, 416), expected);
    }

    void aboutShowsTheVersion_data()
    {
        // Worked out by hand: left + (width - 416) / 2, truncated toward zero; top + 40.
        QTest::addColumn<QPoint>("mainPosition");
        QTest::addColumn<int>("mainWidth");
        QTest::addColumn<QPoint>("aboutPosition");
        QTest::newRow("design width") << QPoint(100, 50) << 632 << QPoint(208, 90);
        QTest::newRow("half pixel truncated") << QPoint(3, 60) << 401 << QPoint(-4, 100);
    }

    void aboutShowsTheVersion()
    {
        QFETCH(QPoint, mainPosition);
        QFETCH(int, mainWidth);
        QFETCH(QPoint, aboutPosition);
        // Position and width are checked after setting them, so a platform that ignored them fails
        // here and not at the about window's position.
        w().move(mainPosition);
        w().resize(mainWidth, w().height());
        QCOMPARE(w().pos(), mainPosition);
        QCOMPARE(w().width(), mainWidth);
        // Worked for the second row: 3 + (401 - 416) / 2 = -4 across, 60 + 40 = 100 down.
        w().ToolBar_About();
        WindowAbout *about = WindowAbout::Instance();
        QVERIFY(about->isVisible());
        QCOMPARE(about->lbAppVersion()->text(), QStringLiteral("Version 1.2.0"));
        QCOMPARE(about->width(), 416);
        QCOMPARE(about->pos(), aboutPosition);
        about->close();
    }

    // A plain WindowMain is used so the real box appears. ShowMessage blocks in the box's own
    // event loop, and each zero-delay timer fires inside that loop, where activeModalWidget() is
    // the box. A failing check inside a lambda returns from the lambda only, but QtTest still
    // records the failure.
    void showMessageReturnsTheButton()
    {
        // The real routine, with the box closed by its buttons.
        WindowMain plain;
        QTimer::singleShot(0, [] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->icon(), QMessageBox::Warning);
            box->button(QMessageBox::Cancel)->click();
        });
        // With the flag set the box has a Cancel button besides the named one; clicking Cancel
        // must return 0.
        QCOMPARE(plain.ShowMessage(QStringLiteral("m"), QStringLiteral("Go"), true,
                                   QStringLiteral("e"), nullptr),
                 0);
        QTimer::singleShot(0, [] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->buttons().size(), 1);
            box->buttons().first()->click();
        });
        // With a single button, clicking it must return 1.
        QCOMPARE(
            plain.ShowMessage(QStringLiteral("m"), QStringLiteral("Go"), false, QString(), nullptr),
            1);

        // Without a parent the box is modal for the application, with one within that window.
        for (QWidget *parent :
             { static_cast<QWidget *>(nullptr), static_cast<QWidget *>(&plain) }) {
            Qt::WindowModality modality = Qt::NonModal;
            QWidget *boxParent = nullptr;
            // Captures by reference are fine: the lambda runs before ShowMessage returns, while
            // both locals still exist.
            QTimer::singleShot(0, [&modality, &boxParent] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                modality = box->windowModality();
                boxParent = box->parentWidget();
                box->buttons().first()->click();
            });
            plain.ShowMessage(QStringLiteral("m"), QStringLiteral("OK"), false, QString(), parent);
            QCOMPARE(modality, parent ? Qt::WindowModal : Qt::ApplicationModal);
            QCOMPARE(boxParent, parent);
        }
    }
};

// QTEST_MAIN creates the application and runs initTestCase, then each case between init and
// cleanup. The moc include is needed for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestWindowMain)
#include "tst_windowmain.moc"
