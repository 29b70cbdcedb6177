/*
 * Checks TextEncoding as a value type: it defaults to UTF-8 with big-endian order, its labels name
 * only the kind, and equality compares byte order as well as kind. fromName accepts a label in any
 * letter case and rejects everything else; every name it accepts comes back with big-endian order.
 */
#include "core/TextEncoding.h"

#include <QTest>

using Kind = TextEncoding::Kind;
using Order = TextEncoding::ByteOrder;

class TestTextEncoding : public QObject
{
    Q_OBJECT
private slots:
    void defaultsToUtf8BigEndian()
    {
        const TextEncoding encoding;
        QCOMPARE(encoding.kind(), Kind::Utf8);
        QCOMPARE(encoding.byteOrder(), Order::BigEndian);
        // The label is the kind's name in capitals, the same text fromName accepts.
        QCOMPARE(encoding.label(), QStringLiteral("UTF8"));
    }

    void label_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("label");
        QTest::newRow("utf8") << Kind::Utf8 << QStringLiteral("UTF8");
        QTest::newRow("utf16") << Kind::Utf16 << QStringLiteral("UTF16");
        QTest::newRow("utf32") << Kind::Utf32 << QStringLiteral("UTF32");
        QTest::newRow("ansi") << Kind::Ansi << QStringLiteral("ANSI");
        QTest::newRow("ascii") << Kind::Ascii << QStringLiteral("ASCII");
    }
    void label()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, label);
        // Both byte orders give the same label, so a label cannot tell UTF-16 little endian from
        // big endian.
        QCOMPARE(TextEncoding(kind, Order::LittleEndian).label(), label);
        QCOMPARE(TextEncoding(kind, Order::BigEndian).label(), label);
    }

    void equality()
    {
        QVERIFY(TextEncoding(Kind::Utf16, Order::LittleEndian)
                == TextEncoding(Kind::Utf16, Order::LittleEndian));
        // Two UTF-16 encodings that differ only in byte order are unequal.
        QVERIFY(!(TextEncoding(Kind::Utf16, Order::LittleEndian)
                  == TextEncoding(Kind::Utf16, Order::BigEndian)));
        // Built from the kind alone, UTF-16 and UTF-32 still differ by kind.
        QVERIFY(!(TextEncoding(Kind::Utf16) == TextEncoding(Kind::Utf32)));
    }

    void fromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<Kind>("kind");
        // The footer menu's own texts, as it shows them.
        QTest::newRow("UTF8") << QStringLiteral("UTF8") << true << Kind::Utf8;
        QTest::newRow("UTF16") << QStringLiteral("UTF16") << true << Kind::Utf16;
        QTest::newRow("ASCII") << QStringLiteral("ASCII") << true << Kind::Ascii;
        QTest::newRow("Ansi") << QStringLiteral("Ansi") << true << Kind::Ansi;
        // Letter case does not matter.
        QTest::newRow("ANSI") << QStringLiteral("ANSI") << true << Kind::Ansi;
        QTest::newRow("utf8") << QStringLiteral("utf8") << true << Kind::Utf8;
        QTest::newRow("uTf16") << QStringLiteral("uTf16") << true << Kind::Utf16;
        QTest::newRow("ascii") << QStringLiteral("ascii") << true << Kind::Ascii;
        QTest::newRow("UTF32") << QStringLiteral("UTF32") << true << Kind::Utf32;
        // Anything else is unknown.
        QTest::newRow("UTF-8") << QStringLiteral("UTF-8") << false << Kind::Utf8;
        QTest::newRow("empty") << QString() << false << Kind::Utf8;
        // Names are not trimmed: a leading space makes a name unknown, as do a hyphenated spelling
        // and a name outside the five kinds.
        QTest::newRow("padded") << QStringLiteral(" UTF8") << false << Kind::Utf8;
        QTest::newRow("latin1") << QStringLiteral("Latin1") << false << Kind::Utf8;
    }
    void fromName()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QFETCH(Kind, kind);
        const std::optional<TextEncoding> encoding = TextEncoding::fromName(name);
        QCOMPARE(encoding.has_value(), known);
        // The kind is checked only for names that were accepted.
        if (known) {
            QCOMPARE(encoding->kind(), kind);
            // fromName sets big-endian order for every accepted name, UTF16 and UTF32 included.
            QCOMPARE(encoding->byteOrder(), Order::BigEndian);
        }
    }
};

QTEST_GUILESS_MAIN(TestTextEncoding)
#include "tst_TextEncoding.moc"
