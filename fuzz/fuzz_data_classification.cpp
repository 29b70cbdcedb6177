// The binary-data test, the byte-order-mark test and the hex view of a byte range on arbitrary
// data: held against plain byte-by-byte answers, including data that crosses the 5001 bytes
// the binary test looks at.
#include "FuzzCheck.h"

#include "core/DataClassification.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype InspectedBytes = 5001;

bool hasMark(const QByteArray &bytes)
{
    return bytes.size() >= 5
        && (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF")
            || bytes.startsWith("\xFF\xFE") || bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)));
}

bool isBinary(const QByteArray &bytes)
{
    if (hasMark(bytes))
        return false;
    const qsizetype n = std::min(bytes.size(), InspectedBytes);
    for (qsizetype i = 0; i < n; ++i) {
        if (uchar(bytes[i]) < 8)
            return true;
    }
    return false;
}

void checkClassified(const QByteArray &bytes)
{
    const ByteBuffer buffer = makeBuffer(bytes);
    FUZZ_CHECK(DataClassification::HasBOM(buffer) == hasMark(bytes));
    const bool binary = DataClassification::IsBinaryData(buffer);
    FUZZ_CHECK(binary == isBinary(bytes));
    // Nothing behind the inspected bytes changes the answer.
    if (bytes.size() >= InspectedBytes) {
        const QByteArray longer = bytes + QByteArray(8, '\0') + bytes;
        FUZZ_CHECK(DataClassification::IsBinaryData(makeBuffer(longer)) == binary);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    // Mostly positions near the data, sometimes any at all.
    const auto position = [&provider] {
        return provider.ConsumeBool() ? provider.ConsumeIntegral<qint64>()
                                      : provider.ConsumeIntegralInRange<qint64>(-8, 8192);
    };
    const qint64 count = position();
    const qint64 offset = position();
    const std::string rest = provider.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));

    // No buffer is text without a mark, and has no bytes to show.
    FUZZ_CHECK(!DataClassification::IsBinaryData(nullptr));
    FUZZ_CHECK(!DataClassification::HasBOM(nullptr));
    FUZZ_CHECK(DataClassification::GetBytesAsHex(nullptr, count, offset).isEmpty());

    checkClassified(bytes);
    // The same data with the 5001-byte limit falling inside it: plain text before it.
    const qsizetype lead = std::max<qsizetype>(InspectedBytes - bytes.size() / 2, 0);
    checkClassified(QByteArray(lead, 'a') + bytes);

    // Positions offset to count - 1 that lie in the buffer, as upper-case digit pairs.
    const qint64 first = std::clamp<qint64>(offset, 0, bytes.size());
    const qint64 end = std::clamp<qint64>(count, first, bytes.size());
    const QByteArray expected = bytes.mid(first, end - first).toHex().toUpper();
    FUZZ_CHECK(DataClassification::GetBytesAsHex(makeBuffer(bytes), count, offset)
               == QString::fromLatin1(expected));
    return 0;
}
