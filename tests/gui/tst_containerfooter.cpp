/*
 * Checks the footer bar: its starting texts, tooltips and colours, where its six children sit at
 * design width and after resizes, the byte-count text, the encoding menu and the signal it raises,
 * the size grip's painting and dragging, and the two separators. Children are looked up by object
 * name and compared with the DesignPlacements table, so renaming a child breaks the placement
 * tests. Input to the grip is sent as synthetic mouse events straight to the widget.
 */
#include "views/ContainerFooter.h"
#include "views/NamedImages.h"
#include "views/SizeGrip.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Pairs a child's object name with its geometry at the footer's design width.
struct Placement
{
    const char *name;
    QRect designGeometry;
};

// Every control at the footer's design width of 684, left to right as created.
const Placement DesignPlacements[] = {
    { "lbStatusText", QRect(9, 0, 497, 23) }, { "lbBytes", QRect(580, 0, 81, 22) },
    { "cnGripImage", QRect(662, 0, 23, 23) }, { "Separator1", QRect(571, 0, 9, 23) },
    { "Separator2", QRect(512, 0, 9, 23) },   { "lbEncoding", QRect(518, 0, 56, 22) },
};

// Returns null when no child has that name, which designPlacement turns into a failure naming the
// missing child.
QWidget *control(ContainerFooter &footer, const char *name)
{
    return footer.findChild<QWidget *>(QLatin1String(name));
}

} // namespace

class TestContainerFooter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void initialLabels();
    void designPlacement();
    void rightHandControlsKeepDistance_data();
    void rightHandControlsKeepDistance();

    void textProperties();
    void bufferBytesUsesByteCountText_data();
    void bufferBytesUsesByteCountText();

    void encodingMenuItems();
    void choosingEncoding_data();
    void choosingEncoding();
    void choosingWithoutListenerSetsLabel();

    void gripPaintsPictureInBottomRightCorner();
    void gripResizesWindow();
    void separatorsAreUprightLines();
};

void TestContainerFooter::initTestCase()
{
    // The pictures live in the widget library, which is linked statically.
    Q_INIT_RESOURCE(vexlor);
}

void TestContainerFooter::initialLabels()
{
    ContainerFooter footer;
    // A new footer shows Welcome, 0 bytes and UTF8, with grey text (0x60 in each channel) and no
    // word wrap on all three labels; the encoding label's custom context-menu policy makes Qt emit
    // customContextMenuRequested instead of showing a default menu.
    QCOMPARE(footer.StatusText(), QStringLiteral("Welcome"));
    QCOMPARE(footer.lbBytes()->text(), QStringLiteral("0 bytes"));
    QCOMPARE(footer.EncodingText(), QStringLiteral("UTF8"));
    QCOMPARE(footer.lbBytes()->toolTip(), QStringLiteral("Number of bytes in internal buffer."));
    QCOMPARE(footer.lbEncoding()->toolTip(),
             QStringLiteral("Text-Encoding (right-click to change)"));
    QVERIFY(footer.lbStatusText()->toolTip().isEmpty());
    QCOMPARE(footer.lbBytes()->alignment(), Qt::AlignCenter);
    QCOMPARE(footer.lbEncoding()->alignment(), Qt::AlignCenter);
    for (QLabel *label : { footer.lbStatusText(), footer.lbBytes(), footer.lbEncoding() }) {
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0x60, 0x60, 0x60));
        QVERIFY(!label->wordWrap());
    }
    QCOMPARE(footer.lbEncoding()->contextMenuPolicy(), Qt::CustomContextMenu);
}

void TestContainerFooter::designPlacement()
{
    ContainerFooter footer;
    footer.show();
    // The footer's own size is 684 by 23, the width the table's geometries assume.
    QCOMPARE(footer.size(), QSize(684, 23));
    for (const Placement &placement : DesignPlacements) {
        QWidget *widget = control(footer, placement.name);
        QVERIFY2(widget, placement.name);
        QCOMPARE(widget->geometry(), placement.designGeometry);
    }
    // Also checks that the accessors return the same widgets findChild finds, so the named
    // children and the accessor pointers stay the same objects.
    QCOMPARE(control(footer, "lbStatusText"), footer.lbStatusText());
    QCOMPARE(control(footer, "cnGripImage"), footer.cnGripImage());
    QCOMPARE(control(footer, "Separator1"), footer.Separator1());
    QCOMPARE(control(footer, "Separator2"), footer.Separator2());
}

