/*
 * Answers the buffer questions by scanning raw bytes. IsBinaryData checks HasBOM and an absent
 * buffer first, then looks for a byte below 8 among at most 5001 bytes. GetBytesAsHex clamps the
 * requested range to the buffer and writes two upper-case digits per byte.
 */
#include "DataClassification.h"

#include "HexDigits.h"

#include <algorithm>
#include <cstring>

namespace {

// The binary-data test looks at positions 0 to 5000.
constexpr qsizetype InspectedBytes = 5001;

bool hasByteBelow8(const uchar *p, qsizetype n)
{
    // Eight bytes at a time: a byte below 8 is one whose top five bits are all clear.
    // (word - 0x08..08) & ~word & 0x80..80 is non-zero exactly when some byte is below 8.
    constexpr quint64 Ones = 0x0101010101010101ull;
    constexpr quint64 Highs = 0x8080808080808080ull;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        // Example: a byte 0x05 becomes 0xFD after the subtraction and ~0x05 is 0xFA, so both top
        // bits are set and the word is flagged; 0x41 becomes 0x39 and is not.
        if ((word - Ones * 8) & ~word & Highs)
            return true;
    }
    for (; i < n; ++i) {
        if (p[i] < 8)
            return true;
    }
    return false;
}

// Reads without a length check, so callers must supply at least as many bytes as the mark has;
// HasBOM's five-byte minimum covers every mark it passes.
bool startsWith(const QByteArray &bytes, std::initializer_list<uchar> mark)
{
    qsizetype i = 0;
    for (uchar byte : mark) {
        if (uchar(bytes[i++]) != byte)
            return false;
    }
    return true;
}

} // namespace

bool DataClassification::IsBinaryData(const ByteBuffer &buffer)
{
    if (HasBOM(buffer) || !buffer)
        return false;
    const qsizetype n = std::min(buffer->size(), InspectedBytes);
    return hasByteBelow8(reinterpret_cast<const uchar *>(buffer->constData()), n);
}

bool DataClassification::HasBOM(const ByteBuffer &buffer)
{
    if (!buffer || buffer->size() < 5)
        return false;
    const QByteArray &bytes = *buffer;
    return startsWith(bytes, { 0xEF, 0xBB, 0xBF }) || startsWith(bytes, { 0xFE, 0xFF })
        || startsWith(bytes, { 0xFF, 0xFE }) || startsWith(bytes, { 0x00, 0x00, 0xFE, 0xFF });
}

QString DataClassification::GetBytesAsHex(const ByteBuffer &buffer, qint64 count, qint64 offset)
{
    if (!buffer)
        return QString();
    // count is an end position, not a length: offset -3 and count 10 on a 6-byte buffer give
    // positions 0 to 5, which is twelve digits.
    const qint64 first = std::max<qint64>(offset, 0);
    const qint64 end = std::min<qint64>(count, buffer->size());
    if (first >= end)
        return QString();
    constexpr const char *Digits = HexDigits::Upper;
    QString text(qsizetype(end - first) * 2, Qt::Uninitialized);
    QChar *out = text.data();
    for (qint64 i = first; i < end; ++i) {
        const uchar byte = uchar(buffer->at(qsizetype(i)));
        *out++ = QLatin1Char(Digits[byte >> 4]);
        *out++ = QLatin1Char(Digits[byte & 0x0F]);
    }
    return text;
}
