/*
 * Each function checks a whole buffer against one encoding's rules and returns false at the first
 * byte that breaks them; none keeps any state. recognize runs the checks in a fixed order and
 * returns the first kind that passes, so that order decides between buffers that several encodings
 * accept.
 */
#pragma once

// Whole-buffer statements of the text-encoding rules, kept plain so that tests can hold the
// program's recogniser, and the windows that show what it recognises, against them.

#include "core/TextEncoding.h"

#include <QByteArray>

namespace reference {

using Kind = TextEncoding::Kind;
using Order = TextEncoding::ByteOrder;

inline bool utf8(const QByteArray &b)
{
    qsizetype i = 0;
    const qsizetype n = b.size();
    auto at = [&](qsizetype k) {
        return uchar(b[k]);
    };
    while (i < n) {
        const uchar c = at(i);
        int need;
        // lo and hi bound only the first continuation byte, and later ones must lie in 0x80–0xBF.
        // E0 and F0 raise the floor to refuse overlong forms, ED caps at 0x9F to refuse
        // surrogates, and F4 caps at 0x8F to stay within U+10FFFF.
        uchar lo = 0x80, hi = 0xBF;
        if (c < 0x80)
            need = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            need = 1;
        else if (c == 0xE0)
            need = 2, lo = 0xA0;
        else if (c == 0xED)
            need = 2, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF)
            need = 2;
        else if (c == 0xF0)
            need = 3, lo = 0x90;
        else if (c == 0xF4)
            need = 3, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3)
            need = 3;
        else
            return false;
        // With no continuation bytes this never fails, since i < n. Otherwise it fails when the
        // last continuation byte would lie past the end: n = 3, i = 1, need = 2 gives 3 >= 3.
        if (i + need >= n + (need ? 0 : 1))
            return false;
        for (int k = 1; k <= need; ++k) {
            const uchar d = at(i + k);
            if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF))
                return false;
        }
        i += need + 1;
    }
    return true;
}

inline bool utf16(const QByteArray &b, bool big)
{
    if (b.size() % 2)
        return false;
    bool pending = false;
    for (qsizetype i = 0; i < b.size(); i += 2) {
        const int u = big ? uchar(b[i]) << 8 | uchar(b[i + 1]) : uchar(b[i + 1]) << 8 | uchar(b[i]);
        const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
        // A low surrogate is accepted only right after a high one, and a high one must be followed
        // by a low one.
        if (pending != low)
            return false;
        pending = high;
    }
    // A buffer that ends on a high surrogate is refused.
    return !pending;
}

inline bool utf32(const QByteArray &b, bool big)
{
    if (b.size() % 4)
        return false;
    for (qsizetype i = 0; i < b.size(); i += 4) {
        quint32 u = 0;
        for (int k = 0; k < 4; ++k)
            u |= quint32(uchar(b[i + k])) << (big ? 24 - 8 * k : 8 * k);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            return false;
    }
    return true;
}

inline bool ansi(const QByteArray &b)
{
    for (char c : b) {
        const uchar u = uchar(c);
        if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D)
            return false;
    }
    return true;
}

inline TextEncoding recognize(const QByteArray &b)
{
    // An empty buffer passes here and is reported as Utf8.
    if (utf8(b))
        return TextEncoding(Kind::Utf8);
    // Valid UTF-32 behind its mark comes before every UTF-16 reading.
    if (b.startsWith(QByteArray::fromHex("0000FEFF")) && utf32(b, true))
        return TextEncoding(Kind::Utf32, Order::BigEndian);
    if (b.startsWith(QByteArray::fromHex("FFFE0000")) && utf32(b, false))
        return TextEncoding(Kind::Utf32, Order::LittleEndian);
    if (b.startsWith(QByteArray::fromHex("FEFF")) && utf16(b, true))
        return TextEncoding(Kind::Utf16, Order::BigEndian);
    if (b.startsWith(QByteArray::fromHex("FFFE")) && utf16(b, false))
        return TextEncoding(Kind::Utf16, Order::LittleEndian);
    // An even-length buffer without a broken surrogate pair passes both UTF-16 checks, so the
    // unmarked UTF-32 checks below are reached only when both of these fail.
    if (utf16(b, true))
        return TextEncoding(Kind::Utf16, Order::BigEndian);
    if (utf16(b, false))
        return TextEncoding(Kind::Utf16, Order::LittleEndian);
    if (utf32(b, true))
        return TextEncoding(Kind::Utf32, Order::BigEndian);
    if (utf32(b, false))
        return TextEncoding(Kind::Utf32, Order::LittleEndian);
    if (ansi(b))
        return TextEncoding(Kind::Ansi);
    // Reached only when the buffer holds one of the five bytes that ansi refuses.
    return TextEncoding(Kind::Ascii);
}

} // namespace reference
