// `serwer historia`: one vehicle's route from the position history, by the output's extension.
#include "history/history_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "captured_stream.h"
#include "history/history_store.h"
#include "scratch_dir.h"

namespace serwer::test {
namespace {

namespace fs = std::filesystem;

// Every position is on 2026-12-16 with a fixed unit id and longitude. The unit time runs an hour
// behind, so the point at 10:01, whose unit time is 09:01, shows that the range is checked on the
// position time.
Position At(const std::string& registration, int hour, int minute, double latitude) {
    Position position;
    position.registration = registration;
    position.unitId = "0011223344556677";
    position.positionTime = MakeDateTime(2026, 12, 16, hour, minute);
    position.unitTime = MakeDateTime(2026, 12, 16, hour - 1, minute);
    position.receivedAt = *position.positionTime;
    position.latitude = latitude;
    position.longitude = 21.0;
    position.gpsFix = true;
    return position;
}

class HistoryCommand : public ::testing::Test {
protected:
    HistoryCommand() {
        auto opened = HistoryStore::Open(dir_.path(), *MakeDateTime(2026, 12, 16, 12, 0));
        // WX1 at 08:59, 09:00, 09:30, 10:00 and 10:01, KR1 at 09:15, and a last WX1 point at
        // 10:00.
        std::vector<Position> positions = {At("WX1", 8, 59, 52.1), At("WX1", 9, 0, 52.2),
                                           At("WX1", 9, 30, 52.3), At("WX1", 10, 0, 52.4),
                                           At("WX1", 10, 1, 52.5), At("KR1", 9, 15, 50.0),
                                           At("WX1", 10, 0, 52.45)};
        // Moves the last position to 10:00:59 on both clocks. It is still inside a range ending
        // "10:00", so the end minute counts whole.
        for (const auto part : {&Position::positionTime, &Position::unitTime}) {
            positions.back().*part = *(positions.back().*part) + std::chrono::seconds(59);
        }
        opened.store.Append(positions);
    }

    int Run(const std::vector<std::string>& arguments) {
        int status = -1;
        errors_ = RunCapturing(
            [&](std::FILE* errors) { return RunHistoryCommand(arguments, errors); }, status);
        return status;
    }

    // The store's file as Open created it in dir_.
    std::string Database() const { return (dir_.path() / kHistoryFileName).string(); }
    std::string Output(const std::string& name) const { return (out_.path() / name).string(); }

    ScratchDir dir_;
    ScratchDir out_;
    std::string errors_;
};

TEST_F(HistoryCommand, WritesTheVehiclesPositionsInTheRangeBothEndsIncluded) {
    ASSERT_EQ(
        Run({Database(), "WX1", "2026-12-16 09:00", "2026-12-16 10:00", Output("trasa.geojson")}),
        0)
        << errors_;
    const std::string geojson = ReadFileBytes(Output("trasa.geojson"));
    // 09:00 and 10:00 are the ends of the range, and 10:00:59 lies in its last minute.
    for (const char* inside : {"52.2000000", "52.3000000", "52.4000000", "52.4500000"}) {
        EXPECT_NE(geojson.find(inside), std::string::npos) << inside;
    }
    // 08:59 is before the range, 10:01 after it, and 50.0 belongs to KR1.
    for (const char* outside : {"52.1000000", "52.5000000", "50.0000000"}) {
        EXPECT_EQ(geojson.find(outside), std::string::npos) << outside;
    }
    // Compared by offset in the file: the 09:00 point comes before the 10:00 one.
    EXPECT_LT(geojson.find("52.2000000"), geojson.find("52.4000000")) << "in time order";
}

TEST_F(HistoryCommand, FailuresWriteNothingAndTouchNoFile) {
    ScratchDir other;
    // A file with the history name but no database in it, in a directory of its own.
    const std::string garbage = (other.path() / kHistoryFileName).string();
    WriteFileBytes(garbage, "not a database at all, just bytes");
    const std::string range[] = {"2026-12-16 09:00", "2026-12-16 10:00"};
    // Status 2 for a command line that is wrong in form or content, 1 when the history file cannot
    // be read or the output cannot be written.
    const struct {
        const char* legend;
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {"too few words", {Database(), "WX1", range[0], range[1]}, 2},
        {"a time of another form",
         {Database(), "WX1", "16-12-2026 09:00", range[1], Output("a.gpx")},
         2},
        {"an impossible time",
         {Database(), "WX1", range[0], "2026-02-30 10:00", Output("a.gpx")},
         2},
        {"an extension of no format", {Database(), "WX1", range[0], range[1], Output("a.txt")}, 2},
        {"no history file",
         {(other.path() / "brak.sqlite").string(), "WX1", range[0], range[1], Output("a.gpx")},
         1},
        {"a damaged history file", {garbage, "WX1", range[0], range[1], Output("a.gpx")}, 1},
        {"an output directory that is missing",
         {Database(), "WX1", range[0], range[1], Output("brak/a.gpx")},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(Run(c.arguments), c.status);
        EXPECT_FALSE(errors_.empty());
    }
    // After all cases, no output file was left, whole or partial.
    EXPECT_TRUE(fs::is_empty(out_.path()));
    // Reading never moves a damaged file aside: that is the server's job.
    EXPECT_EQ(ReadFileBytes(garbage), "not a database at all, just bytes");
}

}  // namespace
}  // namespace serwer::test
