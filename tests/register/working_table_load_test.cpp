/*
 * Checks LoadWorkingTable, which takes the table lock, reads Aktualne.txt from the given directory
 * into the WorkingTable and reports an outcome with counts. Before loading, it removes leftover
 * temporary files of an interrupted save. If the lock stays busy past the polling attempts, it
 * gives up without reading. A damaged file is copied aside under a time-stamped name and logged
 * once in err.txt in the current directory, and its good lines are still loaded. SaveWorkingTable
 * writes the files the tests load, and a fixed clock makes every time-stamped name predictable.
 */
#include "register/working_table_load.h"

#include <unistd.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/cp1250.h"
#include "platform/safe_replace.h"
#include "register/current_state_file.h"
#include "scratch_dir.h"
#include "short_timings.h"

namespace serwer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Log files land in the current directory: run inside the scratch directory, then go back.
class InDirectory {
public:
    // Records the current directory before switching, so the destructor can restore it even when
    // an assertion ends the test early.
    explicit InDirectory(const fs::path& dir) : previous_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~InDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

// Polls the lock every 2 ms, up to attempts times, which bounds the wait at about attempts × 2 ms.
Timings ShortTimings(int attempts) {
    Timings timings = test::ShortTimings();
    timings.lockPollInterval = 2ms;
    timings.lockPollAttempts = attempts;
    return timings;
}

// The fixed time becomes the suffix uszkodzony-2011_03_14_09_05_07 of a kept-aside copy and the
// first line of the err.txt entry.
const ManualClock kClock(*MakeDateTime(2011, 3, 14, 9, 5, 7));

TEST(LoadWorkingTable, LoadsAWholeFileOrNothingWhenThereIsNone) {
    test::ScratchDir dir;
    InDirectory inside(dir.path());
    TableLock lock;
    EXPECT_EQ(LoadWorkingTable(lock, dir.path().string(), ShortTimings(3), kClock).outcome,
              WorkingTableLoadOutcome::NoFile);

    {
        WorkingTable table;
        table.FindOrAppend("GD1").przebieg = 10;
        table.FindOrAppend("GD2");
        SaveWorkingTable(table, dir.path().string());
    }
    // A save cut short by a killed process leaves its temporary file; the start-up removes it
    // and nothing else, not even an operator's copy whose name looks alike.
    const std::string stale = "Aktualne.txt" + std::string(kReplacementMarker) + "Ab12Cd";
    test::WriteFileBytes(dir.path() / stale, "partial");
    test::WriteFileBytes(dir.path() / "Aktualne.txt.kopia1", "kept");
    test::WriteFileBytes(dir.path() / "Aktualne.txt.uszkodzony-2011_03_14_09_05_07", "kept");
    const auto report = LoadWorkingTable(lock, dir.path().string(), ShortTimings(3), kClock);
    EXPECT_FALSE(fs::exists(dir.path() / stale));
    EXPECT_TRUE(fs::exists(dir.path() / "Aktualne.txt.kopia1"));
    EXPECT_TRUE(fs::exists(dir.path() / "Aktualne.txt.uszkodzony-2011_03_14_09_05_07"));
    EXPECT_EQ(report.outcome, WorkingTableLoadOutcome::Loaded);
    EXPECT_EQ(report.rowsLoaded, 2u);
    EXPECT_FALSE(lock.LockBusy());
    EXPECT_EQ(lock.Take()->Find("GD1")->przebieg, 10);
    // A clean load writes no log.
    EXPECT_FALSE(fs::exists(dir.path() / "err.txt"));
}

TEST(LoadWorkingTable, GivesUpWhenTheLockStaysBusyAndLoadsWhenItFrees) {
    test::ScratchDir dir;
    InDirectory inside(dir.path());
    {
        WorkingTable table;
        table.FindOrAppend("GD1");
        SaveWorkingTable(table, dir.path().string());
    }
    TableLock lock;
    TableGuard held = lock.Take();
    const auto started = std::chrono::steady_clock::now();
    // Five attempts 2 ms apart leave four pauses, hence at least 8 ms before LockBusy is returned.
    // The held table stays empty because nothing was read.
    EXPECT_EQ(LoadWorkingTable(lock, dir.path().string(), ShortTimings(5), kClock).outcome,
              WorkingTableLoadOutcome::LockBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 8ms);  // it did poll, not just peek
    EXPECT_TRUE(held->Empty());

    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        held.Release();
    });
    // With 5000 attempts the load keeps polling past the 20 ms the releaser sleeps, then takes the
    // freed lock and loads.
    const auto report = LoadWorkingTable(lock, dir.path().string(), ShortTimings(5000), kClock);
    releaser.join();
    EXPECT_EQ(report.outcome, WorkingTableLoadOutcome::Loaded);
    EXPECT_EQ(lock.Take()->Size(), 1u);
}

