#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>

// The promises every codec of the dispatch keeps, checked on one arbitrary input the way the
// program reaches the codecs: through their selectors.
class CodecRoundTrip
{
public:
    // Whether a text is in the exact form the encoder promises for these bytes.
    using FormCheck = bool (*)(QByteArrayView bytes, QByteArrayView text);

    struct Codec
    {
        QLatin1StringView encoder; // e.g. "to_hex"
        QLatin1StringView decoder; // e.g. "from_hex"
        FormCheck wellFormed;
        bool decoderMayFail; // false for codecs that take any text
    };

    // Taking the input as bytes: encoding them gives a well-formed text that decodes back to
    // them. Taking it as text: decoding either fails with no bytes or gives bytes that survive
    // encoding and decoding again unchanged.
    static void check(const Codec &codec, QByteArrayView input);

    // The digits every encoder here writes its hex in.
    static bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
};
