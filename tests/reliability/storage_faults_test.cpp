// The server against storage that fails under it: the data directory replaced by a file, a data
// disk that fills up, a log directory that is read-only or full. Whatever fails, the server goes
// on serving units, keeps every record it took in the working table until a save can carry it,
// and never counts a reading or erases a unit without the reading's ".sve" file on disk.
#include <gtest/gtest.h>

#include <map>

#include "register/current_state_file.h"
#include "reliability_fixture.h"
#include "test_mounts.h"

namespace serwer::test {
namespace {

struct SavedState {
    CurrentStateReadReport report;
    std::map<std::string, VehicleRow> rows;
};

SavedState ReadSavedState(const fs::path& dataDir) {
    SavedState state;
    state.report = ReadCurrentStateFile(CurrentStateFilePath(dataDir.string()),
                                        VehicleTable::Working, [&state](VehicleRow&& row) {
                                            std::string key = row.nazwa;
                                            state.rows.emplace(std::move(key), std::move(row));
                                        });
    return state;
}

// The file is whole and holds exactly these vehicles.
void ExpectSavedVehicles(const fs::path& dataDir, const std::vector<std::string>& vehicles) {
    const SavedState state = ReadSavedState(dataDir);
    EXPECT_TRUE(state.report.Whole());
    std::vector<std::string> saved;
    for (const auto& [nazwa, row] : state.rows) {
        saved.push_back(nazwa);
    }
    EXPECT_EQ(saved, vehicles);
}

// A reading counts, and a unit is erased, only with its data file on disk.
void ExpectNoReadingWithoutDataFile(FaultServer& server, const std::string& registration,
                                    const unit_sim::UnitResult& result) {
    SCOPED_TRACE(registration);
    bool haveFile = false;
    for (const auto& file : FilesEndingWith(server.DataDir(), ".sve")) {
        haveFile |= file.filename().string().rfind(registration, 0) == 0;
    }
    if (!haveFile) {
        EXPECT_EQ(server.Row(registration).licznikOdczytow.value_or(0), 0);
        EXPECT_FALSE(server.Row(registration).odczyt.has_value());
        EXPECT_TRUE(result.eraseNumbers.empty());
    }
    // A failed write leaves no half-written archive behind either.
    EXPECT_TRUE(FilesEndingWith(server.DataDir(), ".tmp").empty());
}

bool IsDownloadRequest(const unit_sim::UnitEvent& event) {
    return event.text.rfind("download request", 0) == 0;
}

constexpr std::size_t kSmallDisk = 1024 * 1024;

TEST(StorageFaults, DataDirReplacedByAFile) {
    FaultServer server;
    const fs::path dataDir = server.DataDir();
    const fs::path moved = server.Scratch() / "dane.moved";
    const auto breakDataDir = [&] {
        fs::rename(dataDir, moved);
        WriteFileBytes(dataDir, "not a directory");
    };
    const auto restoreDataDir = [&] {
        fs::remove(dataDir);
        fs::rename(moved, dataDir);
    };

    EXPECT_TRUE(server.Send(server.Unit("KR1")).Completed());
    breakDataDir();
    // Every unit is still served and closed; its record waits in the working table.
    for (const char* registration : {"KR2", "KR3"}) {
        EXPECT_TRUE(server.Send(server.Unit(registration)).Completed()) << registration;
        EXPECT_EQ(server.Row(registration).nazwa, registration);
    }
    ExpectSavedVehicles(moved, {"KR1"});  // the last good save, whole
    EXPECT_TRUE(Contains(server.Log("err2.txt"), "KR3 nie zapisano Aktualne.txt : "));
    restoreDataDir();
    EXPECT_TRUE(server.Send(server.Unit("KR4")).Completed());
    ExpectSavedVehicles(dataDir, {"KR1", "KR2", "KR3", "KR4"});

    // The directory goes while a reading is under way: the status was saved, the data file is
    // not, so the reading is neither counted nor erased, and "err2.txt" says why.
    server.Core().Options().receiveData = true;
    auto reading = server.Unit("RD1");
    reading.onEvent = [&](const unit_sim::UnitEvent& event) {
        if (IsDownloadRequest(event)) {
            breakDataDir();
        }
    };
    const auto failed = server.Send(reading);
    restoreDataDir();
    EXPECT_TRUE(failed.DownloadRequested());
    EXPECT_TRUE(failed.eraseNumbers.empty());
    ExpectNoReadingWithoutDataFile(server, "RD1", failed);
    EXPECT_TRUE(Contains(server.Log("err2.txt"), "RD1 nie zapisano pliku sve : "));
    EXPECT_TRUE(Contains(server.Log("lock.txt"), "RD1 wyjscie z blokady"));

    // The next reading is stored, counted and erased as usual.
    const auto good = server.Send(server.Unit("RD2"));
    EXPECT_EQ(good.eraseNumbers, std::vector<int>{1023});
    EXPECT_EQ(server.Row("RD2").licznikOdczytow, 1);
    EXPECT_EQ(FilesEndingWith(dataDir, ".sve").size(), 1u);
}

TEST(StorageFaults, DataDiskFillsUp) {
    // Mounted before the server starts, so that its threads see the mount.
    ScratchDir scratch;
    const fs::path dataDir = scratch.path() / "dane";
    fs::create_directories(dataDir);
    std::string error;
    const auto disk = TestMount::Tmpfs(dataDir, kSmallDisk, error);
    if (!disk) {
        GTEST_SKIP() << "no small tmpfs for the data directory: " << error;
    }
    ManualClock clock(*MakeDateTime(2011, 3, 15, 14, 5, 9));
    ServerConfig config;
    config.clock = &clock;
    FaultServer server(std::move(config), dataDir);

    EXPECT_TRUE(server.Send(server.Unit("KR1")).Completed());
    // Room for the current-state file, none for a 256 KiB data file.
    disk->Fill(32 * 1024);
    server.Core().Options().receiveData = true;
    const auto noRoom = server.Send(server.Unit("RD1"));
    EXPECT_TRUE(noRoom.DownloadRequested());
    ExpectNoReadingWithoutDataFile(server, "RD1", noRoom);
    EXPECT_TRUE(Contains(server.Log("err2.txt"), "RD1 nie zapisano pliku sve : "));
    server.Core().Options().receiveData = false;
    EXPECT_TRUE(server.Send(server.Unit("KR2")).Completed());
    ExpectSavedVehicles(server.DataDir(), {"KR1", "KR2", "RD1"});

    // Full: saves fail, units are still served, the file keeps its last whole content.
    disk->Fill();
    for (const char* registration : {"KR3", "KR4"}) {
        EXPECT_TRUE(server.Send(server.Unit(registration)).Completed()) << registration;
    }
    ExpectSavedVehicles(server.DataDir(), {"KR1", "KR2", "RD1"});

    // Room again: the next save carries what came meanwhile, and RD1's reading (due again an
    // hour after the failed attempt) is stored, counted and erased.
    disk->Empty();
    clock.Advance(std::chrono::hours(2));
    server.Core().Options().receiveData = true;
    const auto retry = server.Send(server.Unit("RD1"));
    EXPECT_EQ(retry.eraseNumbers, std::vector<int>{1023});
    EXPECT_EQ(server.Row("RD1").licznikOdczytow, 1);
    EXPECT_EQ(FilesEndingWith(server.DataDir(), ".sve").size(), 1u);
    ExpectSavedVehicles(server.DataDir(), {"KR1", "KR2", "KR3", "KR4", "RD1"});
    EXPECT_TRUE(FilesEndingWith(server.DataDir(), ".tmp").empty());
}

// The log directory (the current directory) read-only, then full. A unit whose first log line
// cannot be written is closed before its record is read; on a full disk some lines still fit
// and the handling ends wherever one does not. Either way no reading counts without its data
// file, the lock is free and every connection ends; once the directory can be written, units
// are served again. Every unit here is due for a reading.
TEST(StorageFaults, LogDirectoryReadOnlyOrFull) {
    ScratchDir scratch;
    const fs::path logDir = scratch.path() / "logi";
    fs::create_directories(logDir);
    std::string error;
    const auto logDisk = TestMount::Tmpfs(logDir, 4 * kSmallDisk, error);
    if (!logDisk) {
        GTEST_SKIP() << "no small tmpfs for the log directory: " << error;
    }

    ManualClock clock(*MakeDateTime(2011, 3, 15, 14, 5, 9));
    ServerConfig config;
    config.clock = &clock;
    FaultServer server(std::move(config), scratch.path() / "dane", logDir);
    server.Core().Options().receiveData = true;

    struct Fault {
        const char* legend;
        std::function<void()> start;
        std::function<void()> end;
    } faults[] = {
        {"read-only", [&] { ASSERT_TRUE(logDisk->SetReadOnly(true)); },
         [&] { ASSERT_TRUE(logDisk->SetReadOnly(false)); }},
        {"full", [&] { logDisk->Fill(); }, [&] { logDisk->Empty(); }},
    };
    int round = 0;
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.legend);
        ++round;
        const std::string reader = "RD" + std::to_string(round);
        const std::string reporter = "KR" + std::to_string(round);
        fault.start();
        const int packets = server.Core().PacketCount();
        for (const std::string& registration : {reader, reporter}) {
            const auto result = server.Send(server.Unit(registration));
            EXPECT_TRUE(result.connected) << registration;
            ExpectNoReadingWithoutDataFile(server, registration, result);
        }
        if (std::string(fault.legend) == "read-only") {
            EXPECT_EQ(server.Core().PacketCount(), packets);  // no record was even read
        }
        fault.end();

        clock.Advance(std::chrono::hours(2));
        const auto read = server.Send(server.Unit(reader));
        EXPECT_EQ(read.eraseNumbers, std::vector<int>{1023});
        EXPECT_EQ(server.Row(reader).licznikOdczytow, 1);
        EXPECT_EQ(server.Send(server.Unit(reporter)).eraseNumbers, std::vector<int>{1023});
        EXPECT_EQ(server.Row(reporter).licznikOdczytow, 1);
        EXPECT_TRUE(Contains(server.Log(reporter + "log.txt"), "nrrej :" + reporter));
    }
    EXPECT_EQ(FilesEndingWith(server.DataDir(), ".sve").size(), 4u);
}

}  // namespace
}  // namespace serwer::test
