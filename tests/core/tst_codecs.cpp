/*
 * Tests each codec and checksum on its own: Base64, hex, quoted-printable and URL encoding with
 * their decoders, the digests and CRC-32. Fixed vectors pin exact output and error messages, and
 * data-driven rows probe line lengths, padding, whitespace and malformed input. The vector paths
 * of the URL encoder and of CRC-32 are compared with the scalar encoder and with zlib over every
 * short length and alignment. Round trips encode and decode through a Codec pair of function
 * pointers picked by name, and fixture files from the test data folder tie all four codecs to
 * stored texts. Seeded generators make every run see the same bytes.
 */
#include "core/Base64Codec.h"
#include "core/Crc32.h"
#include "core/Digests.h"
#include "core/HexCodec.h"
#include "core/QuotedPrintableCodec.h"
#include "core/UrlCodec.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QTest>

#include <iterator>
#include <utility>

#include <zlib.h>

using Algorithm = Digests::Algorithm;
// These registrations let the enum types serve as QTest columns and be read back with QFETCH.
Q_DECLARE_METATYPE(Digests::Algorithm)
Q_DECLARE_METATYPE(Crc32::Level)
Q_DECLARE_METATYPE(UrlCodec::Level)

namespace {

// A given seed gives the same bytes on every run, so a failing row can be run again with identical
// data.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray allByteValues()
{
    QByteArray bytes(256, Qt::Uninitialized);
    // Byte i holds value i, so the 256 bytes run from 0x00 to 0xFF in order.
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

QByteArray fixture(const QString &name)
{
    // The path is VEXLOR_TEST_DATA followed by /codecs/ and the name; a missing file stops the
    // whole test program through qFatal instead of failing one row.
    QFile file(QStringLiteral(VEXLOR_TEST_DATA "/codecs/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray repeated(const char *piece, int times)
{
    return QByteArray(piece).repeated(times);
}

// The encoder and decoder pair named in a data row.
struct Codec
{
    // Both members point at functions with these exact signatures, so a row can pick its codec at
    // run time.
    QByteArray (*encode)(QByteArrayView);
    DecodeResult (*decode)(QByteArrayView);
};

// Any name other than base64, hex or quoted falls through to the URL codec, so a misspelt name
// tests URL encoding instead of failing.
Codec codecNamed(const QString &name)
{
    if (name == QLatin1String("base64"))
        return { &Base64Codec::encode, &Base64Codec::decode };
    if (name == QLatin1String("hex"))
        return { &HexCodec::encode, &HexCodec::decode };
    if (name == QLatin1String("quoted"))
        return { &QuotedPrintableCodec::encode, &QuotedPrintableCodec::decode };
    return { &UrlCodec::encode, &UrlCodec::decode };
}

// ASCII prose: words, blanks, punctuation and line ends.
QByteArray asciiText(qsizetype size, quint32 seed)
{
    static const char *const words[]
        = { "the ",     "quick ",     "brown ", "fox ",    "jumps\n", "over ",
            "a ",       "lazy ",      "dog. ",  "Hello, ", "world! ", "url_safe-words.and~more ",
            "(1+1=2) ", "\tindented " };
    QRandomGenerator generator(seed);
    QByteArray text;
    // Whole words are appended until the size is reached and then the text is cut, so the last
    // word may be partial; the tab, line feeds and punctuation give the URL encoder bytes to
    // escape between unreserved ones.
    while (text.size() < size)
        text += words[generator.bounded(int(std::size(words)))];
    text.truncate(size);
    return text;
}

// Blocks of 16 bytes that run through every pattern of unreserved and escaped bytes: in
// block i, byte j is escaped where bit j of i is set. The bytes themselves vary.
QByteArray everyBlockPattern()
{
    static const QByteArray plain("AZaz09-._~Mm5Qq7");
    static const QByteArray escaped("\x00 %/+\x7F\x80\xFF@[`{:\x2C\xC3\x1F", 16);
    // 16 << 16 is 1048576 bytes: 65536 blocks, one for each 16-bit pattern.
    QByteArray bytes(16 << 16, Qt::Uninitialized);
    for (int block = 0; block < (1 << 16); ++block) {
        for (int j = 0; j < 16; ++j) {
            // The block index is widened before the multiply, since offsets run up to 1048575.
            const qsizetype at = 16 * qsizetype(block) + j;
            // The byte chosen for a slot shifts with block and position, so a slot does not hold
            // the same byte in every block. In block 5, binary 101, bytes 0 and 2 take escaped
            // bytes and the others take plain ones.
            const int pick = (block + j) % 16;
            bytes[at] = (block >> j) & 1 ? escaped[pick] : plain[pick];
        }
    }
    return bytes;
}

// The codec names that codecNamed accepts, used to build the round-trip rows.
const QStringList codecNames = { QStringLiteral("base64"), QStringLiteral("hex"),
                                 QStringLiteral("quoted"), QStringLiteral("url") };

} // namespace

class TestCodecs : public QObject
{
    Q_OBJECT

private slots:
    void base64Encode_data();
    void base64Encode();
    void base64Decode_data();
    void base64Decode();
    void base64DecodeErrors_data();
    void base64DecodeErrors();

    void hexEncode_data();
    void hexEncode();
    void hexDecode_data();
    void hexDecode();
    void hexDecodeErrors_data();
    void hexDecodeErrors();

    void quotedEncode_data();
    void quotedEncode();
    void quotedEncodeLineShape_data();
    void quotedEncodeLineShape();
    void quotedDecode_data();
    void quotedDecode();
    void quotedDecodeAtEveryOffset_data();
    void quotedDecodeAtEveryOffset();

    void urlEncode_data();
    void urlEncode();
    void urlDecode_data();
    void urlDecode();
    void urlEncodeMatchesPlainLoop_data();
    void urlEncodeMatchesPlainLoop();

    void digests_data();
    void digests();
    void crc32MatchesZlib_data();
    void crc32MatchesZlib();

    void roundTrip_data();
    void roundTrip();

    void fixtures_data();
    void fixtures();
};

void TestCodecs::base64Encode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    // The test vectors of RFC 4648, section 10.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");

    // Line structure: 57 bytes fill one line of 76 characters exactly.
    QTest::newRow("56 bytes") << repeated("foo", 18).append("fo")
                              << repeated("Zm9v", 18).append("Zm8=");
    QTest::newRow("57 bytes, one full line") << repeated("foo", 19) << repeated("Zm9v", 19);
    // 57 x 4 / 3 = 76 characters fill the first line; the 58th byte starts a second line with one
    // padded group.
    QTest::newRow("58 bytes, a second line of 4")
        << repeated("foo", 19).append('f') << repeated("Zm9v", 19).append("\nZg==");
    // A line feed goes only between lines: none follows the last full line.
    QTest::newRow("114 bytes, two full lines, no final break")
        << repeated("foo", 38) << repeated("Zm9v", 19).append('\n').append(repeated("Zm9v", 19));
    // These three bytes map onto '+' and '/', the two alphabet characters beyond letters and
    // digits.
    QTest::newRow("bytes 00 FF FE") << QByteArray::fromHex("00FFFE") << QByteArray("AP/+");
}

void TestCodecs::base64Encode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(Base64Codec::encode(bytes), text);
}

void TestCodecs::base64Decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Whitespace alone decodes to no bytes and is not an error.
    QTest::newRow("only whitespace") << QByteArray(" \t\r\n\v\f") << QByteArray();
    QTest::newRow("f") << QByteArray("Zg==") << QByteArray("f");
    QTest::newRow("fo") << QByteArray("Zm8=") << QByteArray("fo");
    QTest::newRow("foo") << QByteArray("Zm9v") << QByteArray("foo");
    QTest::newRow("foob") << QByteArray("Zm9vYg==") << QByteArray("foob");
    QTest::newRow("fooba") << QByteArray("Zm9vYmE=") << QByteArray("fooba");
    QTest::newRow("foobar") << QByteArray("Zm9vYmFy") << QByteArray("foobar");
    // A UTF-8 byte-order mark at the start is skipped.
    QTest::newRow("after a byte-order mark")
        << QByteArray("\xEF\xBB\xBFZm9vYmFy") << QByteArray("foobar");
    // Padding is optional: text with missing or partial '=' still decodes to the same bytes.
    QTest::newRow("missing both =") << QByteArray("Zm9vYg") << QByteArray("foob");
    QTest::newRow("missing one of two =") << QByteArray("Zm9vYg=") << QByteArray("foob");
    QTest::newRow("missing final =") << QByteArray("Zm9vYmE") << QByteArray("fooba");
    QTest::newRow("LF lines") << QByteArray("Zm9v\nYmFy") << QByteArray("foobar");
    // CRLF line ends and a final line break are ignored like any other whitespace.
    QTest::newRow("CRLF lines, final break")
        << QByteArray("Zm9v\r\nYmFy\r\n") << QByteArray("foobar");
    QTest::newRow("whitespace inside groups")
        << QByteArray(" Z m\t9\vv\fY mF\ry ") << QByteArray("foobar");
    // Whitespace may sit between the data and its padding, and between the two '=' signs.
    QTest::newRow("whitespace around padding")
        << QByteArray("Zm9vYg =\n= \n") << QByteArray("foob");
    QTest::newRow("whole alphabet")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
        << QByteArray::fromHex("00108310518720928b30d38f41149351559761969b71d79f8218a39259a7a29aabb"
                               "2dbafc31cb3d35db7e39ebbf3dfbf");
    QTest::newRow("line of 76 then rest")
        << repeated("Zm9v", 19).append("\nZg==") << repeated("foo", 19).append('f');
}

void TestCodecs::base64Decode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    const DecodeResult result = Base64Codec::decode(text);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.bytes, bytes);
}

