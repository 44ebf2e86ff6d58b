// `serwer pozycje`: the fleet of a current-state file exported by the output's extension.
#include "history/fleet_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "captured_stream.h"
#include "register/current_state_file.h"
#include "scratch_dir.h"

namespace serwer::test {
namespace {

namespace fs = std::filesystem;

// Only the name and the two coordinate texts are set; each coordinate is written as Aktualne holds
// it, with seven decimals and a hemisphere letter.
VehicleRow Vehicle(const std::string& nazwa, const std::string& lat, const std::string& lon) {
    VehicleRow row;
    row.nazwa = nazwa;
    row.szerokosc = lat;
    row.dlugosc = lon;
    return row;
}

// Each test gets a fresh directory holding a saved current-state file of two vehicles, and a
// separate empty output directory whose emptiness shows that a failing run wrote nothing.
class FleetCommand : public ::testing::Test {
protected:
    FleetCommand() {
        WorkingTable table;
        table.Append(Vehicle("WX1", "52.2297000N", "21.0122000E"));
        // Markup and a quote in a southern vehicle's name, so one row tests both escaping and the
        // sign of the coordinates.
        table.Append(Vehicle("<i>&\"x", "33.8688000S", "151.2093000E"));
        SaveWorkingTable(table, dir_.path().string());
    }

    // The command's error stream is captured into errors_ and its status returned, so every case
    // can check both.
    int Run(const std::vector<std::string>& arguments) {
        int status = -1;
        errors_ = RunCapturing(
            [&](std::FILE* errors) { return RunFleetCommand(arguments, errors); }, status);
        return status;
    }

    std::string Input() const { return CurrentStateFilePath(dir_.path().string()); }
    std::string Output(const std::string& name) const { return (out_.path() / name).string(); }

    ScratchDir dir_;
    ScratchDir out_;
    std::string errors_;
};

TEST_F(FleetCommand, WritesOnePointPerVehicleInTheFormatOfTheExtension) {
    ASSERT_EQ(Run({Input(), Output("flota.geojson")}), 0) << errors_;
    const std::string geojson = ReadFileBytes(Output("flota.geojson"));
    EXPECT_NE(geojson.find("\"WX1\""), std::string::npos);
    // In JSON only the quote needs a backslash; the angle brackets and the ampersand stay as they
    // are.
    EXPECT_NE(geojson.find("\"<i>&\\\"x\""), std::string::npos) << "the registration stays text";
    EXPECT_NE(geojson.find("-33.8688000"), std::string::npos);

    ASSERT_EQ(Run({Input(), Output("flota.gpx")}), 0) << errors_;
    const std::string gpx = ReadFileBytes(Output("flota.gpx"));
    EXPECT_EQ(gpx.find("<i>"), std::string::npos) << "no element from a registration";
    // In GPX the name is escaped as XML: "<" becomes "&lt;" and "&" becomes "&amp;".
    EXPECT_NE(gpx.find("&lt;i&gt;&amp;"), std::string::npos);
}

TEST_F(FleetCommand, FailuresWriteNothing) {
    ScratchDir inputs;
    const std::string binary = (inputs.path() / "program.bin").string();
    // The literal is split after "\x7F" because the hex escape would otherwise swallow the
    // following "E"; the length 12 is given because the bytes hold a zero.
    WriteFileBytes(binary, std::string("\x7F"
                                       "ELF\x02\x01\x01\x00\xFF;\r\n",
                                       12));
    // Status 2 marks a wrong command line, 1 a file that could not be read or written.
    const struct {
        const char* legend;
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {"no output named", {Input()}, 2},
        {"an extension of no format", {Input(), Output("flota.txt")}, 2},
        {"no input file", {(inputs.path() / "brak.txt").string(), Output("flota.kml")}, 1},
        {"a binary file", {binary, Output("flota.kml")}, 1},
        {"an output directory that is missing", {Input(), Output("brak/flota.kml")}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(Run(c.arguments), c.status);
        EXPECT_FALSE(errors_.empty());
    }
    // Checked once after all cases: no run left any file in out_.
    EXPECT_TRUE(fs::is_empty(out_.path()));
}

}  // namespace
}  // namespace serwer::test
