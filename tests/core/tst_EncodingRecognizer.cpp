#include "core/EncodingRecognizer.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

using Kind = TextEncoding::Kind;
using Order = TextEncoding::ByteOrder;

namespace {

QByteArray hex(const QByteArray &digits)
{
    return QByteArray::fromHex(digits);
}

// The recogniser reads data in pieces of this size; cases placed around its edges catch state
// that is lost between pieces.
constexpr qsizetype Piece = 64 * 1024;

// `prefixSize` bytes of ASCII, then `tail`.
QByteArray after(qsizetype prefixSize, const QByteArray &tail)
{
    return QByteArray(prefixSize, 'a') + tail;
}

QString describe(const TextEncoding &e)
{
    return e.label()
        + (e.byteOrder() == Order::BigEndian ? QStringLiteral(" BE") : QStringLiteral(" LE"));
}

// As the fixture names a result: the byte order only where it matters.
QString fixtureName(const TextEncoding &e)
{
    if (e.kind() != Kind::Utf16 && e.kind() != Kind::Utf32)
        return e.label();
    return describe(e);
}

} // namespace

class TestEncodingRecognizer : public QObject
{
    Q_OBJECT
private slots:
    void recognize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Order>("order");
        const Order BE = Order::BigEndian, LE = Order::LittleEndian;

