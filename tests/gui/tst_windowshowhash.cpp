/*
 * Tests WindowShowHash, a single shared dialog that displays a digest string in a read-only text
 * area under a title, with an OK button. Each test gets a fresh parent widget from init, and
 * cleanup deletes the instance and that parent, so every test starts from an Instance() call that
 * makes a new dialog. The tests show the dialog through ShowModalWithin(parent, text), then check
 * its fixed design, the text and block format it applies, how long text wraps, how it is parented
 * and closed, and how it follows a dark application palette. hexDigest supplies repeatable hex
 * strings of any length.
 */
#include "../support/PaletteScope.h"
#include "views/WindowShowHash.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#include <memory>

namespace {

// Builds a repeatable lowercase hex string: digit i is digits[(i*7+3)%16], so the string starts
// "3a18…". Since 7 and 16 share no factor, each block of 16 uses every digit once. A length of
// zero or less gives an empty string.
QString hexDigest(int length)
{
    QString digest;
    const QString digits = QStringLiteral("0123456789abcdef");
    for (int i = 0; i < length; ++i)
        digest += digits.at((i * 7 + 3) % 16);
    return digest;
}

} // namespace

class TestWindowShowHash : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void singleInstanceMadeAgainAfterDestruction();
    void design();

    void showsTextCentred_data();
    void showsTextCentred();
    void secondShowReplacesText();
    void longDigestBreaksOverCentredLines();
    void showsWithinParentModally();
    void okAndReturnClose_data();
    void okAndReturnClose();
    void darkAppearanceStaysOnceSet();

private:
    // Parent for the dialog. Resetting it destroys the widget and any dialog shown within it.
    std::unique_ptr<QWidget> mMainWindow;
};

void TestWindowShowHash::init()
{
    // A new parent each test, so no state from an earlier dialog can carry over.
    mMainWindow = std::make_unique<QWidget>();
    mMainWindow->resize(632, 400);
    mMainWindow->show();
}

void TestWindowShowHash::cleanup()
{
    // Whether or not it was shown within the main window, the instance goes with each test.
    delete WindowShowHash::Instance();
    // The instance is deleted first. Qt removes a deleted child from its parent, so the parent's
    // destruction does not remove the dialog a second time.
    mMainWindow.reset();
}

void TestWindowShowHash::singleInstanceMadeAgainAfterDestruction()
{
    WindowShowHash *first = WindowShowHash::Instance();
    QVERIFY(first);
    QCOMPARE(WindowShowHash::Instance(), first);
    // A fresh instance has no parent until ShowModalWithin gives it one.
    QVERIFY(!first->parentWidget());

    first->ShowModalWithin(mMainWindow.get(), QStringLiteral("abc"));
    QCOMPARE(WindowShowHash::Instance(), first);

    // The main window takes the instance with it; the next call makes a fresh one.
    mMainWindow.reset();
    WindowShowHash *second = WindowShowHash::Instance();
    QVERIFY(second);
    // Empty text shows this is a newly built dialog, not the old one's state.
    QVERIFY(second->tbHashValue()->toPlainText().isEmpty());
}

void TestWindowShowHash::design()
{
    WindowShowHash *window = WindowShowHash::Instance();
    QCOMPARE(window->windowTitle(), QStringLiteral("Hash Value"));
    // Size, minimum and maximum are equal, so the dialog cannot be resized.
    QCOMPARE(window->size(), QSize(460, 224));
    QCOMPARE(window->minimumSize(), QSize(460, 224));
    QCOMPARE(window->maximumSize(), QSize(460, 224));
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));

    // Margins of 20 on both sides: 20 + 420 + 20 = 460, the window width.
    QCOMPARE(window->lbTitle()->geometry(), QRect(20, 20, 420, 32));
    QCOMPARE(window->lbTitle()->text(), QStringLiteral("Hash Value"));
    QCOMPARE(window->lbTitle()->alignment(), Qt::AlignCenter);
    QCOMPARE(window->lbTitle()->font().pixelSize(), 14);

    QTextEdit *text = window->tbHashValue();
    QCOMPARE(text->geometry(), QRect(20, 64, 420, 95));
    QVERIFY(text->isReadOnly());
    QVERIFY(text->tabChangesFocus());
    // Near-white base under the default palette; darkAppearanceStaysOnceSet covers the dark case.
    QCOMPARE(text->palette().color(QPalette::Base), QColor(0xFF, 0xFE, 0xFE));
    QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(text->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
    QCOMPARE(text->font().pixelSize(), 14);
    // Equal advances for '1' and 'm' indicate a monospaced font, so digest columns line up.
    const QFontMetricsF metrics(text->font());
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('1')),
             metrics.horizontalAdvance(QLatin1Char('m')));

    // Centred horizontally: 170 + 120/2 = 230, half of 460.
    QCOMPARE(window->btnOk()->geometry(), QRect(170, 179, 120, 25));
    QCOMPARE(window->btnOk()->text(), QStringLiteral("OK"));
    // Being the default button is what lets Return close the dialog in okAndReturnClose.
    QVERIFY(window->btnOk()->isDefault());
}

