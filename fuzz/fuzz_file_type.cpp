// The file-type guess for arbitrary data: always one of the known types with its own
// extension, and decided by the first three bytes alone.
#include "FuzzCheck.h"

#include "core/FileTypeDetector.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace {

struct Known
{
    const char *label;
    const char *extension;
};
constexpr Known KnownTypes[] = {
    { "unknown", "bin" },
    { "SQLite3 DB", "db" },
    { "OSX Executable", "" },
    { "Windows Executable", "exe" },
    { "JPG Image", "jpg" },
    { "Media Container (mp3)", "mp3" },
    { "PDF File", "pdf" },
    { "ZIP Archive", "zip" },
    { "GIF Image", "gif" },
    { "PNG Image", "png" },
    { "IDE Binary Project", "proj" },
    { "KeePass database", "kdbx" },
    { "Icon File", "ico" },
    { "Cursor File", "cur" },
    { "Debian package file", "deb" },
    { "Shared library", "so" },
    { "Windows Help File", "chm" },
};

bool isKnown(const FileTypeGuess &guess)
{
    for (const Known &known : KnownTypes) {
        if (guess.label == QLatin1StringView(known.label))
            return guess.extension == QLatin1StringView(known.extension);
    }
    return false;
}

bool isUnknown(const FileTypeGuess &guess)
{
    return guess.label == QLatin1StringView("unknown")
        && guess.extension == QLatin1StringView("bin");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The detector logs every signature it tries; fuzzing would spend its time writing them.
    QLoggingCategory::setFilterRules(QStringLiteral("vexlor.filetype.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const FileTypeGuess guess = FileTypeDetector::Detect(bytes);
    FUZZ_CHECK(isKnown(guess));
    if (bytes.size() < 5) {
        FUZZ_CHECK(isUnknown(guess));
        return 0;
    }
    // Any other bytes behind the first three, however many, give the same guess.
    const QByteArray sameStart
        = bytes.first(3).toByteArray() + bytes.sliced(3).toByteArray().toHex();
    const FileTypeGuess again = FileTypeDetector::Detect(sameStart);
    FUZZ_CHECK(again.label == guess.label && again.extension == guess.extension);
    const FileTypeGuess shortest = FileTypeDetector::Detect(bytes.first(5));
    FUZZ_CHECK(shortest.label == guess.label && shortest.extension == guess.extension);
    return 0;
}
