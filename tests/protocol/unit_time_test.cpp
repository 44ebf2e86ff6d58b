/*
 * Tests DecodeDateTime and DecodeUnitClock on five packed-decimal bytes: day, month, two-digit
 * year after 2000, hour and minute. DecodeUnitClock gives that clock reading as it is.
 * DecodeDateTime adds one hour in winter and two in summer, where summer runs from after 00:00 on
 * the last Sunday of March until 00:00 on the last Sunday of October, both read on the unit's
 * clock. Both throw ConversionError on a date or time that cannot exist, or on a nibble above
 * nine.
 */
#include "protocol/unit_time.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "protocol/conversion_error.h"

namespace serwer {
namespace {

using namespace std::chrono;

// Packs 0..99 as two decimal digits, so 27 gives 0x27.
std::uint8_t Bcd(int value) {
    return std::uint8_t((value / 10) << 4 | value % 10);
}

// Record bytes 4..8 for a date of the unit's clock (year after 2000).
std::array<std::uint8_t, 5> UnitBytes(int year, int month, int day, int hour, int minute) {
    return {Bcd(day), Bcd(month), Bcd(year - 2000), Bcd(hour), Bcd(minute)};
}

// Formats the value as YYYY.MM.DD-HH:MM, taking the day with floor and the time as what is left of
// it.
std::string Text(UnitDateTime value) {
    const auto day = floor<days>(value);
    const year_month_day date{day};
    const hh_mm_ss time{value - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d.%02u.%02u-%02ld:%02ld", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), long(time.hours().count()),
                  long(time.minutes().count()));
    return text;
}

TEST(DecodeDateTime, ShiftsTheUnitsWinterTime) {
    const struct {
        const char* legend;
        std::array<std::uint8_t, 5> bytes;
        std::string local;
    } cases[] = {
        {"winter", UnitBytes(2011, 3, 5, 14, 7), "2011.03.05-15:07"},
        {"summer", UnitBytes(2011, 7, 15, 10, 30), "2011.07.15-12:30"},
        {"last Sunday of March, 00:00 is winter", UnitBytes(2011, 3, 27, 0, 0), "2011.03.27-01:00"},
        {"one minute later is summer", UnitBytes(2011, 3, 27, 0, 1), "2011.03.27-02:01"},
        {"the day before, late", UnitBytes(2011, 3, 26, 23, 59), "2011.03.27-00:59"},
        {"last minute of summer", UnitBytes(2011, 10, 29, 23, 59), "2011.10.30-01:59"},
        {"last Sunday of October, 00:00 is winter", UnitBytes(2011, 10, 30, 0, 0),
         "2011.10.30-01:00"},
        {"into the next year", UnitBytes(2011, 12, 31, 23, 30), "2012.01.01-00:30"},
        {"leap day", UnitBytes(2012, 2, 29, 12, 0), "2012.02.29-13:00"},
        // 2012: the last Sundays are 25 March and 28 October.
        {"2012 summer starts", UnitBytes(2012, 3, 25, 0, 1), "2012.03.25-02:01"},
        {"2012 summer ends", UnitBytes(2012, 10, 28, 0, 0), "2012.10.28-01:00"},
        {"2012 before its October Sunday", UnitBytes(2012, 10, 27, 12, 0), "2012.10.27-14:00"},
    };
    // The shift can cross the end of a day, a month or a year: 23:30 on 31 December in winter
    // becomes 00:30 on 1 January.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(Text(DecodeDateTime(c.bytes)), c.local);
    }
}

TEST(DecodeUnitClock, GivesTheUnitsOwnClockUnshifted) {
    EXPECT_EQ(Text(DecodeUnitClock(UnitBytes(2011, 7, 15, 10, 30))), "2011.07.15-10:30");
    EXPECT_EQ(Text(DecodeUnitClock(UnitBytes(2011, 12, 31, 23, 30))), "2011.12.31-23:30");
}

TEST(DecodeDateTime, ImpossibleOrNonDecimalValuesFail) {
    const struct {
        const char* legend;
        std::array<std::uint8_t, 5> bytes;
    } cases[] = {
        {"day 0", {0x00, 0x03, 0x11, 0x12, 0x00}},
        {"month 13", {0x01, 0x13, 0x11, 0x12, 0x00}},
        {"30 February", {0x30, 0x02, 0x11, 0x12, 0x00}},
        {"29 February of a common year", {0x29, 0x02, 0x11, 0x12, 0x00}},
        {"hour 24", {0x01, 0x03, 0x11, 0x24, 0x00}},
        {"minute 60", {0x01, 0x03, 0x11, 0x12, 0x60}},
        {"letter digit in the year", {0x01, 0x03, 0x1A, 0x12, 0x00}},
        {"letter digit in the minute", {0x01, 0x03, 0x11, 0x12, 0x0F}},
    };
    // 29 February fails only in a common year like 2011, since the 2012 case above is accepted;
    // hour 24 and minute 60 are out of range rather than rolling over to the next day or hour.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_THROW(DecodeDateTime(c.bytes), ConversionError);
        EXPECT_THROW(DecodeUnitClock(c.bytes), ConversionError);
    }
}

}  // namespace
}  // namespace serwer
