/*
 * Tests how a route request is read from query parameters, and which minute texts the query parser
 * accepts.
 */
#include "web/route_view.h"

#include <gtest/gtest.h>

#include "web_fixture.h"

namespace serwer::test {
namespace {

using Parameters = std::multimap<std::string, std::string>;

TEST(RouteView, RangeDefaultsToTodayAndTheLastMinuteIsWhole) {
    // With only the vehicle given, the range covers kNow's whole day, from midnight to 23:59:59.
    const auto today = std::get<RouteRequest>(ReadRouteRequest({{"pojazd", "WX 1"}}, kNow));
    EXPECT_EQ(today.registration, "WX 1");
    EXPECT_EQ(today.from, *MakeDateTime(2024, 5, 6));
    EXPECT_EQ(today.to, *MakeDateTime(2024, 5, 6, 23, 59, 59));

    const auto given = std::get<RouteRequest>(ReadRouteRequest(
        {{"pojazd", "WX"}, {"od", "2024-02-29T08:15"}, {"do", "2024-03-01T09:00"}}, kNow));
    EXPECT_EQ(given.from, *MakeDateTime(2024, 2, 29, 8, 15));
    // The end minute 09:00 becomes 09:00:59, so the whole last minute counts; the start on 29
    // February checks a leap day.
    EXPECT_EQ(given.to, *MakeDateTime(2024, 3, 1, 9, 0, 59));
}

TEST(RouteView, MinuteTexts) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"2024-05-06T12:00", true},     {"2024-05-06 12:00", false},
        {"2024-05-06T12:00:00", false}, {"2023-02-29T12:00", false},
        {"2024-05-06T24:00", false},    {"2024-5-6T1:2", false},
        {" 2024-05-06T12:0", false},    {"", false},
    };
    // Only "YYYY-MM-DDTHH:MM" with a real date and hour passes, so 2023-02-29 fails because 2023
    // is not a leap year.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseQueryMinute(c.text).has_value(), c.valid);
    }
}

}  // namespace
}  // namespace serwer::test
