#include "ByteText.h"

#include "HexDigits.h"

QString ByteText::show(unsigned char byte)
{
    if (byte >= 0x20 && byte <= 0x7E)
        return QString(QLatin1Char(char(byte)));
    constexpr const char *digits = HexDigits::Upper;
    const QChar escaped[] = { QLatin1Char('\\'), QLatin1Char('x'), QLatin1Char(digits[byte >> 4]),
                              QLatin1Char(digits[byte & 0x0F]) };
    return QString(escaped, 4);
}