// Widths below, above and at design width; the test first resizes to 900, so the final resize is a
// real change even in the back-to-design row.
void TestContainerFooter::rightHandControlsKeepDistance_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("main window's") << 632;
    QTest::newRow("narrower") << 400;
    QTest::newRow("wider") << 1280;
    QTest::newRow("back to design") << 684;
}

void TestContainerFooter::rightHandControlsKeepDistance()
{
    QFETCH(int, width);
    ContainerFooter footer;
    footer.show();
    footer.resize(900, 23);
    footer.resize(width, 23);
    for (const Placement &placement : DesignPlacements) {
        const QRect design = placement.designGeometry;
        const QRect actual = control(footer, placement.name)->geometry();
        // Only the status label stretches: it keeps its top-left at (9, 0) and its width changes
        // by the width difference, so at 632 it is 497 + 632 - 684 = 445 wide. Every other control
        // keeps its size and its distance from the right edge: the grip at x 662 at 684 sits at x
        // 610 at 632.
        if (QByteArray(placement.name) == "lbStatusText") {
            QCOMPARE(actual.topLeft(), design.topLeft());
            QCOMPARE(actual.width(), design.width() + width - 684);
        } else {
            // Same distance from the right edge as at 684, same size.
            QCOMPARE(width - actual.x(), 684 - design.x());
            QCOMPARE(actual.size(), design.size());
        }
        QCOMPARE(actual.y(), 0);
    }
}

void TestContainerFooter::textProperties()
{
    ContainerFooter footer;
    footer.setStatusText(QStringLiteral("Data successfully encoded."));
    QCOMPARE(footer.StatusText(), QStringLiteral("Data successfully encoded."));
    QCOMPARE(footer.lbStatusText()->text(), QStringLiteral("Data successfully encoded."));
    // An empty encoding text is stored and read back as empty, not replaced by a default.
    footer.setEncodingText(QString());
    QCOMPARE(footer.EncodingText(), QString());
    footer.setEncodingText(QStringLiteral("UTF32"));
    QCOMPARE(footer.lbEncoding()->text(), QStringLiteral("UTF32"));
}

void TestContainerFooter::bufferBytesUsesByteCountText_data()
{
    // Counts up to 1023 are shown in bytes, with the singular for 1; 1073741824 bytes are shown
    // divided by 1024, grouped with commas, as 1,048,576 Kb.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << qint64(1) << "1 byte";
    QTest::newRow("below step") << qint64(1023) << "1023 bytes";
    QTest::newRow("grouped") << qint64(1073741824) << "1,048,576 Kb";
    QTest::newRow("back to zero") << qint64(0) << "0 bytes";
}

void TestContainerFooter::bufferBytesUsesByteCountText()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    ContainerFooter footer;
    // Setting 5000 first makes every row a change, so the last row checks a return to 0 rather
    // than the starting text.
    footer.setBufferBytes(5000);
    footer.setBufferBytes(count);
    QCOMPARE(footer.lbBytes()->text(), text);
}

void TestContainerFooter::encodingMenuItems()
{
    ContainerFooter footer;
    footer.setEncodingText(QStringLiteral("UTF32"));
    // The test deletes the menu through unique_ptr. It holds four plain, enabled actions in a
    // fixed order, and the current label, UTF32, which is not among them, neither adds nor marks
    // an item.
    const std::unique_ptr<QMenu> menu(footer.buildEncodingMenu());
    QStringList texts;
    for (QAction *action : menu->actions()) {
        QVERIFY(!action->isSeparator());
        QVERIFY(action->isEnabled());
        QVERIFY(!action->isCheckable());
        texts << action->text();
    }
    QCOMPARE(texts,
             (QStringList { QStringLiteral("UTF8"), QStringLiteral("UTF16"),
                            QStringLiteral("ASCII"), QStringLiteral("Ansi") }));
}

// item is an action's index in the order UTF8, UTF16, ASCII, Ansi. The name is reported as the
// menu spells it (Ansi, not the label's ANSI), even when it equals the current label, and also
// over an empty label.
void TestContainerFooter::choosingEncoding_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("shownBefore");
    QTest::addColumn<QString>("name");
    QTest::newRow("UTF16 over UTF8") << 1 << "UTF8"
                                     << "UTF16";
    QTest::newRow("Ansi in its menu case") << 3 << "ANSI"
                                           << "Ansi";
    QTest::newRow("same name again still reported") << 0 << "UTF8"
                                                    << "UTF8";
    QTest::newRow("ASCII over an empty label") << 2 << ""
                                               << "ASCII";
}

