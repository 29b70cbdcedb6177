/*
 * Checks TextConverter in both directions against fixed byte vectors: toUtf8 decodes bytes of a
 * TextEncoding into UTF-8, and fromUtf8 encodes UTF-8 back, returning the bytes together with a
 * count of characters it had to replace. Table rows pin down how marks, lone surrogates, truncated
 * tails, out-of-range values and bytes without a mapping are handled. Round trips over generated
 * inputs show that well-formed data converts without loss. Qt's QStringDecoder gives a second
 * opinion for UTF-16, UTF-32 and Latin-1. The generators below build those large inputs in either
 * byte order.
 */
#include "core/TextConverter.h"

#include <QStringDecoder>
#include <QTest>

using Kind = TextEncoding::Kind;
using Order = TextEncoding::ByteOrder;

namespace {

// Turns a string of hex digits into raw bytes, so each vector reads as the code units in the order
// they sit in memory.
QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(QByteArray(digits));
}

// Shared encodings for the tables; the UTF-8, ANSI and ASCII ones are built from the kind alone,
// with no byte order given.
const TextEncoding Utf8(Kind::Utf8);
const TextEncoding Utf16BE(Kind::Utf16, Order::BigEndian);
const TextEncoding Utf16LE(Kind::Utf16, Order::LittleEndian);
const TextEncoding Utf32BE(Kind::Utf32, Order::BigEndian);
const TextEncoding Utf32LE(Kind::Utf32, Order::LittleEndian);
const TextEncoding Ansi(Kind::Ansi);
const TextEncoding Ascii(Kind::Ascii);

// Every UTF-16 unit that is not a surrogate, then a few surrogate pairs, in the given order.
QByteArray allUtf16(bool big)
{
    QByteArray out;
    // Writes one 16-bit unit, high byte first when big is set and low byte first otherwise.
    auto unit = [&](char16_t u) {
        out.append(char(big ? u >> 8 : u & 0xFF));
        out.append(char(big ? u & 0xFF : u >> 8));
    };
    // The counter is char32_t because a char16_t counter could never exceed 0xFFFF, and the loop
    // would never end. Leaving out the 2048 surrogate units gives 63488 units, which is 126976
    // bytes.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        if (u < 0xD800 || u > 0xDFFF)
            unit(char16_t(u));
    }
    // Each code point is split into a high and a low surrogate. For U+1F600, 0x1F600 - 0x10000 =
    // 0xF600; its top ten bits, 0x3D, give 0xD83D, and its low ten bits, 0x200, give 0xDE00, the
    // pair used by the "utf16be pair" row.
    for (char32_t cp : { 0x10000u, 0x1F600u, 0x10FFFFu }) {
        unit(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
        unit(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    return out;
}

// A spread of code points across all planes, skipping surrogates, as UTF-32.
QByteArray manyUtf32(bool big)
{
    QByteArray out;
    // Steps by one through U+07FF, so that every one-byte and two-byte UTF-8 length is covered,
    // then by 97 to sample the rest up to U+10FFFF.
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x800 ? 1 : 97)) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        // The code point's bytes in big-endian order; little endian appends the same four bytes
        // reversed.
        const char b[4]
            = { char(cp >> 24), char((cp >> 16) & 0xFF), char((cp >> 8) & 0xFF), char(cp & 0xFF) };
        for (int i = 0; i < 4; ++i)
            out.append(big ? b[i] : b[3 - i]);
    }
    return out;
}

// All 256 byte values in ascending order, for the single-byte encodings.
QByteArray allBytes()
{
    QByteArray out;
    for (int b = 0; b < 256; ++b)
        out.append(char(b));
    return out;
}

} // namespace

class TestTextConverter : public QObject
{
    Q_OBJECT
private slots:
    void toUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("utf8");