void TestCodecs::base64DecodeErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    // Positions count characters from zero, whitespace included: in "Zm9v\n#mFy" the line feed is
    // at 4 and '#' at 5.
    QTest::newRow("# in a clean group")
        << QByteArray("Zm9vYm#y") << QStringLiteral("invalid Base64 character '#' at position 6");
    QTest::newRow("# after a line break")
        << QByteArray("Zm9v\n#mFy") << QStringLiteral("invalid Base64 character '#' at position 5");
    // Only the standard alphabet is accepted; the URL-safe '-' and '_' are errors.
    QTest::newRow("URL-safe alphabet")
        << QByteArray("Zm9v-_8=") << QStringLiteral("invalid Base64 character '-' at position 4");
    // Control bytes are named as escaped hex, such as \x01, rather than printed raw.
    QTest::newRow("control byte") << QByteArray(
        "Zm\x01") << QStringLiteral("invalid Base64 character '\\x01' at position 2");
    // Messages name the whole character and count characters, as the editor shows them.
    QTest::newRow("non-ASCII character")
        << QByteArray("Zm9v\xc3\xa9")
        << QStringLiteral("invalid Base64 character '\u00E9' at position 4");
    QTest::newRow("after a non-ASCII character")
        << QByteArray("\xc3\xa9Zm9v")
        << QStringLiteral("invalid Base64 character '\u00E9' at position 0");
    QTest::newRow("position counts characters, not bytes")
        << QByteArray("Zm\n\xe2\x82\xac")
        << QStringLiteral("invalid Base64 character '\u20AC' at position 3");
    // Bytes that form no UTF-8 character are named one at a time as \xNN, and a truncated sequence
    // is reported at its first byte.
    QTest::newRow("invalid UTF-8 byte")
        << QByteArray("Zm9v\xff")
        << QStringLiteral("invalid Base64 character '\\xFF' at position 4");
    QTest::newRow("truncated sequence")
        << QByteArray("Zm9v\xe2\x82")
        << QStringLiteral("invalid Base64 character '\\xE2' at position 4");
    // Only bytes that form no character are named as bytes: a U+FFFD that stands in the text
    // is a character, while the bytes that a converter would turn into one are not.
    QTest::newRow("well-formed U+FFFD")
        << QByteArray("Zm9v\xef\xbf\xbd")
        << QStringLiteral("invalid Base64 character '\uFFFD' at position 4");
    QTest::newRow("lone 0xEF before ASCII")
        << QByteArray("Zm\xefZm9v")
        << QStringLiteral("invalid Base64 character '\\xEF' at position 2");
    QTest::newRow("lone 0xEF at the end")
        << QByteArray("Zm9v\xef")
        << QStringLiteral("invalid Base64 character '\\xEF' at position 4");
    QTest::newRow("truncated sequence before ASCII")
        << QByteArray("Zm9v\xef\xbfZm9v")
        << QStringLiteral("invalid Base64 character '\\xEF' at position 4");
    // Sequences of valid shape that UTF-8 forbids, an encoded surrogate or an overlong form, are
    // also named by their first raw byte.
    QTest::newRow("encoded surrogate")
        << QByteArray("Zm9v\xed\xa0\x80")
        << QStringLiteral("invalid Base64 character '\\xED' at position 4");
    QTest::newRow("overlong form")
        << QByteArray("Zm9v\xe0\x80\xaf")
        << QStringLiteral("invalid Base64 character '\\xE0' at position 4");
    // A four-byte character counts as one position and is printed whole.
    QTest::newRow("four-byte character")
        << QByteArray("Zm9v\xf0\x9f\x98\x80")
        << QStringLiteral("invalid Base64 character '\U0001F600' at position 4");
    // A character that would not show is named by its code point instead of being printed.
    QTest::newRow("invisible character by its code point")
        << QByteArray("Zm9v\xe2\x80\x8b")
        << QStringLiteral("invalid Base64 character 'U+200B' at position 4");
    // 250 groups of four characters put the '*' at position 1000.
    QTest::newRow("far into the text")
        << repeated("Zm9v", 250).append('*')
        << QStringLiteral("invalid Base64 character '*' at position 1000");
    QTest::newRow("bad character after padding")
        << QByteArray("Zg=#") << QStringLiteral("invalid Base64 character '#' at position 3");
    // When data follows a finished padded group, the error names that group's first '=', here at
    // position 2, not the later data; the next row shows the same across a line break.
    QTest::newRow("data after padding")
        << QByteArray("Zg==Zg==") << QStringLiteral("misplaced Base64 padding '=' at position 2");
    QTest::newRow("data after padding and a line break")
        << QByteArray("Zm8=\nZm8=") << QStringLiteral("misplaced Base64 padding '=' at position 3");
    QTest::newRow("padding first")
        << QByteArray("=Zm9v") << QStringLiteral("misplaced Base64 padding '=' at position 0");
    // '=' may follow only two or three data characters of a group; after a full group, or after as
    // many '=' as the group can take, the next '=' is misplaced.
    QTest::newRow("padding after a full group")
        << QByteArray("Zm9v=") << QStringLiteral("misplaced Base64 padding '=' at position 4");
    QTest::newRow("three = after two characters")
        << QByteArray("Zg===") << QStringLiteral("misplaced Base64 padding '=' at position 4");
    QTest::newRow("two = after three characters")
        << QByteArray("Zm8==") << QStringLiteral("misplaced Base64 padding '=' at position 4");
    // The count of data characters, without whitespace and padding, cannot leave a remainder of 1
    // when divided by 4: five characters leave 'Y' alone in its group, and the error gives that
    // character's own position.
    QTest::newRow("lone final character")
        << QByteArray("Zm9vY")
        << QStringLiteral("invalid Base64 length (5 characters without whitespace and padding): "
                          "lone final character at position 4");
    QTest::newRow("lone final character, padded")
        << QByteArray("Zm9v\nY===")
        << QStringLiteral("invalid Base64 length (5 characters without whitespace and padding): "
                          "lone final character at position 5");
    QTest::newRow("lone character only") << QByteArray(" Z ")
                                         << QStringLiteral("invalid Base64 length (1 characters "
                                                           "without whitespace and padding): lone "
                                                           "final character at position 1");
}

