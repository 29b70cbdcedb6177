/*
 * Guesses a file's kind by packing its first three bytes into one number and comparing it with a
 * fixed table, in table order. The first equal key supplies the label and extension; otherwise
 * "unknown" and "bin" stay. Each comparison is logged at debug level under the category defined
 * here.
 */
#include "FileTypeDetector.h"

Q_LOGGING_CATEGORY(lcFileType, "vexlor.filetype")

namespace {

struct Signature
{
    quint32 key; // the three bytes, the first most significant
    const char *label;
    const char *extension;
};

// In the order they are tried; the keys are all different, so at most one matches.
constexpr Signature Signatures[] = {
    { 0x53514C, "SQLite3 DB", "db" },
    { 0xCFFAED, "OSX Executable", "" },
    { 0x4D5A90, "Windows Executable", "exe" },
    { 0x4D5A50, "Windows Executable", "exe" },
    { 0xFFD8FF, "JPG Image", "jpg" },
    { 0x494433, "Media Container (mp3)", "mp3" },
    { 0x255044, "PDF File", "pdf" },
    { 0x504B03, "ZIP Archive", "zip" },
    { 0x474946, "GIF Image", "gif" },
    { 0x89504E, "PNG Image", "png" },
    { 0x526242, "IDE Binary Project", "proj" },
    { 0x03D9A2, "KeePass database", "kdbx" },
    { 0x000001, "Icon File", "ico" },
    { 0x000002, "Cursor File", "cur" },
    { 0x213C61, "Debian package file", "deb" },
    { 0x7F454C, "Shared library", "so" },
    { 0x495453, "Windows Help File", "chm" },
};

QString sixHexDigits(quint32 value)
{
    // Pads to six upper-case digits so every key reads alike in the log: 0x3D9A2 gives "03D9A2".
    return QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

FileTypeGuess FileTypeDetector::Detect(QByteArrayView bytes)
{
    FileTypeGuess guess { QStringLiteral("unknown"), QStringLiteral("bin") };
    // With fewer than five bytes the default comes back before any comparison or logging.
    if (bytes.size() < 5)
        return guess;
    const quint32 start
        = quint32(uchar(bytes[0])) << 16 | quint32(uchar(bytes[1])) << 8 | uchar(bytes[2]);
    const QString fileSignature = sixHexDigits(start);
    for (const Signature &signature : Signatures) {
        qCDebug(lcFileType).noquote().nospace() << "dict-signature: " << sixHexDigits(signature.key)
                                                << " <- file-signature: " << fileSignature;
        if (signature.key == start) {
            guess.label = QString::fromLatin1(signature.label);
            guess.extension = QString::fromLatin1(signature.extension);
            break;
        }
    }
    return guess;
}