        // Marks are converted like any other character and kept: the UTF-16 and UTF-32 marks come
        // out as EF BB BF instead of being dropped.
        QTest::newRow("utf8 with mark kept") << hex("EFBBBF41") << Utf8 << hex("EFBBBF41");
        QTest::newRow("utf16be mark kept") << hex("FEFF00410042") << Utf16BE << hex("EFBBBF4142");
        QTest::newRow("utf16le mark kept") << hex("FFFE41004200") << Utf16LE << hex("EFBBBF4142");
        QTest::newRow("utf16le e-acute") << hex("E900") << Utf16LE << hex("C3A9");
        QTest::newRow("utf16be euro") << hex("20AC") << Utf16BE << hex("E282AC");
        QTest::newRow("utf16le pair") << hex("3DD800DE") << Utf16LE << hex("F09F9880");
        QTest::newRow("utf16be pair") << hex("D83DDE00") << Utf16BE << hex("F09F9880");
        // A surrogate that is not part of a valid pair, or an odd trailing byte, becomes one
        // U+FFFD (EF BF BD), while the characters around it survive.
        QTest::newRow("utf16be lone high") << hex("D83D0041") << Utf16BE << hex("EFBFBD41");
        QTest::newRow("utf16be lone low") << hex("DC000041") << Utf16BE << hex("EFBFBD41");
        QTest::newRow("utf16be high at end") << hex("0041D83D") << Utf16BE << hex("41EFBFBD");
        QTest::newRow("utf16be odd length") << hex("004100") << Utf16BE << hex("41EFBFBD");
        QTest::newRow("utf16 empty") << QByteArray() << Utf16LE << QByteArray();
        QTest::newRow("utf32be mark kept") << hex("0000FEFF00000041") << Utf32BE << hex("EFBBBF41");
        QTest::newRow("utf32le mark kept") << hex("FFFE000041000000") << Utf32LE << hex("EFBBBF41");
        QTest::newRow("utf32le emoji") << hex("00F60100") << Utf32LE << hex("F09F9880");
        // A value above U+10FFFF, a surrogate value, or one to three bytes left over after whole
        // 32-bit units each turns into a single replacement.
        QTest::newRow("utf32be too large") << hex("00110000") << Utf32BE << hex("EFBFBD");
        QTest::newRow("utf32be surrogate") << hex("0000D800") << Utf32BE << hex("EFBFBD");
        QTest::newRow("utf32be short tail") << hex("00000041000000") << Utf32BE << hex("41EFBFBD");
        // Bytes from 80 to 9F follow the ANSI table rather than Latin-1, so 80 gives the same
        // three-byte euro sign as the UTF-16 euro row.
        QTest::newRow("ansi") << hex("41809FA9E9") << Ansi << hex("41E282ACC5B8C2A9C3A9");
        QTest::newRow("ansi trade mark") << hex("99") << Ansi << hex("E284A2");
        // Bytes the ANSI table leaves undefined map to the code point of the same value, such as
        // U+0081 for 81, so they can be written back.
        QTest::newRow("ansi undefined bytes kept")
            << hex("818D8F909D") << Ansi << hex("C281C28DC28FC290C29D");
        // The ASCII kind does not reject bytes above 7F; it reads them as Latin-1, and control
        // bytes pass through unchanged.
        QTest::newRow("ascii high bytes as latin1")
            << hex("418081E9FF") << Ascii << hex("41C280C281C3A9C3BF");
        QTest::newRow("ascii control bytes") << hex("00071B7F") << Ascii << hex("00071B7F");
    }
    void toUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, utf8);
        // Both sides go through toHex so that a failure prints readable digits.
        QCOMPARE(TextConverter::toUtf8(bytes, encoding).toHex(), utf8.toHex());
    }

    void utf8IsSharedNotCopied()
    {
        const QByteArray bytes = hex("EFBBBF41C0"); // passed through even where ill-formed
        const QByteArray shown = TextConverter::toUtf8(bytes, Utf8);
        // Equal data pointers show that the input is handed back through implicit sharing, with no
        // copy and no validation, in both directions.
        QCOMPARE(shown.constData(), bytes.constData());
        const TextConverter::Encoded back = TextConverter::fromUtf8(bytes, Utf8);
        QCOMPARE(back.bytes.constData(), bytes.constData());
        QCOMPARE(back.replaced, qsizetype(0));
    }

    void fromUtf8_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("replaced");

        // Encoding never adds a mark of its own: a U+FEFF in the input is written like any other
        // character, in the target byte order.
        QTest::newRow("utf16be mark is a character")
            << hex("EFBBBF41") << Utf16BE << hex("FEFF0041") << qsizetype(0);
        QTest::newRow("utf16le mark is a character")
            << hex("EFBBBF41") << Utf16LE << hex("FFFE4100") << qsizetype(0);
        QTest::newRow("utf16le pair")
            << hex("F09F9880") << Utf16LE << hex("3DD800DE") << qsizetype(0);
        // Each byte that can neither begin nor extend a valid sequence gets its own U+FFFD, and
        // replaced counts them: C0 and 80 here give two.
        QTest::newRow("utf16be overlong")
            << hex("41C08042") << Utf16BE << hex("0041FFFDFFFD0042") << qsizetype(2);
        // Python: b"A\xe0\x80\xafB".decode("utf-8", "replace").encode("utf-16-be")
        QTest::newRow("utf16be overlong three bytes")
            << hex("41E080AF42") << Utf16BE << hex("0041FFFDFFFDFFFD0042") << qsizetype(3);
        // The same above U+007F: E0 82 80 would be U+0080, which takes two bytes.
        QTest::newRow("utf16be overlong three bytes above U+007F")
            << hex("41E0828042") << Utf16BE << hex("0041FFFDFFFDFFFD0042") << qsizetype(3);
        // A valid but unfinished prefix counts once: E2 82 at the end, or E2 broken off by 41,
        // becomes a single replacement.
        QTest::newRow("utf16be truncated at end")
            << hex("41E282") << Utf16BE << hex("0041FFFD") << qsizetype(1);
        QTest::newRow("utf16be interrupted")
            << hex("E24142") << Utf16BE << hex("FFFD00410042") << qsizetype(1);
        // Encoded surrogates and values above U+10FFFF are refused byte by byte, giving three and
        // four replacements.
        QTest::newRow("utf16be encoded surrogate")
            << hex("EDA080") << Utf16BE << hex("FFFDFFFDFFFD") << qsizetype(3);
        QTest::newRow("utf16be above U+10FFFF")
            << hex("F4908080") << Utf16BE << hex("FFFDFFFDFFFDFFFD") << qsizetype(4);
        QTest::newRow("utf32le emoji")
            << hex("F09F9880") << Utf32LE << hex("00F60100") << qsizetype(0);
        QTest::newRow("utf32be ascii") << hex("41") << Utf32BE << hex("00000041") << qsizetype(0);
        QTest::newRow("utf32be ill-formed")
            << hex("FF") << Utf32BE << hex("0000FFFD") << qsizetype(1);
        // Single-byte targets write '?' (3F) for a character with no byte; a four-byte emoji still
        // counts as one replaced character.
        QTest::newRow("ansi") << hex("E282ACC3A941") << Ansi << hex("80E941") << qsizetype(0);
        QTest::newRow("ansi emoji replaced")
            << hex("E282ACF09F9880") << Ansi << hex("803F") << qsizetype(1);
        // U+0080 has no ANSI byte because 80 holds the euro sign, while U+0081 is mirrored to 81
        // by the same rule used in decoding.
        QTest::newRow("ansi U+0080 has no byte")
            << hex("C280") << Ansi << hex("3F") << qsizetype(1);
        QTest::newRow("ansi undefined byte mirrored")
            << hex("C281") << Ansi << hex("81") << qsizetype(0);
        QTest::newRow("ansi ill-formed") << hex("41FF42") << Ansi << hex("413F42") << qsizetype(1);
        // The ASCII kind encodes U+0080 to U+00FF as Latin-1 bytes and replaces everything above
        // that range.
        QTest::newRow("ascii latin1 range")
            << hex("C3A9C3BFC28041") << Ascii << hex("E9FF8041") << qsizetype(0);
        QTest::newRow("ascii euro replaced") << hex("E282AC") << Ascii << hex("3F") << qsizetype(1);
        QTest::newRow("ascii ill-formed") << hex("FF") << Ascii << hex("3F") << qsizetype(1);
        QTest::newRow("empty") << QByteArray() << Utf16BE << QByteArray() << qsizetype(0);
    }
    void fromUtf8()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, replaced);
        const TextConverter::Encoded result = TextConverter::fromUtf8(utf8, encoding);
        QCOMPARE(result.bytes.toHex(), bytes.toHex());
        QCOMPARE(result.replaced, replaced);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::newRow("utf8 with mark") << hex("EFBBBF41C3A9F09F9880") << Utf8;
        QTest::newRow("utf16be with mark") << hex("FEFF0041D83DDE00") << Utf16BE;
        QTest::newRow("utf16le with mark") << hex("FFFE41003DD800DE") << Utf16LE;
        QTest::newRow("utf16be every unit") << allUtf16(true) << Utf16BE;
        QTest::newRow("utf16le every unit") << allUtf16(false) << Utf16LE;
        QTest::newRow("utf32be with mark") << hex("0000FEFF00000041") << Utf32BE;
        QTest::newRow("utf32le with mark") << hex("FFFE000041000000") << Utf32LE;
        QTest::newRow("utf32be spread") << manyUtf32(true) << Utf32BE;
        QTest::newRow("utf32le spread") << manyUtf32(false) << Utf32LE;
        QTest::newRow("ansi every byte") << allBytes() << Ansi;
        QTest::newRow("ascii every byte") << allBytes() << Ascii;
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        // Decoding and then encoding must reproduce the input exactly with nothing replaced. The
        // size check before the full comparison exposes a gained or lost byte. For ANSI and ASCII
        // this covers all 256 bytes, including the undefined ANSI ones.
        const QByteArray utf8 = TextConverter::toUtf8(bytes, encoding);
        const TextConverter::Encoded back = TextConverter::fromUtf8(utf8, encoding);
        QCOMPARE(back.replaced, qsizetype(0));
        QCOMPARE(back.bytes.size(), bytes.size());
        QVERIFY(back.bytes == bytes);
    }

    // Qt's own decoders agree with ours on well-formed UTF-16 and UTF-32.
    void agreesWithQt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<int>("qtEncoding");
        QTest::newRow("utf16be") << allUtf16(true) << Utf16BE << int(QStringDecoder::Utf16BE);
        QTest::newRow("utf16le") << allUtf16(false) << Utf16LE << int(QStringDecoder::Utf16LE);
        QTest::newRow("utf32be") << manyUtf32(true) << Utf32BE << int(QStringDecoder::Utf32BE);
        QTest::newRow("utf32le") << manyUtf32(false) << Utf32LE << int(QStringDecoder::Utf32LE);
        // The ASCII kind is compared with Qt's Latin-1, since it reads high bytes as Latin-1.
        QTest::newRow("latin1") << allBytes() << Ascii << int(QStringDecoder::Latin1);
    }
    void agreesWithQt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        QFETCH(int, qtEncoding);
        // The int column is cast back to Qt's enum. ConvertInitialBom keeps a leading mark as
        // U+FEFF in the result, matching toUtf8, which keeps marks.
        QStringDecoder decoder(QStringDecoder::Encoding(qtEncoding),
                               QStringDecoder::Flag::ConvertInitialBom);
        const QString expected = decoder.decode(bytes);
        // The generated inputs hold no ill-formed units, so Qt must report no error for the
        // comparison to mean anything.
        QVERIFY(!decoder.hasError());
        QVERIFY(TextConverter::toUtf8(bytes, encoding) == expected.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestTextConverter)
#include "tst_TextConverter.moc"
