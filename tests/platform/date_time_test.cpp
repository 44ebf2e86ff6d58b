/*
 * Checks that MakeDateTime gives an empty result for impossible dates and times, and checks the
 * fixed text of each date formatter. It also covers the Sunday-first weekday number and the
 * decimal separator taken from the environment.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include "platform/number_format.h"

namespace serwer {
namespace {

TEST(DateTime, ImpossibleValuesGiveNothing) {
    EXPECT_FALSE(MakeDateTime(2011, 2, 30));
    EXPECT_FALSE(MakeDateTime(2011, 13, 1));
    EXPECT_FALSE(MakeDateTime(2011, 1, 0));
    EXPECT_FALSE(MakeDateTime(2011, 1, 1, 24, 0));
    EXPECT_FALSE(MakeDateTime(2011, 1, 1, 0, 60));
    // 2012 is a leap year, so 29 February is accepted, and so is the last second of a day.
    EXPECT_TRUE(MakeDateTime(2012, 2, 29, 23, 59, 59));
}

TEST(DateTime, Texts) {
    const auto t = *MakeDateTime(2011, 3, 14, 9, 5, 7);
    EXPECT_EQ(FormatDisplayDateTime(t), "14-03-2011 09:05:07");
    // At exactly midnight the display form drops the time and shows only the date.
    EXPECT_EQ(FormatDisplayDateTime(*MakeDateTime(2011, 3, 14)), "14-03-2011");
    EXPECT_EQ(FormatPositionTime(t), "2011.03.14-09:05");
    EXPECT_EQ(FormatFileTime(t), "2011_03_14_09_05_07");
    EXPECT_EQ(FormatFileMonth(2011, 1), "2011_01_");
    EXPECT_EQ(FormatStateFileDateTime(t), "14/03/2011 09:05:07");
    EXPECT_EQ(FormatStateFileDateTime(*MakeDateTime(2011, 3, 14)), "14/03/2011");
    EXPECT_EQ(FormatClockTime(t), "2011-03-14  09:05:07");
    // Sunday counts as 1 and Saturday as 7. 27 March 2011 was a Sunday, so the day before gives 7.
    EXPECT_EQ(DayOfWeekSundayFirst(*MakeDateTime(2011, 3, 27)), 1);  // a Sunday
    EXPECT_EQ(DayOfWeekSundayFirst(*MakeDateTime(2011, 3, 26)), 7);
}

TEST(NumberFormat, SeparatorComesFromTheEnvironmentWithoutSetlocale) {
    ::setenv("LC_ALL", "C", 1);
    InitNumberFormatFromEnvironment();
    EXPECT_EQ(DecimalSeparator(), '.');
    SetDecimalSeparator(',');
    EXPECT_EQ(DecimalSeparator(), ',');
    SetDecimalSeparator('.');
}

}  // namespace
}  // namespace serwer
