#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "server_fixture.h"
#include "unit-sim/unit_memory.h"
#include "unit-sim/unit_socket.h"

namespace serwer::test {
namespace {

namespace fs = std::filesystem;
using unit_sim::SessionEnd;

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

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
    void StartReading(ServerConfig config = {}) {
        StartServer(std::move(config));
        core_->Options().receiveData = true;
    }

    unit_sim::UnitOptions ReadingUnit(const std::string& registration) {
        auto unit = Unit(registration);
        unit.memory = memory_;
        return unit;
    }

    std::string MemoryBytes() const {
        std::string bytes;
        for (int page = 0; page < unit_sim::kMemoryPages; ++page) {
            const auto data = memory_->Page(page);
            bytes.append(data.begin(), data.end());
        }
        return bytes;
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
    core_->Options().eraseAfterRead = false;
    const auto result = Send(ReadingUnit("WX1"));
    EXPECT_TRUE(result.eraseNumbers.empty());
    EXPECT_EQ(Row("WX1").licznikOdczytow, 1);
}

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
        unit.closeAfterEndBlocks = true;
        const auto result = Send(unit);
        EXPECT_TRUE(result.DownloadRequested());
        EXPECT_TRUE(Contains(Log("err2.txt"), c.err2Line));
        EXPECT_EQ(Row(c.registration).licznikOdczytow, 0);
        EXPECT_FALSE(Row(c.registration).odczyt.has_value());
        EXPECT_TRUE(Row(c.registration).probaOdczytu.has_value());  // the attempt is stamped
    }
    EXPECT_TRUE(DataFiles(dir_.path()).empty());
}

TEST_F(DownloadStage, UnwritableDataFileCountsNothingAndErasesNothing) {
    ManualClock clock(*MakeDateTime(2011, 3, 15, 14, 5, 9));
    ServerConfig config;
    config.clock = &clock;
    StartReading(std::move(config));
    // A directory where the data file should go makes the write fail.
    fs::create_directory(dir_.path() / "WX123452011_03_15_14_05_09.sve");

    const auto result = Send(ReadingUnit("WX12345"));
    EXPECT_TRUE(result.DownloadRequested());
    EXPECT_TRUE(result.eraseNumbers.empty());
    EXPECT_EQ(Row("WX12345").licznikOdczytow, 0);
    EXPECT_FALSE(Row("WX12345").odczyt.has_value());
    EXPECT_TRUE(Contains(Log("err2.txt"), "WX12345 nie zapisano pliku sve : "));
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
    EXPECT_EQ(result.repeatRequests, (std::vector<int>{4}));
    EXPECT_TRUE(result.eraseNumbers.empty());
    EXPECT_EQ(DataFiles(dir_.path()).size(), 1u);
    EXPECT_EQ(Row("KR2").licznikOdczytow, 0);
    const std::string lock = Log("lock.txt");
    const std::string kr2 = lock.substr(lock.find("KR2 wejscie do blokady") + 20);
    EXPECT_EQ(kr2.find("KR2 wejscie do blokady"), std::string::npos);
    EXPECT_NE(kr2.find("KR2 wyjscie z blokady"), std::string::npos);
}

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
    EXPECT_TRUE(Contains(Log("err2.txt"), "FLOOD dane odebrane przekraczaja"));
    EXPECT_EQ(Row("FLOOD").licznikOdczytow, 0);
}

}  // namespace
}  // namespace serwer::test
