/*
 * Decodes the unit's BCD date and time into a time point with no zone. It then shifts that time to
 * local time by a fixed summer-time rule.
 */
#include "protocol/unit_time.h"

#include "protocol/byte_fields.h"
#include "protocol/conversion_error.h"

namespace serwer {

using namespace std::chrono;

namespace {

// 00:00 of the last Sunday of a 31-day month.
sys_seconds LastSundayOf(year y, month m) {
    const sys_days last{y / m / 31};
    // c_encoding counts Sunday as 0 through Saturday as 6. When the 31st is a Thursday (4), going
    // four days back gives the 27th, a Sunday. This works only for 31-day months such as March and
    // October.
    return last - days{weekday{last}.c_encoding()};
}

}  // namespace

UnitDateTime DecodeUnitClock(std::span<const std::uint8_t, 5> bytes) {
    const int day = BcdByteToNumber(bytes[0]);
    const int monthNumber = BcdByteToNumber(bytes[1]);
    // Two BCD digits cover the years 2000..2099.
    const int yearNumber = 2000 + BcdByteToNumber(bytes[2]);
    const int hour = BcdByteToNumber(bytes[3]);
    const int minute = BcdByteToNumber(bytes[4]);
    const year_month_day date{year{yearNumber}, month{unsigned(monthNumber)},
                              std::chrono::day{unsigned(day)}};
    // This catches dates such as 31 February, month 0 or day 0. Hour and minute can reach 99 in
    // BCD, so they are checked next.
    if (!date.ok()) {
        throw ConversionError("Invalid argument to date encode");
    }
    if (hour > 23 || minute > 59) {
        throw ConversionError("Invalid argument to time encode");
    }
    return sys_days{date} + hours{hour} + minutes{minute};
}

UnitDateTime DecodeDateTime(std::span<const std::uint8_t, 5> bytes) {
    return ToLocalTime(DecodeUnitClock(bytes));
}

UnitDateTime ToLocalTime(UnitDateTime value) {
    const year y = year_month_day{floor<days>(value)}.year();
    const auto summerStart = LastSundayOf(y, March);
    const auto summerEnd = LastSundayOf(y, October);
    // The strict comparisons leave both switching instants at +1 h.
    const bool summer = value > summerStart && value < summerEnd;
    return value + hours{summer ? 2 : 1};
}

}  // namespace serwer
