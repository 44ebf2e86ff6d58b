#include "register/current_state_saver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "register/current_state_file.h"
#include "scratch_dir.h"

namespace serwer::test {
namespace {

VehicleRow Named(const std::string& nazwa) {
    VehicleRow row;
    row.nazwa = nazwa;
    return row;
}

std::size_t RowsInFile(const std::filesystem::path& dir) {
    std::istringstream in(ReadFileBytes(dir / "Aktualne.txt"));
    std::size_t rows = 0;
    ReadCurrentState(in, VehicleTable::Working, [&](VehicleRow&&) { ++rows; });
    return rows;
}

TEST(CurrentStateSaver, EveryWriterFindsItsChangeInTheFile) {
    ScratchDir dir;
    TableLock lock;
    CurrentStateSaver saver(lock, dir.path().string());
    constexpr int kWriters = 16;
    constexpr int kRecords = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kRecords; ++i) {
                const std::string nazwa = "W" + std::to_string(w) + "_" + std::to_string(i);
                {
                    TableGuard guard = lock.TakeForWriting();
                    guard->Append(Named(nazwa));
                }
                saver.SaveChanges();
                // Saved: the file now holds at least every row this writer has added.
                std::istringstream in(ReadFileBytes(dir.path() / "Aktualne.txt"));
                bool found = false;
                ReadCurrentState(in, VehicleTable::Working,
                                 [&](VehicleRow&& row) { found = found || row.nazwa == nazwa; });
                ASSERT_TRUE(found) << nazwa;
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(RowsInFile(dir.path()), std::size_t(kWriters * kRecords));
}

// The mileage of the one row in the file; -1 while there is none.
std::int64_t CounterInFile(const std::filesystem::path& dir) {
    std::istringstream in(ReadFileBytes(dir / "Aktualne.txt"));
    std::int64_t value = -1;
    ReadCurrentState(in, VehicleTable::Working,
                     [&](VehicleRow&& row) { value = row.przebieg.value_or(-1); });
    return value;
}

TEST(CurrentStateSaver, TheFileNeverGoesBackToAnOlderTable) {
    // Writers raise one counter, then save: grouped after the lock, or under it as after a
    // reading. Snapshots taken in one order may reach the disk in another; an older one must
    // never replace a newer one, so a reader of the file sees the counter only grow.
    ScratchDir dir;
    TableLock lock;
    CurrentStateSaver saver(lock, dir.path().string());
    lock.Take()->Append(Named("LICZNIK")).przebieg = 0;
    constexpr int kWriters = 8;
    constexpr int kRaises = 40;
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> wentBack{-1};
    std::thread reader([&] {
        std::int64_t seen = -1;
        while (!done.load()) {
            const std::int64_t now = CounterInFile(dir.path());
            if (now < seen) {
                wentBack = seen;
            }
            seen = std::max(seen, now);
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kRaises; ++i) {
                TableGuard guard = lock.TakeForWriting();
                VehicleRow* row = guard->Find("LICZNIK");
                const std::int32_t mine = row->przebieg.value_or(0) + 1;
                row->przebieg = mine;
                if ((w + i) % 3 == 0) {
                    saver.SaveLocked(guard.Table());
                    guard.Release();
                } else {
                    guard.Release();
                    saver.SaveChanges();
                }
                ASSERT_GE(CounterInFile(dir.path()), mine) << "a writer's save was undone";
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    done = true;
    reader.join();
    EXPECT_EQ(wentBack.load(), -1) << "the file went back from " << wentBack.load();
    EXPECT_EQ(CounterInFile(dir.path()), kWriters * kRaises);
}

TEST(CurrentStateSaver, FailedSaveReachesTheWriterAndALaterOneSucceeds) {
    ScratchDir dir;
    TableLock lock;
    CurrentStateSaver saver(lock, (dir.path() / "missing").string());
    lock.Take()->Append(Named("A"));
    EXPECT_THROW(saver.SaveChanges(), SerwerError);

    std::filesystem::create_directory(dir.path() / "missing");
    saver.SaveChanges();
    EXPECT_EQ(RowsInFile(dir.path() / "missing"), 1u);

    // A save made while holding the lock is never overwritten by an older table.
    {
        TableGuard guard = lock.Take();
        guard->Append(Named("B"));
        saver.SaveLocked(guard.Table());
    }
    EXPECT_EQ(RowsInFile(dir.path() / "missing"), 2u);
}

}  // namespace
}  // namespace serwer::test
