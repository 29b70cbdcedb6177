/*
 * Checks one codec's promises on one input, reaching it through the dispatch by its selector
 * names. check round-trips the input as bytes, decodes it as text against the optional reference,
 * and round-trips any decoded bytes again. Each broken promise aborts through FUZZ_CHECK.
 */
#include "CodecRoundTrip.h"

#include "FuzzCheck.h"

#include "core/CodecDispatch.h"

#include <QString>

namespace {

void checkEncoding(const CodecRoundTrip::Codec &codec, QByteArrayView bytes)
{
    const std::optional<QByteArray> text = CodecDispatch::EncodeData(QString(codec.encoder), bytes);
    FUZZ_CHECK(text.has_value());
    FUZZ_CHECK(codec.wellFormed(bytes, *text));
    const DecodeResult back = CodecDispatch::DecodeData(QString(codec.decoder), *text);
    FUZZ_CHECK(back.ok());
    FUZZ_CHECK(back.bytes == bytes);
}

} // namespace

void CodecRoundTrip::check(const Codec &codec, QByteArrayView input)
{
    checkEncoding(codec, input);

    const DecodeResult decoded = CodecDispatch::DecodeData(QString(codec.decoder), input);
    if (codec.reference) {
        const std::optional<QByteArray> expected = codec.reference(input);
        // The decoder and the reference must agree on refusing, and on the bytes whenever the
        // reference accepts.
        FUZZ_CHECK(decoded.ok() == expected.has_value());
        FUZZ_CHECK(!expected || decoded.bytes == *expected);
    }
    if (!decoded.ok()) {
        FUZZ_CHECK(codec.decoderMayFail);
        FUZZ_CHECK(decoded.bytes.isEmpty());
        return;
    }
    // decode(encode(decode(x))) == decode(x)
    checkEncoding(codec, decoded.bytes);
}
