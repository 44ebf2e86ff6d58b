#include "register/current_state_saver.h"

#include <gtest/gtest.h>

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
