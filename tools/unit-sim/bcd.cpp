/*
 * Converts small decimal numbers and digit strings to packed BCD bytes, throwing
 * std::invalid_argument on input out of range. FromBcdPair goes the other way through BcdToNumber
 * and turns its ConversionError into an empty result, so callers test an optional instead of
 * catching.
 */
#include "unit-sim/bcd.h"

#include <stdexcept>
#include <string>

#include "protocol/byte_fields.h"
#include "protocol/conversion_error.h"

namespace serwer::unit_sim {

std::uint8_t ToBcdByte(int value) {
    if (value < 0 || value > 99) {
        throw std::invalid_argument("BCD byte out of range: " + std::to_string(value));
    }
    // The tens go to the high nibble and the units to the low: 47 becomes 0x47.
    return std::uint8_t((value / 10) << 4 | (value % 10));
}

std::array<std::uint8_t, 2> ToBcdPair(int number) {
    if (number < 0 || number > 9999) {
        throw std::invalid_argument("four-digit number out of range: " + std::to_string(number));
    }
    // 1234 splits into 12 and 34, giving {0x12, 0x34}.
    return {ToBcdByte(number / 100), ToBcdByte(number % 100)};
}

std::optional<int> FromBcdPair(std::uint8_t high, std::uint8_t low) {
    const std::uint8_t bytes[] = {high, low};
    try {
        return int(BcdToNumber(bytes, 1, 4));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

void PackBcdDigits(std::string_view digits, std::uint8_t* out) {
    if (digits.size() % 2 != 0) {
        throw std::invalid_argument("odd count of BCD digits");
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const char high = digits[i];
        const char low = digits[i + 1];
        if (high < '0' || high > '9' || low < '0' || low > '9') {
            throw std::invalid_argument("not a decimal digit in '" + std::string(digits) + "'");
        }
        out[i / 2] = std::uint8_t((high - '0') << 4 | (low - '0'));
    }
}

}  // namespace serwer::unit_sim