void TestCodecs::base64DecodeErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const DecodeResult result = Base64Codec::decode(text);
    QVERIFY(!result.ok());
    QCOMPARE(result.error, error);
    // A failed decode returns no partial bytes.
    QVERIFY(result.bytes.isEmpty());
}

void TestCodecs::hexEncode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    // The base16 test vectors of RFC 4648, section 10.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("f") << QByteArray("f") << QByteArray("66");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("666F");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("666F6F");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("666F6F62");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("666F6F6261");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("666F6F626172");

    QTest::newRow("00 0F FF") << QByteArray::fromHex("000FFF") << QByteArray("000FFF");
    // Long enough for the block path, with a tail after it.
    QTest::newRow("19 bytes") << QByteArray::fromHex("00112233445566778899aabbccddeeff0a1bfe")
                              << QByteArray("00112233445566778899AABBCCDDEEFF0A1BFE");
}

void TestCodecs::hexEncode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(HexCodec::encode(bytes), text);
}

void TestCodecs::hexDecode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("only whitespace") << QByteArray("\r\n \t") << QByteArray();
    QTest::newRow("foobar upper") << QByteArray("666F6F626172") << QByteArray("foobar");
    QTest::newRow("foobar lower") << QByteArray("666f6f626172") << QByteArray("foobar");
    // Both cases are accepted, even within one byte.
    QTest::newRow("mixed case") << QByteArray("aBcD") << QByteArray::fromHex("abcd");
    QTest::newRow("00 0F FF") << QByteArray("000FFF") << QByteArray::fromHex("000fff");
    QTest::newRow("separated bytes") << QByteArray("66 6F\n6F\r\n") << QByteArray("foo");
    QTest::newRow("after a byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                           "666F6F")
                                             << QByteArray("foo");
    // Whitespace may even split a pair: "6\t6 6\n6" holds the digits 6666, which make two bytes
    // 0x66.
    QTest::newRow("whitespace inside a pair") << QByteArray("6\t6 6\n6") << QByteArray("ff");
}

