#include "TextEncoding.h"

QString TextEncoding::label() const
{
    switch (mKind) {
    case Kind::Utf8:
        return QStringLiteral("UTF8");
    case Kind::Utf16:
        return QStringLiteral("UTF16");
    case Kind::Utf32:
        return QStringLiteral("UTF32");
    case Kind::Ansi:
        return QStringLiteral("ANSI");
    case Kind::Ascii:
        return QStringLiteral("ASCII");
    }
    return QString();
}

std::optional<TextEncoding> TextEncoding::fromName(const QString &name)
{
    // Every label maps back to its encoding, so a name the footer once showed is always known.
    for (Kind kind : { Kind::Utf8, Kind::Utf16, Kind::Utf32, Kind::Ansi, Kind::Ascii }) {
        const TextEncoding candidate(kind);
        if (name.compare(candidate.label(), Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return std::nullopt;
}
