// The simulator's command line: the unit's clock runs in UTC, so the default time is UTC now.
#include "unit-sim/cli/arguments.h"

#include <gtest/gtest.h>

#include <chrono>

namespace serwer::unit_sim::cli {
namespace {

TEST(SimulatorArguments, DefaultUnitTimeIsUtcNow) {
    using namespace std::chrono;
    // 2026-07-31 23:59:30 UTC: summer, and the last minute of a month in UTC.
    const sys_seconds now =
        sys_days(year(2026) / July / 31) + hours(23) + minutes(59) + seconds(30);
    const Command command = ParseCommandLine({"status"}, now);
    const UnitTime& time = command.unit.status.time;
    EXPECT_EQ(time.year, 26);
    EXPECT_EQ(time.month, 7);
    EXPECT_EQ(time.day, 31);
    EXPECT_EQ(time.hour, 23);
    EXPECT_EQ(time.minute, 59);
    EXPECT_NE(HelpText("status").find("UTC"), std::string::npos);
}

}  // namespace
}  // namespace serwer::unit_sim::cli
