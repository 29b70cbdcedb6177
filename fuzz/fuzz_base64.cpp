// Base64 through the dispatch: arbitrary bytes encode to MIME lines and back; arbitrary text
// decodes stably or fails cleanly.
#include "CodecRoundTrip.h"

#include "core/Base64Codec.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
        || c == '/';
}

// Groups of four characters, "=" only to pad the last one, lines of exactly 76 characters
// but the last, "\n" between lines and none at the end.
bool wellFormed(QByteArrayView bytes, QByteArrayView text)
{
    const qsizetype characters = (bytes.size() + 2) / 3 * 4;
    const qsizetype padding = (3 - bytes.size() % 3) % 3;
    qsizetype seen = 0;
    qsizetype column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            if (column != Base64Codec::LineLength || i + 1 == text.size())
                return false;
            column = 0;
            continue;
        }
        if (column == Base64Codec::LineLength)
            return false;
        const bool isPadding = seen >= characters - padding;
        if (isPadding ? c != '=' : !inAlphabet(c))
            return false;
        ++seen;
        ++column;
    }
    return seen == characters;
}

// Whitespace skipped; alphabet characters, then at most the "=" the last group lacks; no lone
// final character. Qt decodes what is left.
std::optional<QByteArray> reference(QByteArrayView text)
{
    QByteArray kept;
    for (char c : CodecRoundTrip::withoutMark(text)) {
        if (!CodecRoundTrip::isSpace(c))
            kept += c;
    }
    qsizetype characters = 0;
    while (characters < kept.size() && inAlphabet(kept[characters]))
        ++characters;
    const qsizetype padding = kept.size() - characters;
    const qsizetype lacking = (4 - characters % 4) % 4;
    if (characters % 4 == 1 || padding > lacking || kept.count('=') != padding)
        return std::nullopt;
    return QByteArray::fromBase64(kept);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CodecRoundTrip::Codec codec { QLatin1StringView("to_base64"),
                                        QLatin1StringView("from_base64"), &wellFormed, true,
                                        &reference };
    CodecRoundTrip::check(codec, QByteArrayView(data, qsizetype(size)));
    return 0;
}
