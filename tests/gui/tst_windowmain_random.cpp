// Long random sequences of the main window's commands (load, type, paste, cut, the editor's own
// undo, encode, decode, hash, save, clear, undo, wrap, the footer's encoding choice, a restart
// now and then), run on the real window offscreen and checked after every step against a small
// model of what they must leave: the buffer's bytes, the byte count, the editor's text, the view
// shown, the encoding and the undo history.
//
// The model is written apart from the program: encodings are recognised by the plain reference
// that the recogniser's test uses and converted with Qt's QStringDecoder/QStringEncoder and a
// table of code page 1252; Base64, hex and URL encoding come from QByteArray; digests from
// QCryptographicHash and a bitwise CRC-32. Where an exact reference would restate the program
// (the quoted-printable line breaking, the edge cases of Base64 padding) the test checks
// invariants instead, and says so where it does.
//
// Every run prints its seed. VEXLOR_RANDOM_SEED=<seed> replays a run, VEXLOR_RANDOM_STEPS=<n>
// sets its length; a failure names the seed, the step and the steps that led to it.

#include "../support/AnsweredWindow.h"
#include "../support/EncodingReference.h"
#include "../support/RandomRun.h"
#include "core/TextEncoding.h"
#include "core/UndoManager.h"
#include "core/SupportedFileTypes.h"
#include "shell/Toolbar1.h"
#include "shell/WindowMain.h"
#include "views/ContainerBinaryData.h"
#include "views/ContainerFooter.h"
#include "views/ContainerTextArea.h"
#include "textview/TextArea.h"
#include "views/WindowShowHash.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <optional>

namespace {

using Kind = TextEncoding::Kind;
using Order = TextEncoding::ByteOrder;

// Under AddressSanitizer every step costs several times as much; both runs stay within a minute.
#if defined(__SANITIZE_ADDRESS__)
constexpr int DefaultSteps = 1200;
#else
constexpr int DefaultSteps = 3000;
#endif
// Larger data is not encoded again: hex doubles it each time, and a long run would otherwise
// spend its time on megabytes instead of on state changes.
constexpr qsizetype EncodeLimit = 16 * 1024;
constexpr int UndoCapacity = 26; // the shared history is built with the limit 25

// ---- text encodings, written apart from the program's converter ------------------------------

// Windows-1252 from 0x80 to 0x9F; 0 where the code page defines nothing (those bytes stand for
// the code point of the same value).
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool cp1252Undefined(uchar byte)
{
    return byte >= 0x80 && byte <= 0x9F && Cp1252High[byte - 0x80] == 0;
}

QStringConverter::Encoding qtEncoding(const TextEncoding &encoding)
{
    const bool big = encoding.byteOrder() == Order::BigEndian;
    if (encoding.kind() == Kind::Utf16)
        return big ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
    return big ? QStringConverter::Utf32BE : QStringConverter::Utf32LE;
}

// The text the editor shows for bytes in an encoding, as UTF-8. A byte-order mark stays.
QByteArray shownText(const QByteArray &bytes, const TextEncoding &encoding)
{
    switch (encoding.kind()) {
    case Kind::Utf8:
        return bytes;
    case Kind::Utf16:
    case Kind::Utf32: {
        QStringDecoder decoder(qtEncoding(encoding), QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder.decode(bytes)).toUtf8();
    }
    case Kind::Ansi: {
        QString text;
        for (const char c : bytes) {
            const uchar byte = uchar(c);
            const bool mapped = byte >= 0x80 && byte <= 0x9F && !cp1252Undefined(byte);
            text.append(QChar(mapped ? Cp1252High[byte - 0x80] : char16_t(byte)));
        }
        return text.toUtf8();
    }
    case Kind::Ascii:
        return QString::fromLatin1(bytes).toUtf8(); // bytes above 0x7F keep their value
    }
    return {};
}

// The editor's UTF-8 text turned into bytes of an encoding; what a single-byte encoding cannot
// hold becomes "?".
QByteArray textAsBytes(const QByteArray &utf8, const TextEncoding &encoding)
{
    if (encoding.kind() == Kind::Utf8)
        return utf8;
    QStringDecoder fromUtf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = fromUtf8.decode(utf8);
    if (encoding.kind() == Kind::Utf16 || encoding.kind() == Kind::Utf32) {
        QStringEncoder encoder(qtEncoding(encoding));
        return encoder.encode(text);
    }
    QByteArray bytes;
    for (const char32_t codePoint : text.toUcs4()) {
        if (encoding.kind() == Kind::Ascii) {
            bytes.append(codePoint <= 0xFF ? char(codePoint) : '?');
            continue;
        }
        char byte = '?';
        if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)
            || (codePoint <= 0xFF && cp1252Undefined(uchar(codePoint))))
            byte = char(codePoint);
        for (int i = 0; i < 32; ++i) {
            if (Cp1252High[i] != 0 && Cp1252High[i] == codePoint)
                byte = char(0x80 + i);
        }
        bytes.append(byte);
    }
    return bytes;
}

// The footer's name of each encoding, written out here rather than asked of the program.
QString labelOf(const TextEncoding &encoding)
{
    static const QHash<Kind, QString> labels = { { Kind::Utf8, QStringLiteral("UTF8") },
                                                 { Kind::Utf16, QStringLiteral("UTF16") },
                                                 { Kind::Utf32, QStringLiteral("UTF32") },
                                                 { Kind::Ansi, QStringLiteral("ANSI") },
                                                 { Kind::Ascii, QStringLiteral("ASCII") } };
    return labels.value(encoding.kind());
}

