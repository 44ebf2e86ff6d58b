/*
 * Converts between integers and packed BCD bytes, two decimal digits a byte. ToBcdPair and
 * ToBcdByte throw std::invalid_argument on values they cannot hold. FromBcdPair reports a nibble
 * above 9 as an empty optional. BcdPairToNumber hands the same case on as the ConversionError of
 * BcdToNumber.
 */
#include "protocol/bcd.h"

#include <stdexcept>
#include <string>

#include "protocol/byte_fields.h"

namespace serwer {
namespace {

constexpr int kMaxBcdPair = 9999;

}  // namespace

bool FitsBcdPair(int number) {
    return number >= 0 && number <= kMaxBcdPair;
}

BcdPair ToBcdPair(int number) {
    if (!FitsBcdPair(number)) {
        throw std::invalid_argument("four-digit number out of range: " + std::to_string(number));
    }
    // The hundreds and the last two digits go to separate bytes: 1023 gives ToBcdByte(10) = 0x10
    // and ToBcdByte(23) = 0x23.
    return {ToBcdByte(number / 100), ToBcdByte(number % 100)};
}

std::optional<int> FromBcdPair(std::uint8_t high, std::uint8_t low) {
    int number = 0;
    for (const std::uint8_t byte : {high, low}) {
        const int tens = byte >> 4;
        const int ones = byte & 0x0F;
        if (tens > 9 || ones > 9) {
            return std::nullopt;
        }
        // Each byte adds two digits: 0x10 then 0x23 gives 0 * 100 + 10 = 10, then 10 * 100 + 23 =
        // 1023.
        number = number * 100 + tens * 10 + ones;
    }
    return number;
}

int BcdPairToNumber(std::uint8_t high, std::uint8_t low) {
    const std::uint8_t bytes[] = {high, low};
    // Four hex digits from position 1 are read as decimal, so a nibble A-F reaches
    // ParseDecimalDigits and throws instead of giving a value.
    return int(BcdToNumber(bytes, 1, 4));
}

std::uint8_t ToBcdByte(int value) {
    if (value < 0 || value > 99) {
        throw std::invalid_argument("BCD byte out of range: " + std::to_string(value));
    }
    return std::uint8_t((value / 10) << 4 | (value % 10));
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
        // Bytes of earlier pairs are already written when a later pair throws; "0123" fills two
        // bytes, 0x01 and 0x23, and `out` must hold half as many bytes as there are digits.
        out[i / 2] = std::uint8_t((high - '0') << 4 | (low - '0'));
    }
}

}  // namespace serwer
