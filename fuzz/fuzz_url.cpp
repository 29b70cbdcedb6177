// Percent-encoding through the dispatch: arbitrary bytes encode and decode back; any text
// decodes (the decoder never fails), and stably. The vector encoder writes what the plain loop
// writes, wherever the bytes start.
#include "CodecRoundTrip.h"
#include "FuzzCheck.h"

#include "core/UrlCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

// Unreserved characters as themselves, every other byte as "%" and two upper-case digits.
bool wellFormed(QByteArrayView bytes, QByteArrayView text)
{
    qsizetype encodedBytes = 0;
    for (qsizetype i = 0; i < text.size(); ++encodedBytes) {
        if (encodedBytes == bytes.size())
            return false;
        if (isUnreserved(text[i])) {
            ++i;
        } else if (text[i] == '%' && text.size() - i >= 3
                   && CodecRoundTrip::isUpperHexDigit(text[i + 1])
                   && CodecRoundTrip::isUpperHexDigit(text[i + 2])
                   && !isUnreserved(bytes[encodedBytes])) {
            i += 3;
        } else {
            return false;
        }
    }
    return encodedBytes == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CodecRoundTrip::Codec codec { QLatin1StringView("to_url"), QLatin1StringView("from_url"),
                                        &wellFormed, false, nullptr };
    const QByteArrayView input(data, qsizetype(size));
    CodecRoundTrip::check(codec, input);

    const UrlCodec::Level best = UrlCodec::bestLevel();
    if (best != UrlCodec::Level::Scalar) {
        for (qsizetype start = 0; start < std::min<qsizetype>(input.size(), 16); ++start) {
            const QByteArrayView part = input.sliced(start);
            FUZZ_CHECK(UrlCodec::encode(part, best)
                       == UrlCodec::encode(part, UrlCodec::Level::Scalar));
        }
    }
    return 0;
}