// Binary data: a byte 0x00..0x07 among the first 5001, unless a byte-order mark opens 5 or more.
bool isBinary(const QByteArray &bytes)
{
    if (bytes.size() >= 5) {
        for (const char *mark : { "\xef\xbb\xbf", "\xfe\xff", "\xff\xfe" }) {
            if (bytes.startsWith(mark))
                return false;
        }
        if (bytes.startsWith(QByteArray("\0\0\xfe\xff", 4)))
            return false;
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(bytes.size(), 5001); ++i) {
        if (uchar(bytes[i]) <= 0x07)
            return true;
    }
    return false;
}

QString byteCountText(qint64 n)
{
    if (n == 1)
        return QStringLiteral("1 byte");
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" bytes");
    QString digits = QString::number(std::llround(double(n) / 1024.0));
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits + QStringLiteral(" Kb");
}

// ---- codecs and digests ----------------------------------------------------------------------

QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray flat = bytes.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < flat.size(); at += 76) {
        if (at > 0)
            lines.append('\n');
        lines.append(flat.mid(at, 76));
    }
    return lines;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

QByteArray withoutSpace(const QByteArray &text)
{
    QByteArray kept;
    for (const char c : text) {
        if (!isAsciiSpace(c))
            kept.append(c);
    }
    return kept;
}

// Quoted-printable decoding as RFC 2045 gives it: "=" and a line break (spaces or tabs may come
// between) is a soft break, "=XX" a byte, any other "=" itself.
QByteArray fromQuotedPrintable(const QByteArray &text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            bytes.append(text[i]);
            continue;
        }
        const QByteArray pair = text.mid(i + 1, 2);
        if (pair.size() == 2 && isxdigit(uchar(pair[0])) && isxdigit(uchar(pair[1]))) {
            bytes.append(char(pair.toInt(nullptr, 16)));
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
            ++j;
        if (text.mid(j, 1) == "\n")
            i = j;
        else if (text.mid(j, 2) == "\r\n")
            i = j + 1;
        else
            bytes.append('=');
    }
    return bytes;
}

// Percent-decoding: "%XX" in either case is a byte; everything else, "+" included, stays.
QByteArray fromPercent(const QByteArray &text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QByteArray pair = text.mid(i + 1, 2);
        if (text[i] == '%' && pair.size() == 2 && isxdigit(uchar(pair[0]))
            && isxdigit(uchar(pair[1]))) {
            bytes.append(char(pair.toInt(nullptr, 16)));
            i += 2;
        } else {
            bytes.append(text[i]);
        }
    }
    return bytes;
}

// What an encoder must give. Quoted-printable has no exact reference here (its line breaking is
// the program's own choice within the standard): its output is checked by invariants instead.
std::optional<QByteArray> encoded(const QString &selector, const QByteArray &bytes)
{
    if (selector == QLatin1String("to_base64"))
        return base64Lines(bytes);
    if (selector == QLatin1String("to_hex"))
        return bytes.toHex().toUpper();
    if (selector == QLatin1String("to_url"))
        return bytes.toPercentEncoding(); // A-Z a-z 0-9 - . _ ~ stay
    return std::nullopt;
}

// Why quoted-printable output is not what the standard allows, or empty when it is.
QString quotedPrintableFault(const QByteArray &input, const QByteArray &output)
{
    if (fromQuotedPrintable(output) != input)
        return QStringLiteral("does not decode to its input");
    for (const QByteArray &line : output.split('\n')) {
        const QByteArray body = line.endsWith('\r') ? line.chopped(1) : line;
        if (body.size() > 76)
            return QStringLiteral("has a line longer than 76 characters");
        if (body.endsWith(' ') || body.endsWith('\t'))
            return QStringLiteral("has a line ending in white space");
        for (const char c : body) {
            if (c != ' ' && c != '\t' && (uchar(c) < 33 || uchar(c) > 126))
                return QStringLiteral("holds a byte that is not printable ASCII");
        }
    }
    return {};
}

// What a decoder must make of a text: the bytes, an error, or (for Base64 padding the standard
// leaves open) either.
struct Decoded
{
    enum Verdict { Bytes, Error, Either } verdict = Bytes;
    QByteArray bytes;
};

