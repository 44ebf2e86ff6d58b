#pragma once
// Fixed-width byte fields of the unit's records as texts and numbers. Packed BCD is read by
// rendering the bytes as hexadecimal digits and reading those as a decimal number, so a nibble
// above 9 is a conversion error rather than a wrong value.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace serwer {

// The bytes up to the first zero byte, without characters up to 0x20 at either end.
std::string BytesToText(std::span<const std::uint8_t> bytes);

// Every byte as two upper-case hex digits, then `count` digits from `position` (counted from 1);
// a range beyond the digits is cut short.
std::string BytesToHex(std::span<const std::uint8_t> bytes, int position, int count);

// BytesToHex read as a decimal integer; ConversionError on a digit A-F (or no digits at all).
std::int64_t BcdToNumber(std::span<const std::uint8_t> bytes, int position, int count);

// 0x59 gives 59; ConversionError for 0x5A.
int BcdByteToNumber(std::uint8_t byte);

// A text of decimal digits only (at least one) as a number; nothing otherwise or on overflow.
std::optional<std::int64_t> ParseDecimalDigits(std::string_view digits);

}  // namespace serwer
