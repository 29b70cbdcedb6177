#include "Base64Codec.h"

#include "LargeAllocation.h"

#include "ByteText.h"

#include <QtEndian>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr qsizetype bytesPerLine = Base64Codec::LineLength / 4 * 3;

// Two output characters for every 12 input bits: half the lookups of a 6-bit table.
constexpr std::array<std::array<char, 2>, 4096> makePairTable()
{
    std::array<std::array<char, 2>, 4096> table {};
    for (int i = 0; i < 4096; ++i)
        table[i] = { alphabet[i >> 6], alphabet[i & 0x3F] };
    return table;
}
constexpr auto pairTable = makePairTable();

// The class of each input character for decoding: its 6-bit value, or one of these.
constexpr uint8_t isSpace = 64;
constexpr uint8_t isPad = 65;
constexpr uint8_t isBad = 66;

constexpr std::array<uint8_t, 256> makeValueTable()
{
    std::array<uint8_t, 256> table {};
    for (auto &v : table)
        v = isBad;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
    for (unsigned char c : { ' ', '\t', '\n', '\v', '\f', '\r' })
        table[c] = isSpace;
    table['='] = isPad;
    return table;
}
constexpr auto valueTable = makeValueTable();

// The value of a character already shifted to its place in a 4-character group; anything
// that is not an alphabet character sets a bit above the 24 value bits, so one OR of four
// lookups both decodes a group and tells whether it was clean.
constexpr uint32_t notInGroup = 0x01000000;
constexpr std::array<uint32_t, 256> makeShiftedTable(int shift)
{
    std::array<uint32_t, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = valueTable[c] < 64 ? uint32_t(valueTable[c]) << shift : notInGroup;
    return table;
}
constexpr auto shifted18 = makeShiftedTable(18);
constexpr auto shifted12 = makeShiftedTable(12);
constexpr auto shifted6 = makeShiftedTable(6);
constexpr auto shifted0 = makeShiftedTable(0);

inline char *encodeGroup(const unsigned char *in, char *out)
{
    const uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
    std::memcpy(out, pairTable[v >> 12].data(), 2);
    std::memcpy(out + 2, pairTable[v & 0xFFF].data(), 2);
    return out + 4;
}

// Two groups at once from one 8-byte load, of which it encodes the first 6 bytes.
inline char *encodeTwoGroups(const unsigned char *in, char *out)
{
    const uint64_t v = qFromBigEndian<quint64>(in) >> 16;
    std::memcpy(out, pairTable[(v >> 36) & 0xFFF].data(), 2);
    std::memcpy(out + 2, pairTable[(v >> 24) & 0xFFF].data(), 2);
    std::memcpy(out + 4, pairTable[(v >> 12) & 0xFFF].data(), 2);
    std::memcpy(out + 6, pairTable[v & 0xFFF].data(), 2);
    return out + 8;
}

inline char *putBytes(char *out, uint32_t v)
{
    out[0] = char(v >> 16);
    out[1] = char(v >> 8);
    out[2] = char(v);
    return out + 3;
}

} // namespace

QByteArray Base64Codec::encode(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return {};
    const qsizetype chars = (n + 2) / 3 * 4;
    const qsizetype lines = (chars + LineLength - 1) / LineLength;
    QByteArray result = LargeAllocation::uninitialized(chars + lines - 1);

    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = in + n;
    char *out = result.data();

    // Every line but the last is a full one.
    for (qsizetype line = 1; line < lines; ++line) {
        // 57 bytes: nine double groups, whose 8-byte loads stay inside the line, and one more.
        for (int g = 0; g < bytesPerLine / 6; ++g, in += 6)
            out = encodeTwoGroups(in, out);
        out = encodeGroup(in, out);
        in += 3;
        *out++ = '\n';
    }
    for (; end - in >= 3; in += 3)
        out = encodeGroup(in, out);
    if (end - in == 2) {
        const uint32_t v = (uint32_t(in[0]) << 8) | in[1];
        out[0] = alphabet[v >> 10];
        out[1] = alphabet[(v >> 4) & 0x3F];
        out[2] = alphabet[(v << 2) & 0x3F];
        out[3] = '=';
    } else if (end - in == 1) {
        out[0] = alphabet[in[0] >> 2];
        out[1] = alphabet[(in[0] << 4) & 0x3F];
        out[2] = '=';
        out[3] = '=';
    }
    return result;
}

