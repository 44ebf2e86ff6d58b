/*
 * Turns a number from 0 to 9999 into four decimal digits and packs them two per byte, the first
 * digit of each pair in the high nibble.
 */
#include "download/bcd_number.h"

#include <cstdio>

#include "platform/errors.h"

namespace serwer {

std::string FourDigits(int number) {
    if (number < 0 || number > 9999) {
        throw SerwerError("Numer poza zakresem 0-9999 : " + std::to_string(number));
    }
    char digits[12];
    std::snprintf(digits, sizeof digits, "%.4d", number);
    return digits;
}

std::array<std::uint8_t, 2> NumberToBcd(int number) {
    const std::string d = FourDigits(number);
    const auto digit = [&](std::size_t i) { return std::uint8_t(d[i] - '0'); };
    // 1234 gives {0x12, 0x34}; 42 is padded to "0042", giving {0x00, 0x42}.
    return {std::uint8_t(digit(0) << 4 | digit(1)), std::uint8_t(digit(2) << 4 | digit(3))};
}

}  // namespace serwer