Decoded decoded(const QString &selector, const QByteArray &text)
{
    if (selector == QLatin1String("from_quoted"))
        return { Decoded::Bytes, fromQuotedPrintable(text) };
    if (selector == QLatin1String("from_url"))
        return { Decoded::Bytes, fromPercent(text) };
    // A byte-order mark that opens the text (a loaded file's, kept in the editor) is no digit:
    // the Base64 and hex decoders pass over it.
    const QByteArray digits = withoutSpace(text.startsWith("\xef\xbb\xbf") ? text.mid(3) : text);
    if (selector == QLatin1String("from_hex")) {
        for (const char c : digits) {
            if (!isxdigit(uchar(c)))
                return { Decoded::Error, {} };
        }
        if (digits.size() % 2)
            return { Decoded::Error, {} };
        return { Decoded::Bytes, QByteArray::fromHex(digits) };
    }
    // Base64: the standard alphabet; "=" only at the end; a lone final character is no byte.
    qsizetype padding = 0;
    while (padding < digits.size() && digits[digits.size() - 1 - padding] == '=')
        ++padding;
    const QByteArray body = digits.chopped(padding);
    for (const char c : body) {
        if (!isalnum(uchar(c)) && c != '+' && c != '/')
            return { Decoded::Error, {} };
    }
    if (body.size() % 4 == 1)
        return { Decoded::Error, {} };
    if (padding > 0 && (body.size() + padding) % 4 != 0)
        return { Decoded::Either, {} };
    return { Decoded::Bytes, QByteArray::fromBase64(body, QByteArray::Base64Encoding) };
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

QString digest(const QString &selector, const QByteArray &bytes)
{
    if (selector == QLatin1String("to_crc32"))
        return QStringLiteral("%1").arg(crc32(bytes), 8, 16, QLatin1Char('0'));
    const QList<QPair<QString, QCryptographicHash::Algorithm>> algorithms = {
        { QStringLiteral("to_md5"), QCryptographicHash::Md5 },
        { QStringLiteral("to_sha1"), QCryptographicHash::Sha1 },
        { QStringLiteral("to_sha256"), QCryptographicHash::Sha256 },
        { QStringLiteral("to_SHA3_256"), QCryptographicHash::Sha3_256 },
        { QStringLiteral("to_sha512"), QCryptographicHash::Sha512 },
        { QStringLiteral("to_SHA3_512"), QCryptographicHash::Sha3_512 },
    };
    for (const auto &[name, algorithm] : algorithms) {
        if (name == selector)
            return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
    }
    return {};
}

// ---- the window and the model ----------------------------------------------------------------

// What the window must show after each step.
struct Model
{
    QByteArray buffer;
    QByteArray editor; // the editor's text, UTF-8
    TextEncoding encoding = Kind::Utf8;
    QString label; // the footer's encoding label
    bool notice = false;
    bool wrap = false;
    QString fileType; // the presumed type of binary data, where the test knows it
    QList<QByteArray> history;
    // The editor's texts before each of the user's edits since its text was last set from code:
    // what the editor's own undo may go back to.
    QList<QByteArray> edits;

    void setEditor(const QByteArray &text)
    {
        editor = text;
        edits.clear();
    }

    void snapshot()
    {
        if (history.size() >= UndoCapacity)
            history.removeFirst();
        history.append(buffer);
    }
    // Shows the buffer as load, decode and undo do: the notice for binary data, else the text
    // in its recognised encoding.
    void show(const QString &knownType = QString())
    {
        notice = isBinary(buffer);
        if (notice) {
            fileType = knownType;
            return;
        }
        encoding = reference::recognize(buffer);
        label = labelOf(encoding);
        setEditor(shownText(buffer, encoding));
    }
};

struct SampleFile
{
    QString path;
    QByteArray bytes;
    QString fileType; // for binary samples with a known signature
};

QString describe(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(24);
    QString text = QString::fromLatin1(head.toPercentEncoding(" "));
    if (bytes.size() > head.size())
        text += QStringLiteral("...");
    return QStringLiteral("%1 bytes \"%2\"").arg(bytes.size()).arg(text);
}

const QStringList EncodeSelectors = { QStringLiteral("to_base64"), QStringLiteral("to_hex"),
                                      QStringLiteral("to_quoted"), QStringLiteral("to_url") };
const QStringList DecodeSelectors = { QStringLiteral("from_base64"), QStringLiteral("from_hex"),
                                      QStringLiteral("from_quoted"), QStringLiteral("from_url") };
const QStringList HashSelectors
    = { QStringLiteral("to_crc32"),   QStringLiteral("to_md5"),      QStringLiteral("to_sha1"),
        QStringLiteral("to_sha256"),  QStringLiteral("to_SHA3_256"), QStringLiteral("to_sha512"),
        QStringLiteral("to_SHA3_512") };
const QStringList FooterNames = { QStringLiteral("UTF8"), QStringLiteral("UTF16"),
                                  QStringLiteral("ASCII"), QStringLiteral("Ansi") };

// One run: a window, a model and a random source; steps until the first disagreement.
class Run
{
public:
    Run(quint32 seed, const QString &folder)
        : mRandom(seed)
        , mFolder(folder)
    {
        makeSamples();
        restart();
    }

    QString failure; // empty while window and model agree
    QStringList steps; // what was done, one line per step

    void step(int number)
    {
        const int roll = pick(100);
        QString done;
        if (roll < 14)
            done = load();
        else if (roll < 28)
            done = type();
        else if (roll < 33)
            done = paste();
        else if (roll < 35)
            done = cutAll();
        else if (roll < 37)
            done = undoInEditor();
        else if (roll < 40)
            done = editRectangle();
        else if (roll < 50)
            done = encode();
        else if (roll < 64)
            done = decode();
        else if (roll < 69)
            done = hash();
        else if (roll < 71)
            done = save();
        else if (roll < 75)
            done = clear();
        else if (roll < 88)
            done = undo();
        else if (roll < 93)
            done = toggleWrap();
        else if (roll < 99)
            done = chooseFooterEncoding();
        else
            done = restart();
        steps.append(QStringLiteral("%1: %2").arg(number).arg(done));
        if (failure.isEmpty())
            failure = compare();
    }

private:
    QRandomGenerator mRandom;
    QString mFolder;
    std::unique_ptr<AnsweredWindow> mWindow;
    Model mModel;
    QList<SampleFile> mSamples;
    QString mLastEncoder = EncodeSelectors.first();

    AnsweredWindow &w() { return *mWindow; }
    int pick(int n) { return int(mRandom.bounded(n)); }
    template<typename T> const T &any(const QList<T> &list)
    {
        return list.at(pick(int(list.size())));
    }

    QString randomText(int maxLength)
    {
        static const QStringList pieces = {
            QStringLiteral("a"),  QStringLiteral("Z"),    QStringLiteral("7"),  QStringLiteral(" "),
            QStringLiteral("="),  QStringLiteral("%"),    QStringLiteral("+"),  QStringLiteral("é"),
            QStringLiteral("ß"),  QStringLiteral("€"),    QStringLiteral("Ω"),  QStringLiteral("😀"),
            QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\t"), QStringLiteral("~"),
            QStringLiteral("\r"),
        };
        QString text;
        const int length = 2 + pick(maxLength);
        for (int i = 0; i < length; ++i)
            text += any(pieces);
        return text;
    }

    QByteArray randomBytes(int maxLength)
    {
        QByteArray bytes(1 + pick(maxLength), Qt::Uninitialized);
        for (char &c : bytes)
            c = char(pick(4) == 0 ? pick(8) : pick(256)); // often a byte that makes data binary
        return bytes;
    }

    void makeSamples()
    {
        const auto add = [this](const QByteArray &bytes, const QString &type = QString()) {
            const QString path = mFolder + QStringLiteral("/sample%1.dat").arg(mSamples.size());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                qFatal("cannot write a sample file");
            mSamples.append({ path, bytes, type });
        };
        add(QByteArray());
        for (int i = 0; i < 4; ++i) {
            const QString text = randomText(40);
            add(text.toUtf8());
            add("\xef\xbb\xbf" + text.toUtf8());
            for (const auto encoding : { QStringConverter::Utf16LE, QStringConverter::Utf16BE,
                                         QStringConverter::Utf32LE, QStringConverter::Utf32BE }) {
                QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
                add(encoder.encode(text));
            }
            // Windows ANSI and, with a byte code page 1252 leaves undefined, ASCII; some of
            // them have an even length and so read as UTF-16 first.
            QByteArray ansi = "caf\xe9 na\xefve \x80 " + randomText(8).toLatin1();
            add(ansi);
            add(ansi + "\x81");
            add(QByteArray("plain ascii ") + char('a' + pick(26)));
        }
        // Around the end of the binary test's window: a low byte at position 5000 makes binary
        // data, at 5001 (a NUL included) it is part of the text.
        for (const char low : { '\x01', '\0' }) {
            add(QByteArray(5000, 'a') + low + "tail");
            add(QByteArray(5001, 'b') + low + "tail");
        }
        const QByteArray tail = randomBytes(60);
        add(QByteArray::fromHex("89504E470D0A1A0A0000000D49484452") + tail,
            QStringLiteral("PNG Image"));
        add(QByteArray("PK\x03\x04\x14\0", 6) + tail, QStringLiteral("ZIP Archive"));
        add(QByteArray("%PDF-1.4\n\x01", 10) + tail, QStringLiteral("PDF File"));
        add(QByteArray("\x7f"
                       "ELF\x02\x01\x01\0",
                       8)
                + tail,
            QStringLiteral("Shared library"));
        add(QByteArray("\xff\xd8\xff\xe0\0\x10", 6) + tail, QStringLiteral("JPG Image"));
        add(QByteArray("\x01\x02\x03\x04\x05\x06", 6) + tail, QStringLiteral("unknown"));
    }

    // ---- steps: each acts on the window and says what the model expects ----

    QString restart()
    {
        if (mWindow && WindowShowHash::Instance()->isVisible())
            WindowShowHash::Instance()->close();
        mWindow.reset();
        while (UndoManager::This().HasItems())
            UndoManager::This().GetLast();
        mWindow = std::make_unique<AnsweredWindow>();
        mWindow->show();
        if (!QTest::qWaitForWindowExposed(mWindow.get()))
            failure = QStringLiteral("the window was not shown");
        mModel = Model();
        return QStringLiteral("restart");
    }

    QString load()
    {
        const SampleFile &sample = any(mSamples);
        const int route = pick(3);
        if (route == 0) {
            w().LoadFile(sample.path);
        } else if (route == 1) {
            w().fileToOpen = sample.path;
            emit w().Toolbar11()->Action(w().Toolbar11()->tbOpenFile());
        } else if (mModel.notice) {
            emit w().ContainerBinaryData1()->FileDropped(sample.path);
        } else {
            emit w().ContainerTextArea1()->FileDropped(sample.path);
        }
        mModel.snapshot();
        mModel.buffer = sample.bytes;
        if (isBinary(sample.bytes))
            mModel.setEditor(QByteArray());
        mModel.show(sample.fileType);
        expectStatus(QStringLiteral("File '") + sample.path + QStringLiteral("' loaded."));
        return QStringLiteral("load %1 (%2)").arg(sample.path, describe(sample.bytes));
    }

    // The editor's text after an insertion must be the text before with `inserted` put in at
    // one place (where the caret was), or `inserted` alone when everything was selected.
    // Typed text comes one character at a time, and the editor's undo may stop between any two
    // of them: `typed` lists the characters so that those texts count as earlier texts too.
    void expectInsertion(const QByteArray &before, const QByteArray &inserted, bool replacedAll,
                         const char *what, const QStringList &typed = QStringList())
    {
        const QByteArray after = w().ContainerTextArea1()->AllText();
        qsizetype at = -1;
        if (replacedAll && after == inserted) {
            at = 0;
        } else if (!replacedAll && after.size() == before.size() + inserted.size()) {
            qsizetype common = 0;
            while (common < before.size() && after[common] == before[common])
                ++common;
            for (qsizetype p = std::max<qsizetype>(0, common - inserted.size());
                 p <= common && at < 0; ++p) {
                if (after == before.left(p) + inserted + before.mid(p))
                    at = p;
            }
        }
        if (at < 0 && failure.isEmpty())
            failure = QStringLiteral("%1 gave the editor text %2")
                          .arg(QLatin1String(what), describe(after));
        mModel.edits.append(before);
        const QByteArray kept = replacedAll ? QByteArray() : before;
        QByteArray part;
        for (const QString &character : typed.mid(0, typed.size() - 1)) {
            part += character.toUtf8();
            mModel.edits.append(kept.left(at) + part + kept.mid(at));
        }
        mModel.editor = after;
        // Edits in the editor replace the buffer with its UTF-8 text, and nothing else.
        mModel.buffer = after;
    }

    // What an edit's readers see at once: the toolbar, recomputed before the buffer takes the
    // edit, sees the buffer from before it; the footer counts the edited text.
    void expectEditReaders(const QByteArray &bufferBefore, const char *what)
    {
        const qsizetype size = w().ContainerTextArea1()->AllText().size();
        const bool dataPresent = !bufferBefore.isEmpty() || size > 0;
        if (w().Toolbar11()->tbSaveFile()->isEnabled() != dataPresent && failure.isEmpty())
            failure = QStringLiteral("after %1 Save is %2")
                          .arg(QLatin1String(what),
                               QLatin1String(dataPresent ? "disabled" : "enabled"));
        const QString count = w().ContainerFooter1()->lbBytes()->text();
        if (count != byteCountText(size) && failure.isEmpty())
            failure = QStringLiteral("after %1 the footer counts \"%2\" for %3 bytes")
                          .arg(QLatin1String(what), count)
                          .arg(size);
    }

    // Key clicks for ASCII; QTest sends nothing else, so other characters go as key events
    // that carry their text, as an input method delivers them.
    // Each key is an edit of its own: its readers are checked key by key.
    void typeInto(TextArea *area, const QString &text)
    {
        QByteArray bufferBefore = mModel.buffer;
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(area, char(c.unicode()));
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(area, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(area, &release);
            }
            expectEditReaders(bufferBefore, "a key");
            bufferBefore = w().ContainerTextArea1()->AllText();
        }
    }

    QString type()
    {
        if (mModel.notice)
            return toggleWrap();
        static const QStringList words = {
            QStringLiteral("abc"), QStringLiteral("SGk="), QStringLiteral("4142"),
            QStringLiteral("%41"), QStringLiteral("=3D"),  QStringLiteral("é"),
            QStringLiteral("x y"), QStringLiteral("~Z9"),  QStringLiteral("ßü"),
        };
        QString text = any(words);
        const bool replaceAll = pick(3) == 0;
        if (replaceAll && pick(2) == 0) {
            // Encoded random bytes, so that decoding often has real data to work on.
            const QByteArray bytes = randomBytes(12);
            const int form = pick(3);
            text = QString::fromLatin1(form == 0       ? bytes.toBase64()
                                           : form == 1 ? bytes.toHex()
                                                       : bytes.toPercentEncoding());
        }
        TextArea *area = w().ContainerTextArea1()->VisibleArea();
        const QByteArray before = w().ContainerTextArea1()->AllText();
        area->setFocus();
        if (replaceAll)
            area->selectEverything();
        typeInto(area, text);
        QStringList typed;
        for (const QChar c : text)
            typed.append(QString(c));
        expectInsertion(before, text.toUtf8(), replaceAll, "typing", typed);
        return QStringLiteral("type \"%1\"%2")
            .arg(text, replaceAll ? QStringLiteral(" over all") : QString());
    }

    // While the notice is shown nobody can reach the hidden editor: the steps that edit it do
    // something else then.
    QString paste()
    {
        if (mModel.notice)
            return undo();
        static const QStringList clips = {
            QStringLiteral("one\r\ntwo"), QStringLiteral("€uro"),    QStringLiteral("😀x"),
            QStringLiteral("SGVsbG8="),   QStringLiteral("%41%zz+"), QStringLiteral("=41=\r\nx"),
            QStringLiteral("\ttab "),     QStringLiteral("Ω\r\n"),   QStringLiteral("6869\r\n"),
            QStringLiteral("a\rb"),       QStringLiteral("x\r"),     QStringLiteral("\nz"),
        };
        const QString clip = pick(4) == 0 ? randomText(30) : any(clips);
        QGuiApplication::clipboard()->setText(clip);
        const bool replaceAll = pick(3) == 0;
        const QByteArray before = w().ContainerTextArea1()->AllText();
        if (replaceAll)
            w().ContainerTextArea1()->VisibleArea()->selectEverything();
        w().ContainerTextArea1()->PasteTextFromClipboard();
        expectEditReaders(mModel.buffer, "pasting");
        expectInsertion(before, clip.toUtf8(), replaceAll, "pasting");
        return QStringLiteral("paste %1%2")
            .arg(describe(clip.toUtf8()), replaceAll ? QStringLiteral(" over all") : QString());
    }

    QString cutAll()
    {
        if (mModel.notice)
            return clear();
        ContainerTextArea *editor = w().ContainerTextArea1();
        const QByteArray before = editor->AllText();
        editor->HandleContextmenuClick(QStringLiteral("Select All"));
        editor->HandleContextmenuClick(QStringLiteral("Cut"));
        if (!before.isEmpty())
            expectEditReaders(mModel.buffer, "cutting everything");
        expectInsertion(before, QByteArray(), true, "cutting everything");
        const QByteArray clip = QGuiApplication::clipboard()->text().toUtf8();
        if (clip != before && failure.isEmpty())
            failure = QStringLiteral("the clipboard holds %1 after the cut").arg(describe(clip));
        return QStringLiteral("cut all");
    }

    // A rectangle cut or deleted: every line keeps its line end and loses at most one run of
    // its bytes (a line end that a lone CR and an LF then make one counts as two ends), a cut
    // puts those runs on the clipboard, and one undo in the editor brings all of them back.
    QString editRectangle()
    {
        if (mModel.notice)
            return undo();
        TextArea *area = w().ContainerTextArea1()->VisibleArea();
        const QByteArray before = w().ContainerTextArea1()->AllText();
        const int anchor = pick(int(before.size()) + 1);
        const int caret = pick(int(before.size()) + 1);
        const int how = pick(3);
        area->setFocus();
        area->setRectangularSelection(anchor, caret);
        const QByteArray selected = area->selectedBytes();
        const bool cuts = how == 0 && area->hasSelectedText();
        QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
        if (how == 0)
            QTest::keyClick(area, Qt::Key_X, Qt::ControlModifier);
        else
            QTest::keyClick(area, how == 1 ? Qt::Key_Delete : Qt::Key_Backspace);
        const QByteArray after = w().ContainerTextArea1()->AllText();
        const std::optional<QByteArray> runs = removedRuns(before, after);
        const QString done = QStringLiteral("%1 rectangle %2..%3")
                                 .arg(QLatin1String(how == 0 ? "cut" : "delete"))
                                 .arg(anchor)
                                 .arg(caret);
        if (!runs && failure.isEmpty())
            failure = done + QStringLiteral(" gave the editor text ") + describe(after);
        // What a cut puts on the clipboard is what was selected, one line of it a line.
        const QByteArray clip = QGuiApplication::clipboard()->text().toUtf8();
        if (cuts && QUtf8StringView(selected).isValidUtf8() && clip != selected
            && failure.isEmpty())
            failure = done + QStringLiteral(" put %1 on the clipboard").arg(describe(clip));
        if (runs && QByteArray(selected).replace('\n', QByteArray()).size() != runs->size()
            && failure.isEmpty())
            failure = done + QStringLiteral(" removed %1").arg(describe(*runs));
        if (after != before) {
            mModel.edits.append(before);
            QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
            if (w().ContainerTextArea1()->AllText() != before && failure.isEmpty())
                failure = done + QStringLiteral(": one undo gave ")
                    + describe(w().ContainerTextArea1()->AllText());
            QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            // Edits in the editor replace the buffer with its UTF-8 text; no edit, no change.
            mModel.editor = w().ContainerTextArea1()->AllText();
            mModel.buffer = mModel.editor;
        }
        return done;
    }

    // The runs that, taken out of `before` (at most one between two line-end bytes), leave
    // `after`, joined; nothing when no such runs exist.
    static std::optional<QByteArray> removedRuns(const QByteArray &before, const QByteArray &after)
    {
        const auto pieces = [](const QByteArray &text) {
            QList<QByteArray> list(1);
            for (const char c : text) {
                if (c == '\r' || c == '\n')
                    list.append(QByteArray());
                else
                    list.last().append(c);
            }
            return list;
        };
        const QList<QByteArray> was = pieces(before);
        const QList<QByteArray> is = pieces(after);
        if (was.size() != is.size())
            return std::nullopt;
        QByteArray runs;
        for (qsizetype i = 0; i < was.size(); ++i) {
            const QByteArray &b = was[i];
            const QByteArray &a = is[i];
            qsizetype common = 0;
            while (common < a.size() && a[common] == b[common])
                ++common;
            const qsizetype removed = b.size() - a.size();
            if (removed < 0 || b.mid(common + removed) != a.mid(common))
                return std::nullopt;
            runs += b.mid(common, removed);
        }
        return runs;
    }

    // The editor's own undo (Ctrl+Z) goes back to the text before one or more of the user's
    // edits (typing may be merged into one step), never past a text set from code, and the
    // buffer follows the text as after any edit.
    QString undoInEditor()
    {
        if (mModel.notice)
            return hash();
        TextArea *area = w().ContainerTextArea1()->VisibleArea();
        const QByteArray before = w().ContainerTextArea1()->AllText();
        area->setFocus();
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        const QByteArray after = w().ContainerTextArea1()->AllText();
        const qsizetype back = mModel.edits.lastIndexOf(after);
        if (mModel.edits.isEmpty() ? after != before : back < 0) {
            if (failure.isEmpty())
                failure = QStringLiteral("the editor's undo gave %1").arg(describe(after));
        } else if (back >= 0) {
            mModel.edits.resize(back);
        }
        if (after != before)
            expectEditReaders(mModel.buffer, "the editor's undo");
        mModel.editor = after;
        if (after != before)
            mModel.buffer = after;
        return QStringLiteral("undo in the editor");
    }

    // Runs an encode, decode or hash command by one of the ways the toolbar offers.
    void runFromToolbar(QAction *item, const QString &selector, const QString &defaultSelector,
                        const std::function<void(const QString &)> &direct)
    {
        const int route = pick(3);
        if (route == 0 && selector == defaultSelector) {
            emit w().Toolbar11()->Action(item);
            return;
        }
        auto *button = qobject_cast<QToolButton *>(w().Toolbar11()->widgetForAction(item));
        if (route == 1 && button && button->menu()) {
            for (QAction *entry : button->menu()->actions()) {
                if (entry->data().toString() == selector) {
                    emit w().Toolbar11()->DropDownMenuAction(item, entry);
                    return;
                }
            }
            if (failure.isEmpty())
                failure = QStringLiteral("no menu entry carries %1").arg(selector);
        }
        direct(selector);
    }

    QString encode()
    {
        const bool binary = isBinary(mModel.buffer);
        const QByteArray input
            = binary ? mModel.buffer : textAsBytes(mModel.editor, mModel.encoding);
        if (input.size() > EncodeLimit)
            return clear();
        const QString selector = any(EncodeSelectors);
        mLastEncoder = selector;
        runFromToolbar(w().Toolbar11()->tbEncode(), selector, QStringLiteral("to_base64"),
                       [this](const QString &s) { w().ToolBar_EncodeData(s); });
        mModel.snapshot();
        if (const std::optional<QByteArray> expected = encoded(selector, input)) {
            mModel.buffer = *expected;
        } else {
            // Quoted-printable: taken from the window once it passes the invariants.
            const ByteBuffer result = w().RawData();
            mModel.buffer = result ? *result : QByteArray();
            const QString fault = quotedPrintableFault(input, mModel.buffer);
            if (!fault.isEmpty() && failure.isEmpty())
                failure = QStringLiteral("quoted-printable output ") + fault;
        }
        // The encoded text is always shown, and ASCII reads as UTF-8.
        mModel.setEditor(mModel.buffer);
        mModel.encoding = Kind::Utf8;
        mModel.label = labelOf(mModel.encoding);
        mModel.notice = false;
        expectStatusStart(QStringLiteral("Data successfully encoded."));
        return QStringLiteral("encode %1 of %2").arg(selector, describe(input));
    }

    QString decode()
    {
        // Most often the decoder of the last encoding, so that decoding usually succeeds.
        const QString selector = pick(5) < 3
            ? DecodeSelectors.at(EncodeSelectors.indexOf(mLastEncoder))
            : any(DecodeSelectors);
        const QByteArray text = mModel.editor;
        runFromToolbar(w().Toolbar11()->tbDecode(), selector, QStringLiteral("from_base64"),
                       [this](const QString &s) { w().ToolBar_DecodeData(s); });
        Decoded expected = decoded(selector, text);
        const QString status = w().ContainerFooter1()->StatusText();
        if (expected.verdict == Decoded::Either) {
            // Padding the standard leaves open: follow the window's verdict.
            const bool accepted = status == QLatin1String("Data successfully decoded.");
            const ByteBuffer result = w().RawData();
            expected = { accepted ? Decoded::Bytes : Decoded::Error,
                         accepted && result ? *result : QByteArray() };
        }
        if (expected.verdict == Decoded::Error) {
            expectStatusStart(QStringLiteral("Data could not be decoded: "));
            return QStringLiteral("decode %1 of %2: refused").arg(selector, describe(text));
        }
        mModel.snapshot();
        mModel.buffer = expected.bytes;
        mModel.show();
        expectStatus(QStringLiteral("Data successfully decoded."));
        return QStringLiteral("decode %1 of %2").arg(selector, describe(text));
    }

    QString hash()
    {
        const QString selector = any(HashSelectors);
        runFromToolbar(w().Toolbar11()->tbHash(), selector, QStringLiteral("to_md5"),
                       [this](const QString &s) { w().ToolBar_HashData(s); });
        // Text is hashed as the bytes of the current encoding, which then become the buffer.
        if (!isBinary(mModel.buffer))
            mModel.buffer = textAsBytes(mModel.editor, mModel.encoding);
        WindowShowHash *shown = WindowShowHash::Instance();
        const QString expected = digest(selector, mModel.buffer);
        if (failure.isEmpty()
            && (!shown->isVisible() || shown->tbHashValue()->toPlainText() != expected))
            failure = QStringLiteral("the hash window shows \"%1\", not \"%2\"")
                          .arg(shown->tbHashValue()->toPlainText(), expected);
        shown->close();
        return QStringLiteral("hash %1 of %2").arg(selector, describe(mModel.buffer));
    }

    // Saving writes the buffer's bytes as they are and changes nothing else.
    QString save()
    {
        w().fileToSave = mFolder + QStringLiteral("/saved.dat");
        w().ToolBar_SaveFile();
        QFile saved(w().fileToSave);
        if (failure.isEmpty()
            && (!saved.open(QIODevice::ReadOnly) || saved.readAll() != mModel.buffer))
            failure = QStringLiteral("the saved file does not hold the buffer");
        expectStatus(QStringLiteral("File successfully written."));
        return QStringLiteral("save");
    }

    QString clear()
    {
        if (pick(2))
            w().ToolBar_Clear();
        else
            emit w().Toolbar11()->Action(w().Toolbar11()->tbClear());
        mModel.snapshot();
        mModel.buffer.clear();
        mModel.setEditor(QByteArray());
        mModel.notice = false;
        expectStatus(QStringLiteral("All buffers cleared."));
        return QStringLiteral("clear");
    }

    QString undo()
    {
        emit w().Toolbar11()->Action(w().Toolbar11()->tbUndo());
        if (mModel.history.isEmpty())
            return QStringLiteral("undo with an empty history");
        mModel.buffer = mModel.history.takeLast();
        mModel.show();
        return QStringLiteral("undo to %1").arg(describe(mModel.buffer));
    }

    QString toggleWrap()
    {
        QAction *wrap = w().Toolbar11()->tbWrapText();
        wrap->setChecked(!wrap->isChecked());
        emit w().Toolbar11()->Action(wrap);
        mModel.wrap = wrap->isChecked();
        return QStringLiteral("wrap %1").arg(mModel.wrap ? QStringLiteral("on")
                                                         : QStringLiteral("off"));
    }

    QString chooseFooterEncoding()
    {
        const QString name = any(FooterNames);
        w().ContainerFooter1()->chooseEncoding(name);
        // The editor's text goes through the chosen encoding and back; the buffer and the
        // window's encoding stay.
        const TextEncoding chosen = name == QLatin1String("UTF8") ? TextEncoding(Kind::Utf8)
            : name == QLatin1String("UTF16") ? TextEncoding(Kind::Utf16, Order::BigEndian)
            : name == QLatin1String("ASCII") ? TextEncoding(Kind::Ascii)
                                             : TextEncoding(Kind::Ansi);
        mModel.setEditor(shownText(textAsBytes(mModel.editor, chosen), chosen));
        mModel.label = name;
        return QStringLiteral("footer encoding %1").arg(name);
    }

    void expectStatus(const QString &text)
    {
        const QString status = w().ContainerFooter1()->StatusText();
        if (status != text && failure.isEmpty())
            failure = QStringLiteral("the status reads \"%1\", not \"%2\"").arg(status, text);
    }

    void expectStatusStart(const QString &text)
    {
        const QString status = w().ContainerFooter1()->StatusText();
        if (!status.startsWith(text) && failure.isEmpty())
            failure = QStringLiteral("the status reads \"%1\", not \"%2...\"").arg(status, text);
    }

    // ---- the comparison after every step ----

    QString compare()
    {
        // Reading the buffer takes the text an edit left owed to it. Every other step leaves
        // it owed, so that the next step's readers (commands, save, undo snapshots, the
        // toolbar, the footer) are the ones that take it.
        if (pick(2) == 0) {
            const ByteBuffer buffer = w().RawData();
            if (!buffer)
                return QStringLiteral("there is no buffer");
            if (*buffer != mModel.buffer)
                return QStringLiteral("the buffer holds %1, not %2")
                    .arg(describe(*buffer), describe(mModel.buffer));
        } else if (w().Model().RawDataSize() != mModel.buffer.size()) {
            return QStringLiteral("the buffer holds %1 bytes, not %2")
                .arg(w().Model().RawDataSize())
                .arg(mModel.buffer.size());
        }
        const QString count = w().ContainerFooter1()->lbBytes()->text();
        if (count != byteCountText(mModel.buffer.size()))
            return QStringLiteral("the footer counts \"%1\" for %2 bytes")
                .arg(count)
                .arg(mModel.buffer.size());
        const bool noticeShown = !w().ContainerBinaryData1()->isHidden();
        const bool editorShown = !w().ContainerTextArea1()->isHidden();
        if (noticeShown != mModel.notice || editorShown == mModel.notice)
            return QStringLiteral("the %1 is shown")
                .arg(QLatin1String(noticeShown ? "notice" : "editor"));
        if (mModel.notice) {
            const QString shownType = w().ContainerBinaryData1()->lbAssumedFileType()->text();
            if (shownType != QStringLiteral("Presumed file-type: ") + w().DetectedFileType())
                return QStringLiteral("the notice reads \"%1\"").arg(shownType);
            if (!mModel.fileType.isEmpty() && w().DetectedFileType() != mModel.fileType)
                return QStringLiteral("the presumed type is %1, not %2")
                    .arg(w().DetectedFileType(), mModel.fileType);
        }
        const QByteArray editor = w().ContainerTextArea1()->AllText();
        if (editor != mModel.editor)
            return QStringLiteral("the editor holds %1, not %2")
                .arg(describe(editor), describe(mModel.editor));
        const TextEncoding encoding = w().Encoding();
        const bool ordered = encoding.kind() == Kind::Utf16 || encoding.kind() == Kind::Utf32;
        if (encoding.kind() != mModel.encoding.kind()
            || (ordered && encoding.byteOrder() != mModel.encoding.byteOrder()))
            return QStringLiteral("the encoding is %1, not %2")
                .arg(encoding.label(), labelOf(mModel.encoding));
        if (w().ContainerFooter1()->EncodingText() != mModel.label)
            return QStringLiteral("the footer names \"%1\", not \"%2\"")
                .arg(w().ContainerFooter1()->EncodingText(), mModel.label);
        if (UndoManager::This().Count() != mModel.history.size())
            return QStringLiteral("the undo history holds %1 entries, not %2")
                .arg(UndoManager::This().Count())
                .arg(mModel.history.size());
        // The newest snapshot holds the bytes it was taken with, whatever was edited since.
        if (UndoManager::This().HasItems()) {
            const ByteBuffer newest = UndoManager::This().GetLast();
            UndoManager::This().Store(newest);
            if (*newest != mModel.history.constLast())
                return QStringLiteral("the newest undo snapshot holds %1, not %2")
                    .arg(describe(*newest), describe(mModel.history.constLast()));
        }
        // Undo is enabled exactly while there is something to undo: every step that changes the
        // history also recomputes the toolbar.
        if (w().Toolbar11()->tbUndo()->isEnabled() == mModel.history.isEmpty())
            return QStringLiteral("Undo is %1")
                .arg(QLatin1String(mModel.history.isEmpty() ? "enabled" : "disabled"));
        TextArea *wanted = mModel.wrap ? w().ContainerTextArea1()->TextArea1nh()
                                       : w().ContainerTextArea1()->TextArea1h();
        if (w().ContainerTextArea1()->VisibleArea() != wanted)
            return QStringLiteral("the wrong text area is shown");
        // A caret or an anchor never rests between the CR and the LF of one line end.
        for (const qsizetype at : { wanted->caretPosition(), wanted->anchorPosition() }) {
            if (at > 0 && at < editor.size() && editor[at - 1] == '\r' && editor[at] == '\n')
                return QStringLiteral("the caret rests inside a CR LF at %1").arg(at);
        }
        if (QGuiApplication::overrideCursor())
            return QStringLiteral("a wait cursor is left");
        if (!w().messages().isEmpty())
            return QStringLiteral("a message was shown: ") + w().messages().join(QLatin1Char('|'));
        return {};
    }
};

} // namespace