DecodeResult Base64Codec::decode(QByteArrayView text)
{
    DecodeResult result;
    const qsizetype n = text.size();
    if (n == 0)
        return result;

    const auto *const begin = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *const end = begin + n;
    const unsigned char *p = begin;
    // A byte-order mark before the text (it stays in the text when a file that has one is
    // shown) is not part of the encoded data.
    p += ByteText::byteOrderMarkLength(text);
    result.bytes = LargeAllocation::uninitialized(n / 4 * 3 + 3);
    char *const outBegin = result.bytes.data();
    char *out = outBegin;

    const auto fail = [&result](QString message) {
        result.bytes.clear();
        result.error = std::move(message);
        return result;
    };
    const auto invalidCharacter = [&] {
        return fail(QStringLiteral("invalid Base64 character '%1' at position %2")
                        .arg(ByteText::characterAt(text, p - begin))
                        .arg(ByteText::characterIndex(text, p - begin)));
    };
    const auto misplacedPadding = [&](const unsigned char *at) {
        return fail(QStringLiteral("misplaced Base64 padding '=' at position %1")
                        .arg(ByteText::characterIndex(text, at - begin)));
    };

    uint32_t group = 0; // the characters of the group under way, 6 bits each
    int filled = 0; // how many of them there are
    const unsigned char *groupStart = nullptr;
    while (true) {
        // Whole clean groups, the bulk of any well-formed text; whitespace, padding and
        // errors fall through to the character-wise step below.
        if (filled == 0) {
            while (end - p >= 4) {
                const uint32_t v
                    = shifted18[p[0]] | shifted12[p[1]] | shifted6[p[2]] | shifted0[p[3]];
                if (v & notInGroup)
                    break;
                out = putBytes(out, v);
                p += 4;
            }
        }
        if (p == end)
            break;
        const uint8_t v = valueTable[*p];
        if (v < 64) {
            if (filled == 0)
                groupStart = p;
            group = (group << 6) | v;
            if (++filled == 4) {
                out = putBytes(out, group);
                filled = 0;
                group = 0;
            }
        } else if (v == isBad) {
            return invalidCharacter();
        } else if (v == isPad) {
            break;
        }
        ++p;
    }

    // Padding: only "=" and whitespace may follow the first "=", and no more "=" than the
    // unfinished group lacks (none for a finished group).
    if (p != end) {
        const unsigned char *const firstPad = p;
        const int allowed = filled == 2 ? 2 : filled == 3 ? 1 : 0;
        int pads = 0;
        for (; p != end; ++p) {
            const uint8_t v = valueTable[*p];
            if (v == isSpace)
                continue;
            if (v == isBad)
                return invalidCharacter();
            if (v < 64)
                return misplacedPadding(firstPad);
            // A lone final character is reported below as the graver fault.
            if (++pads > allowed && filled != 1)
                return misplacedPadding(p);
        }
    }

    if (filled == 1) {
        const qsizetype chars = (out - outBegin) / 3 * 4 + 1;
        return fail(QStringLiteral("invalid Base64 length (%1 characters without whitespace "
                                   "and padding): lone final character at position %2")
                        .arg(chars)
                        .arg(ByteText::characterIndex(text, groupStart - begin)));
    }
    if (filled == 2) {
        *out++ = char(group >> 4);
    } else if (filled == 3) {
        *out++ = char(group >> 10);
        *out++ = char(group >> 2);
    }
    result.bytes.truncate(out - outBegin);
    return result;
}
