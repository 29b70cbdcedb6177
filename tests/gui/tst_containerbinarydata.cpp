/*
 * Checks the notice widget shown for binary data: its fixed notice text, the geometry of its two
 * labels at design size and after resizes, the presumed file-type caption, file drops, and its
 * background under dark and light application palettes. Drops are simulated by sending a
 * drag-enter event and then a drop event straight to the widget, and painting is checked by
 * grabbing the label and scanning pixel rows for black. The palette tests change the application
 * palette while a PaletteScope object lives for the whole test body.
 */
#include "../support/PaletteScope.h"
#include "core/SupportedFileTypes.h"
#include "views/ContainerBinaryData.h"

#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPalette>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// Delivers a drag the way Qt does: entering first, then dropping.
void dragAndDrop(QWidget *target, QMimeData *data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

// Rows of the image that hold any pixel of the given colour.
QPair<int, int> inkRows(const QImage &image, const QColor &ink)
{
    // first and last stay -1 when no pixel matches, which the caller rules out with first >= 0.
    // The inner loop stops at the first matching pixel, since one hit marks the row; ink on rows
    // 30 to 120 gives {30, 120}.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == ink) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return { first, last };
}

} // namespace

class TestContainerBinaryData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void noticeTextBytes();
    void noticeShownOnEightLines();
    void assumedFileType_data();
    void assumedFileType();
    void labelsLookAndPlace();
    void labelsFollowWidth_data();
    void labelsFollowWidth();

    void drops_data();
    void drops();
    void dropWhileHiddenRaisesNothing();

    void darkAppearanceTakesWindowColourOnce();
    void lightAppearanceKeepsPlacementBackground();
};

void TestContainerBinaryData::initTestCase()
{
    SupportedFileTypes::Initialize();
}

void TestContainerBinaryData::noticeTextBytes()
{
    // As UTF-8 the notice is 154 bytes with seven carriage returns and no line feed, so
    // split('\r') gives eight parts: two empty ones, the first sentence at 2, an empty part at 4
    // between paragraphs, and the last part ending "to a file.".
    const QByteArray bytes = ContainerBinaryData::NoticeText().toUtf8();
    QCOMPARE(bytes.size(), 154);
    QVERIFY(bytes.startsWith("\r\r"));
    QVERIFY(bytes.endsWith("to a file."));
    QCOMPARE(bytes.count('\r'), 7);
    QVERIFY(!bytes.contains('\n'));
    QCOMPARE(bytes.split('\r').at(2), QByteArray("Current data seems to be binary data "));
    QCOMPARE(bytes.split('\r').at(4), QByteArray());
    QCOMPARE(bytes.split('\r').at(6), QByteArray("buffer and can be encoded or saved "));

    // The widget's first label shows exactly this text, carriage returns included.
    ContainerBinaryData notice;
    QCOMPARE(notice.Label1()->text(), ContainerBinaryData::NoticeText());
}

void TestContainerBinaryData::noticeShownOnEightLines()
{
    ContainerBinaryData notice;
    // A white window background with autofill makes the scan for pure black find text pixels
    // against white.
    notice.resize(400, 250);
    QPalette white = notice.palette();
    white.setColor(QPalette::Window, Qt::white);
    notice.setPalette(white);
    notice.setAutoFillBackground(true);
    notice.show();
    const QImage image = notice.Label1()->grab().toImage();
    const auto [first, last] = inkRows(image, QColor(Qt::black));
    QVERIFY(first >= 0);
    // Ink from the third line to the eighth: at least five line steps apart.
    const int lineHeight = QFontMetrics(notice.Label1()->font()).lineSpacing();
    QVERIFY2(last - first >= 5 * lineHeight - 2,
             qPrintable(QStringLiteral("ink spans %1 px").arg(last - first)));
}

void TestContainerBinaryData::assumedFileType_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    // The caption is the fixed prefix followed by the label exactly as passed: an empty label
    // leaves the trailing blank, and surrounding spaces are kept.
    QTest::newRow("type") << "PNG Image"
                          << "Presumed file-type: PNG Image";
    QTest::newRow("empty keeps the blank") << ""
                                           << "Presumed file-type: ";
    QTest::newRow("taken as it comes") << " unknown "
                                       << "Presumed file-type:  unknown ";
}

void TestContainerBinaryData::assumedFileType()
{
    QFETCH(QString, label);
    QFETCH(QString, shown);
    ContainerBinaryData notice;
    // Setting "earlier" first checks that a second call replaces the caption rather than adding to
    // it.
    notice.setAssumedFileType(QStringLiteral("earlier"));
    notice.setAssumedFileType(label);
    QCOMPARE(notice.lbAssumedFileType()->text(), shown);
}