TEST(LoadWorkingTable, DamagedFileIsKeptAsideLoggedOnceAndItsGoodLinesLoaded) {
    test::ScratchDir dir;
    InDirectory inside(dir.path());
    // The file is stored in code page 1250, and Włączony must come back as UTF-8 after loading.
    const std::string damaged = Utf8ToCp1250(
        "\"Nazwa\";\"Przebieg\";\"Silnik\"\r\n"
        "\"GD1\";\"10\";\"Włączony\"\r\n"
        "\"GD2\";\"dziesięć\";\r\n"  // not a number
        "\"GD3\r\n"                  // cut short
        "\"GD1\";\"11\";\r\n"        // the same vehicle again
        "\"GD4\";\"40\";\r\n");
    test::WriteFileBytes(dir.path() / "Aktualne.txt", damaged);

    TableLock lock;
    const auto report = LoadWorkingTable(lock, dir.path().string(), ShortTimings(3), kClock);
    EXPECT_EQ(report.outcome, WorkingTableLoadOutcome::Damaged);
    // Of five data lines, GD1 and GD4 load. The bad number, the cut line and the repeated GD1 are
    // skipped, and the first GD1 wins, so its mileage stays 10.
    EXPECT_EQ(report.rowsLoaded, 2u);
    EXPECT_EQ(report.linesSkipped, 3u);
    const fs::path kept = dir.path() / "Aktualne.txt.uszkodzony-2011_03_14_09_05_07";
    EXPECT_EQ(fs::path(report.keptAsidePath), kept);
    EXPECT_EQ(test::ReadFileBytes(kept), damaged);
    {
        TableGuard guard = lock.Take();
        EXPECT_EQ(guard->Find("GD1")->silnik, "Włączony");
        EXPECT_EQ(guard->Find("GD1")->przebieg, 10);
        EXPECT_EQ(guard->Find("GD4")->przebieg, 40);
        // The first save replaces the file; the original stays where it was kept.
        SaveWorkingTable(guard.Table(), dir.path().string());
    }
    EXPECT_EQ(test::ReadFileBytes(kept), damaged);

    const std::string log = test::ReadFileBytes(dir.path() / "err.txt");
    // The entry starts with the clock's time and a bare newline, names the kept copy once and ends
    // with CRLF.
    EXPECT_EQ(log.rfind("14-03-2011 09:05:07\n", 0), 0u) << log;
    const std::string keptName = "Aktualne.txt.uszkodzony-2011_03_14_09_05_07";
    EXPECT_NE(log.find(keptName), std::string::npos) << log;
    EXPECT_EQ(log.find(keptName), log.rfind(keptName));  // one entry
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");

    // A second damaged load in the same second does not overwrite the first kept copy.
    TableLock another;
    test::WriteFileBytes(dir.path() / "Aktualne.txt", damaged);
    const auto again = LoadWorkingTable(another, dir.path().string(), ShortTimings(3), kClock);
    // The kept name is already taken, so -2 is appended rather than overwriting the first copy.
    EXPECT_EQ(fs::path(again.keptAsidePath), dir.path() / (keptName + "-2"));
}

}  // namespace
}  // namespace serwer
