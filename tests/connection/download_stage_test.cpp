/*
 * Tests the download stage of a unit connection. The fixture starts the server and turns on
 * receiving afterwards, so StartReading must come before any unit connects. Simulated units
 * connect either in the foreground through Send or in the background through UnitInBackground, and
 * most of them share one seeded memory image. Each reading is judged by the requests the unit
 * recorded, the vehicle's row, the log files, and the .sve data files, whose contents are checked
 * with the external unzip tool.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "server_fixture.h"
#include "unit-sim/unit_memory.h"
#include "unit-sim/unit_socket.h"
#include "unit_in_background.h"
#include "wait_until.h"

namespace serwer::test {
namespace {

namespace fs = std::filesystem;
using unit_sim::SessionEnd;

// Returns true when needle occurs anywhere in haystack.
bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Runs the command through the shell and collects all of its standard output. When status is
// given, it receives the raw value returned by pclose, and 0 means the command exited with 0.
std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    const int rc = ::pclose(pipe);
    if (status != nullptr) {
        *status = rc;
    }
    return out;
}

// The search is recursive, so .sve files inside unit subdirectories are also found.
std::vector<fs::path> DataFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().extension() == ".sve") {
            files.push_back(entry.path());
        }
    }
    return files;
}

class DownloadStage : public ServerFixture {
protected:
    // receiveData is switched on after the server has started.
    void StartReading(ServerConfig config = {}) {
        StartServer(std::move(config));
        core_->Options().receiveData = true;
    }

    // Every unit built here shares memory_, so a stored reading can be compared with
    // MemoryBytes().
    unit_sim::UnitOptions ReadingUnit(const std::string& registration) {
        auto unit = Unit(registration);
        unit.memory = memory_;
        return unit;
    }

    // Returns the pages from 0 to kPageCount-1 concatenated in order, which are the bytes a
    // complete reading should store.
    static std::string MemoryBytes(const unit_sim::UnitMemory& memory) {
        std::string bytes;
        for (int page = 0; page < kPageCount; ++page) {
            const auto data = memory.Page(page);
            bytes.append(data.begin(), data.end());
        }
        return bytes;
    }
    std::string MemoryBytes() const { return MemoryBytes(*memory_); }

    // The SOURCE entry of the one data file whose name starts with `registration`.
    std::string DataFileSource(const std::string& registration) {
        std::string source;
        int found = 0;
        for (const fs::path& file : DataFiles(dir_.path())) {
            if (file.filename().string().rfind(registration, 0) == 0) {
                int status = -1;
                RunCommand("unzip -tq '" + file.string() + "'", &status);
                EXPECT_EQ(status, 0) << file;
                source = RunCommand("unzip -p '" + file.string() + "' SOURCE");
                ++found;
            }
        }
        EXPECT_EQ(found, 1) << registration;
        return source;
    }

    // Whether the vehicle has its row in "Aktualne.txt" on disk.
    bool InCurrentStateFile(const std::string& registration) const {
        return Contains(ReadFileBytes(CurrentStateFilePath(dir_.path().string())),
                        "\n\"" + registration + "\";");
    }

    std::shared_ptr<const unit_sim::UnitMemory> memory_ =
        std::make_shared<unit_sim::UnitMemory>(unit_sim::UnitMemory::FromSeed(7));
};

TEST_F(DownloadStage, FullReadingIsStoredCountedAndErased) {
    StartReading();
    auto unit = ReadingUnit("WX12345");
    unit.download.damagedPages = {5, 700};
    const auto result = Send(unit);
    ASSERT_TRUE(result.Completed()) << result.error;
    // Damaged pages 5 and 700 are each requested again once, and the erase names number 1023.
    ASSERT_EQ(result.downloadRequests.size(), 1u);
    EXPECT_EQ(result.repeatRequests, (std::vector<int>{5, 700}));
    EXPECT_EQ(result.eraseNumbers, (std::vector<int>{1023}));

    const auto files = DataFiles(dir_.path());
    ASSERT_EQ(files.size(), 1u);
    int status = -1;
    RunCommand("unzip -tq '" + files[0].string() + "'", &status);
    EXPECT_EQ(status, 0);
    const std::string source = RunCommand("unzip -p '" + files[0].string() + "' SOURCE");
    EXPECT_TRUE(source == MemoryBytes()) << "the data file differs from the unit's memory";

    const VehicleRow row = Row("WX12345");
    EXPECT_EQ(row.licznikOdczytow, 1);
    ASSERT_TRUE(row.odczyt.has_value());
    EXPECT_EQ(row.probaOdczytu, row.odczyt);
    EXPECT_TRUE(Contains(Log("log.txt"), "Mam potwierdzenie skasowania.\r\n"));
    // The repeated page number is written with four digits, so 700 appears as 0700.
    EXPECT_TRUE(Contains(Log("log.txt"), "Repeta strony : 0700\r\n"));
    EXPECT_TRUE(Contains(Log("WX12345log.txt"), "pytamy licencj\xB9 : WX12345"));
    EXPECT_TRUE(
        Contains(Log("WX12345log.txt"), "WX12345zapisano 262144 bajtow danych w pliku sve"));
    EXPECT_TRUE(Contains(Log("surowe.txt"), "WX12345:"));

    // The reading is done for today: the next connection only reports.
    const auto again = Send(ReadingUnit("WX12345"));
    EXPECT_FALSE(again.DownloadRequested());
}

TEST_F(DownloadStage, NoEraseWhenTheOperatorDoesNotWantIt) {
    StartReading();
    // With erasing turned off, the reading is still stored and counted, but no erase is sent.
    core_->Options().eraseAfterRead = false;
    const auto result = Send(ReadingUnit("WX1"));
    EXPECT_TRUE(result.eraseNumbers.empty());
    EXPECT_EQ(Row("WX1").licznikOdczytow, 1);
}

// A single end block and two differing end blocks are both logged as data without the closing
// mark. Two matching end blocks followed by the unit closing are logged as a broken connection.
TEST_F(DownloadStage, IncompleteDownloadsStoreNothing) {
    StartReading();
    struct Case {
        const char* registration;
        std::vector<int> endBlocks;
        const char* err2Line;
    } cases[] = {
        {"ONCE", {1023}, "ONCE dane odebrane nie maja DCBA "},
        {"DIFFER", {1023, 1022}, "DIFFER dane odebrane nie maja DCBA "},
        {"CLOSED", {1023, 1023}, "CLOSED przerwane polaczenie "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registration);
        auto unit = ReadingUnit(c.registration);
        unit.download.endBlocks = c.endBlocks;
        // The unit hangs up right after its end blocks, so the server never receives a complete
        // download.
        unit.closeAfterEndBlocks = true;
        const auto result = Send(unit);
        EXPECT_TRUE(result.DownloadRequested());
        EXPECT_TRUE(Contains(Log("err2.txt"), c.err2Line));
        EXPECT_EQ(Row(c.registration).licznikOdczytow, 0);
        EXPECT_FALSE(Row(c.registration).odczyt.has_value());
        // Every case leaves no data file, a count of 0 and no reading time, but the attempt time
        // is set.
        EXPECT_TRUE(Row(c.registration).probaOdczytu.has_value());  // the attempt is stamped
    }
    EXPECT_TRUE(DataFiles(dir_.path()).empty());
}

TEST_F(DownloadStage, UnwritableDataFileCountsNothingAndErasesNothing) {
    ServerConfig config;
    config.clock = &clock_;
    // The fixture's clock fixes the timestamp in the data file's name, so the blocking directory
    // below takes that exact name.
    StartReading(std::move(config));
    // A directory where the data file should go makes the write fail.
    fs::create_directory(dir_.path() / "WX123452011_03_15_14_05_09.sve");

    const auto result = Send(ReadingUnit("WX12345"));
    EXPECT_TRUE(result.DownloadRequested());
    EXPECT_TRUE(result.eraseNumbers.empty());
    EXPECT_EQ(Row("WX12345").licznikOdczytow, 0);
    EXPECT_FALSE(Row("WX12345").odczyt.has_value());
    EXPECT_TRUE(Contains(Log("err2.txt"), "WX12345 nie zapisano pliku sve : "));
    // The failed write still leaves the lock, as the lock log shows.
    EXPECT_TRUE(Contains(Log("lock.txt"), "WX12345 wyjscie z blokady"));
}

TEST_F(DownloadStage, PageRepeats) {
    StartReading();
    // A page that stays damaged is asked for twice; after its third reception it is no longer
    // wanted and the reading is stored with what came.
    auto damaged = ReadingUnit("KR1");
    damaged.download.damagedPages = {3};
    damaged.keepDamaged = true;
    auto result = Send(damaged);
    EXPECT_EQ(result.repeatRequests, (std::vector<int>{3, 3}));
    EXPECT_EQ(Row("KR1").licznikOdczytow, 1);

    // A unit that does not answer a repeat runs into the deadline: nothing stored or erased, and
    // the lock is left without having been entered after the analysis.
    auto silent = ReadingUnit("KR2");
    silent.download.damagedPages = {4};
    silent.answerPageRepeats = false;
    result = Send(silent);
    // KR2 never answers its repeat request. It gets no erase, no data file and a count of 0, so
    // the only data file is the one from KR1.
    EXPECT_EQ(result.repeatRequests, (std::vector<int>{4}));
    EXPECT_TRUE(result.eraseNumbers.empty());
    EXPECT_EQ(DataFiles(dir_.path()).size(), 1u);
    EXPECT_EQ(Row("KR2").licznikOdczytow, 0);
    const std::string lock = Log("lock.txt");
    // Offset 20 falls inside the 22-character phrase, so the search below cannot find the same
    // first entry again and finds only a second one.
    const std::string kr2 = lock.substr(lock.find("KR2 wejscie do blokady") + 20);
    EXPECT_EQ(kr2.find("KR2 wejscie do blokady"), std::string::npos);
    EXPECT_NE(kr2.find("KR2 wyjscie z blokady"), std::string::npos);
}

// A raw socket sends a status record, waits for the server's reply, and then streams 64 KiB chunks
// until the server stops taking them or 20 seconds pass. The server cuts the download off.
TEST_F(DownloadStage, EndlessDownloadIsCutOff) {
    StartReading();
    unit_sim::UnitSocket socket;
    ASSERT_EQ(socket.Connect("127.0.0.1", core_->Port(), std::chrono::seconds(2)), "");
    const auto deadline = unit_sim::SteadyClock::now() + std::chrono::seconds(20);
    auto status = Unit("FLOOD").status;
    ASSERT_EQ(socket.SendAll(unit_sim::BuildStatusWire(status), deadline), "");
    std::string received;
    std::string error;
    ASSERT_EQ(socket.Receive(received, deadline, error), unit_sim::UnitSocket::Arrival::kBytes);
    const std::string chunk(64 * 1024, '\x55');
    while (socket.SendAll(chunk, deadline).empty() && unit_sim::SteadyClock::now() < deadline) {
    }
    EXPECT_TRUE(Contains(Log("err2.txt"), "FLOOD dane odebrane przekraczaj\xB9"));
    EXPECT_EQ(Row("FLOOD").licznikOdczytow, 0);
}

TEST_F(DownloadStage, FailedSaveLeavesNoAttemptStamp) {
    StartReading();
    // A directory in the place of "Aktualne.txt" makes every save fail.
    const fs::path blocker = dir_.path() / "Aktualne.txt";
    fs::create_directory(blocker);
    auto result = Send(ReadingUnit("WX1"));
    EXPECT_FALSE(result.DownloadRequested());
    EXPECT_TRUE(Contains(Log("err2.txt"), "WX1 nie zapisano Aktualne.txt : "));
    // A failed save does not stamp the attempt, so the next connection asks for a reading again.
    EXPECT_FALSE(Row("WX1").probaOdczytu.has_value()) << "the reading would be lost for an hour";

    // Once the disk takes the file again, the next connection reads at once.
    fs::remove(blocker);
    result = Send(ReadingUnit("WX1"));
    EXPECT_TRUE(result.DownloadRequested());
    EXPECT_EQ(Row("WX1").licznikOdczytow, 1);
}

// In service mode a plain file sits where the unit's directory would be. Only the reading is lost:
// the row is still kept and saved, and no attempt time is set.
TEST_F(DownloadStage, UnitDirectoryThatCannotBeMadeCostsOnlyTheReading) {
    ServerConfig config;
    config.serviceMode = true;
    StartReading(std::move(config));
    // A file in the place of the unit's directory (its identifier's 16 digits).
    WriteFileBytes(dir_.path() / "0011223344556677", "");
    const auto result = Send(ReadingUnit("SV1"));
    EXPECT_FALSE(result.DownloadRequested());
    EXPECT_EQ(Row("SV1").nazwa, "SV1");
    EXPECT_TRUE(InCurrentStateFile("SV1"));
    EXPECT_TRUE(Contains(Log("err2.txt"), "SV1 Blad przy tworzeniu katalogu licencji : "));
    EXPECT_FALSE(Row("SV1").probaOdczytu.has_value());
}

TEST_F(DownloadStage, ReadingsRunSideBySide) {
    ServerConfig config;
    config.timings = ShortTimings();
    config.timings.beforePageRepeat = std::chrono::milliseconds(300);
    config.timings.beforeErase = std::chrono::milliseconds(300);
    StartReading(std::move(config));
    const auto memoryA = std::make_shared<unit_sim::UnitMemory>(unit_sim::UnitMemory::FromSeed(1));
    const auto memoryB = std::make_shared<unit_sim::UnitMemory>(unit_sim::UnitMemory::FromSeed(2));
    auto unitA = Unit("WA1");
    unitA.memory = memoryA;
    unitA.download.damagedPages = {5, 700};
    auto unitB = Unit("WB2");
    unitB.memory = memoryB;
    unitB.download.damagedPages = {9, 1000};
    // Changes byte 7 of B's identifier, so the two units do not share one identifier.
    unitB.status.unitId[7] = 2;

    // Both units connect in the background. Result() waits for each one, and the readings run at
    // the same time.
    UnitInBackground a(unitA);
    UnitInBackground b(unitB);
    const auto resultA = a.Result();
    const auto resultB = b.Result();
    WaitUntilNoConnections();

    ASSERT_TRUE(resultA.Completed()) << resultA.error;
    ASSERT_TRUE(resultB.Completed()) << resultB.error;
    EXPECT_EQ(resultA.repeatRequests, (std::vector<int>{5, 700}));
    EXPECT_EQ(resultB.repeatRequests, (std::vector<int>{9, 1000}));
    EXPECT_EQ(resultA.eraseNumbers, (std::vector<int>{1023}));
    EXPECT_EQ(resultB.eraseNumbers, (std::vector<int>{1023}));
    // Each data file holds its own unit's memory: the two readings never mixed.
    EXPECT_TRUE(DataFileSource("WA1") == MemoryBytes(*memoryA));
    EXPECT_TRUE(DataFileSource("WB2") == MemoryBytes(*memoryB));
    EXPECT_EQ(Row("WA1").licznikOdczytow, 1);
    EXPECT_EQ(Row("WB2").licznikOdczytow, 1);
    // Each reading's repeats came while the other one was still before its erase: neither
    // waited for the other's pauses.
    EXPECT_LT(a.When("page repeat request"), b.When("erase command"));
    EXPECT_LT(b.When("page repeat request"), a.When("erase command"));
}

TEST_F(DownloadStage, StatusRecordIsStoredWhileReadingsWait) {
    ServerConfig config;
    config.timings = ShortTimings();
    config.timings.beforePageRepeat = std::chrono::milliseconds(1500);
    config.timings.eraseDeadline = std::chrono::milliseconds(1500);
    StartReading(std::move(config));

    // A reading in the pause before its page repeat.
    auto repeating = ReadingUnit("REP1");
    repeating.download.damagedPages = {5};
    UnitInBackground inPause(repeating);
    ASSERT_TRUE(inPause.WaitForEvent("sent pages"));
    auto first = Unit("ST1");
    first.status.unitId[7] = 11;
    ASSERT_TRUE(unit_sim::SimulatedUnit(first).Run().Completed());
    EXPECT_TRUE(WaitUntil([&] { return InCurrentStateFile("ST1"); }));
    EXPECT_FALSE(inPause.Saw("page repeat request")) << "the record waited for the reading";

    // A reading that waits for an erase answer that never comes.
    auto erasing = ReadingUnit("ERA1");
    erasing.status.unitId[7] = 12;
    // ERA1 never answers the erase and keeps the connection open, so a second status record must
    // be saved while ERA1 is still waiting.
    erasing.eraseAnswer.reset();
    erasing.closeAfterErase = false;
    UnitInBackground inEraseWait(erasing);
    ASSERT_TRUE(inEraseWait.WaitForEvent("erase command"));
    auto second = Unit("ST2");
    second.status.unitId[7] = 13;
    ASSERT_TRUE(unit_sim::SimulatedUnit(second).Run().Completed());
    EXPECT_TRUE(WaitUntil([&] { return InCurrentStateFile("ST2"); }));
    EXPECT_FALSE(inEraseWait.Done()) << "the record waited for the erase answer";

    EXPECT_TRUE(inPause.Result().Completed());
    inEraseWait.Result();
    WaitUntilNoConnections();
    EXPECT_EQ(Row("REP1").licznikOdczytow, 1);
    // Counted before the erase, which then ran out of time.
    EXPECT_EQ(Row("ERA1").licznikOdczytow, 1);
}

// The connection, repeat and erase deadlines are 5 minutes, and the chosen pause is 2 minutes.
// Only StopServer can end the reading inside 10 seconds, and the unit gives up after 1 minute if
// it is not closed.
TEST_F(DownloadStage, StopEndsReadingsInTheirPauses) {
    using std::chrono::seconds;
    struct Case {
        const char* legend;
        bool pauseBeforeRepeat;  // else the pause before the erase
    } cases[] = {
        {"pause before a page repeat", true},
        {"pause before the erase", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        ServerConfig config;
        config.timings = ShortTimings();
        config.timings.connectionDeadline = std::chrono::minutes(5);
        config.timings.pageRepeatDeadline = std::chrono::minutes(5);
        config.timings.eraseDeadline = std::chrono::minutes(5);
        (c.pauseBeforeRepeat ? config.timings.beforePageRepeat : config.timings.beforeErase) =
            std::chrono::minutes(2);
        StartReading(std::move(config));
        auto unit = ReadingUnit(c.pauseBeforeRepeat ? "PAUSE1" : "PAUSE2");
        unit.sessionTimeout = std::chrono::minutes(1);
        if (c.pauseBeforeRepeat) {
            unit.download.damagedPages = {5};
        }
        UnitInBackground reading(unit);
        ASSERT_TRUE(reading.WaitForEvent("sent pages"));
        // The erase pause begins once the reading is counted.
        if (!c.pauseBeforeRepeat) {
            ASSERT_TRUE(WaitUntil([&] { return Row("PAUSE2").licznikOdczytow == 1; }));
        }

        const auto stopAt = std::chrono::steady_clock::now();
        core_->StopServer();
        EXPECT_LT(std::chrono::steady_clock::now() - stopAt, seconds(10));
        const auto result = reading.Result();
        EXPECT_EQ(result.end, SessionEnd::kServerClosed) << result.error;
        EXPECT_LT(std::chrono::steady_clock::now() - stopAt, seconds(10));
        // After the stop no connection is left open, and neither case reached a repeat request or
        // an erase.
        EXPECT_EQ(core_->OpenConnectionCount(), 0);
        EXPECT_TRUE(result.repeatRequests.empty());
        EXPECT_TRUE(result.eraseNumbers.empty());
    }
}

}  // namespace
}  // namespace serwer::test