void TestCodecs::hexDecode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    const DecodeResult result = HexCodec::decode(text);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.bytes, bytes);
}

void TestCodecs::hexDecodeErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("g") << QByteArray("66g6")
                       << QStringLiteral("invalid hex character 'g' at position 2");
    QTest::newRow("first character")
        << QByteArray("x0") << QStringLiteral("invalid hex character 'x' at position 0");
    // A leading byte-order mark is skipped but still counts as one character, so 'x' is at
    // position 1.
    QTest::newRow("position counts the byte-order mark")
        << QByteArray("\xEF\xBB\xBFx0")
        << QStringLiteral("invalid hex character 'x' at position 1");
    // Only a leading mark is skipped; later in the text it is an invalid character, named by its
    // code point.
    QTest::newRow("byte-order mark inside the text")
        << QByteArray("66\xEF\xBB\xBF")
        << QStringLiteral("invalid hex character 'U+FEFF' at position 2");
    QTest::newRow("well-formed U+FFFD")
        << QByteArray("66\xEF\xBF\xBD")
        << QStringLiteral("invalid hex character '\uFFFD' at position 2");
    QTest::newRow("lone 0xEF") << QByteArray("6\xEFgg")
                               << QStringLiteral("invalid hex character '\\xEF' at position 1");
    // A 0x prefix is not accepted: the '0' is a digit and the 'x' fails.
    QTest::newRow("0x prefix") << QByteArray("0x66")
                               << QStringLiteral("invalid hex character 'x' at position 1");
    QTest::newRow("after whitespace")
        << QByteArray("66\n6Z") << QStringLiteral("invalid hex character 'Z' at position 4");
    QTest::newRow("non-ASCII") << QByteArray("66\xff")
                               << QStringLiteral("invalid hex character '\\xFF' at position 2");
    QTest::newRow("NUL") << QByteArray("6\0", 2)
                         << QStringLiteral("invalid hex character '\\x00' at position 1");
    // The count covers digits only, and the position is that of the last, unpaired digit: in "66
    // 6F\n6 " the fifth digit stands at position 6.
    QTest::newRow("three digits") << QByteArray(
        "666") << QStringLiteral("odd number of hex digits (3): unpaired digit at position 2");
    QTest::newRow("five digits with whitespace")
        << QByteArray("66 6F\n6 ")
        << QStringLiteral("odd number of hex digits (5): unpaired digit at position 6");
    QTest::newRow("one digit") << QByteArray(
        "A") << QStringLiteral("odd number of hex digits (1): unpaired digit at position 0");
}

void TestCodecs::hexDecodeErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const DecodeResult result = HexCodec::decode(text);
    QVERIFY(!result.ok());
    QCOMPARE(result.error, error);
    QVERIFY(result.bytes.isEmpty());
}

