/*
 * Exercises CodecDispatch, which picks a codec or digest from a selector string. For a selector
 * they do not know, EncodeData and HashData return an empty optional, while DecodeData returns a
 * successful DecodeResult with no bytes. In these rows the to_ and from_ prefixes and the codec
 * names match regardless of case, yet a selector must match exactly, with no trimming. Hex
 * encoding writes upper-case digits while digests come back as lower-case hex. Decode failures
 * carry a message naming the bad character and its zero-based position.
 */
#include "core/CodecDispatch.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

class TestCodecDispatch : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void encodersWriteAsciiOnly_data();
    void encodersWriteAsciiOnly();
    void encodeUnknownSelector_data();
    void encodeUnknownSelector();
    void decode_data();
    void decode();
    void decodeUnknownSelector_data();
    void decodeUnknownSelector();
    void decodeError_data();
    void decodeError();
    void hash_data();
    void hash();
    void hashUnknownSelector_data();
    void hashUnknownSelector();
};

void TestCodecDispatch::encode_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    // The sample holds '=', an inner space and '/': quoted-printable escapes only the '=', while
    // URL encoding escapes all three, as the expected texts show.
    const QByteArray sample("a=b c/");
    QTest::newRow("to_base64") << QStringLiteral("to_base64") << sample << QByteArray("YT1iIGMv");
    QTest::newRow("TO_BASE64") << QStringLiteral("TO_BASE64") << sample << QByteArray("YT1iIGMv");
    QTest::newRow("To_Base64") << QStringLiteral("To_Base64") << sample << QByteArray("YT1iIGMv");
    QTest::newRow("to_hex") << QStringLiteral("to_hex") << sample << QByteArray("613D6220632F");
    // Hex output uses upper-case digits and keeps leading zero nibbles, so byte 00 becomes "00".
    QTest::newRow("TO_HEX") << QStringLiteral("TO_HEX") << QByteArray::fromHex("000fff")
                            << QByteArray("000FFF");
    QTest::newRow("to_quoted") << QStringLiteral("to_quoted") << sample << QByteArray("a=3Db c/");
    // A trailing space cannot end a quoted-printable line, so it is escaped as =20.
    QTest::newRow("To_Quoted") << QStringLiteral("To_Quoted") << QByteArray("end ")
                               << QByteArray("end=20");
    QTest::newRow("to_url") << QStringLiteral("to_url") << sample << QByteArray("a%3Db%20c%2F");
    QTest::newRow("TO_URL") << QStringLiteral("TO_URL") << sample << QByteArray("a%3Db%20c%2F");
    // An empty buffer still yields a value, an empty array, rather than an empty optional.
    QTest::newRow("empty buffer") << QStringLiteral("to_base64") << QByteArray() << QByteArray();
}

void TestCodecDispatch::encode()
{
    QFETCH(QString, selector);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    const std::optional<QByteArray> result = CodecDispatch::EncodeData(selector, bytes);
    // The optional must hold a value before it is dereferenced on the next line.
    QVERIFY(result.has_value());
    QCOMPARE(*result, text);
}

// The window shows an encoded result as UTF-8 without reading it again, which holds only while
// every encoder writes ASCII: every byte value, in runs long enough for the vector paths, in
// UTF-8 text and in random data.
void TestCodecDispatch::encodersWriteAsciiOnly_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QByteArray>("bytes");

    QByteArray everyByte;
    // Each round writes all 256 values in descending order, then a run of 17 copies of each value;
    // four rounds give 4 x (256 + 256 x 17) = 18432 bytes.
    for (int round = 0; round < 4; ++round) {
        for (int c = 0; c < 256; ++c)
            everyByte += char(255 - c);
        for (int c = 0; c < 256; ++c)
            everyByte += QByteArray(17, char(c));
    }
    // 64 * 1024 + 13 = 65549 bytes, so the data does not end on a 16- or 64-byte boundary; seed 21
    // gives the same bytes on every run.
    QByteArray random(64 * 1024 + 13, Qt::Uninitialized);
    QRandomGenerator generator(21);
    for (char &c : random)
        c = char(generator.bounded(256));
    // UTF-8 sequences of two, three and four bytes mixed with '=', '?', '&', '/', line ends, a tab
    // and a trailing space; the rows below repeat it 100 times.
    const QByteArray text("Gr\xc3\xbc\xc3\x9f"
                          "e, \xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80 =?&/\r\n\t end ");

    // Three rows per encoder, twelve in all, each named after the selector and the kind of data.
    for (const char *selector : { "to_base64", "to_hex", "to_quoted", "to_url" }) {
        const QString name = QString::fromLatin1(selector);
        QTest::addRow("%s every byte", selector) << name << everyByte;
        QTest::addRow("%s random", selector) << name << random;
        QTest::addRow("%s text", selector) << name << text.repeated(100);
    }
}

