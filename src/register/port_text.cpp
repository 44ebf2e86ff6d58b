/*
 * Parses integers typed by the operator. IntegerFromText strips leading blanks and a sign, picks
 * base 16 after "$" or "0x", and builds the value digit by digit, throwing SerwerError with
 * NotAnIntegerMessage on any failure.
 */
#include "register/port_text.h"

#include <cstdint>
#include <limits>

namespace serwer {

namespace {

int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    // A letter beyond the base, such as 'a' in decimal text, is rejected here.
    return value < base ? value : -1;
}

}  // namespace

std::string NotAnIntegerMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

int IntegerFromText(std::string_view text) {
    const auto fail = [text]() { return SerwerError(NotAnIntegerMessage(text)); };
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    bool negative = false;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (!rest.empty() && rest.front() == '$') {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.remove_prefix(2);
    }
    // Blank text, or a sign or prefix with no digits after it ("-", "$", "0x"), fails.
    if (rest.empty()) {
        throw fail();
    }
    std::int64_t value = 0;
    for (const char c : rest) {
        const int digit = DigitValue(c, base);
        if (digit < 0) {
            throw fail();
        }
        value = value * base + digit;
        // Allowing one past the int maximum lets "-2147483648" through before the sign is applied.
        // The 64-bit value cannot overflow because this bound is checked after every digit.
        if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) {
            throw fail();
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
        throw fail();
    }
    return static_cast<int>(value);
}

}  // namespace serwer
