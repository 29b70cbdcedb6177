// Encoding recognition across the seams of the pieces the recogniser reads (64 KiB each): where
// a piece ends inside a character, a surrogate pair or a unit must not change the verdict.
#include "FuzzCheck.h"

#include "core/EncodingRecognizer.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr qsizetype PieceSize = 64 * 1024;

bool startsWithMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE")
        || bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    // A mark at the start of the data decides on its own; behind other bytes it is no mark.
    if (startsWithMark(bytes))
        return 0;
    const TextEncoding alone = EncodingRecognizer::Recognize(bytes);

    // NUL units leave every test's verdict as it was, so the data behind a run of them (a
    // multiple of four bytes, so no unit moves) is recognised as the data alone. The run puts
    // the first seam in the middle of the data.
    const qsizetype zeros = PieceSize - (bytes.size() / 2) / 4 * 4;
    // One zeroed buffer for all runs: a fresh 64 KiB array per run costs more than the check.
    static std::vector<char> buffer;
    buffer.resize(std::max(buffer.size(), size_t(zeros) + size), '\0');
    std::memcpy(buffer.data() + zeros, data, size);
    const TextEncoding behindZeros
        = EncodingRecognizer::Recognize(QByteArrayView(buffer.data(), zeros + bytes.size()));
    std::memset(buffer.data() + zeros, 0, size);
    FUZZ_CHECK(behindZeros == alone);
    return 0;
}