void TestCodecDispatch::encodersWriteAsciiOnly()
{
    QFETCH(QString, selector);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> result = CodecDispatch::EncodeData(selector, bytes);
    QVERIFY(result.has_value());
    // Every input here is non-empty, so an empty result would mean the encoder dropped the data.
    QVERIFY(!result->isEmpty());
    // Any byte above 0x7F breaks the rule; the message reports its value and offset.
    const auto nonAscii
        = std::find_if(result->cbegin(), result->cend(), [](char c) { return uchar(c) > 0x7F; });
    QVERIFY2(nonAscii == result->cend(),
             qPrintable(QStringLiteral("byte %1 at %2")
                            .arg(uchar(*nonAscii))
                            .arg(nonAscii - result->cbegin())));
}

void TestCodecDispatch::encodeUnknownSelector_data()
{
    QTest::addColumn<QString>("selector");
    // Each of these must give std::nullopt for the non-empty input "abc": decoder and digest
    // selectors are not encoders, the trailing space is not trimmed, and both the to_ prefix and a
    // known codec name are required.
    QTest::newRow("empty") << QString();
    QTest::newRow("decoder selector") << QStringLiteral("from_base64");
    QTest::newRow("digest selector") << QStringLiteral("to_md5");
    QTest::newRow("trailing space") << QStringLiteral("to_base64 ");
    QTest::newRow("no prefix") << QStringLiteral("base64");
    QTest::newRow("other codec") << QStringLiteral("to_base32");
}

void TestCodecDispatch::encodeUnknownSelector()
{
    QFETCH(QString, selector);
    QCOMPARE(CodecDispatch::EncodeData(selector, QByteArrayView("abc")), std::nullopt);
}

void TestCodecDispatch::decode_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("from_base64") << QStringLiteral("from_base64") << QByteArray("YT1iIGMv")
                                 << QByteArray("a=b c/");
    // Base64 decoding skips the line feed and accepts the missing padding, so "Zm9vYg" yields
    // "foob".
    QTest::newRow("FROM_BASE64") << QStringLiteral("FROM_BASE64") << QByteArray("Zm9v\nYg")
                                 << QByteArray("foob");
    QTest::newRow("from_hex") << QStringLiteral("from_hex") << QByteArray("666f6F")
                              << QByteArray("foo");
    // Whitespace between hex pairs is skipped, and the mixed-case selector still matches.
    QTest::newRow("From_Hex") << QStringLiteral("From_Hex") << QByteArray("00 0F FF")
                              << QByteArray::fromHex("000fff");
    // The "=3D" escape becomes '=' and the soft break "=\n" is removed, joining "b" and "c".
    QTest::newRow("from_quoted") << QStringLiteral("from_quoted") << QByteArray("a=3Db=\nc")
                                 << QByteArray("a=bc");
    QTest::newRow("FROM_QUOTED") << QStringLiteral("FROM_QUOTED") << QByteArray("=C3=A9")
                                 << QByteArray("\xc3\xa9");
    // URL decoding leaves '+' as a plus rather than turning it into a space.
    QTest::newRow("from_url") << QStringLiteral("from_url") << QByteArray("a%3Db+c")
                              << QByteArray("a=b+c");
    // Lower-case hex digits in escapes are accepted too.
    QTest::newRow("FROM_URL") << QStringLiteral("FROM_URL") << QByteArray("%e2%82%ac")
                              << QByteArray("\xe2\x82\xac");
    // Every decoder succeeds on empty text and returns no bytes.
    QTest::newRow("empty base64") << QStringLiteral("from_base64") << QByteArray() << QByteArray();
    QTest::newRow("empty hex") << QStringLiteral("from_hex") << QByteArray() << QByteArray();
    QTest::newRow("empty quoted") << QStringLiteral("from_quoted") << QByteArray() << QByteArray();
    QTest::newRow("empty url") << QStringLiteral("from_url") << QByteArray() << QByteArray();
}

void TestCodecDispatch::decode()
{
    QFETCH(QString, selector);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    const DecodeResult result = CodecDispatch::DecodeData(selector, text);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.bytes, bytes);
}

void TestCodecDispatch::decodeUnknownSelector_data()
{
    QTest::addColumn<QString>("selector");
    QTest::newRow("empty") << QString();
    QTest::newRow("encoder selector") << QStringLiteral("to_base64");
    QTest::newRow("no prefix") << QStringLiteral("base64");
    QTest::newRow("other codec") << QStringLiteral("from_base32");
}

