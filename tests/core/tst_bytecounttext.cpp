/*
 * Checks ByteCountText::Format at its boundaries. Counts below 1024 read as bytes, with a singular
 * for one. From 1024 on they read as whole Kb, rounded half up, with comma grouping and no larger
 * unit. Negative counts read as zero bytes. A separate slot confirms that the grouping ignores the
 * default locale.
 */
#include "core/ByteCountText.h"

#include <QLocale>
#include <QtTest>

class TestByteCountText : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void ignoresLocaleGrouping();
};

void TestByteCountText::format_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << qint64(0) << QStringLiteral("0 bytes");
    QTest::newRow("one") << qint64(1) << QStringLiteral("1 byte");
    QTest::newRow("two") << qint64(2) << QStringLiteral("2 bytes");
    QTest::newRow("last below step, no grouping") << qint64(1023) << QStringLiteral("1023 bytes");
    QTest::newRow("step at 1024, not 1000") << qint64(1000) << QStringLiteral("1000 bytes");
    QTest::newRow("one kibibyte") << qint64(1024) << QStringLiteral("1 Kb");
    QTest::newRow("ten kibibytes") << qint64(10240) << QStringLiteral("10 Kb");
    QTest::newRow("thousands grouped") << qint64(1024000) << QStringLiteral("1,000 Kb");
    // Three, six and nine digits: a whole group at the front takes no separator before it.
    QTest::newRow("hundred, no separator") << qint64(102400) << QStringLiteral("100 Kb");
    QTest::newRow("hundred thousand") << qint64(100000) * 1024 << QStringLiteral("100,000 Kb");
    QTest::newRow("nine digits") << qint64(123456789) * 1024 << QStringLiteral("123,456,789 Kb");
    // 1535 / 1024 is about 1.499, which rounds to 1, while 1536 / 1024 is exactly 1.5, which
    // rounds up to 2.
    QTest::newRow("just below a half rounds down") << qint64(1535) << QStringLiteral("1 Kb");
    QTest::newRow("a half rounds up") << qint64(1536) << QStringLiteral("2 Kb");
    // 1023488 / 1024 is 999.5, which rounds up to 1000 and so gains a separator.
    QTest::newRow("999.5 Kb rounds into grouping") << qint64(1023488) << QStringLiteral("1,000 Kb");
    QTest::newRow("no larger unit: one gibibyte")
        << qint64(1073741824) << QStringLiteral("1,048,576 Kb");
    QTest::newRow("millions grouped twice")
        << qint64(1234567) * 1024 << QStringLiteral("1,234,567 Kb");
    QTest::newRow("billions of Kb")
        << qint64(1024) * 1000000000 << QStringLiteral("1,000,000,000 Kb");
    QTest::newRow("negative reads as nothing") << qint64(-5) << QStringLiteral("0 bytes");
    QTest::newRow("most negative")
        << std::numeric_limits<qint64>::min() << QStringLiteral("0 bytes");
}

void TestByteCountText::format()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(ByteCountText::Format(count), text);
}

void TestByteCountText::ignoresLocaleGrouping()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = ByteCountText::Format(qint64(1024000));
    // The locale is restored before the comparison, because a failing QCOMPARE returns at once and
    // would leave the German default in place for the slots that follow.
    QLocale::setDefault(before);
    QCOMPARE(text, QStringLiteral("1,000 Kb"));
}

QTEST_GUILESS_MAIN(TestByteCountText)
#include "tst_bytecounttext.moc"