        QTest::newRow("empty") << QByteArray() << Kind::Utf8 << BE;
        QTest::newRow("ascii") << QByteArray("Hello, world\r\n") << Kind::Utf8 << BE;
        QTest::newRow("base64 text") << QByteArray("SGVsbG8=") << Kind::Utf8 << BE;
        QTest::newRow("utf8 with mark") << hex("EFBBBF41C3A9") << Kind::Utf8 << BE;
        QTest::newRow("utf8 four bytes") << hex("F09F9880F48FBFBF") << Kind::Utf8 << BE;
        QTest::newRow("utf8 zero byte") << hex("410042") << Kind::Utf8 << BE;
        QTest::newRow("ansi letter") << hex("41E942") << Kind::Ansi << BE;
        QTest::newRow("overlong slash") << hex("C0AF41") << Kind::Ansi << BE;
        QTest::newRow("overlong three bytes") << hex("E080AF") << Kind::Ansi << BE;
        QTest::newRow("overlong four bytes") << hex("F08080AF41") << Kind::Ansi << BE;
        QTest::newRow("utf8 encoded surrogate") << hex("EDA080") << Kind::Ansi << BE;
        QTest::newRow("utf8 above U+10FFFF") << hex("F4A0808041") << Kind::Ansi << BE;
        QTest::newRow("utf8 F5 lead") << hex("F5808080C3") << Kind::Ansi << BE;
        QTest::newRow("utf8 truncated at end") << hex("41E282") << Kind::Ansi << BE;
        QTest::newRow("utf8 lone continuation") << hex("4180") << Kind::Utf16 << BE;
        QTest::newRow("utf16le with mark") << hex("FFFE41004200") << Kind::Utf16 << LE;
        QTest::newRow("utf16be with mark") << hex("FEFF00410042") << Kind::Utf16 << BE;
        QTest::newRow("utf16le mark, 4 bytes") << hex("FFFE4100") << Kind::Utf16 << LE;
        QTest::newRow("utf16le mark, pair") << hex("FFFE3DD800DE") << Kind::Utf16 << LE;
        // With a mark, an unpaired surrogate in the mark's order falls to the other order.
        QTest::newRow("utf16le mark, lone high") << hex("FFFE3DD84100") << Kind::Utf16 << BE;
        QTest::newRow("utf16 no mark, even ansi") << hex("41E94242") << Kind::Utf16 << BE;
        QTest::newRow("utf16be lone high, le fine") << hex("D8410041") << Kind::Utf16 << LE;
        QTest::newRow("utf16 mark, odd length") << hex("FFFE410042") << Kind::Ansi << BE;
        // Valid UTF-32 behind a UTF-32 mark is UTF-32, although UTF-16 could read it too.
        QTest::newRow("utf32le mark") << hex("FFFE000041000000") << Kind::Utf32 << LE;
        QTest::newRow("utf32be mark") << hex("0000FEFF00000041") << Kind::Utf32 << BE;
        // A UTF-32 mark before data that is not UTF-32 leaves the UTF-16 readings in place.
        QTest::newRow("utf32le mark, not utf32") << hex("FFFE00004100") << Kind::Utf16 << LE;
        QTest::newRow("utf32be mark, unit too large")
            << hex("0000FEFF00410042") << Kind::Utf16 << BE;
        // UTF-32 wins only where both UTF-16 readings have an unpaired surrogate.
        QTest::newRow("utf32be with mark") << hex("0000FEFF0001D8DC") << Kind::Utf32 << BE;
        QTest::newRow("utf32le with mark") << hex("FFFE0000DCD80100") << Kind::Utf32 << LE;
        QTest::newRow("utf32be no mark") << hex("0001D8DC0001D8DC") << Kind::Utf32 << BE;
        QTest::newRow("utf32le no mark") << hex("DCD80100DCD80100") << Kind::Utf32 << LE;
        // The last code point and the first value above it, in each order, with and without
        // a mark (results from Python's strict utf-32 and utf-16 codecs).
        QTest::newRow("utf32be mark, U+10FFFF") << hex("0000FEFF0010FFFF") << Kind::Utf32 << BE;
        QTest::newRow("utf32be mark, 0x110000") << hex("0000FEFF00110000") << Kind::Utf16 << BE;
        QTest::newRow("utf32le mark, U+10FFFF") << hex("FFFE0000FFFF1000") << Kind::Utf32 << LE;
        QTest::newRow("utf32le mark, 0x110000") << hex("FFFE000000001100") << Kind::Utf16 << LE;
        QTest::newRow("utf32be U+10FFFF") << hex("0001D8DC0010FFFF") << Kind::Utf32 << BE;
        QTest::newRow("utf32be 0x110000") << hex("0001D8DC00110000") << Kind::Ansi << BE;
        QTest::newRow("utf32le U+10FFFF") << hex("DCD80100FFFF1000") << Kind::Utf32 << LE;
        QTest::newRow("utf32le 0x110000") << hex("DCD8010000001100") << Kind::Ansi << BE;
        QTest::newRow("utf32 surrogate unit") << hex("0000D8DC0000D8DC") << Kind::Ansi << BE;
        QTest::newRow("utf32 too large") << hex("D8D8D8D8DCDCDCDC") << Kind::Ansi << BE;
        QTest::newRow("undefined ansi byte, odd") << hex("418142") << Kind::Ascii << BE;
        QTest::newRow("each undefined ansi byte") << hex("8D8F909D9D") << Kind::Ascii << BE;
        QTest::newRow("utf16be surrogate bytes only") << hex("DC00DC00DC") << Kind::Ansi << BE;
    }
    void recognize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        QFETCH(Order, order);
        const TextEncoding result = EncodingRecognizer::Recognize(bytes);
        QCOMPARE(describe(result), describe(TextEncoding(kind, order)));
    }

    // State carried from one piece of the data to the next.
    void acrossPieces_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Order>("order");
        const Order BE = Order::BigEndian, LE = Order::LittleEndian;
        for (qsizetype cut : { Piece - 3, Piece - 2, Piece - 1 }) {
            const QByteArray at = QByteArray::number(cut - Piece);
            QTest::newRow(QByteArray("utf8 sequence split " + at).constData())
                << after(cut, hex("F09F9880")) + "b" << Kind::Utf8 << BE;
        }
        // A sequence cut short by the end of the data, split over two pieces or ending one.
        // Of even length, the bytes are then UTF-16.
        QTest::newRow("utf8 truncated at piece end")
            << after(Piece - 3, hex("F09F98")) << Kind::Utf16 << BE;
        QTest::newRow("utf8 truncated, split 2|1")
            << after(Piece - 2, hex("F09F98")) << Kind::Ansi << BE;
        QTest::newRow("utf8 truncated, split 1|2")
            << after(Piece - 1, hex("F09F98")) << Kind::Utf16 << BE;
        QTest::newRow("utf8 truncated, split 1|1")
            << after(Piece - 1, hex("E282")) << Kind::Ansi << BE;
        QTest::newRow("utf8 bad byte far in")
            << after(5 * Piece + 8, hex("FF")) << Kind::Ansi << BE;
        QTest::newRow("utf8 fine far in") << after(5 * Piece + 7, hex("C3A9")) << Kind::Utf8 << BE;
        QTest::newRow("ansi undefined byte far in")
            << after(3 * Piece + 1, hex("E981")) << Kind::Ascii << BE;
        // A character whose bytes lie in three pieces: its lead ends the first, a piece of
        // plain ASCII follows, and its continuation bytes start the third. The ASCII piece
        // interrupts it (results from Python's strict codecs).
        QTest::newRow("utf8 lead, a plain piece, then its continuation")
            << after(Piece - 1, hex("E2")) + QByteArray(Piece, 'a') + hex("82AC") << Kind::Utf16
            << BE;
        QTest::newRow("utf8 four-byte lead, a plain piece, then the rest")
            << after(Piece - 2, hex("F09F")) + QByteArray(Piece, 'a') + hex("988041") << Kind::Ansi
            << BE;
        // Characters split at two piece edges in one input.
        QTest::newRow("utf8 split at the first and the second edge")
            << after(Piece - 1, hex("C3A9")) + QByteArray(Piece - 2, 'a') + hex("E282AC")
            << Kind::Utf8 << BE;
        QTest::newRow("utf16le pair split")
            << hex("FFFE") + QByteArray(Piece - 4, 'a') + hex("3DD800DE0A00") << Kind::Utf16 << LE;
        QTest::newRow("utf16le high at end of piece, then no low")
            << hex("FFFE") + QByteArray(Piece - 4, 'a') + hex("3DD84100") << Kind::Utf16 << BE;
        QTest::newRow("utf16le high, a plain piece, then a low") << hex("FFFE")
                + QByteArray(Piece - 4, 'a') + hex("3DD8") + QByteArray(Piece, 'a')
                + hex("00DC6161") << Kind::Utf16 << BE;
        QTest::newRow("utf16be lone low far in")
            << hex("FEFF") + QByteArray(3 * Piece, 'a') + hex("DC00") << Kind::Utf16 << LE;
        QTest::newRow("ascii far in, odd") << after(2 * Piece + 2, hex("81")) << Kind::Ascii << BE;
    }
    void acrossPieces()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        QFETCH(Order, order);
        const TextEncoding result = EncodingRecognizer::Recognize(bytes);
        QCOMPARE(describe(result), describe(TextEncoding(kind, order)));
    }

    // Generated data mixing every kind of byte sequence, at lengths that cross pieces. The
    // expected results come from Python's strict codecs (tests/data/encodings/make-fixtures.py),
    // not from a second statement of the same rules.
    void agreesWithPythonCodecs()
    {
        QFile fixture(QStringLiteral(VEXLOR_TEST_DATA "/encodings/mixed.txt"));
        QVERIFY2(fixture.open(QIODevice::ReadOnly), qPrintable(fixture.fileName()));
        QHash<QString, int> seen;
        int cases = 0;
        while (!fixture.atEnd()) {
            const QList<QByteArray> fields = fixture.readLine().trimmed().split(' ');
            if (fields.size() < 3)
                continue;
            // "UTF16 BE 0 hex" or "ANSI 0 hex"
            const qsizetype n = fields.size();
            const QString expected = QString::fromLatin1(fields.mid(0, n - 2).join(' '));
            const QByteArray tail = fields[n - 1] == "-" ? QByteArray() : hex(fields[n - 1]);
            const QByteArray bytes = QByteArray(fields[n - 2].toLongLong(), 'x') + tail;
            const QString result = fixtureName(EncodingRecognizer::Recognize(bytes));
            if (result != expected)
                QFAIL(qPrintable(QStringLiteral("%1 x then %2: %3 instead of %4")
                                     .arg(QString::fromLatin1(fields[n - 2]),
                                          QString::fromLatin1(fields[n - 1]), result, expected)));
            ++seen[expected];
            ++cases;
        }
        QCOMPARE(cases, 3000);
        // Every result came up in the generated data.
        QCOMPARE(seen.size(), 7);
    }

    // The UTF-8 test rejects what Qt's own decoder rejects.
    void utf8AgreesWithQt()
    {
        QRandomGenerator random(7);
        for (int round = 0; round < 20000; ++round) {
            QByteArray bytes(int(random.bounded(1, 6)), Qt::Uninitialized);
            for (char &c : bytes)
                c = char(random.bounded(0x70, 0x100));
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(bytes);
            const bool qtValid = !decoder.hasError();
            const bool valid = EncodingRecognizer::Recognize(bytes).kind() == Kind::Utf8;
            if (qtValid != valid)
                QFAIL(bytes.toHex().constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestEncodingRecognizer)
#include "tst_EncodingRecognizer.moc"
