#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// CRC-32 of IEEE 802.3 (as zlib, gzip and PNG compute it).
class Crc32
{
public:
    static quint32 compute(QByteArrayView bytes);
};
