/*
 * Exercises HistoryWriter, which takes positions through Add and writes them to a history file in
 * the directory its settings name; WaitUntilWritten reports whether everything queued got written
 * within a time limit. Each test builds a writer on a ManualClock fixed at kNow and adds positions
 * told apart only by mileage. It then reads the file back through a separate reading store and
 * compares the mileages. The fixture makes a scratch directory current and reads the writer's logs
 * from there, so tests can count messages in the error and main logs.
 */
#include "history/history_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp1250.h"
#include "platform/log_files.h"
#include "scratch_dir.h"
#include "wait_until.h"

namespace serwer {
namespace {

using namespace std::chrono_literals;
using test::CurrentDirectory;
using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

// Fixed instant that the manual clock starts at and that stamps most positions; the clean-up tests
// measure position ages from it.
const DateTime kNow = *MakeDateTime(2024, 5, 6, 7, 0, 0);

// Every position shares one registration and differs only in mileage, so the tests identify stored
// positions by their mileage.
Position PositionAt(DateTime time, std::int32_t mileage) {
    Position p;
    p.registration = "WX 1234";
    p.positionTime = time;
    p.receivedAt = time;
    p.mileage = mileage;
    return p;
}

std::vector<int> StoredMileages(const std::filesystem::path& directory) {
    HistoryStore store = HistoryStore::OpenForReading(directory / kHistoryFileName);
    std::vector<int> out;
    // The window reaches ten thousand days back and one day ahead. That covers the position dated
    // five thousand days back and the one added after the clock moves forward a day.
    for (const Position& p : store.Query("WX 1234", kNow - std::chrono::days(10000), kNow + 24h)) {
        out.push_back(p.mileage);
    }
    return out;
}

std::string LogText(const std::filesystem::path& directory, const std::string& file) {
    return Cp1250ToUtf8(ReadFileBytes(directory / file));
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // Searching again from one past each match also counts overlapping occurrences; an empty text
    // gives zero.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

class HistoryWriterTest : public ::testing::Test {
protected:
    // The short retry interval lets the failing-directory test see several attempts during its
    // sleeps; every writer reads time from the fixture's manual clock.
    HistoryWriterSettings Settings(std::filesystem::path directory) {
        return {.directory = std::move(directory), .retryAfter = 20ms, .clock = &clock_};
    }

    ScratchDir logs_;
    // Relies on logs_ being declared, and so built, before it, since it needs that path; the log
    // files read through logs_.path() are therefore the ones the writer writes.
    CurrentDirectory inLogs_{logs_.path()};
    ScratchDir data_;
    // Each writer is a local of a test body, so it is destroyed before this clock it points to.
    ManualClock clock_{kNow};
};

TEST_F(HistoryWriterTest, PositionsAreWrittenInTheOrderTheyCame) {
    HistoryWriter writer(Settings(data_.path()));
    for (int i = 1; i <= 500; ++i) {
        writer.Add(PositionAt(kNow, i));
    }
    // Five hundred adds from one thread must come back first to last in the order they were added.
    ASSERT_TRUE(writer.WaitUntilWritten(10s));
    const auto stored = StoredMileages(data_.path());
    ASSERT_EQ(stored.size(), 500u);
    EXPECT_EQ(stored.front(), 1);
    EXPECT_EQ(stored.back(), 500);
}

TEST_F(HistoryWriterTest, PositionsFromManyThreadsAreAllWritten) {
    HistoryWriter writer(Settings(data_.path()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&writer, t] {
            for (int i = 0; i < 100; ++i) {
                writer.Add(PositionAt(kNow, t * 100 + i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(writer.WaitUntilWritten(10s));
    // Eight threads of one hundred adds each give 800 distinct mileages, 0 to 799; only the count
    // is checked because the threads interleave.
    EXPECT_EQ(StoredMileages(data_.path()).size(), 800u);
}

TEST_F(HistoryWriterTest, UnwritableHistoryIsLoggedOnceAndTheWaitingPositionsFollowLater) {
    // A directory that does not exist yet: every attempt fails until it is made.
    const auto directory = data_.path() / "pozniej";
    HistoryWriter writer(Settings(directory));
    for (int i = 1; i <= 3; ++i) {
        writer.Add(PositionAt(kNow, i));
        std::this_thread::sleep_for(30ms);  // several failed attempts
    }
    // Nothing can be written yet, so the wait fails after 50 ms while the positions stay queued.
    EXPECT_FALSE(writer.WaitUntilWritten(50ms));
    // Many failed attempts must produce a single error entry, not one per retry.
    EXPECT_EQ(Count(LogText(logs_.path(), log_file::kErrors2), "Nie zapisano historii pozycji"), 1);

    // Once the directory exists, a later retry writes all three queued positions in their original
    // order and logs the recovery once.
    std::filesystem::create_directory(directory);
    ASSERT_TRUE(writer.WaitUntilWritten(10s));
    EXPECT_EQ(StoredMileages(directory), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Count(LogText(logs_.path(), log_file::kErrors2), "znowu si\u0119 zapisuje"), 1);
}

TEST_F(HistoryWriterTest, DamagedFileAtStartIsKeptAsideAndLogged) {
    // 4096 bytes of filler in place of the history file make it unreadable as a store.
    WriteFileBytes(data_.path() / kHistoryFileName, std::string(4096, 'x'));
    {
        HistoryWriter writer(Settings(data_.path()));
        writer.Add(PositionAt(kNow, 7));
        ASSERT_TRUE(writer.WaitUntilWritten(10s));
    }
    EXPECT_EQ(StoredMileages(data_.path()), (std::vector<int>{7}));
    const std::string log = LogText(logs_.path(), log_file::kErrors2);
    EXPECT_NE(log.find("Uszkodzona baza historii"), std::string::npos) << log;
    int keptAside = 0;
    // Exactly one file in the data directory may carry the kept-aside marker.
    for (const auto& entry : std::filesystem::directory_iterator(data_.path())) {
        keptAside += entry.path().filename().string().find(".uszkodzony-") != std::string::npos;
    }
    EXPECT_EQ(keptAside, 1);
}

TEST_F(HistoryWriterTest, DailyCleanUpRemovesWhatIsOlderThanTheDaysToKeep) {
    {
        HistoryStore store = HistoryStore::Open(data_.path(), kNow).store;
        std::vector<Position> old;
        for (int i = 1; i <= 5; ++i) {
            // Mileages 1 to 5 are three days old less a few minutes, beyond the two days kept;
            // mileage 6 is only 25 hours old.
            old.push_back(PositionAt(kNow - std::chrono::days(3) + std::chrono::minutes(i), i));
        }
        old.push_back(PositionAt(kNow - std::chrono::days(1) - 1h, 6));
        store.Append(old);
    }
    auto settings = Settings(data_.path());
    settings.keepDays = 2;
    settings.pruneBatch = 2;  // several small transactions
    HistoryWriter writer(settings);
    writer.Add(PositionAt(kNow, 7));
    ASSERT_TRUE(writer.WaitUntilWritten(10s));
    // Pruning is checked by polling rather than once, waiting until only two rows are left.
    ASSERT_TRUE(test::WaitUntil([&] { return StoredMileages(data_.path()).size() == 2; }, 10s));
    EXPECT_EQ(StoredMileages(data_.path()), (std::vector<int>{6, 7}));
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            // The five removals must be reported as one count, even with a batch size of two.
            return LogText(logs_.path(), log_file::kMain).find("Usuwamy z historii 5 pozycji") !=
                   std::string::npos;
        },
        10s));

    // The next day the position of two days back goes as well.
    clock_.Advance(std::chrono::days(1));
    // With the clock a day later, mileage 6 is 49 hours old and over the limit, while 7 is only
    // one day old and stays alongside the new 8.
    writer.Add(PositionAt(kNow + std::chrono::days(1), 8));
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return StoredMileages(data_.path()) == std::vector<int>{7, 8};
        },
        10s));
}

TEST_F(HistoryWriterTest, ZeroDaysKeepsEverything) {
    {
        HistoryStore store = HistoryStore::Open(data_.path(), kNow).store;
        // Five thousand days old, far past any positive keepDays, so only the zero setting keeps
        // it.
        const Position old = PositionAt(kNow - std::chrono::days(5000), 1);
        store.Append({&old, 1});
    }
    auto settings = Settings(data_.path());
    settings.keepDays = 0;
    HistoryWriter writer(settings);
    writer.Add(PositionAt(kNow, 2));
    ASSERT_TRUE(writer.WaitUntilWritten(10s));
    EXPECT_EQ(StoredMileages(data_.path()).size(), 2u);
}

TEST_F(HistoryWriterTest, FullQueueDropsAndCountsInsteadOfGrowing) {
    {
        // This directory does not exist, so every write fails and positions stay queued.
        auto settings = Settings(data_.path() / "brak");
        settings.queueLimit = 2;
        settings.retryAfter = 1h;  // no attempt empties the queue meanwhile
        HistoryWriter writer(settings);
        // With room for two, three of the five adds are dropped.
        for (int i = 1; i <= 5; ++i) {
            writer.Add(PositionAt(kNow, i));
        }
    }
    // The log is read only after the writer's scope has closed, so the dropped count must be
    // logged by destruction at the latest.
    EXPECT_NE(LogText(logs_.path(), log_file::kErrors2).find("pomini\u0119to 3 pozycji"),
              std::string::npos);
}

}  // namespace
}  // namespace serwer
