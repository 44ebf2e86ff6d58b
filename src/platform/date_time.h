#pragma once
// Calendar date-times of the local wall clock, to the second, and the fixed texts the system
// writes them in. No time zone is attached: "local" is whatever the machine's clock shows.
#include <chrono>
#include <optional>
#include <string>

namespace serwer {

using DateTime = std::chrono::sys_seconds;

struct DateTimeParts {
    int year = 0;
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
};

// Nothing when the values name no real calendar instant (day 0, 30 February, hour 24, ...).
std::optional<DateTime> MakeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                                     int second = 0);
std::optional<DateTime> MakeDateTime(const DateTimeParts& parts);
DateTimeParts SplitDateTime(DateTime value);

// Sunday = 1 .. Saturday = 7.
int DayOfWeekSundayFirst(DateTime value);
bool IsMidnight(DateTime value);
DateTime StartOfDay(DateTime value);

// "DD-MM-YYYY HH:MM:SS", or "DD-MM-YYYY" alone when the value falls exactly on midnight: the form
// shown to the operator and written in front of every log entry.
std::string FormatDisplayDateTime(DateTime value);
// "yyyy.mm.dd-hh:mm", the time of a position.
std::string FormatPositionTime(DateTime value);
// "yyyy_mm_dd_hh_mm_ss", the time in a data file name.
std::string FormatFileTime(DateTime value);
// `pattern` as printf takes it, given year, month, day, hour, minute and second as ints in that
// order (a pattern may stop early); for the fixed-width texts of files and exports.
std::string FormatDateTimeParts(DateTime value, const char* pattern);
// "dd/mm/yyyy hh:mm:ss", or "dd/mm/yyyy" alone at midnight: the date-times of "Aktualne.txt".
std::string FormatStateFileDateTime(DateTime value);
// "yyyy_mm_", the start of the names of a month's data files.
std::string FormatFileMonth(int year, int month);
// "yyyy-MM-dd  hh:mm:ss", the window's clock.
std::string FormatClockTime(DateTime value);

}  // namespace serwer
