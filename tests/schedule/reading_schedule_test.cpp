/*
 * Checks when a vehicle's daily reading falls due: the chosen list item gives the hour, the hour
 * and the last reading decide whether a reading is due, and at most one attempt an hour is
 * allowed. It also checks the time shown for the next planned reading.
 */
#include "schedule/reading_schedule.h"

#include <gtest/gtest.h>

namespace serwer {
namespace {

// Every test instant falls in March 2011, so only day and time vary.
DateTime At(int day, int hour, int minute = 0, int second = 0) {
    return *MakeDateTime(2011, 3, day, hour, minute, second);
}

// Item i stands for hour i + 1, so the last item, 23, wraps to hour 0, and no selection (-1) also
// means hour 0.
TEST(ReadingSchedule, ItemIndexToHour) {
    EXPECT_EQ(ReadingHourFromItemIndex(0), 1);
    EXPECT_EQ(ReadingHourFromItemIndex(2), 3);
    EXPECT_EQ(ReadingHourFromItemIndex(23), 0);  // "00"
    EXPECT_EQ(ReadingHourFromItemIndex(-1), 0);  // no item chosen
}

TEST(ReadingSchedule, DailyHourRule) {
    struct Case {
        const char* legend;
        DateTime last;
        DateTime now;
        int hour;
        bool due;
    } cases[] = {
        {"read yesterday before the hour, now just after it", At(9, 2, 59), At(10, 3, 0, 1), 3,
         true},
        {"read today exactly at the hour", At(10, 3), At(10, 3, 30), 3, false},
        {"read yesterday, hour not reached yet", At(9, 10), At(10, 2), 3, false},
        {"now exactly at the hour", At(9, 10), At(10, 3), 3, false},
        {"midnight hour, read late yesterday", At(9, 23), At(10, 0, 5), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // A reading is due only when now is strictly past today's hour and the last reading came
        // before it. For example, a reading on the 9th at 02:59 and now the 10th at 03:00:01 with
        // hour 3 is due, but now at exactly 03:00:00 is not.
        EXPECT_EQ(IsReadingDue(c.last, c.now, c.hour), c.due);
    }
}

TEST(ReadingSchedule, PlannedReadingTime) {
    // Before the hour, the planned reading is today at that hour. Past it, the planned reading
    // moves to the next day: with hour 0 at 00:05 on the 10th it becomes the 11th, shown as a date
    // alone because the time is midnight.
    EXPECT_EQ(FormatDisplayDateTime(PlannedReadingTime(At(10, 2), 3)), "10-03-2011 03:00:00");
    EXPECT_EQ(FormatDisplayDateTime(PlannedReadingTime(At(10, 0, 5), 0)), "11-03-2011");
    EXPECT_EQ(PlannedReadingTime(At(10, 3), 3), At(10, 3));  // not later than the hour: today
}

TEST(ReadingSchedule, OneAttemptAnHour) {
    const DateTime now = At(10, 12);
    VehicleRow row;
    row.probaOdczytu = now - std::chrono::minutes(59);
    // A refused check leaves the attempt time untouched.
    EXPECT_FALSE(IsReadingDueNow(row, now, 3, true));
    EXPECT_EQ(row.probaOdczytu, now - std::chrono::minutes(59));

    row.probaOdczytu = now - std::chrono::hours(1);  // exactly one hour is not enough
    EXPECT_FALSE(IsReadingDueNow(row, now, 3, true));

    row.probaOdczytu = now - std::chrono::minutes(61);
    // Once more than an hour has passed, the check is due and records now as the new attempt.
    EXPECT_TRUE(IsReadingDueNow(row, now, 3, true));
    EXPECT_EQ(row.probaOdczytu, now);
}

TEST(ReadingSchedule, ReceivingOffIsNeverDue) {
    VehicleRow row;  // never read, never tried
    // With receiving off, nothing is due even for a row never read or tried, and no attempt is
    // recorded.
    EXPECT_FALSE(IsReadingDueNow(row, At(10, 12), 3, false));
    EXPECT_FALSE(row.probaOdczytu);
    EXPECT_TRUE(IsReadingDueNow(row, At(10, 12), 3, true));
}

}  // namespace
}  // namespace serwer
