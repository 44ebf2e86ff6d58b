/*
 * Turns the operator's hour choice into a reading time. For each status record it decides whether
 * a vehicle's reading is due, and stamps the attempt time on the row when it is.
 */
#include "schedule/reading_schedule.h"

namespace serwer {

namespace {
DateTime TodayAt(DateTime now, int hour) {
    return StartOfDay(now) + std::chrono::hours(hour);
}
}  // namespace

int ReadingHourFromItemIndex(int itemIndex) {
    if (itemIndex < 0) {
        return 0;
    }
    // Index 0 gives hour 1, and index 23 wraps to 0, midnight.
    return (itemIndex + 1) % 24;
}

DateTime PlannedReadingTime(DateTime now, int readingHour) {
    DateTime planned = TodayAt(now, readingHour);
    if (now > planned) {
        planned += std::chrono::days(1);
    }
    return planned;
}

bool IsReadingDue(DateTime lastReading, DateTime now, int readingHour) {
    const DateTime planned = TodayAt(now, readingHour);
    // Both comparisons are strict: a last reading at exactly the planned time, or a now equal to
    // it, is not due.
    return planned > lastReading && now > planned;
}

bool IsReadingDueNow(VehicleRow& row, DateTime now, int readingHour, bool receiveEnabled) {
    if (!receiveEnabled) {
        return false;
    }
    bool due = !row.odczyt || IsReadingDue(*row.odczyt, now, readingHour);
    // One attempt an hour: a failed download is tried again only after more than an hour.
    if (due && row.probaOdczytu) {
        due = now - *row.probaOdczytu > std::chrono::hours(1);
    }
    if (due) {
        row.probaOdczytu = now;
    }
    return due;
}

}  // namespace serwer
