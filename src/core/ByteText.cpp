#include "ByteText.h"

#include "HexDigits.h"
#include "Utf8Scanner.h"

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
    // Well-formedness is the scanner's to judge, not the converter's: a U+FFFD that stands
    // in the text is a character like any other, while bytes the converter would turn into
    // U+FFFD are invalid.
    Utf8Scanner scanner;
    const auto lead = static_cast<unsigned char>(text[at]);
    for (qsizetype i = at; i < text.size(); ++i) {
        const Utf8Scanner::Step step = scanner.feed(static_cast<uchar>(text[i]));
        if (step == Utf8Scanner::Step::Pending)
            continue;
        if (step != Utf8Scanner::Step::Complete)
            break;
        const char32_t codePoint = scanner.codePoint();
        if (QChar::isPrint(codePoint))
            return QString::fromUcs4(&codePoint, 1);
        // An invisible character would vanish from the message, and half of it would be a
        // lie: an ASCII control shows as its byte, any other by its code point.
        if (codePoint < 0x80)
            return show(lead);
        return QStringLiteral("U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    }
    return show(lead);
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
