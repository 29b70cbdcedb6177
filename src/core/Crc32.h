#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// CRC-32 of IEEE 802.3 (as zlib, gzip and PNG compute it). On x86-64 carry-less
// multiplication folds the data into wide lanes, as wide as the processor has them; the
// digest is zlib's at every level, length and alignment.
class Crc32
{
public:
    // Zlib's tables; 128-bit lanes (PCLMULQDQ); 256-bit lanes (VPCLMULQDQ with AVX2);
    // 512-bit lanes (VPCLMULQDQ with AVX-512). Each level's processor has the ones before it.
    enum class Level { Table, Pclmul, Vpclmul256, Vpclmul512 };

    static quint32 compute(QByteArrayView bytes);

    // The same digest at a given level, so that tests can hold each level against zlib. A
    // level the processor lacks is taken down to the best one it has.
    static quint32 compute(QByteArrayView bytes, Level level);

    // The level compute(bytes) uses on this processor, and whether it can run a given one.
    static Level bestLevel();
    static bool supports(Level level);
};
