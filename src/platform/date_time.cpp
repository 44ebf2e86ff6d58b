/*
 * Builds, splits and formats second-precision date-times with the std::chrono calendar types.
 * MakeDateTime checks each field and then the calendar date, and SplitDateTime undoes it by
 * flooring to the day and splitting the rest into hours, minutes and seconds. Every formatter
 * splits the value first and prints the parts with snprintf; the two day-first forms leave out the
 * time at midnight.
 */
#include "platform/date_time.h"

#include <cstdio>

namespace serwer {

using namespace std::chrono;

std::optional<DateTime> MakeDateTime(int year, int month, int day, int hour, int minute,
                                     int second) {
    // Checked field by field first: chrono does not check hours at all, so hour 24 would roll into
    // the next day, and a day or month too large for the chrono types to hold would not be stored
    // as given, so date.ok() alone could not reject it.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                              std::chrono::day{unsigned(day)}};
    // Catches days past the end of their month, such as 30 February or 29 February 2023, which the
    // field ranges let through.
    if (!date.ok()) {
        return std::nullopt;
    }
    return sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
}

std::optional<DateTime> MakeDateTime(const DateTimeParts& p) {
    return MakeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

DateTimeParts SplitDateTime(DateTime value) {
    // floor rounds down rather than toward zero, so a value before 1970 still lands on its own day
    // and the time of day left over is never negative.
    const auto day = floor<days>(value);
    const year_month_day date{day};
    const hh_mm_ss time{value - day};
    return {int(date.year()),          int(unsigned(date.month())), int(unsigned(date.day())),
            int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count())};
}

int DayOfWeekSundayFirst(DateTime value) {
    // c_encoding counts Sunday as 0 through Saturday as 6; adding 1 gives 1..7.
    return int(weekday{floor<days>(value)}.c_encoding()) + 1;
}

bool IsMidnight(DateTime value) {
    return value == StartOfDay(value);
}

DateTime StartOfDay(DateTime value) {
    return floor<days>(value);
}

namespace {

// "dd?mm?yyyy hh:mm:ss" with `separator` between the parts of the date; the date alone when the
// value falls exactly on midnight.
std::string DayFirstDateTime(DateTime value, char separator) {
    const auto p = SplitDateTime(value);
    char text[32];
    // For 5 March 2024 this gives "05-03-2024" at 00:00:00 and "05-03-2024 00:00:01" one second
    // later.
    if (IsMidnight(value)) {
        std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", p.day, separator, p.month, separator,
                      p.year);
    } else {
        std::snprintf(text, sizeof text, "%02d%c%02d%c%04d %02d:%02d:%02d", p.day, separator,
                      p.month, separator, p.year, p.hour, p.minute, p.second);
    }
    return text;
}

}  // namespace

std::string FormatDisplayDateTime(DateTime value) {
    return DayFirstDateTime(value, '-');
}

std::string FormatDateTimeParts(DateTime value, const char* pattern) {
    const auto p = SplitDateTime(value);
    char text[64];
    // Arguments the pattern does not use are ignored, which lets a pattern stop after the date; a
    // text longer than 63 bytes is cut.
    std::snprintf(text, sizeof text, pattern, p.year, p.month, p.day, p.hour, p.minute, p.second);
    return text;
}

std::string FormatPositionTime(DateTime value) {
    return FormatDateTimeParts(value, "%04d.%02d.%02d-%02d:%02d");
}

std::string FormatStateFileDateTime(DateTime value) {
    return DayFirstDateTime(value, '/');
}

std::string FormatFileMonth(int year, int month) {
    char text[32];
    // For non-negative numbers, %.4d pads with zeros just as %04d does, so 2024 and 3 give
    // "2024_03_".
    std::snprintf(text, sizeof text, "%.4d_%.2d_", year, month);
    return text;
}

std::string FormatClockTime(DateTime value) {
    return FormatDateTimeParts(value, "%04d-%02d-%02d  %02d:%02d:%02d");
}

std::string FormatFileTime(DateTime value) {
    return FormatDateTimeParts(value, "%04d_%02d_%02d_%02d_%02d_%02d");
}

}  // namespace serwer