void TestCodecDispatch::decodeUnknownSelector()
{
    QFETCH(QString, selector);
    // Unlike EncodeData and HashData, an unknown selector is not an error here: the result is ok
    // and holds no bytes, even though "Zm9v" is valid Base64.
    const DecodeResult result = CodecDispatch::DecodeData(selector, QByteArrayView("Zm9v"));
    QVERIFY(result.ok());
    QVERIFY(result.bytes.isEmpty());
}

void TestCodecDispatch::decodeError_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    // Positions are zero-based: in "Zm9v!" the '!' is the fifth character, at position 4, and
    // "abg" fails at 'g', position 2.
    QTest::newRow("base64") << QStringLiteral("From_Base64") << QByteArray("Zm9v!")
                            << QStringLiteral("invalid Base64 character '!' at position 4");
    QTest::newRow("hex") << QStringLiteral("from_hex") << QByteArray("abg")
                         << QStringLiteral("invalid hex character 'g' at position 2");
}

void TestCodecDispatch::decodeError()
{
    QFETCH(QString, selector);
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const DecodeResult result = CodecDispatch::DecodeData(selector, text);
    QVERIFY(!result.ok());
    QCOMPARE(result.error, error);
}

void TestCodecDispatch::hash_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("hex");

    const QByteArray abc("abc");
    // The expected digests for "abc" are shared by the upper- and lower-case selector rows below.
    const QByteArray sha1("a9993e364706816aba3e25717850c26c9cd0d89d");
    const QByteArray sha256("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const QByteArray sha512("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    const QByteArray sha3_256("3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
    const QByteArray sha3_512("b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e"
                              "10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0");

    // CRC-32 comes back as eight lower-case hex digits.
    QTest::newRow("to_crc32") << QStringLiteral("to_crc32") << QByteArray("123456789")
                              << QByteArray("cbf43926");
    QTest::newRow("TO_CRC32") << QStringLiteral("TO_CRC32") << QByteArray("123456789")
                              << QByteArray("cbf43926");
    QTest::newRow("to_md5") << QStringLiteral("to_md5") << abc
                            << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("To_MD5") << QStringLiteral("To_MD5") << abc
                            << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    // The hash menu's tags are lower case.
    QTest::newRow("to_sha1") << QStringLiteral("to_sha1") << abc << sha1;
    QTest::newRow("to_SHA1") << QStringLiteral("to_SHA1") << abc << sha1;
    QTest::newRow("to_sha256") << QStringLiteral("to_sha256") << abc << sha256;
    QTest::newRow("to_SHA256") << QStringLiteral("to_SHA256") << abc << sha256;
    QTest::newRow("to_SHA3_256") << QStringLiteral("to_SHA3_256") << abc << sha3_256;
    QTest::newRow("to_sha3_256") << QStringLiteral("to_sha3_256") << abc << sha3_256;
    QTest::newRow("to_sha512") << QStringLiteral("to_sha512") << abc << sha512;
    QTest::newRow("TO_SHA512") << QStringLiteral("TO_SHA512") << abc << sha512;
    QTest::newRow("to_SHA3_512") << QStringLiteral("to_SHA3_512") << abc << sha3_512;
    QTest::newRow("To_Sha3_512") << QStringLiteral("To_Sha3_512") << abc << sha3_512;
    QTest::newRow("md5 of nothing") << QStringLiteral("to_md5") << QByteArray()
                                    << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    // The CRC of no bytes is zero, still written as eight digits.
    QTest::newRow("crc32 of nothing")
        << QStringLiteral("to_crc32") << QByteArray() << QByteArray("00000000");
}

void TestCodecDispatch::hash()
{
    QFETCH(QString, selector);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, hex);
    const std::optional<QByteArray> result = CodecDispatch::HashData(selector, bytes);
    QVERIFY(result.has_value());
    QCOMPARE(*result, hex);
}

void TestCodecDispatch::hashUnknownSelector_data()
{
    QTest::addColumn<QString>("selector");
    QTest::newRow("empty") << QString();
    QTest::newRow("encoder selector") << QStringLiteral("to_base64");
    // A digest that is not offered is refused, and so are selectors that differ only by a hyphen
    // or a missing underscore: digest names must match in full.
    QTest::newRow("other digest") << QStringLiteral("to_sha384");
    QTest::newRow("hyphen for underscore") << QStringLiteral("to_sha3-256");
    QTest::newRow("underscore missing") << QStringLiteral("to_sha3256");
    QTest::newRow("no prefix") << QStringLiteral("md5");
}

void TestCodecDispatch::hashUnknownSelector()
{
    QFETCH(QString, selector);
    // Comparing with std::nullopt checks that no value comes back at all, not merely an empty
    // array.
    QCOMPARE(CodecDispatch::HashData(selector, QByteArrayView("abc")), std::nullopt);
}

QTEST_GUILESS_MAIN(TestCodecDispatch)
#include "tst_codecdispatch.moc"
