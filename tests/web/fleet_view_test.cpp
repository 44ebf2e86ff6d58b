/*
 * Checks how the fleet view sorts a vehicle row into a state from its last report time, its GPS
 * field and its speed text, measured against the fixture's kNow. It also checks the GeoJSON given
 * for an empty table, and the cache that serves one built answer to every browser until it is
 * older than its limit.
 */
#include "web/fleet_view.h"

#include <gtest/gtest.h>

#include "web_fixture.h"

namespace serwer::test {
namespace {

TEST(FleetView, StateOfAVehicle) {
    const struct {
        const char* legend;
        const char* opis;
        const char* gps;
        const char* predkosc;
        VehicleState state;
    } cases[] = {
        {"moving", "2024.05.06-11:58", "OK", "54.20 Km/h", VehicleState::Moving},
        {"standing", "2024.05.06-11:58", "OK", "0.40 Km/h", VehicleState::Stopped},
        {"no fix", "2024.05.06-11:58", "BRAK", "54.20 Km/h", VehicleState::NoFix},
        {"three hours ago still counts", "2024.05.06-09:00", "OK", "0.00 Km/h",
         VehicleState::Stopped},
        {"silent longer than three hours", "2024.05.06-08:59", "OK", "54.20 Km/h",
         VehicleState::Silent},
        {"silent wins over no fix", "2024.05.05-12:00", "BRAK", "54.20 Km/h", VehicleState::Silent},
        {"never heard of", "", "", "", VehicleState::Silent},
    };
    // The cases put the limit three hours before kNow: a report exactly then still counts, and one
    // a minute earlier is silent. Silence outranks a missing fix, and a row with empty fields is
    // silent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        VehicleRow row;
        row.nazwa = "WX";
        row.opis = c.opis;
        row.gps = c.gps;
        row.predkosc = c.predkosc;
        EXPECT_EQ(StateOf(row, kNow), c.state);
    }
    EXPECT_EQ(StateName(VehicleState::NoFix), "brak_gps");
}

TEST(FleetView, EmptyTableIsAnEmptyCollection) {
    EXPECT_EQ(FleetViewJson({}, kNow), "{\"type\":\"FeatureCollection\",\"features\":[\n]}\n");
}

}  // namespace
}  // namespace serwer::test

namespace serwer::test {
namespace {

TEST(FleetView, BrowsersShareOneAnswerUntilItIsTooOld) {
    TableLock lock;
    lock.Take()->Append(MovingVehicle("WX 1"));
    const ManualClock clock(kNow);
    FleetViewCache shared(lock, clock, std::chrono::hours(1));
    // The clock stands still and the limit is an hour, so the second call returns the same answer,
    // without the added vehicle.
    const auto first = shared.Json();
    lock.Take()->Append(MovingVehicle("WX 2"));
    EXPECT_EQ(shared.Json(), first);
    EXPECT_FALSE(Contains(*first, "WX 2"));

    // A zero limit rebuilds the answer on each call, so the new row shows.
    FleetViewCache fresh(lock, clock, std::chrono::milliseconds(0));
    EXPECT_TRUE(Contains(*fresh.Json(), "\"nazwa\":\"WX 2\""));
}

}  // namespace
}  // namespace serwer::test
