#pragma once
// Packed BCD as the units write it: two decimal digits a byte, the high digit in the high nibble.
// Page numbers (of page blocks and end blocks, of the page repeat and erase commands) are two
// such bytes holding the number's four digits: page 123 is 0x01 0x23, page 1023 is 0x10 0x23.
//
// A nibble above 9 is no digit. Bytes from a unit may hold one, so every reader says what it
// does then: the server's reading fails with ConversionError, the simulator notes a number it
// cannot read. Fields of other widths in the status record are read by BcdToNumber
// (protocol/byte_fields.h), which BcdPairToNumber shares.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace serwer {

using BcdPair = std::array<std::uint8_t, 2>;

// Whether four digits hold `number`: 0..9999.
bool FitsBcdPair(int number);

// `number` as two BCD bytes; std::invalid_argument when four digits cannot hold it.
BcdPair ToBcdPair(int number);

// The number two BCD bytes carry; nothing when a nibble is above 9.
std::optional<int> FromBcdPair(std::uint8_t high, std::uint8_t low);

// The number two BCD bytes carry; ConversionError naming the four digits read ("'001A' is not a
// valid integer value") when a nibble is above 9.
int BcdPairToNumber(std::uint8_t high, std::uint8_t low);

// 0..99 as one BCD byte; std::invalid_argument outside that range.
std::uint8_t ToBcdByte(int value);

// Packs an even count of decimal digits into BCD bytes at `out`, two digits a byte;
// std::invalid_argument for an odd count or any character that is not a decimal digit.
void PackBcdDigits(std::string_view digits, std::uint8_t* out);

}  // namespace serwer
