/*
 * Checks the stage that copies stored status records into the sqlite history: first with a load of
 * simulated units plus one refused record, then with a history file that cannot be opened until
 * partway through the test. Each test starts the server with historyDays set to 0 through
 * StartKeepingAll. History waits for the history writer before opening the store for reading, so
 * each query sees what has been written so far.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "history/history_store.h"
#include "server_fixture.h"
#include "unit-sim/load_run.h"

namespace serwer::test {
namespace {

using namespace std::chrono_literals;

class HistoryStage : public ServerFixture {
protected:
    // The simulated units' clock says 2011: a retention of days would clear them at once.
    void StartKeepingAll() {
        ServerConfig config;
        config.historyDays = 0;
        StartServer(std::move(config));
    }
    std::vector<Position> History(const std::string& registration) {
        // Waits up to ten seconds for the writer. A failed wait is reported, but the query still
        // runs on whatever has been written.
        EXPECT_TRUE(core_->History()->WaitUntilWritten(10s));
        HistoryStore store = HistoryStore::OpenForReading(dir_.path() / kHistoryFileName);
        // The window from 2000 to 2100 takes in the simulated clock's 2011 timestamps, so every
        // row for the registration comes back.
        return store.Query(registration, *MakeDateTime(2000, 1, 1), *MakeDateTime(2100, 1, 1));
    }
};

TEST_F(HistoryStage, EveryStoredRecordReachesTheHistoryAndNoRefusedOne) {
    StartKeepingAll();
    unit_sim::LoadOptions load;
    load.unit = Unit("");
    load.units = 100;
    load.concurrent = 100;
    load.registrationPrefix = "L";
    // All 100 load units must finish before WX1 is sent, so their rows are already queued when the
    // history is read below.
    ASSERT_EQ(unit_sim::RunLoad(load).completed, 100);
    WaitUntilNoConnections();

    auto unit = Unit("WX1");
    unit.status.speedHundredths = 5000;
    Send(unit);
    unit.status.patches = {{20, 0x0A}};  // a speed that is no number: the row refuses it
    Send(unit);

    const auto positions = History("WX1");
    // Only the first WX1 record is in the history; the second, whose speed the row refused, leaves
    // nothing behind.
    ASSERT_EQ(positions.size(), 1u);
    // 5000 hundredths of a km/h is 50.00, kept as 50.
    EXPECT_EQ(positions[0].speedKmh, 50);
    EXPECT_EQ(positions[0].unitId, "0011223344556677");
    for (int i = 1; i <= 100; ++i) {
        // Load registrations are numbered from 1, and each unit sent one record.
        EXPECT_EQ(History(unit_sim::LoadRegistration("L", i)).size(), 1u) << i;
    }
}

TEST_F(HistoryStage, UnwritableHistoryNeverStopsTheCurrentStateAndCatchesUpLater) {
    // A directory where the file should be: sqlite cannot open it.
    const auto blocker = dir_.path() / kHistoryFileName;
    std::filesystem::create_directory(blocker);
    StartKeepingAll();
    Send(Unit("WX1"));
    Send(Unit("WX2"));
    // The working table takes the record even while the history cannot be opened.
    EXPECT_EQ(Row("WX2").nazwa, "WX2");
    const std::string saved = ReadFileBytes(dir_.path() / "Aktualne.txt");
    EXPECT_NE(saved.find("\"WX2\""), std::string::npos);
    const std::string errors = Log("err2.txt");
    // find equals rfind only when the text occurs at most once; the next check makes sure it
    // occurs at all.
    EXPECT_EQ(errors.find("Nie zapisano historii"), errors.rfind("Nie zapisano historii"))
        << "logged once, not per record";
    EXPECT_NE(errors.find("Nie zapisano historii"), std::string::npos);

    // With the directory gone the writer can create the file, and History waits for the records
    // held back to be written.
    std::filesystem::remove(blocker);
    EXPECT_EQ(History("WX1").size(), 1u);
    EXPECT_EQ(History("WX2").size(), 1u);
}

}  // namespace
}  // namespace serwer::test