void TestWindowShowHash::showsTextCentred_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("MD5") << hexDigest(32);
    QTest::newRow("CRC32") << hexDigest(8);
    // Even an empty document has one block, so the centring and line height still have to be
    // applied.
    QTest::newRow("empty") << QString();
    QTest::newRow("SHA-2 512") << hexDigest(128);
}

void TestWindowShowHash::showsTextCentred()
{
    QFETCH(QString, text);
    WindowShowHash *window = WindowShowHash::Instance();
    window->ShowModalWithin(mMainWindow.get(), text);

    QTextDocument *document = window->tbHashValue()->document();
    QCOMPARE(window->tbHashValue()->toPlainText(), text);
    QCOMPARE(document->blockCount(), 1);
    const QTextBlockFormat format = document->firstBlock().blockFormat();
    // Masked because the block's alignment may also carry vertical flags.
    QCOMPARE(format.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(format.lineHeightType(), int(QTextBlockFormat::FixedHeight));
    // A fixed line height of 18.2 px, checked fuzzily because it is a qreal.
    QVERIFY(qFuzzyCompare(format.lineHeight(), 18.2));
    QVERIFY(window->isVisible());
}

void TestWindowShowHash::secondShowReplacesText()
{
    WindowShowHash *window = WindowShowHash::Instance();
    window->ShowModalWithin(mMainWindow.get(), hexDigest(40));
    // A change made between the calls, such as a selection's alignment, does not survive.
    QTextCursor cursor(window->tbHashValue()->document());
    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);
    cursor.setBlockFormat(left);

    window->ShowModalWithin(mMainWindow.get(), QStringLiteral("second"));
    QCOMPARE(window->tbHashValue()->toPlainText(), QStringLiteral("second"));
    const QTextBlockFormat format = window->tbHashValue()->document()->firstBlock().blockFormat();
    QCOMPARE(format.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(qFuzzyCompare(format.lineHeight(), 18.2));
}

void TestWindowShowHash::longDigestBreaksOverCentredLines()
{
    WindowShowHash *window = WindowShowHash::Instance();
    window->ShowModalWithin(mMainWindow.get(), hexDigest(128));
    // Waits until the dialog is on screen, so the layout uses the text area's real width.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTextDocument *document = window->tbHashValue()->document();
    // Asking for the size forces the layout to run, so the block's lines exist before they are
    // read.
    document->documentLayout()->documentSize();
    const QTextLayout *layout = document->firstBlock().layout();
    QVERIFY(layout->lineCount() > 1);
    // The line height holds: lines are 18.2 apart (to Qt's 1/64 px), not the font's spacing.
    const qreal step = layout->lineAt(1).position().y() - layout->lineAt(0).position().y();
    // A tolerance of 1/32 px allows two of Qt's 1/64 px layout units.
    QVERIFY2(qAbs(step - 18.2) < 1.0 / 32, qPrintable(QString::number(step)));

    // A partial last line is centred. Whatever the font, a text one and a half full lines long
    // ends in a partial line: the full line's length is taken from the digest above.
    const int perLine = layout->lineAt(0).textLength();
    QVERIFY(perLine > 1);
    // For example, if 40 characters fit on a line, 60 characters give one full line and a last
    // line of 20, which is perLine/2.
    window->ShowModalWithin(mMainWindow.get(), hexDigest(perLine + perLine / 2));
    document->documentLayout()->documentSize();
    const QTextLayout *shortLayout = document->firstBlock().layout();
    QCOMPARE(shortLayout->lineCount(), 2);
    const QTextLine full = shortLayout->lineAt(0);
    const QTextLine last = shortLayout->lineAt(1);
    QCOMPARE(last.textLength(), perLine / 2);
    // The last line must be more than a pixel narrower than a full one, or centring could not be
    // seen.
    QVERIFY(last.naturalTextWidth() < full.naturalTextWidth() - 1);
    // Centred within the line's width: equal room on both sides, to a pixel.
    const qreal leftRoom = last.naturalTextRect().left() - full.x();
    const qreal rightRoom = full.x() + full.width() - last.naturalTextRect().right();
    // More than a pixel of room on the left rules out left alignment.
    QVERIFY2(leftRoom > 1, qPrintable(QString::number(leftRoom)));
    QVERIFY2(qAbs(leftRoom - rightRoom) <= 1,
             qPrintable(QStringLiteral("%1 left, %2 right").arg(leftRoom).arg(rightRoom)));
}

void TestWindowShowHash::showsWithinParentModally()
{
    WindowShowHash *window = WindowShowHash::Instance();
    window->ShowModalWithin(mMainWindow.get(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(window->parentWidget(), mMainWindow.get());
    QVERIFY(window->isWindow());
    QCOMPARE(window->windowType(), Qt::Dialog);
    // Window-modal, so only the parent window is blocked while the dialog is open.
    QCOMPARE(window->windowModality(), Qt::WindowModal);
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(460, 224));
}

void TestWindowShowHash::okAndReturnClose_data()
{
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("OK pressed") << false;
    QTest::newRow("Return in the text area") << true;
}

void TestWindowShowHash::okAndReturnClose()
{
    QFETCH(bool, byReturn);
    WindowShowHash *window = WindowShowHash::Instance();
    window->ShowModalWithin(mMainWindow.get(), hexDigest(32));
    QVERIFY(window->isVisible());
    if (byReturn)
        QTest::keyClick(window->tbHashValue(), Qt::Key_Return);
    else
        QTest::mouseClick(window->btnOk(), Qt::LeftButton);
    // Closing hides the dialog; the same instance stays and keeps its text.
    QVERIFY(!window->isVisible());
    QCOMPARE(window->tbHashValue()->toPlainText(), hexDigest(32));

    // It opens again for the next digest.
    window->ShowModalWithin(mMainWindow.get(), hexDigest(8));
    QVERIFY(window->isVisible());
    QCOMPARE(window->tbHashValue()->toPlainText(), hexDigest(8));
}

void TestWindowShowHash::darkAppearanceStaysOnceSet()
{
    // Held for the whole test, which changes the application-wide palette twice.
    const PaletteScope restore;
    WindowShowHash *window = WindowShowHash::Instance();
    window->ShowModalWithin(mMainWindow.get(), QStringLiteral("light"));
    QCOMPARE(window->tbHashValue()->palette().color(QPalette::Base), QColor(0xFF, 0xFE, 0xFE));

    const QColor dark(0x2A, 0x2A, 0x2A);
    QPalette darkPalette = QGuiApplication::palette();
    darkPalette.setColor(QPalette::Window, dark);
    QGuiApplication::setPalette(darkPalette);
    window->ShowModalWithin(mMainWindow.get(), QStringLiteral("dark"));
    // With a dark window colour, the text area's base takes that exact colour instead of
    // near-white.
    QCOMPARE(window->tbHashValue()->palette().color(QPalette::Base), dark);

    QPalette lightPalette = QGuiApplication::palette();
    lightPalette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    QGuiApplication::setPalette(lightPalette);
    window->ShowModalWithin(mMainWindow.get(), QStringLiteral("light again"));
    // Once dark, a later light palette does not bring back the near-white base.
    QCOMPARE(window->tbHashValue()->palette().color(QPalette::Base), dark);
}

// Creates the application object that widgets need and runs the private slots; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWindowShowHash)
#include "tst_windowshowhash.moc"
