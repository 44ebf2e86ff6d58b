// A unit that resets its connection (power or coverage lost) half way through its download, on a
// page repeat, or while the server waits for its erase answer. The server notices the reset at
// once, not by a time limit, and leaves the table lock free: a unit that reported meanwhile, and
// the next unit after it, are stored and read as usual.
#include <gtest/gtest.h>

#include <future>
#include <utility>

#include "reliability_fixture.h"

namespace serwer::test {
namespace {

using unit_sim::ResetPoint;

std::size_t CountOf(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

TEST(ConnectionReset, LockIsReleasedAndTheNextUnitIsServed) {
    ServerConfig config;
    config.timings = FaultTimings();
    // Pauses before the repeat and before the erase, so that a unit that reports meanwhile comes
    // while the reading is under way.
    config.timings.beforePageRepeat = 300ms;
    config.timings.beforeErase = 300ms;
    FaultServer server(std::move(config));
    server.Core().Options().receiveData = true;
    const struct {
        const char* registration;
        ResetPoint point;
        bool readingStored;  // the data file was written before the reset
        const char* err2Line;
    } cases[] = {
        {"RST1", ResetPoint::kInDownload, false, "RST1 dane odebrane nie maja DCBA "},
        {"RST2", ResetPoint::kOnPageRepeat, false, nullptr},
        {"RST3", ResetPoint::kOnErase, true, nullptr},
    };
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registration);
        // A unit that reports while the download is under way, and one that comes after.
        const std::string waiting = std::string("WAI") + c.registration;
        const std::string next = std::string("NXT") + c.registration;
        std::future<unit_sim::UnitResult> waiter;
        auto unit = server.Unit(c.registration);
        unit.resetAt = c.point;
        unit.download.damagedPages = {5};
        unit.onEvent = [&](const unit_sim::UnitEvent& event) {
            if (event.text.rfind("download request", 0) == 0) {
                waiter = std::async(std::launch::async, [&] {
                    return unit_sim::SimulatedUnit(server.Unit(waiting)).Run();
                });
            }
        };
        const auto result = unit_sim::SimulatedUnit(unit).Run();
        ASSERT_TRUE(result.DownloadRequested());
        ASSERT_FALSE(result.events.empty());
        EXPECT_TRUE(Contains(result.events.back().text, "reset the connection"))
            << result.events.back().text;

        // Well within the 30 s limits of the repeat and the erase wait.
        const auto resetAt = std::chrono::steady_clock::now();
        ASSERT_TRUE(waiter.valid());
        const auto waited = waiter.get();
        EXPECT_TRUE(server.Settled(10s));
        EXPECT_LT(std::chrono::steady_clock::now() - resetAt, 5s);
        EXPECT_FALSE(server.Core().Lock().LockBusy());

        stored += c.readingStored;
        EXPECT_EQ(server.Row(c.registration).licznikOdczytow, c.readingStored ? 1 : 0);
        if (c.err2Line != nullptr) {
            EXPECT_TRUE(Contains(server.Log("err2.txt"), c.err2Line));
        }

        // Both others: the record stored and the memory read, repeat and erase included.
        auto following = server.Unit(next);
        following.download.damagedPages = {7};
        const auto served = server.Send(following);
        for (const auto& [registration, other] : {std::pair{waiting, waited}, {next, served}}) {
            SCOPED_TRACE(registration);
            EXPECT_TRUE(other.Completed()) << other.error;
            EXPECT_EQ(other.eraseNumbers, std::vector<int>{1023});
            EXPECT_EQ(server.Row(registration).licznikOdczytow, 1);
        }
        EXPECT_EQ(served.repeatRequests, std::vector<int>{7});
        stored += 2;
        EXPECT_EQ(FilesEndingWith(server.DataDir(), ".sve").size(), std::size_t(stored));
    }
    // The analysis and its repeats run without the lock: RST2 took it for its status only, RST3
    // also to count its reading, before the erase.
    const std::string lock = server.Log("lock.txt");
    EXPECT_EQ(CountOf(lock, "\nRST2 wejscie do blokady"), 1u);
    EXPECT_EQ(CountOf(lock, "\nRST2 wyjscie z blokady"), 1u);
    EXPECT_EQ(CountOf(lock, "\nRST3 wejscie do blokady"), 2u);
    EXPECT_EQ(CountOf(lock, "\nRST3 wyjscie z blokady"), 2u);
}

}  // namespace
}  // namespace serwer::test
