// Quoted-printable through the dispatch: arbitrary bytes encode and decode back; any text
// decodes (the decoder never fails), and stably.
#include "CodecRoundTrip.h"

#include "core/QuotedPrintableCodec.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Only printable ASCII, blanks, "=XX" escapes, soft breaks "=\n" and the data's own LF or
// CRLF; no blank at the end of a line or of the text; no line longer than 76 characters.
bool wellFormed(QByteArrayView, QByteArrayView text)
{
    const qsizetype n = text.size();
    qsizetype column = 0;
    for (qsizetype i = 0; i < n;) {
        const char c = text[i];
        qsizetype width = 1;
        if (c == '\n' || (c == '\r' && i + 1 < n && text[i + 1] == '\n')) {
            column = 0;
            i += c == '\r' ? 2 : 1;
            continue;
        }
        if (c == '=') {
            const bool softBreak = i + 1 < n && text[i + 1] == '\n';
            const bool escape = i + 2 < n && CodecRoundTrip::isUpperHexDigit(text[i + 1])
                && CodecRoundTrip::isUpperHexDigit(text[i + 2]);
            if (!softBreak && !escape)
                return false;
            width = softBreak ? 1 : 3;
        } else if (isBlank(c)) {
            if (i + 1 == n || text[i + 1] == '\n' || text[i + 1] == '\r')
                return false;
        } else if (c < 33 || c > 126) {
            return false;
        }
        column += width;
        if (column > QuotedPrintableCodec::LineLength)
            return false;
        i += width;
    }
    return true;
}

int hexValue(char c)
{
    const QByteArrayView digits("0123456789ABCDEF");
    const qsizetype upper = digits.indexOf(c);
    return upper >= 0 ? int(upper) : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "=" and two digits of either case is a byte; "=", blanks and a line break (LF or CRLF) is
// nothing; any other "=" and every other byte stays.
std::optional<QByteArray> reference(QByteArrayView text)
{
    QByteArray bytes;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != '=') {
            bytes += text[i];
            continue;
        }
        if (i + 2 < n && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && isBlank(text[j]))
            ++j;
        if (j < n && text[j] == '\n')
            i = j;
        else if (j + 1 < n && text[j] == '\r' && text[j + 1] == '\n')
            i = j + 1;
        else
            bytes += '=';
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CodecRoundTrip::Codec codec { QLatin1StringView("to_quoted"),
                                        QLatin1StringView("from_quoted"), &wellFormed, false,
                                        &reference };
    CodecRoundTrip::check(codec, QByteArrayView(data, qsizetype(size)));
    return 0;
}
