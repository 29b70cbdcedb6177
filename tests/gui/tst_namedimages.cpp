/*
 * Checks that each NamedImages picture loads at its natural size for the screen's pixel ratio,
 * that repeated calls and byName hand back the same cached pixmap, and that the resource search
 * runs once per image and again on every miss. The data function pairs each name with its accessor
 * function pointer and expected size, so one test body covers every picture. The counts read from
 * lookupCount rely on Qt Test running slots in declaration order: eachImage loads every image
 * first, and the later tests only reuse the cache or ask for a name that is never found.
 */
#include "views/NamedImages.h"

#include <QTest>

using Accessor = QPixmap (*)();
// Registering the function-pointer type lets a QTest column hold it and QFETCH read it back.
Q_DECLARE_METATYPE(Accessor)

class TestNamedImages : public QObject
{
    Q_OBJECT
private slots:
    void eachImage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Accessor>("accessor");
        QTest::addColumn<QSize>("size");
        // Every picture is 32 by 32 except the logo at 68 and the size grip at 23.
        const QSize icon(32, 32);
        QTest::newRow("word_wrap")
            << QStringLiteral("word_wrap") << &NamedImages::word_wrap << icon;
        QTest::newRow("undo") << QStringLiteral("undo") << &NamedImages::undo << icon;
        QTest::newRow("cell_clear")
            << QStringLiteral("cell_clear") << &NamedImages::cell_clear << icon;
        QTest::newRow("logo") << QStringLiteral("logo") << &NamedImages::logo << QSize(68, 68);
        QTest::newRow("control_power_blue")
            << QStringLiteral("control_power_blue") << &NamedImages::control_power_blue << icon;
        QTest::newRow("folder_blue")
            << QStringLiteral("folder_blue") << &NamedImages::folder_blue << icon;
        QTest::newRow("file_save_as")
            << QStringLiteral("file_save_as") << &NamedImages::file_save_as << icon;
        QTest::newRow("encode") << QStringLiteral("encode") << &NamedImages::encode << icon;
        QTest::newRow("decode") << QStringLiteral("decode") << &NamedImages::decode << icon;
        QTest::newRow("info_rhombus")
            << QStringLiteral("info_rhombus") << &NamedImages::info_rhombus << icon;
        QTest::newRow("size_grip")
            << QStringLiteral("size_grip") << &NamedImages::size_grip << QSize(23, 23);
        QTest::newRow("hash") << QStringLiteral("hash") << &NamedImages::hash << icon;
    }

    // Each row is the first use of its image in this run, so the resource search is counted.
    void eachImage()
    {
        QFETCH(QString, name);
        QFETCH(Accessor, accessor);
        QFETCH(QSize, size);

        const int before = NamedImages::lookupCount();
        // Two calls through the accessor and one through byName must all resolve to one pixmap.
        const QPixmap first = accessor();
        const QPixmap second = accessor();
        const QPixmap byName = NamedImages::byName(name);

        QVERIFY(!first.isNull());
        // The natural size in device-independent pixels, drawn for the screen's pixel ratio.
        QCOMPARE(first.deviceIndependentSize().toSize(), size);
        QCOMPARE(first.devicePixelRatio(), qApp->devicePixelRatio());
        // The device size is the natural size scaled by the ratio, so at ratio 2 a 32 by 32 icon
        // holds 64 by 64 pixels.
        QCOMPARE(first.size(), size * qApp->devicePixelRatio());
        // Equal cache keys mean the same shared pixmap, not merely equal pixels.
        QCOMPARE(second.cacheKey(), first.cacheKey());
        QCOMPARE(byName.cacheKey(), first.cacheKey());
        // All three calls together search exactly once; a repeated row for the same image would
        // count 0 and fail.
        QCOMPARE(NamedImages::lookupCount() - before, 1);
    }

    void imagesAreDistinct()
    {
        // Twelve pictures, not one placeholder twelve times.
        const QList<QPixmap> all { NamedImages::word_wrap(),    NamedImages::undo(),
                                   NamedImages::cell_clear(),   NamedImages::control_power_blue(),
                                   NamedImages::folder_blue(),  NamedImages::file_save_as(),
                                   NamedImages::encode(),       NamedImages::decode(),
                                   NamedImages::info_rhombus(), NamedImages::hash() };
        // Each pair is compared once, j starting past i, so ten pictures give 45 comparisons and
        // the message names the first index.
        for (qsizetype i = 0; i < all.size(); ++i) {
            for (qsizetype j = i + 1; j < all.size(); ++j)
                QVERIFY2(all[i].toImage() != all[j].toImage(), qPrintable(QString::number(i)));
        }
    }

    void sizeGripIsTransparentOutsideItsCorner()
    {
        const QImage grip = NamedImages::size_grip().toImage();
        // Points in device-independent pixels, read at the picture's pixel ratio.
        const auto alphaAt = [&grip](int x, int y) {
            const qreal ratio = grip.devicePixelRatio();
            // A logical point maps to a device pixel by rounding, so (19, 19) at ratio 2 reads
            // pixel (38, 38).
            return grip.pixelColor(qRound(x * ratio), qRound(y * ratio)).alpha();
        };
        // Three points near the top-left, top-right and bottom-left are fully transparent, while
        // one near the bottom-right corner is not.
        QCOMPARE(alphaAt(2, 2), 0);
        QCOMPARE(alphaAt(20, 2), 0);
        QCOMPARE(alphaAt(2, 20), 0);
        QVERIFY(alphaAt(19, 19) > 0);
    }

    void missingNameIsSearchedEveryTime()
    {
        const QString missing = QStringLiteral("no_such_image");
        const int before = NamedImages::lookupCount();
        QVERIFY(NamedImages::byName(missing).isNull());
        QVERIFY(NamedImages::byName(missing).isNull());
        // A miss returns a null pixmap and is not cached, so two calls count two searches.
        QCOMPARE(NamedImages::lookupCount() - before, 2);
    }
};

// QTEST_MAIN creates the application object that qApp refers to in eachImage.
QTEST_MAIN(TestNamedImages)
#include "tst_namedimages.moc"