class TestWindowMainRandom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vexlor.filetype.debug=false"));
        SupportedFileTypes::Initialize();
    }

    // The model's own references agree with the program's rules on cases worked out by hand,
    // so that the model cannot drift into agreeing with anything (the recogniser's reference is
    // held against the program in the recogniser's test).
    void referencesHoldOnKnownCases()
    {
        QVERIFY(isBinary(QByteArray("\xff\xfe"
                                    "A\0",
                                    4)));
        QVERIFY(!isBinary(QByteArray("\xff\xfe"
                                     "A\0B\0",
                                     6)));
        QCOMPARE(shownText("\x80\x81", Kind::Ansi), QByteArray("\xe2\x82\xac\xc2\x81"));
        QCOMPARE(textAsBytes("\xe2\x82\xac\xc2\x81\xce\xa9", Kind::Ansi), QByteArray("\x80\x81?"));
        QCOMPARE(base64Lines(QByteArray(58, 'x')).split('\n').first().size(), 76);
        QCOMPARE(digest(QStringLiteral("to_crc32"), "abc"), QStringLiteral("352441c2"));
        QCOMPARE(byteCountText(1536), QStringLiteral("2 Kb"));
        QCOMPARE(fromQuotedPrintable("a=3D=\r\nb= \nc=zz"), QByteArray("a=bc=zz"));
        QCOMPARE(decoded(QStringLiteral("from_base64"), "SGk").bytes, QByteArray("Hi"));
        QCOMPARE(decoded(QStringLiteral("from_hex"), "414").verdict, Decoded::Error);
    }

    void randomCommandSequences()
    {
        const RandomRun random = RandomRun::fromEnvironment(DefaultSteps);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());

        Run run(random.seed, folder.path());
        for (int number = 1; number <= random.steps && run.failure.isEmpty(); ++number)
            run.step(number);
        if (!run.failure.isEmpty())
            QFAIL(qPrintable(random.failureReport(run.failure, run.steps, 40)));
    }
};

QTEST_MAIN(TestWindowMainRandom)
#include "tst_windowmain_random.moc"
