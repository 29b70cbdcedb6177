// CRC-32 at each level of folding the processor has gives zlib's digest, wherever the bytes
// start.
#include "FuzzCheck.h"

#include "core/Crc32.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    for (const Crc32::Level level :
         { Crc32::Level::Pclmul, Crc32::Level::Vpclmul256, Crc32::Level::Vpclmul512 }) {
        // Levels this processor lacks are skipped, so on older hardware a run may check nothing.
        if (!Crc32::supports(level))
            continue;
        // Each start from 0 up to 63 shifts where the bytes begin in memory, and the folding must
        // not depend on that. There are fewer starts when the input is shorter, and none when it
        // is empty.
        for (qsizetype start = 0; start < std::min<qsizetype>(input.size(), 64); ++start) {
            const QByteArrayView part = input.sliced(start);
            const auto expected = quint32(
                crc32_z(0, reinterpret_cast<const Bytef *>(part.data()), z_size_t(part.size())));
            FUZZ_CHECK(Crc32::compute(part, level) == expected);
        }
    }
    return 0;
}