void TestCodecs::quotedEncode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    // These runs of 'a' set up the cases at the 76-character line limit below.
    const QByteArray a72 = repeated("a", 72);
    const QByteArray a73 = repeated("a", 73);
    const QByteArray a75 = repeated("a", 75);

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("plain") << QByteArray("Hello, World!") << QByteArray("Hello, World!");
    QTest::newRow("=") << QByteArray("a=b") << QByteArray("a=3Db");
    QTest::newRow("inner space and tab") << QByteArray("a b\tc") << QByteArray("a b\tc");
    // Only a blank at the end of a line or of the data is escaped; inner ones stay as they are.
    QTest::newRow("space at the end") << QByteArray("end ") << QByteArray("end=20");
    QTest::newRow("tab at the end") << QByteArray("end\t") << QByteArray("end=09");
    // Of two trailing spaces only the last is escaped, because the first is then no longer at the
    // end.
    QTest::newRow("spaces at the end") << QByteArray("a  ") << QByteArray("a =20");
    QTest::newRow("space before LF") << QByteArray("line \nnext") << QByteArray("line=20\nnext");
    QTest::newRow("tab before CRLF")
        << QByteArray("line\t\r\nnext") << QByteArray("line=09\r\nnext");
    QTest::newRow("LF stays LF") << QByteArray("a\nb\n") << QByteArray("a\nb\n");
    QTest::newRow("CRLF stays CRLF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    // A CR not followed by LF is escaped as =0D, while a CR that begins CRLF stays a line break.
    QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a=0Db");
    QTest::newRow("CR at the end") << QByteArray("a\r") << QByteArray("a=0D");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\n") << QByteArray("a=0D\r\n");
    // A lone CR is not a line end, so the space before it stays raw.
    QTest::newRow("space before lone CR") << QByteArray("a \rb") << QByteArray("a =0Db");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QByteArray("caf=C3=A9");
    QTest::newRow("controls and DEL")
        << QByteArray("\x00\x1f\x7f~!", 5) << QByteArray("=00=1F=7F~!");

    // Line length: at most 76 characters, the "=" of a soft break included.
    QTest::newRow("76 characters fit") << repeated("a", 76) << repeated("a", 76);
    // 75 characters plus the soft-break '=' make a full line of 76; the remaining two characters
    // go to the next line.
    QTest::newRow("77 characters break") << repeated("a", 77) << a75 + QByteArray("=\naa");
    QTest::newRow("76 characters before a line break")
        << repeated("a", 76).append("\nb") << repeated("a", 76).append("\nb");
    // 73 + 3 = 76, so an escape may end exactly at the limit when nothing follows on the line.
    QTest::newRow("escape ending at 76, last on its line") << a73 + '=' << a73 + "=3D";
    QTest::newRow("escape ending at 76 before CRLF") << a73 + "=\r\nx" << a73 + "=3D\r\nx";
    // Here a 'b' follows, so the line needs a soft break, and 73 + 3 + 1 = 77 would be too long:
    // the break comes first and the escape opens the next line.
    QTest::newRow("escape not split") << a73 + "=b" << a73 + "=\n=3Db";
    QTest::newRow("escape ending at 75") << a72 + "=b" << a72 + "=3Db";
    // 72 + 3 = 75 leaves room for exactly the soft-break '=' before "bc".
    QTest::newRow("escape at 75, two more") << a72 + "=bc" << a72 + "=3D=\nbc";
    // 75 a's, the space and a soft-break '=' would make 77, so the break comes before the space,
    // which is then no longer at a line end and stays raw.
    QTest::newRow("space moves to the next line") << a75 + " b" << a75 + "=\n b";
    QTest::newRow("trailing space escaped at the line end") << a73 + ' ' << a73 + "=20";
    // After 75 characters the escaped space needs three more, so a soft break comes first and =20
    // stands alone on the last line.
    QTest::newRow("trailing space escaped after a break") << a75 + ' ' << a75 + "=\n=20";
    // Each line holds 25 escapes (75 characters) plus the soft-break '=', and 200 / 25 = 8 lines
    // joined by soft breaks.
    QTest::newRow("200 escapes, 25 per line")
        << QByteArray(200, '\xff')
        << QList<QByteArray>(8, repeated("=FF", 25)).join(QByteArray("=\n"));
}

void TestCodecs::quotedEncode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(QuotedPrintableCodec::encode(bytes), text);
}

void TestCodecs::quotedEncodeLineShape_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("random") << randomBytes(20000, 7);
    QTest::newRow("all byte values, 40 times") << allByteValues().repeated(40);
    QByteArray spaced = randomBytes(20000, 8);
    // Every third byte is replaced, with a line feed where i is even and a space where i is odd:
    // offsets 0, 6 and 12 get line feeds, and 3, 9 and 15 get spaces.
    for (qsizetype i = 0; i < spaced.size(); i += 3)
        spaced[i] = (i % 2) ? ' ' : '\n';
    QTest::newRow("many spaces and line breaks") << spaced;
}

// Whatever the data, no line is longer than 76 characters, every "=" starts an escape or a
// soft break, and no space or tab ends a line.
void TestCodecs::quotedEncodeLineShape()
{
    QFETCH(QByteArray, bytes);
    const QByteArray text = QuotedPrintableCodec::encode(bytes);
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    };
    qsizetype lineStart = 0;
    // The loop runs one past the end so that the last line, which has no line feed, is checked
    // too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (atEnd || text[i] == '\n') {
            qsizetype lineEnd = i;
            // A CR before the LF belongs to the line break and is not counted in the length.
            if (!atEnd && lineEnd > lineStart && text[lineEnd - 1] == '\r')
                --lineEnd;
            QVERIFY2(lineEnd - lineStart <= 76, qPrintable(QString::number(lineStart)));
            if (lineEnd > lineStart) {
                const char last = text[lineEnd - 1];
                QVERIFY2(last != ' ' && last != '\t', qPrintable(QString::number(lineEnd)));
            }
            lineStart = i + 1;
            continue;
        }
        const char c = text[i];
        // Outside line ends only tab, CR and printable ASCII may appear, and a CR must start a
        // CRLF pair.
        QVERIFY2(c == '\t' || c == '\r' || (c >= 32 && c <= 126), qPrintable(QString::number(i)));
        if (c == '\r')
            QVERIFY(i + 1 < text.size() && text[i + 1] == '\n');
        if (c == '=') {
            const bool softBreak = i + 1 < text.size() && text[i + 1] == '\n';
            // The escape check accepts only upper-case hex digits, so a lower-case escape from the
            // encoder would fail here.
            QVERIFY2(softBreak || (i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])),
                     qPrintable(QString::number(i)));
        }
    }
}

