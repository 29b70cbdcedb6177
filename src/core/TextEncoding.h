#pragma once

#include <QString>

#include <optional>

// One of the five text encodings Vexlor shows text in, with the byte order that UTF-16 and
// UTF-32 are read and written in. The byte order means nothing for the other three.
class TextEncoding
{
public:
    enum class Kind { Utf8, Utf16, Utf32, Ansi, Ascii };
    enum class ByteOrder { BigEndian, LittleEndian };

    TextEncoding(Kind kind = Kind::Utf8, ByteOrder byteOrder = ByteOrder::BigEndian)
        : mKind(kind)
        , mByteOrder(byteOrder)
    {
    }

    Kind kind() const { return mKind; }
    ByteOrder byteOrder() const { return mByteOrder; }

    // The name the status footer shows: "UTF8", "UTF16", "UTF32", "ANSI" or "ASCII".
    QString label() const;

    bool operator==(const TextEncoding &other) const = default;

    // The encoding a footer menu name stands for, compared without regard to letter case
    // ("Ansi" is ANSI; UTF16 is taken as big-endian). Nothing for an unknown name.
    static std::optional<TextEncoding> fromName(const QString &name);

private:
    Kind mKind;
    ByteOrder mByteOrder;
};