void TestContainerBinaryData::labelsLookAndPlace()
{
    ContainerBinaryData notice;
    // At the design size of 300 by 250 the notice label takes the top 147 pixels, the caption
    // starts 12 pixels lower at y 159 and is 81 high, ending at 240.
    QCOMPARE(notice.size(), QSize(300, 250));
    QCOMPARE(notice.Label1()->geometry(), QRect(0, 0, 300, 147));
    QCOMPARE(notice.lbAssumedFileType()->geometry(), QRect(0, 159, 300, 81));
    QVERIFY(notice.lbAssumedFileType()->font().bold());
    QVERIFY(!notice.Label1()->font().bold());
    for (QLabel *label : { notice.Label1(), notice.lbAssumedFileType() }) {
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QVERIFY(label->wordWrap());
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
}

void TestContainerBinaryData::labelsFollowWidth_data()
{
    QTest::addColumn<QSize>("size");
    // Rows cover the main window's size, a width narrower than design and a height of 100, less
    // than the caption's bottom edge at 240.
    QTest::newRow("main window's") << QSize(632, 376);
    QTest::newRow("narrow") << QSize(120, 300);
    QTest::newRow("short") << QSize(500, 100);
}

void TestContainerBinaryData::labelsFollowWidth()
{
    QFETCH(QSize, size);
    ContainerBinaryData notice;
    notice.show();
    notice.resize(size);
    // Only the widths follow the widget; tops and heights keep their design values, even when the
    // widget is shorter than the caption's bottom.
    QCOMPARE(notice.Label1()->geometry(), QRect(0, 0, size.width(), 147));
    QCOMPARE(notice.lbAssumedFileType()->geometry(), QRect(0, 159, size.width(), 81));
}

void TestContainerBinaryData::drops_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedPath");
    const auto file = [](const char *path) {
        return QUrl::fromLocalFile(QLatin1String(path));
    };
    // A single local file or a folder raises FileDropped with its path, and of three files only
    // the first is reported; plain text alone, or a web address first, raises nothing, even with a
    // local file after it.
    QTest::newRow("one file") << QList<QUrl> { file("/tmp/a.png") } << QString() << "/tmp/a.png";
    QTest::newRow("three files, first only")
        << QList<QUrl> { file("/tmp/1.bin"), file("/tmp/2.bin"), file("/tmp/3.bin") } << QString()
        << "/tmp/1.bin";
    QTest::newRow("folder") << QList<QUrl> { file("/tmp") } << QString() << "/tmp";
    QTest::newRow("text only") << QList<QUrl> {} << "some text" << QString();
    QTest::newRow("web address first")
        << QList<QUrl> { QUrl(QStringLiteral("https://example.org/x")), file("/tmp/y") }
        << QString() << QString();
}

void TestContainerBinaryData::drops()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QString, expectedPath);
    ContainerBinaryData notice;
    notice.show();
    QSignalSpy dropped(&notice, &ContainerBinaryData::FileDropped);
    QMimeData data;
    // Formats are added only when the row has them, so the text-only row carries no URL list at
    // all.
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    dragAndDrop(&notice, &data);
    // An empty expected path means no signal; otherwise exactly one, whose first argument converts
    // to that path.
    if (expectedPath.isEmpty()) {
        QCOMPARE(dropped.count(), 0);
    } else {
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toString(), expectedPath);
    }
}

void TestContainerBinaryData::dropWhileHiddenRaisesNothing()
{
    ContainerBinaryData notice;
    notice.show();
    // Shown once and then hidden, so this checks a hidden widget rather than one that was never
    // shown.
    notice.hide();
    QSignalSpy dropped(&notice, &ContainerBinaryData::FileDropped);
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/a.bin")) });
    dragAndDrop(&notice, &data);
    QCOMPARE(dropped.count(), 0);
}

void TestContainerBinaryData::darkAppearanceTakesWindowColourOnce()
{
    // With a dark window colour in the application palette, the shown notice fills its background
    // with it; after the application palette turns light and the notice is shown again, it keeps
    // the dark colour.
    const PaletteScope restore;
    const QColor dark(0x32, 0x32, 0x32);
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, dark);
    QGuiApplication::setPalette(palette);

    ContainerBinaryData notice;
    notice.show();
    QVERIFY(notice.autoFillBackground());
    QCOMPARE(notice.palette().color(QPalette::Window), dark);

    // A later change of the scheme is not followed.
    QPalette light = QGuiApplication::palette();
    light.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    QGuiApplication::setPalette(light);
    notice.hide();
    // Hiding and showing again gives the widget a second show event while the light palette is in
    // force.
    notice.show();
    QCOMPARE(notice.palette().color(QPalette::Window), dark);
}

void TestContainerBinaryData::lightAppearanceKeepsPlacementBackground()
{
    const PaletteScope restore;
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    QGuiApplication::setPalette(palette);

    // Under a light application palette, the white palette the notice was given before showing
    // stays in place.
    ContainerBinaryData notice;
    // The main window's placement gives the notice a white background of its own.
    QPalette white = notice.palette();
    white.setColor(QPalette::Window, Qt::white);
    notice.setPalette(white);
    notice.setAutoFillBackground(true);
    notice.show();
    QCOMPARE(notice.palette().color(QPalette::Window), QColor(Qt::white));
}

QTEST_MAIN(TestContainerBinaryData)
#include "tst_containerbinarydata.moc"
