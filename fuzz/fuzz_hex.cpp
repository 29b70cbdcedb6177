// Hex through the dispatch: arbitrary bytes encode to digit pairs and back; arbitrary text
// decodes stably or fails cleanly.
#include "CodecRoundTrip.h"

#include <cctype>
#include <cstddef>
#include <cstdint>

namespace {

// Two upper-case digits per byte, nothing else.
bool wellFormed(QByteArrayView bytes, QByteArrayView text)
{
    if (text.size() != 2 * bytes.size())
        return false;
    for (char c : text) {
        if (!CodecRoundTrip::isUpperHexDigit(c))
            return false;
    }
    return true;
}

// Whitespace skipped, any other non-digit refused, digits paired; Qt decodes the pairs.
std::optional<QByteArray> reference(QByteArrayView text)
{
    qsizetype digits = 0;
    for (char c : CodecRoundTrip::withoutMark(text)) {
        if (std::isxdigit(uchar(c)))
            ++digits;
        else if (!CodecRoundTrip::isSpace(c))
            return std::nullopt;
    }
    if (digits % 2)
        return std::nullopt;
    return QByteArray::fromHex(text.toByteArray());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CodecRoundTrip::Codec codec { QLatin1StringView("to_hex"), QLatin1StringView("from_hex"),
                                        &wellFormed, true, &reference };
    CodecRoundTrip::check(codec, QByteArrayView(data, qsizetype(size)));
    return 0;
}
