#pragma once
// Packed BCD as the unit writes it: two decimal digits a byte, the high nibble first. Numbers of
// the page commands and end blocks travel as two such bytes ("%.4d", 0x01 0x23 is 123).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace serwer::unit_sim {

// 0..99 as one BCD byte; std::invalid_argument outside that range.
std::uint8_t ToBcdByte(int value);

// 0..9999 as two BCD bytes; std::invalid_argument outside that range.
std::array<std::uint8_t, 2> ToBcdPair(int number);

// Two BCD bytes as a number; nothing when a nibble is above 9.
std::optional<int> FromBcdPair(std::uint8_t high, std::uint8_t low);

// Packs an even count of decimal digits into BCD bytes at `out`; std::invalid_argument on any
// other character.
void PackBcdDigits(std::string_view digits, std::uint8_t* out);

}  // namespace serwer::unit_sim
