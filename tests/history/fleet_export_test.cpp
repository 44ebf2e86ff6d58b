/*
 * Checks the fleet exports. ReadLatitudeText and ReadLongitudeText turn Aktualne coordinate texts
 * into signed degrees or nothing. The GPX, KML and GeoJSON texts are written to a scratch
 * directory and read by gpsbabel or ogrinfo, and those tests are skipped when the program is
 * missing. The CSV text is read back by ReadCurrentState. Every test but the coordinate one uses
 * SmallFleet, whose damaged row must be missing from the map formats and kept in the CSV.
 */
#include "history/fleet_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "external_reader.h"
#include "register/current_state_file.h"
#include "scratch_dir.h"

namespace serwer {
namespace {

using test::LinesStartingWith;
using test::RunCommand;
using test::ShellQuoted;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A text gives a value only to the reader of its own letters: N or S for latitude, E or W for
// longitude. Either separator is taken and S or W negates, so "33,8688000S" gives -33.8688. The
// limits 90 and 180 are inclusive. Signs, missing or lowercase letters, blanks, a second point,
// inf and nan give nothing.
TEST(FleetCoordinates, ReadsTheTextsOfAktualne) {
    const struct {
        const char* text;
        std::optional<double> latitude;
        std::optional<double> longitude;
    } cases[] = {
        {"52.2057500N", 52.20575, std::nullopt},    {"33,8688000S", -33.8688, std::nullopt},
        {"21.0122000E", std::nullopt, 21.0122},     {"70,5000000W", std::nullopt, -70.5},
        {"0.0000000N", 0.0, std::nullopt},          {"90.0000001N", std::nullopt, std::nullopt},
        {"180.0000000W", std::nullopt, -180.0},     {"180.0000001E", std::nullopt, std::nullopt},
        {"0", std::nullopt, std::nullopt},  // a damaged field
        {"", std::nullopt, std::nullopt},           {"N", std::nullopt, std::nullopt},
        {"52.2057500", std::nullopt, std::nullopt}, {"-52.2N", std::nullopt, std::nullopt},
        {"+52.2N", std::nullopt, std::nullopt},     {"infN", std::nullopt, std::nullopt},
        {"nanE", std::nullopt, std::nullopt},       {"52.2.1N", std::nullopt, std::nullopt},
        {"52.2 N", std::nullopt, std::nullopt},     {"52.2n", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadLatitudeText(c.text), c.latitude);
        EXPECT_EQ(ReadLongitudeText(c.text), c.longitude);
    }
}

// Two vehicles that can be put on the map (one with a hostile name, one south-west with ','
// separators) and one whose unit sent a damaged position.
std::vector<VehicleRow> SmallFleet() {
    // Nearly every field is set so that the GeoJSON test sees filled properties; the name and the
    // driver carry markup, quotes and non-ASCII letters.
    VehicleRow hostile;
    hostile.nazwa = "<i>&\"x";
    hostile.kierowca = "Jan \"Szybki\" Żółć";
    hostile.predkosc = "45.50 Km/h";
    hostile.gps = "OK";
    hostile.licencja = "0123456789ABCDEF";
    hostile.szerokosc = "52.2057500N";
    hostile.dlugosc = "21.0122000E";
    hostile.urz1 = true;
    hostile.przebieg = 123456;
    hostile.odczyt = MakeDateTime(2024, 3, 5, 2, 0, 0);

    VehicleRow south;
    south.nazwa = "WX 2";
    south.szerokosc = "33,8688000S";
    south.dlugosc = "70,6693000W";

    VehicleRow damaged;
    damaged.nazwa = "WX 3";
    // "0" has no hemisphere letter, so neither reader accepts it and this row gets no point.
    damaged.szerokosc = "0";
    damaged.dlugosc = "0";
    return {hostile, south, damaged};
}

using FleetExport = test::ExportFileTest;

TEST_F(FleetExport, GpsbabelReadsTheGpxWaypoints) {
    SKIP_WITHOUT_PROGRAM("gpsbabel");
    const auto read = RunCommand("gpsbabel -i gpx -f " +
                                 Write("flota.gpx", FleetToGpx(SmallFleet())) + " -o unicsv -F -");
    ASSERT_EQ(read.status, 0) << read.output;
    // An empty prefix keeps every line: a first line and one line per waypoint, so three lines
    // show that the damaged row was left out; the CSV output doubles the quote in the name.
    const auto lines = LinesStartingWith(read.output, "");
    ASSERT_EQ(lines.size(), 3u) << read.output;
    EXPECT_THAT(lines[1], HasSubstr("1,52.205750,21.012200,\"<i>&\"\"x\""));
    EXPECT_THAT(lines[2], HasSubstr("2,-33.868800,-70.669300,\"WX 2\""));
}

TEST_F(FleetExport, OgrinfoReadsTheKml) {
    SKIP_WITHOUT_PROGRAM("ogrinfo");
    const auto read = RunCommand("ogrinfo -ro -al " + Write("flota.kml", FleetToKml(SmallFleet())));
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_THAT(read.output, HasSubstr("Feature Count: 2"));
    // Names come in fleet order, the hostile one as plain text.
    EXPECT_THAT(LinesStartingWith(read.output, "Name (String) ="),
                ElementsAre("Name (String) = <i>&\"x", "Name (String) = WX 2"));
    EXPECT_THAT(read.output, HasSubstr("kierowca: Jan \"Szybki\" Żółć\n"));
    // WKT puts longitude first.
    EXPECT_THAT(LinesStartingWith(read.output, "POINT"),
                ElementsAre("POINT (21.0122 52.20575)", "POINT (-70.6693 -33.8688)"));
}

TEST_F(FleetExport, OgrinfoReadsTheGeoJson) {
    SKIP_WITHOUT_PROGRAM("ogrinfo");
    const auto read =
        RunCommand("ogrinfo -ro -al " + Write("flota.geojson", FleetToGeoJson(SmallFleet())));
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_THAT(read.output, HasSubstr("Feature Count: 2"));
    EXPECT_THAT(LinesStartingWith(read.output, "nazwa (String) ="),
                ElementsAre("nazwa (String) = <i>&\"x", "nazwa (String) = WX 2"));
    // The second vehicle's empty driver stays an empty string, while its unset mileage and reading
    // time come out as null.
    EXPECT_THAT(LinesStartingWith(read.output, "kierowca (String) ="),
                ElementsAre("kierowca (String) = Jan \"Szybki\" Żółć", "kierowca (String) = "));
    EXPECT_THAT(LinesStartingWith(read.output, "przebieg (Integer) ="),
                ElementsAre("przebieg (Integer) = 123456", "przebieg (Integer) = (null)"));
    EXPECT_THAT(
        LinesStartingWith(read.output, "odczyt (DateTime) ="),
        ElementsAre("odczyt (DateTime) = 2024/03/05 02:00:00", "odczyt (DateTime) = (null)"));
    EXPECT_THAT(LinesStartingWith(read.output, "POINT"),
                ElementsAre("POINT (21.0122 52.20575)", "POINT (-70.6693 -33.8688)"));
}

// The CSV holds all three rows, the damaged one included, and reads back through the current-state
// reader with a header, no bad line and every field equal.
TEST(FleetCsv, ReadsBackAsTheSameRows) {
    const std::vector<VehicleRow> fleet = SmallFleet();
    std::istringstream in(FleetToCsv(fleet));
    std::vector<VehicleRow> rows;
    const auto report = ReadCurrentState(in, VehicleTable::Working,
                                         [&](VehicleRow&& row) { rows.push_back(std::move(row)); });
    EXPECT_TRUE(report.headerSeen);
    EXPECT_TRUE(report.badLines.empty());
    EXPECT_EQ(rows, fleet);
}

}  // namespace
}  // namespace serwer