void TestCodecs::quotedDecode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("plain") << QByteArray("Hello, World!") << QByteArray("Hello, World!");
    QTest::newRow("upper-case escape") << QByteArray("a=3Db") << QByteArray("a=b");
    QTest::newRow("lower-case escape") << QByteArray("a=3db=c3=A9") << QByteArray("a=b\xc3\xa9");
    QTest::newRow("soft break LF") << QByteArray("ab=\ncd") << QByteArray("abcd");
    QTest::newRow("soft break CRLF") << QByteArray("ab=\r\ncd") << QByteArray("abcd");
    // Blanks between '=' and the line end still make a soft break, with LF or with CRLF.
    QTest::newRow("soft break with trailing blanks")
        << QByteArray("ab= \t\ncd=  \r\nef") << QByteArray("abcdef");
    QTest::newRow("hard breaks pass") << QByteArray("a\nb\r\nc") << QByteArray("a\nb\r\nc");
    // Malformed '=' sequences are not errors: they pass through as literal text.
    QTest::newRow("= at the end") << QByteArray("abc=") << QByteArray("abc=");
    QTest::newRow("= and one digit at the end") << QByteArray("abc=4") << QByteArray("abc=4");
    QTest::newRow("= with non-hex") << QByteArray("a=G1b") << QByteArray("a=G1b");
    QTest::newRow("= with one hex digit") << QByteArray("a=4xb") << QByteArray("a=4xb");
    QTest::newRow("= blanks then text") << QByteArray("a= b") << QByteArray("a= b");
    // A lone CR after '=' is not a line end, so the '=' stays.
    QTest::newRow("= then lone CR") << QByteArray("a=\rb") << QByteArray("a=\rb");
    // The first '=' is not followed by hex digits, so it is kept, and "=41" then decodes on its
    // own.
    QTest::newRow("== then escape") << QByteArray("a==41") << QByteArray("a=A");
}

void TestCodecs::quotedDecode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    const DecodeResult result = QuotedPrintableCodec::decode(text);
    // Every row must decode successfully, the malformed ones included.
    QVERIFY(result.ok());
    QCOMPARE(result.bytes, bytes);
}

void TestCodecs::quotedDecodeAtEveryOffset_data()
{
    // Reuses the rows of quotedDecode_data, so both slots run the same cases.
    quotedDecode_data();
}

// The decoder looks for "=" in 64 bytes at a time and copies 16 at a time: each case behind
// plain text of every length past one such window, and before plain text of several lengths,
// so that its "=" sequences cross every edge, also the end of the data.
void TestCodecs::quotedDecodeAtEveryOffset()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    // at runs to 72, past one 64-byte window, and after covers values around 16 and 64 as well as
    // none.
    for (qsizetype at = 0; at <= 72; ++at) {
        for (qsizetype after : { 0, 1, 14, 15, 16, 40, 64, 80 }) {
            const QByteArray before(at, 'x');
            const QByteArray behind(after, 'y');
            // Plain 'x' and 'y' bytes decode to themselves, so the expected bytes are the case's
            // own result with the same filler around it.
            const QByteArray input = before + text + behind;
            const DecodeResult result = QuotedPrintableCodec::decode(input);
            QVERIFY(result.ok());
            QCOMPARE(result.bytes, QByteArray(before + bytes + behind));
        }
    }
}

void TestCodecs::urlEncode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Only letters, digits and - . _ ~ stay as they are; the other bytes in these rows become %
    // and two upper-case hex digits.
    QTest::newRow("unreserved") << QByteArray("AZaz09-._~") << QByteArray("AZaz09-._~");
    QTest::newRow("space") << QByteArray("a b") << QByteArray("a%20b");
    QTest::newRow("plus") << QByteArray("1+1") << QByteArray("1%2B1");
    QTest::newRow("reserved") << QByteArray("/?#[]@!$&'()*,;=:%")
                              << QByteArray(
                                     "%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2C%3B%3D%3A%25");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QByteArray("caf%C3%A9");
    QTest::newRow("NUL and FF") << QByteArray("\x00\xff", 2) << QByteArray("%00%FF");
    QTest::newRow("line break") << QByteArray("a\r\n") << QByteArray("a%0D%0A");
}

void TestCodecs::urlEncode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(UrlCodec::encode(bytes), text);
}

void TestCodecs::urlDecode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("plain") << QByteArray("abc-._~") << QByteArray("abc-._~");
    QTest::newRow("escapes") << QByteArray("a%20b%2F") << QByteArray("a b/");
    QTest::newRow("lower case") << QByteArray("caf%c3%a9") << QByteArray("caf\xc3\xa9");
    // As with quoted-printable, decoding is lenient: '+' stays, and a '%' without two hex digits
    // after it passes through literally.
    QTest::newRow("plus stays") << QByteArray("a+b") << QByteArray("a+b");
    QTest::newRow("% at the end") << QByteArray("100%") << QByteArray("100%");
    QTest::newRow("% and one digit at the end") << QByteArray("a%4") << QByteArray("a%4");
    QTest::newRow("% with non-hex") << QByteArray("%G0%0G") << QByteArray("%G0%0G");
    // The first '%' is followed by '%', so it is kept, and "%41" decodes to 'A'.
    QTest::newRow("%% then escape") << QByteArray("%%41") << QByteArray("%A");
    QTest::newRow("NUL") << QByteArray("%00") << QByteArray(1, '\0');
    // Bytes outside the escape syntax, such as 0xFF and a line feed, pass unchanged.
    QTest::newRow("raw bytes pass") << QByteArray("\xff \n") << QByteArray("\xff \n");
}

void TestCodecs::urlDecode()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    const DecodeResult result = UrlCodec::decode(text);
    QVERIFY(result.ok());
    QCOMPARE(result.bytes, bytes);
}

void TestCodecs::urlEncodeMatchesPlainLoop_data()
{
    QTest::addColumn<UrlCodec::Level>("level");
    // Only one vector level is compared with the scalar loop, and the slot skips it on processors
    // without that level.
    QTest::newRow("SSSE3") << UrlCodec::Level::Ssse3;
}