void TestContainerFooter::choosingEncoding()
{
    QFETCH(int, item);
    QFETCH(QString, shownBefore);
    QFETCH(QString, name);
    ContainerFooter footer;
    footer.setEncodingText(shownBefore);
    QStringList labelWhenRaised;
    QStringList names;
    // Records the label at the moment the signal arrives; the check expects it to equal the chosen
    // name already, so the label is set before TextEncodingChanged is emitted.
    connect(&footer, &ContainerFooter::TextEncodingChanged, &footer, [&](const QString &chosen) {
        names << chosen;
        labelWhenRaised << footer.EncodingText();
    });
    const std::unique_ptr<QMenu> menu(footer.buildEncodingMenu());
    menu->actions().at(item)->trigger();
    QCOMPARE(names, QStringList { name });
    QCOMPARE(labelWhenRaised, QStringList { name });
    QCOMPARE(footer.EncodingText(), name);
}

void TestContainerFooter::choosingWithoutListenerSetsLabel()
{
    ContainerFooter footer;
    // With no slot connected, choosing still updates the label and leaves the status text at
    // Welcome.
    footer.chooseEncoding(QStringLiteral("ASCII"));
    QCOMPARE(footer.EncodingText(), QStringLiteral("ASCII"));
    QCOMPARE(footer.StatusText(), QStringLiteral("Welcome"));
}

void TestContainerFooter::gripPaintsPictureInBottomRightCorner()
{
    ContainerFooter footer;
    footer.show();
    QWidget *grip = footer.cnGripImage();
    const QPixmap picture = NamedImages::size_grip();
    QVERIFY(!picture.isNull());

    // The grip's design size and a larger 40 by 30, to check that the picture stays in the
    // bottom-right corner.
    for (const QSize size : { QSize(23, 23), QSize(40, 30) }) {
        grip->resize(size);
        QImage painted(size, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        // Rendered with DrawChildren only, without DrawWindowBackground, so only what the grip
        // paints itself lands on the transparent fill.
        grip->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);

        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            // The offset uses the pixmap's device-independent size, so on high-density screens it
            // counts in logical pixels; a picture 16 by 16 in logical size would land at (24, 14)
            // in the 40 by 30 grip.
            const QSizeF own = picture.deviceIndependentSize();
            painter.drawPixmap(QPointF(size.width() - own.width(), size.height() - own.height()),
                               picture);
        }
        QCOMPARE(painted, expected);
        // The top-left corner beyond the picture stays transparent when the grip is larger.
        if (size.width() > picture.deviceIndependentSize().width())
            QCOMPARE(qAlpha(painted.pixel(0, 0)), 0);
    }
}

void TestContainerFooter::gripResizesWindow()
{
    QWidget window;
    window.resize(632, 400);
    // The footer sits at the window's bottom, since 377 + 23 = 400, and spans its full width, so
    // the grip is at the window's bottom-right corner.
    auto *footer = new ContainerFooter(&window);
    footer->setGeometry(0, 377, 632, 23);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *grip = qobject_cast<SizeGrip *>(footer->cnGripImage());
    QVERIFY(grip);
    QCOMPARE(grip->cursor().shape(), Qt::SizeFDiagCursor);

    const QPoint local(10, 10);
    const QPoint global = grip->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(grip, &press);
    // When the press hands the resize to the window system, synthetic moves do not resize the
    // window, so the rest of the test cannot apply.
    if (grip->systemResizeStarted())
        QSKIP("The window system resizes the window itself here.");
    QMouseEvent move(QEvent::MouseMove, local + QPoint(30, 20), global + QPoint(30, 20),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grip, &move);
    // Moving 30 right and 20 down with the button held grows 632 by 400 to 662 by 420, exactly by
    // the mouse offset.
    QCOMPARE(window.size(), QSize(662, 420));
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(30, 20), global + QPoint(30, 20),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grip, &release);
    // After the release, a further move without a button must leave the size unchanged.
    QMouseEvent after(QEvent::MouseMove, local + QPoint(80, 80), global + QPoint(80, 80),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grip, &after);
    QCOMPARE(window.size(), QSize(662, 420));
}

void TestContainerFooter::separatorsAreUprightLines()
{
    ContainerFooter footer;
    for (QFrame *separator : { footer.Separator1(), footer.Separator2() }) {
        QCOMPARE(separator->frameShape(), QFrame::VLine);
        QCOMPARE(separator->frameShadow(), QFrame::Sunken);
        QCOMPARE(separator->size(), QSize(9, 23));
    }
}

QTEST_MAIN(TestContainerFooter)
#include "tst_containerfooter.moc"
