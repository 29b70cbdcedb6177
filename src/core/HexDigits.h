#pragma once

#include <array>
#include <cstdint>

// Hexadecimal digits as Vexlor writes them (upper case) and their values when read (either
// case), shared by everything that writes or reads hex, %XX or =XX.
namespace HexDigits {

inline constexpr char Upper[] = "0123456789ABCDEF";

inline constexpr uint8_t NotHex = 0xFF;

// The value of each byte read as a hex digit, or NotHex.
inline constexpr std::array<uint8_t, 256> Values = [] {
    std::array<uint8_t, 256> table {};
    for (auto &v : table)
        v = NotHex;
    for (int i = 0; i < 10; ++i)
        table['0' + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['A' + i] = static_cast<uint8_t>(10 + i);
        table['a' + i] = static_cast<uint8_t>(10 + i);
    }
    return table;
}();

} // namespace HexDigits
