#include "ByteCountText.h"

#include <cmath>

namespace {

QString groupedThousands(qint64 value)
{
    QString digits = QString::number(value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

} // namespace

QString ByteCountText::Format(qint64 n)
{
    if (n < 0)
        n = 0;
    if (n == 1)
        return QStringLiteral("1 byte");
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" bytes");
    // Rounded to the nearest whole kibibyte, halves away from zero: 1536 bytes read "2 Kb".
    const qint64 kib = std::llround(static_cast<double>(n) / 1024.0);
    return groupedThousands(kib) + QStringLiteral(" Kb");
}
