#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>

#include <optional>

// The promises every codec of the dispatch keeps, checked on one arbitrary input the way the
// program reaches the codecs: through their selectors.
class CodecRoundTrip
{
public:
    // Whether a text is in the exact form the encoder promises for these bytes.
    using FormCheck = bool (*)(QByteArrayView bytes, QByteArrayView text);
    // What a plain, byte-by-byte reading of the codec's rules makes of a text: its bytes, or
    // nothing for a text the decoder must refuse.
    using Reference = std::optional<QByteArray> (*)(QByteArrayView text);

    struct Codec
    {
        QLatin1StringView encoder; // e.g. "to_hex"
        QLatin1StringView decoder; // e.g. "from_hex"
        FormCheck wellFormed;
        bool decoderMayFail; // false for codecs that take any text
        Reference reference; // none where the decoder is such a plain reading itself
    };

    // Taking the input as bytes: encoding them gives a well-formed text that decodes back to
    // them. Taking it as text: decoding either fails with no bytes or gives bytes that survive
    // encoding and decoding again unchanged, and are those of the reference.
    static void check(const Codec &codec, QByteArrayView input);

    // The digits every encoder here writes its hex in.
    static bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
    // The whitespace the Base64 and hex decoders skip.
    static bool isSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    // The text without a UTF-8 byte-order mark in front, which the Base64 and hex decoders skip.
    static QByteArrayView withoutMark(QByteArrayView text)
    {
        return text.startsWith("\xEF\xBB\xBF") ? text.sliced(3) : text;
    }
};
