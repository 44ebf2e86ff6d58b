/*
 * Checks the route exporters for GPX, KML, GeoJSON and CSV, and the helpers that pick a format
 * from a file name and write the export. The map formats are read back by gpsbabel and ogrinfo, so
 * the checks cover what independent readers see. The shared route has markup characters in its
 * registration, a driver with quotes and Polish letters, and a middle position without a GPS fix.
 * The map formats leave that position out but CSV keeps it. Local helpers undo the CSV's quoting,
 * line endings and code page.
 */
#include "history/route_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "external_reader.h"
#include "platform/cp1250.h"
#include "platform/errors.h"
#include "platform/number_format.h"
#include "scratch_dir.h"

namespace serwer {
namespace {

using test::LinesStartingWith;
using test::RunCommand;
using test::ShellQuoted;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Markup characters that come back unchanged from every reader show that each format escaped them.
const std::string kHostileRegistration = "<i>&\"x";

DateTime At(int hour, int minute, int second) {
    return *MakeDateTime(2024, 3, 5, hour, minute, second);
}

// South and west of the equator and Greenwich, the middle one without a GPS fix.
std::vector<Position> SmallRoute() {
    Position first;
    first.registration = kHostileRegistration;
    first.unitId = "0123456789ABCDEF";
    first.unitTime = At(9, 15, 30);
    first.positionTime = At(10, 15, 30);
    first.receivedAt = At(10, 15, 32);
    first.latitude = -33.8688;
    first.longitude = -70.6693;
    first.speedKmh = 45.5;
    first.gpsFix = true;
    first.engineOn = true;
    first.fuel = "Sonda-58 %";
    first.mileage = 123456;
    first.driver = "Jan \"Szybki\" Żółć";
    first.urz1 = true;

    // A copy of the first position, so only the fields changed below differ; none of its values
    // reach the map formats.
    Position noFix = first;
    noFix.unitTime = At(9, 16, 30);
    noFix.positionTime = At(10, 16, 30);
    noFix.receivedAt = At(10, 16, 31);
    noFix.latitude = -1.0;
    noFix.longitude = -1.0;
    noFix.gpsFix = false;
    noFix.speedKmh = 0;
    noFix.driver = "Brak ID";

    // The last fix differs from the first in place, times, engine and fuel; its engine state
    // appears as WYŁ in the CSV test.
    Position last = first;
    last.unitTime = At(9, 17, 30);
    last.positionTime = At(10, 17, 30);
    last.receivedAt = At(10, 17, 33);
    last.latitude = -33.9012345;
    last.longitude = -70.7123456;
    last.engineOn = false;
    last.fuel = "Plywak-";
    return {first, noFix, last};
}

using RouteExport = test::ExportFileTest;

TEST_F(RouteExport, GpsbabelReadsTheGpxTrack) {
    SKIP_WITHOUT_PROGRAM("gpsbabel");
    const auto file = Write("trasa.gpx", RouteToGpx(kHostileRegistration, SmallRoute()));
    // The -t option reads the track; gpsbabel reports the unit times as UTC and rounds coordinates
    // to six decimals.
    const auto read = RunCommand("gpsbabel -t -i gpx -f " + file + " -o unicsv -F -");
    ASSERT_EQ(read.status, 0) << read.output;
    // Only the two fixes follow the header; the no-fix position is absent.
    EXPECT_THAT(LinesStartingWith(read.output, ""),
                ElementsAre("No,Latitude,Longitude,Date,Time",
                            "1,-33.868800,-70.669300,2024/03/05,09:15:30",
                            "2,-33.901235,-70.712346,2024/03/05,09:17:30"));
}

TEST_F(RouteExport, OgrinfoReadsTheGpxTrackName) {
    SKIP_WITHOUT_PROGRAM("ogrinfo");
    const auto file = Write("trasa.gpx", RouteToGpx(kHostileRegistration, SmallRoute()));
    const auto read = RunCommand("ogrinfo -ro -al " + file);
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_THAT(LinesStartingWith(read.output, "name (String) ="),
                ElementsAre("name (String) = " + kHostileRegistration));
    // Coordinates come longitude first, and the line joins only the two fixes at full precision.
    EXPECT_THAT(LinesStartingWith(read.output, "MULTILINESTRING"),
                ElementsAre("MULTILINESTRING ((-70.6693 -33.8688,-70.7123456 -33.9012345))"));
}

TEST_F(RouteExport, GpsbabelReadsTheKmlPoints) {
    SKIP_WITHOUT_PROGRAM("gpsbabel");
    const auto file = Write("trasa.kml", RouteToKml(kHostileRegistration, SmallRoute()));
    const auto read = RunCommand("gpsbabel -i kml -f " + file + " -o unicsv -F -");
    ASSERT_EQ(read.status, 0) << read.output;
    const auto points = LinesStartingWith(read.output, "");
    ASSERT_EQ(points.size(), 3u) << read.output;
    // Each KML point is named by its local position time, and gpsbabel also reports the UTC unit
    // time.
    EXPECT_THAT(points[1], HasSubstr("1,-33.868800,-70.669300,\"2024-03-05 10:15:30\""));
    EXPECT_THAT(points[1], HasSubstr(",2024/03/05,09:15:30"));
    EXPECT_THAT(points[2], HasSubstr("2,-33.901235,-70.712346,\"2024-03-05 10:17:30\""));
}

TEST_F(RouteExport, OgrinfoReadsTheKml) {
    SKIP_WITHOUT_PROGRAM("ogrinfo");
    const auto file = Write("trasa.kml", RouteToKml(kHostileRegistration, SmallRoute()));
    const auto read = RunCommand("ogrinfo -ro -al " + file);
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_THAT(read.output, HasSubstr("Feature Count: 3"));  // the line and two points
    // The line is named by the registration and each point by its local position time.
    EXPECT_THAT(
        LinesStartingWith(read.output, "Name (String) ="),
        ElementsAre("Name (String) = " + kHostileRegistration,
                    "Name (String) = 2024-03-05 10:15:30", "Name (String) = 2024-03-05 10:17:30"));
    // The description keeps the driver's quotes and letters intact.
    EXPECT_THAT(read.output, HasSubstr("kierowca: Jan \"Szybki\" Żółć\n"));
    // Timestamps are the unit times in UTC.
    EXPECT_THAT(LinesStartingWith(read.output, "timestamp (DateTime) ="),
                ElementsAre("timestamp (DateTime) = 2024/03/05 09:15:30+00",
                            "timestamp (DateTime) = 2024/03/05 09:17:30+00"));
}

TEST_F(RouteExport, OgrinfoReadsTheGeoJson) {
    SKIP_WITHOUT_PROGRAM("ogrinfo");
    const auto file = Write("trasa.geojson", RouteToGeoJson(kHostileRegistration, SmallRoute()));
    const auto read = RunCommand("ogrinfo -ro -al " + file);
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_THAT(read.output, HasSubstr("Feature Count: 3"));
    // Every feature, the line included, carries the registration, while driver, times and speed
    // appear only on the two points.
    EXPECT_THAT(LinesStartingWith(read.output, "nazwa (String) ="),
                ElementsAre("nazwa (String) = " + kHostileRegistration,
                            "nazwa (String) = " + kHostileRegistration,
                            "nazwa (String) = " + kHostileRegistration));
    EXPECT_THAT(LinesStartingWith(read.output, "kierowca (String) ="),
                ElementsAre("kierowca (String) = Jan \"Szybki\" Żółć",
                            "kierowca (String) = Jan \"Szybki\" Żółć"));
    // a UTC time reads as one, the local time of the position without a zone
    EXPECT_THAT(LinesStartingWith(read.output, "czas_utc (DateTime) ="),
                ElementsAre("czas_utc (DateTime) = 2024/03/05 09:15:30+00",
                            "czas_utc (DateTime) = 2024/03/05 09:17:30+00"));
    EXPECT_THAT(LinesStartingWith(read.output, "czas (DateTime) ="),
                ElementsAre("czas (DateTime) = 2024/03/05 10:15:30",
                            "czas (DateTime) = 2024/03/05 10:17:30"));
    // Both points show 45.5 because the last position copied its speed from the first.
    EXPECT_THAT(LinesStartingWith(read.output, "predkosc (Real) ="),
                ElementsAre("predkosc (Real) = 45.5", "predkosc (Real) = 45.5"));
    EXPECT_THAT(LinesStartingWith(read.output, "POINT"),
                ElementsAre("POINT (-70.6693 -33.8688)", "POINT (-70.7123456 -33.9012345)"));
}

// The map formats need two fixes for a line; with fewer they still hold the points and read.
TEST_F(RouteExport, ShortRoutesHaveNoLine) {
    SKIP_WITHOUT_PROGRAM("ogrinfo");
    auto oneFix = SmallRoute();
    // Dropping the last position leaves the first fix and the no-fix position, so only one point
    // can appear.
    oneFix.pop_back();
    const struct {
        const char* legend;
        std::vector<Position> positions;
        std::size_t features;
    } cases[] = {{"no positions", {}, 0}, {"one fix", oneFix, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        for (const auto& [name, text] :
             {std::pair{"k.kml", RouteToKml("WX 1", c.positions)},
              std::pair{"g.geojson", RouteToGeoJson("WX 1", c.positions)}}) {
            const auto read = RunCommand("ogrinfo -ro -al " + Write(name, text));
            EXPECT_EQ(read.status, 0) << read.output;
            // Counting OGRFeature lines counts features; the LINESTRING check also rules out
            // MULTILINESTRING.
            EXPECT_EQ(LinesStartingWith(read.output, "OGRFeature").size(), c.features) << name;
            EXPECT_THAT(read.output, Not(HasSubstr("LINESTRING"))) << name;
        }
    }
}

// Splits a CSV line of quoted values, undoubling inner quotes.
std::vector<std::string> SplitQuoted(const std::string& line) {
    std::vector<std::string> values;
    std::size_t pos = 0;
    // Each value must open with a quote; after the last value the position passes the end, which
    // stops the loop.
    while (pos < line.size()) {
        EXPECT_EQ(line[pos], '"') << line;
        std::string value;
        for (++pos; pos < line.size(); ++pos) {
            // A quote ends the value unless another quote follows; a doubled quote adds one quote,
            // and the step below skips its partner.
            if (line[pos] == '"' && (pos + 1 >= line.size() || line[pos + 1] != '"')) {
                break;
            }
            value += line[pos];
            pos += line[pos] == '"' ? 1 : 0;
        }
        // The CSV is in code page 1250, so each value is converted to UTF-8 for comparison.
        values.push_back(Cp1250ToUtf8(value));
        pos += 2;  // the closing quote and the separator
    }
    return values;
}

// The lines of a CSV text; each must end in CR LF.
std::vector<std::string> CsvLines(const std::string& csv) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < csv.size();) {
        const std::size_t end = csv.find("\r\n", start);
        // Text after the last CR LF, such as a line ending in LF alone, is reported as a failure.
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << csv.substr(start);
            break;
        }
        lines.push_back(csv.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(RouteCsv, HoldsEveryPositionInTheFileConventions) {
    // The separator is global and is restored before any assertion, so a failure cannot leave
    // commas for later tests.
    SetDecimalSeparator(',');
    const std::string csv = RouteToCsv(kHostileRegistration, SmallRoute());
    SetDecimalSeparator('.');
    const std::vector<std::string> lines = CsvLines(csv);
    // A header and three rows: CSV keeps the no-fix position.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(SplitQuoted(lines[0]),
                ElementsAre("NAZWA", "LICENCJA", "CZAS", "CZAS_UTC", "ODEBRANO", "PREDKOSC", "GPS",
                            "SILNIK", "SZEROKOSC", "DLUGOSC", "PALIWO", "PRZEBIEG", "KIEROWCA",
                            "URZ1", "URZ2", "URZ3"));
    // Speed has two decimals and coordinates seven, both with the comma set above; CZAS and
    // ODEBRANO are local, CZAS_UTC is the unit time in ISO form.
    EXPECT_THAT(SplitQuoted(lines[1]),
                ElementsAre(kHostileRegistration, "0123456789ABCDEF", "2024-03-05 10:15:30",
                            "2024-03-05T09:15:30Z", "2024-03-05 10:15:32", "45,50", "OK", "ZAŁ",
                            "-33,8688000", "-70,6693000", "Sonda-58 %", "123456",
                            "Jan \"Szybki\" Żółć", "True", "False", "False"));
    EXPECT_THAT(SplitQuoted(lines[2]),
                ElementsAre(kHostileRegistration, "0123456789ABCDEF", "2024-03-05 10:16:30",
                            "2024-03-05T09:16:30Z", "2024-03-05 10:16:31", "0,00", "BRAK", "ZAŁ",
                            "-1,0000000", "-1,0000000", "Sonda-58 %", "123456", "Brak ID", "True",
                            "False", "False"));
    // Index 7 is SILNIK, off for the last position.
    EXPECT_EQ(SplitQuoted(lines[3]).at(7), "WYŁ");
}

TEST(RouteCsv, MissingTimesAndCoordinatesAreEmpty) {
    Position p;
    p.registration = "WX 1";
    // A default Position has no times and no coordinates, so their columns must be empty.
    const auto lines = CsvLines(RouteToCsv("WX 1", {p}));
    ASSERT_EQ(lines.size(), 2u);
    const auto values = SplitQuoted(lines[1]);
    EXPECT_EQ(values.at(2), "");  // czas
    EXPECT_EQ(values.at(3), "");  // czas_utc
    EXPECT_EQ(values.at(8), "");  // szerokosc
    EXPECT_EQ(values.at(9), "");  // dlugosc
}

TEST(ExportFormats, FromPath) {
    // The extension decides regardless of letter case or directory; only the last extension
    // counts, and a name without one gives no format.
    const struct {
        const char* path;
        std::optional<ExportFormat> format;
    } cases[] = {
        {"trasa.gpx", ExportFormat::Gpx},
        {"/dane/TRASA.GPX", ExportFormat::Gpx},
        {"a.Kml", ExportFormat::Kml},
        {"a.geojson", ExportFormat::GeoJson},
        {"a.GeoJSON", ExportFormat::GeoJson},
        {"a.csv", ExportFormat::Csv},
        {"a.json", std::nullopt},
        {"a.gpx.txt", std::nullopt},
        {"gpx", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExportFormatFromPath(c.path), c.format);
    }
}

TEST(ExportFormats, EachFormatsWriterMakesItsOwnFormat) {
    const auto route = SmallRoute();
    // Each format is recognised by a mark of its own syntax; the CSV header is quoted and
    // separated by semicolons.
    EXPECT_THAT(FormatRoute(ExportFormat::Gpx, "WX", route), HasSubstr("<gpx version=\"1.1\""));
    EXPECT_THAT(FormatRoute(ExportFormat::Kml, "WX", route), HasSubstr("<kml xmlns="));
    EXPECT_THAT(FormatRoute(ExportFormat::GeoJson, "WX", route), HasSubstr("FeatureCollection"));
    EXPECT_THAT(FormatRoute(ExportFormat::Csv, "WX", route), HasSubstr("\"NAZWA\";"));
}

TEST(WriteExport, ReplacesTheFileAndRefusesAnotherFormatsName) {
    test::ScratchDir dir;
    const std::string gpx = (dir.path() / "trasa.gpx").string();
    test::WriteFileBytes(gpx, "stara");
    WriteExport(gpx, ExportFormat::Gpx, "nowa");
    EXPECT_EQ(test::ReadFileBytes(gpx), "nowa");

    // A .gpx name refused for KML keeps its earlier contents.
    EXPECT_THROW(WriteExport(gpx, ExportFormat::Kml, "kml"), SerwerError);
    EXPECT_EQ(test::ReadFileBytes(gpx), "nowa");

    const std::string other = (dir.path() / "trasa.txt").string();
    // A name whose extension matches no format accepts any format.
    WriteExport(other, ExportFormat::Csv, "csv");
    EXPECT_EQ(test::ReadFileBytes(other), "csv");

    // A missing directory raises SerwerError.
    EXPECT_THROW(WriteExport((dir.path() / "brak" / "a.gpx").string(), ExportFormat::Gpx, "x"),
                 SerwerError);
}

}  // namespace
}  // namespace serwer
