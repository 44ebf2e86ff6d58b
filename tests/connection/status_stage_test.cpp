/*
 * Drives the status stage of a real server with simulated units over loopback. It checks the
 * working table's rows, the saved Aktualne.txt, the log files and the packet count. Send waits
 * until the server has let go of every connection, so rows and logs are read only after the server
 * has finished with the unit. The cases cover well-formed and malformed records, the escaping
 * limit, the admission list and letter case, service mode, a registration that looks like a path,
 * a concurrent load, the idle limit, and stopping during the closing pause.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/tcp_connection.h"
#include "server_fixture.h"
#include "unit-sim/load_run.h"
#include "unit-sim/unit_socket.h"

namespace serwer::test {
namespace {

using unit_sim::SessionEnd;

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

using StatusStage = ServerFixture;

TEST_F(StatusStage, WellFormedRecordIsStoredSavedAndClosed) {
    StartServer();
    auto unit = Unit("WX12345");
    unit.status.speedHundredths = 12345;
    unit.status.engine = true;
    const auto result = Send(unit);
    // After a well-formed record it is the server, not the unit, that ends the session, and no
    // download is asked for.
    ASSERT_EQ(result.end, SessionEnd::kServerClosed) << result.error;
    EXPECT_FALSE(result.DownloadRequested());

    const VehicleRow row = Row("WX12345");
    EXPECT_EQ(row.nazwa, "WX12345");
    // 12345 hundredths of a km/h is shown as 123.45 Km/h.
    EXPECT_EQ(row.predkosc, "123.45 Km/h");
    EXPECT_EQ(row.silnik, "ZAŁ");
    EXPECT_EQ(row.licencja, "0011223344556677");
    // The fixture's clock reads 2011-03-15 14:05:09, and the row's description shows 15:05, one
    // hour later.
    EXPECT_EQ(row.opis, "2011.03.15-15:05");
    // The count is one more than the records taken: 2 after one record here, and 201 after 200
    // units below.
    EXPECT_EQ(core_->PacketCount(), 2);

    EXPECT_TRUE(Contains(ReadFileBytes(dir_.path() / "Aktualne.txt"), "\"WX12345\";\"Jazda\""));
    const std::string vehicleLog = Log("WX12345log.txt");
    EXPECT_TRUE(Contains(vehicleLog, "nrrej :WX12345"));
    EXPECT_TRUE(Contains(vehicleLog, "WX12345 rozlaczamy poloczenie\r\n"));
    EXPECT_TRUE(Contains(Log("log.txt"), "przychodzi pozycja \r\n"));
    EXPECT_TRUE(Contains(Log("stringi.txt"), "stary string :"));
    EXPECT_TRUE(Contains(Log("lock.txt"), "WX12345 wejscie do blokady\r\n"));
    EXPECT_TRUE(Contains(Log("lock.txt"), "WX12345 wyjscie z blokady\r\n"));
}

TEST_F(StatusStage, EscapedBytesMayAddAtMostNineBytes) {
    StartServer();
    // Nine escaped bytes are the most that is accepted; ten make the record fail.
    for (const int escaped : {9, 10}) {
        SCOPED_TRACE(escaped);
        auto unit = Unit("ESC" + std::to_string(escaped));
        unit.status.layout = StatusLayout::New;
        unit.status.time.month = 4;      // no byte of the record needs escaping
        unit.status.fuelSensorType = 0;  // but the ones patched below
        for (int i = 0; i < escaped; ++i) {
            // Each 0x1B byte is escaped on the wire and adds one byte there, so nine patches make
            // 137 wire bytes.
            unit.status.patches.emplace_back(60 + i, 0x1B);  // uninterpreted bytes
        }
        const auto result = Send(unit);
        EXPECT_EQ(result.statusWireBytes, 128u + escaped);
        // A row appears only for nine escaped bytes; with ten the record is not stored.
        EXPECT_EQ(Row(unit.status.registration).nazwa.empty(), escaped == 10);
    }
    EXPECT_TRUE(Contains(Log("stringi.txt"), "nowy string :"));
    // One count for the single stored record, plus one.
    EXPECT_EQ(core_->PacketCount(), 2);
}

TEST_F(StatusStage, RejectedTextsChangeNothing) {
    StartServer();
    // A "$" as the 128th byte on the wire of a text that carries one escaped byte ends it early.
    auto shortText = Unit("SHORT1");
    shortText.status.patches = {{60, 0x1B}, {126, '$'}};
    Send(shortText);
    EXPECT_TRUE(Contains(Log("err.txt"), "Bledna pozycja  : "));
    EXPECT_EQ(core_->PacketCount(), 1);  // not counted

    // A registration made of one repeated letter is counted and then dropped as suspect, so no row
    // remains.
    auto equalBytes = Unit("AAAAAAAA");
    Send(equalBytes);
    EXPECT_TRUE(Contains(Log("log.txt"), "wywalam podejzany wpis nrrej :AAAAAAAA"));
    EXPECT_EQ(core_->PacketCount(), 2);  // counted, then dropped
    EXPECT_EQ(RowCount(), 0u);
    // The disconnect line has no registration before it, only the leading space.
    EXPECT_TRUE(Contains(Log("log.txt"), "\n rozlaczamy poloczenie\r\n"));
}

TEST_F(StatusStage, AdmissionListAndLetterCase) {
    ServerConfig config;
    config.admissionList = AdmissionList({"WX1234", "KR1"});
    StartServer(std::move(config));
    // Both spellings match WX1234 on the admission list, and each gets its own row; WX1235 is not
    // on the list.
    Send(Unit("Wx1234"));
    Send(Unit("wx1234"));
    ::testing::internal::CaptureStderr();
    Send(Unit("WX1235"));
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(RowCount(), 2u);  // two rows that differ in letter case only
    // The error that ended the connection reaches the process's standard error.
    EXPECT_TRUE(Contains(stderrText,
                         "zakończone błędem: Samochod wyłaczony z listy samochodów "
                         "dpuszczonych :WX1235"))
        << stderrText;
    // The refused unit still enters and leaves the table lock, so both lines appear in lock.txt.
    EXPECT_TRUE(Contains(Log("err2.txt"), "WX1235 nie ma na liscie nie przetwarzamy !"));
    const std::string lock = Log("lock.txt");
    EXPECT_TRUE(Contains(lock, "WX1235 wejscie do blokady"));
    EXPECT_TRUE(Contains(lock, "WX1235 wyjscie z blokady"));
}

TEST_F(StatusStage, FailedSpeedLeavesTheRowAsItWas) {
    StartServer();
    auto good = Unit("KR1");
    good.status.speedHundredths = 500;
    Send(good);
    const VehicleRow before = Row("KR1");

    // The copy changes the mileage as well, so storing any part of the bad record would make the
    // row differ from before.
    auto bad = good;
    bad.status.mileageHundreds = 77;
    bad.status.patches = {{20, 0x0A}};  // a letter digit in the speed
    Send(bad);
    EXPECT_EQ(Row("KR1"), before);
    // Three counts for two records: the record with the bad speed was counted before its row
    // update failed.
    EXPECT_EQ(core_->PacketCount(), 3);
}

TEST_F(StatusStage, ServiceModeKeepsUnitsInTheirOwnDirectory) {
    ServerConfig config;
    config.serviceMode = true;
    StartServer(std::move(config));
    Send(Unit("KR1"));
    // In service mode a directory named after the unit's identifier is created in the data
    // directory.
    EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "0011223344556677"));
}

TEST_F(StatusStage, RegistrationCannotLeaveTheLogDirectory) {
    StartServer();
    Send(Unit("../x"));
    EXPECT_EQ(Row("../x").nazwa, "../x");  // the row keeps the text
    EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "xlog.txt"));
    // The log file name has each slash and dot replaced by an underscore, so "../x" logs to
    // ___xlog.txt in the scratch directory and nothing lands in its parent.
    EXPECT_TRUE(Contains(Log("___xlog.txt"), "nrrej :../x"));
}

TEST_F(StatusStage, ManyUnitsAtOnceAreAllStored) {
    StartServer();
    unit_sim::LoadOptions load;
    load.unit = Unit("");
    load.units = 200;
    load.concurrent = 200;
    load.registrationPrefix = "L";
    // All 200 units connect at the same time, so the server must hold 200 connections at once.
    const auto result = unit_sim::RunLoad(load);
    EXPECT_EQ(result.completed, 200) << (result.errors.empty() ? "" : result.errors.front());
    EXPECT_EQ(RowCount(), 200u);
    EXPECT_EQ(core_->PacketCount(), 201);
}

TEST_F(StatusStage, SilentConnectionIsClosedAfterTheIdleLimit) {
    ServerConfig config;
    config.timings = ShortTimings();
    // A 100 ms idle limit, and the socket below never sends anything.
    config.timings.idleLimit = std::chrono::milliseconds(100);
    StartServer(std::move(config));

    unit_sim::UnitSocket silent;
    ASSERT_EQ(silent.Connect("127.0.0.1", core_->Port(), std::chrono::seconds(2)), "");
    std::string received;
    std::string error;
    // Waits up to five seconds; the server's close shows up as either an orderly close or a reset.
    const auto arrival =
        silent.Receive(received, unit_sim::SteadyClock::now() + std::chrono::seconds(5), error);
    EXPECT_TRUE(arrival == unit_sim::UnitSocket::Arrival::kClosed ||
                arrival == unit_sim::UnitSocket::Arrival::kReset);
    EXPECT_TRUE(Contains(Log("log.txt"), "\n rozlaczamy poloczenie\r\n"));
    EXPECT_EQ(RowCount(), 0u);
}

TEST_F(StatusStage, StopEndsConnectionsInTheirClosingPause) {
    ServerConfig config;
    config.timings = ShortTimings();
    // With a 30-second closing pause, ending within five seconds shows that StopServer cuts the
    // pause short.
    config.timings.closePause = std::chrono::seconds(30);
    StartServer(std::move(config));

    auto unit = Unit("KR1");
    // Send blocks until no connection is left, so it runs on its own thread while this thread
    // stops the server.
    std::thread sender([&] { Send(unit); });
    // Once the row exists, the record has been stored and the connection is in its closing pause.
    while (RowCount() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto start = std::chrono::steady_clock::now();
    core_->StopServer();
    sender.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(core_->IsListening());
    EXPECT_EQ(core_->OpenConnectionCount(), 0);
}

}  // namespace
}  // namespace serwer::test