// The plain loop is the reference for the vector encoder: every length to 200 at every
// alignment, on random bytes, text and runs of either kind, and every pattern of a block.
void TestCodecs::urlEncodeMatchesPlainLoop()
{
    QFETCH(UrlCodec::Level, level);
    if (!UrlCodec::supports(level))
        QSKIP("this processor lacks the level");
    using Level = UrlCodec::Level;
    // Random bytes, ASCII prose, runs of one unreserved and one escaped byte, and two passes over
    // all byte values, which make 512 bytes.
    QList<QByteArray> inputs = { randomBytes(300, 11), asciiText(300, 12), QByteArray(300, 'q'),
                                 QByteArray(300, '\xE9'), allByteValues() + allByteValues() };
    // Runs of one kind, each as long as the next, so that they start at every place in a block.
    QByteArray runs;
    // Run lengths 1, 2, 3 and on alternate between unreserved 'w' and escaped '/'; 1 + 2 + ... +
    // 24 = 300, so 24 runs fill the buffer.
    for (int length = 1; runs.size() < 300; ++length)
        runs += length % 2 ? QByteArray(length, 'w') : QByteArray(length, '/');
    inputs << runs;
    for (const QByteArray &input : std::as_const(inputs)) {
        for (qsizetype offset = 0; offset < 64; ++offset) {
            // Every input is at least 300 bytes long, so offset 63 plus length 200 still fits, and
            // all 201 lengths run at each of the 64 offsets.
            for (qsizetype length = 0; offset + length <= input.size() && length <= 200; ++length) {
                const QByteArrayView part = QByteArrayView(input).sliced(offset, length);
                const QByteArray expected = UrlCodec::encode(part, Level::Scalar);
                // On a mismatch the message names the offset, the length and the first 16 bytes of
                // the input in hex, which together identify the failing slice.
                if (UrlCodec::encode(part, level) != expected)
                    QFAIL(qPrintable(QStringLiteral("differs at offset %1, length %2 of %3")
                                         .arg(offset)
                                         .arg(length)
                                         .arg(QString::fromLatin1(input.first(16).toHex()))));
            }
        }
    }
    // The 1 MiB pattern buffer is built once and compared as a whole at each offset.
    const QByteArray patterns = everyBlockPattern();
    // Slicing at offsets 1, 5 and 15 shifts the 16-byte pattern blocks against the start of the
    // data.
    for (qsizetype offset : { 0, 1, 5, 15 }) {
        const QByteArrayView part = QByteArrayView(patterns).sliced(offset);
        QCOMPARE(UrlCodec::encode(part, level), UrlCodec::encode(part, Level::Scalar));
    }
    // 1 MiB of random bytes followed by 1 MiB of prose, compared in one call each.
    const QByteArray large = randomBytes(1 << 20, 13) + asciiText(1 << 20, 14);
    QCOMPARE(UrlCodec::encode(large, level), UrlCodec::encode(large, Level::Scalar));
}

