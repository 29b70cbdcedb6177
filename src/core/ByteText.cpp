#include "ByteText.h"

#include "HexDigits.h"

#include <algorithm>

QString ByteText::show(unsigned char byte)
{
    if (byte >= 0x20 && byte <= 0x7E)
        return QString(QLatin1Char(char(byte)));
    constexpr const char *digits = HexDigits::Upper;
    const QChar escaped[] = { QLatin1Char('\\'), QLatin1Char('x'), QLatin1Char(digits[byte >> 4]),
                              QLatin1Char(digits[byte & 0x0F]) };
    return QString(escaped, 4);
}

QString ByteText::characterAt(QByteArrayView text, qsizetype at)
{
    if (at < 0 || at >= text.size())
        return QString();
    const auto lead = static_cast<unsigned char>(text[at]);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead < 0x80 || lead > 0xF4 || at + length > text.size())
        return show(lead);
    const QString character = QString::fromUtf8(text.sliced(at, length));
    const bool pair = character.size() == 2 && character[0].isHighSurrogate();
    if (character.size() != 1 && !pair)
        return show(lead);
    const char32_t codePoint
        = pair ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
    if (codePoint == 0xFFFD || !QChar::isPrint(codePoint))
        return show(lead);
    return character;
}

qsizetype ByteText::characterIndex(QByteArrayView text, qsizetype at)
{
    qsizetype count = 0;
    const qsizetype end = std::min(at, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        // Every byte but a continuation byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

qsizetype ByteText::byteOrderMarkLength(QByteArrayView text)
{
    return text.startsWith(QByteArrayView("\xEF\xBB\xBF")) ? 3 : 0;
}
