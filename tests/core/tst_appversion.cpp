/*
 * Checks the text from AppVersion::VersionText and the fixed description and notice strings, under
 * a German default locale set once in initTestCase, so that any locale digit grouping in the
 * version text would show up as a mismatch.
 */
#include "core/AppVersion.h"

#include <QLocale>
#include <QTest>

class TestAppVersion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A locale that groups digits and would write "1.234.567" if the text followed it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void versionText_data()
    {
        QTest::addColumn<qint64>("major");
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<qint64>("patch");
        QTest::addColumn<QString>("expected");
        // Pins the Major, Minor and Patch constants to 1.2.0, so changing the version also means
        // changing this expected text.
        QTest::newRow("Vexlor's own") << AppVersion::Major << AppVersion::Minor << AppVersion::Patch
                                      << QStringLiteral("Version 1.2.0");
        QTest::newRow("two-digit minor")
            << qint64(1) << qint64(12) << qint64(0) << QStringLiteral("Version 1.12.0");
        QTest::newRow("no grouping")
            << qint64(1234567) << qint64(0) << qint64(10) << QStringLiteral("Version 1234567.0.10");
        // 5000000000 is above 2^32 (4294967296), so narrowing any part to 32 bits would change its
        // digits.
        QTest::newRow("beyond 32 bits") << qint64(5000000000) << qint64(7) << qint64(3)
                                        << QStringLiteral("Version 5000000000.7.3");
    }

    void versionText()
    {
        QFETCH(qint64, major);
        QFETCH(qint64, minor);
        QFETCH(qint64, patch);
        QFETCH(QString, expected);
        QCOMPARE(AppVersion::VersionText(major, minor, patch), expected);
    }

    void texts()
    {
        QCOMPARE(AppVersion::Description, QStringLiteral("A simple Base64 en-/decode utility."));
        // Notice must split at LF into exactly two lines: the first contains the checked name and
        // the second is not empty.
        const QStringList noticeLines = AppVersion::Notice.split(QLatin1Char('\n'));
        QCOMPARE(noticeLines.size(), 2);
        QVERIFY(noticeLines.at(0).contains(QStringLiteral("Vexlor")));
        QVERIFY(!noticeLines.at(1).isEmpty());
        QVERIFY(AppVersion::SecondText.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAppVersion)
#include "tst_appversion.moc"
