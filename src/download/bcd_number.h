#pragma once
// Numbers in the commands to the unit (page repeat, erase) travel as two BCD bytes: the number
// as four decimal digits, two digits a byte, so 123 goes as 0x01 0x23 and 1023 as 0x10 0x23.
#include <array>
#include <cstdint>
#include <string>

namespace serwer {

// The four digits of `number` with leading zeros ("%.4d"), as the logs show them. Throws
// SerwerError outside 0..9999, where four digits cannot hold the number.
std::string FourDigits(int number);

// The two BCD bytes of `number`; SerwerError outside 0..9999 rather than bytes the unit would
// misread.
std::array<std::uint8_t, 2> NumberToBcd(int number);

}  // namespace serwer