void TestCodecs::digests_data()
{
    QTest::addColumn<Algorithm>("algorithm");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("hex");

    // The check value of CRC-32 (IEEE 802.3).
    QTest::newRow("CRC-32 123456789")
        << Algorithm::Crc32 << QByteArray("123456789") << QByteArray("cbf43926");
    QTest::newRow("CRC-32 empty") << Algorithm::Crc32 << QByteArray() << QByteArray("00000000");
    QTest::newRow("CRC-32 a") << Algorithm::Crc32 << QByteArray("a") << QByteArray("e8b7be43");
    // RFC 1321.
    QTest::newRow("MD5 empty") << Algorithm::Md5 << QByteArray()
                               << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("MD5 abc") << Algorithm::Md5 << QByteArray("abc")
                             << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    // FIPS 180-4.
    QTest::newRow("SHA-1 empty") << Algorithm::Sha1 << QByteArray()
                                 << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    QTest::newRow("SHA-1 abc") << Algorithm::Sha1 << QByteArray("abc")
                               << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
    QTest::newRow("SHA-256 empty")
        << Algorithm::Sha256 << QByteArray()
        << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("SHA-256 abc")
        << Algorithm::Sha256 << QByteArray("abc")
        << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("SHA-512 empty")
        << Algorithm::Sha512 << QByteArray()
        << QByteArray("cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                      "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
    QTest::newRow("SHA-512 abc")
        << Algorithm::Sha512 << QByteArray("abc")
        << QByteArray("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                      "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    // FIPS 202.
    QTest::newRow("SHA3-256 empty")
        << Algorithm::Sha3_256 << QByteArray()
        << QByteArray("a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a");
    QTest::newRow("SHA3-256 abc")
        << Algorithm::Sha3_256 << QByteArray("abc")
        << QByteArray("3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
    QTest::newRow("SHA3-512 empty")
        << Algorithm::Sha3_512 << QByteArray()
        << QByteArray("a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a6"
                      "15b2123af1f5f94c11e3e9402c3ac558f500199d95b6d3e301758586281dcd26");
    QTest::newRow("SHA3-512 abc")
        << Algorithm::Sha3_512 << QByteArray("abc")
        << QByteArray("b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e"
                      "10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0");
}

void TestCodecs::digests()
{
    QFETCH(Algorithm, algorithm);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, hex);
    // hexDigest gives lower-case hex, and digest gives raw bytes, whose count must equal
    // Digests::size for the algorithm.
    const std::optional<QByteArray> digest = Digests::hexDigest(algorithm, bytes);
    QVERIFY(digest.has_value());
    QCOMPARE(*digest, hex);
    const std::optional<QByteArray> raw = Digests::digest(algorithm, bytes);
    QVERIFY(raw.has_value());
    QCOMPARE(raw->size(), Digests::size(algorithm));
}

void TestCodecs::crc32MatchesZlib_data()
{
    QTest::addColumn<Crc32::Level>("level");
    QTest::newRow("128-bit lanes") << Crc32::Level::Pclmul;
    // Each row is one folding width; the slot skips rows whose level the processor lacks.
    QTest::newRow("256-bit lanes") << Crc32::Level::Vpclmul256;
    QTest::newRow("512-bit lanes") << Crc32::Level::Vpclmul512;
}

// zlib's table-driven CRC-32 is the reference for the folded ones: every length to 1100 (over
// the first steps and all the ends of the widest lanes) at every alignment to 63, then large
// random buffers at random starts.
void TestCodecs::crc32MatchesZlib()
{
    QFETCH(Crc32::Level, level);
    if (!Crc32::supports(level))
        QSKIP("this processor lacks the level");
    // zlib's crc32_z started from 0 gives the plain CRC of the slice, the value every level must
    // return.
    const auto zlib = [](QByteArrayView part) {
        return quint32(
            crc32_z(0, reinterpret_cast<const Bytef *>(part.data()), z_size_t(part.size())));
    };
    // 64 + 1100 bytes leave room for the longest length at every offset: 63 + 1100 = 1163.
    const QByteArray bytes = randomBytes(64 + 1100, 21);
    for (qsizetype offset = 0; offset < 64; ++offset) {
        for (qsizetype length = 0; length <= 1100; ++length) {
            const QByteArrayView part = QByteArrayView(bytes).sliced(offset, length);
            // The check uses if and QFAIL so that the failing offset and length are reported.
            if (Crc32::compute(part, level) != zlib(part))
                QFAIL(qPrintable(
                    QStringLiteral("differs at offset %1, length %2").arg(offset).arg(length)));
        }
    }
    QRandomGenerator generator(22);
    // 4 MiB of random data; seed 22 fixes the 24 starts and lengths, so the same slices are
    // checked on every run.
    const QByteArray large = randomBytes(4 << 20, 23);
    for (int i = 0; i < 24; ++i) {
        // Starts fall anywhere in the first 64 bytes, so the folded code also meets unaligned data
        // at large sizes.
        const qsizetype offset = generator.bounded(64);
        // bounded returns less than its argument, so offset + length stays below the buffer size.
        const qsizetype length = generator.bounded(large.size() - offset);
        const QByteArrayView part = QByteArrayView(large).sliced(offset, length);
        QCOMPARE(Crc32::compute(part, level), zlib(part));
    }
}

void TestCodecs::roundTrip_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QByteArray>("bytes");

    // 56, 57 and 58 sit around the 57 bytes of one full Base64 line, and 100003 is a large size
    // that is not a multiple of 3.
    const QList<qsizetype> sizes = { 0, 1, 2, 3, 56, 57, 58, 1000, 100003 };
    for (const QString &codec : codecNames) {
        const QByteArray all = allByteValues();
        QTest::addRow("%s all byte values", qPrintable(codec)) << codec << all;
        QByteArray reversed = all;
        // Reversing gives the same 256 values in descending order.
        std::reverse(reversed.begin(), reversed.end());
        QTest::addRow("%s all byte values reversed", qPrintable(codec)) << codec << reversed;
        for (qsizetype size : sizes)
            QTest::addRow("%s random %lld", qPrintable(codec), qlonglong(size))
                << codec << randomBytes(size, quint32(size) + 1);
        // Text with line breaks and blanks where quoted-printable has its special cases.
        QTest::addRow("%s text with blanks", qPrintable(codec))
            << codec << QByteArray(" a \r\n\tb\t\n\r\r\n \n= \r");
    }
}

void TestCodecs::roundTrip()
{
    QFETCH(QString, codec);
    QFETCH(QByteArray, bytes);
    const Codec c = codecNamed(codec);
    // Each round trip must give back the input exactly; a decode error fails with its message.
    const QByteArray text = c.encode(bytes);
    const DecodeResult result = c.decode(text);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.bytes, bytes);
}

void TestCodecs::fixtures_data()
{
    QTest::addColumn<QString>("name");
    // sameQuoted says whether the stored .qp text must equal this encoder's output; decoding the
    // stored text is checked either way.
    QTest::addColumn<bool>("sameQuoted");
    // Python's quoted-printable text equals Vexlor's only for text with LF line breaks.
    QTest::newRow("all-bytes") << QStringLiteral("all-bytes") << false;
    QTest::newRow("random-1000") << QStringLiteral("random-1000") << false;
    QTest::newRow("text") << QStringLiteral("text") << true;
}

void TestCodecs::fixtures()
{
    QFETCH(QString, name);
    QFETCH(bool, sameQuoted);
    const QByteArray bytes = fixture(name + QStringLiteral(".bin"));
    // The fixture must not be empty, so a decoder that failed and returned no bytes cannot match
    // it.
    QVERIFY(!bytes.isEmpty());

    const QByteArray base64 = fixture(name + QStringLiteral(".b64"));
    QCOMPARE(Base64Codec::encode(bytes), base64);
    // Only the decoded bytes are compared; a failed decode has no bytes and so fails the
    // comparison.
    QCOMPARE(Base64Codec::decode(base64).bytes, bytes);

    const QByteArray base16 = fixture(name + QStringLiteral(".b16"));
    QCOMPARE(HexCodec::encode(bytes), base16);
    QCOMPARE(HexCodec::decode(base16).bytes, bytes);

    const QByteArray quoted = fixture(name + QStringLiteral(".qp"));
    if (sameQuoted)
        QCOMPARE(QuotedPrintableCodec::encode(bytes), quoted);
    QCOMPARE(QuotedPrintableCodec::decode(quoted).bytes, bytes);

    const QByteArray url = fixture(name + QStringLiteral(".url"));
    QCOMPARE(UrlCodec::encode(bytes), url);
    QCOMPARE(UrlCodec::decode(url).bytes, bytes);
}

QTEST_GUILESS_MAIN(TestCodecs)
#include "tst_codecs.moc"
