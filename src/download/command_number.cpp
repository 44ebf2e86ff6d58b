/*
 * Both conversions run the 0..9999 check first, so a number that does not fit throws before
 * anything is produced.
 */
#include "download/command_number.h"

#include <cstdio>

#include "platform/errors.h"

namespace serwer {
namespace {

void RequireFourDigits(int number) {
    if (!FitsBcdPair(number)) {
        throw SerwerError("Numer poza zakresem 0-9999 : " + std::to_string(number));
    }
}

}  // namespace

std::string FourDigits(int number) {
    RequireFourDigits(number);
    // After the check, four digits plus the terminator always fit.
    char digits[12];
    std::snprintf(digits, sizeof digits, "%.4d", number);
    return digits;
}

BcdPair NumberToBcd(int number) {
    RequireFourDigits(number);
    return ToBcdPair(number);
}

}  // namespace serwer
