// The route of the history window without a widget: distances on the sphere, the distance and
// time driven over a day with a stop and unfixed positions, the projection's true shape and fit,
// and the round steps of the coordinate grid.
#include "history/route_summary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace serwer::test {
namespace {

using std::chrono::minutes;

Position Fix(int hour, int minute, double latitude, double longitude, double speedKmh) {
    Position position;
    position.registration = "WX1";
    position.positionTime = MakeDateTime(2026, 12, 16, hour, minute);
    position.latitude = latitude;
    position.longitude = longitude;
    position.speedKmh = speedKmh;
    position.gpsFix = true;
    return position;
}

TEST(GreatCircleKm, KnownDistances) {
    const struct {
        const char* legend;
        double latitude1, longitude1, latitude2, longitude2;
        double expectedKm;
        double toleranceKm;
    } cases[] = {
        {"one degree of latitude", 52.0, 21.0, 53.0, 21.0, 111.2, 0.05},
        {"one degree of longitude on the equator", 0.0, 10.0, 0.0, 11.0, 111.2, 0.05},
        {"one degree of longitude at 60 degrees north, half as long", 60.0, 10.0, 60.0, 11.0, 55.6,
         0.05},
        {"Warszawa to Kraków", 52.2297, 21.0122, 50.0647, 19.9450, 252.0, 1.0},
        {"across the date line", 0.0, 179.5, 0.0, -179.5, 111.2, 0.05},
        {"to the antipode, half the circumference", 0.0, 0.0, 0.0, 180.0, 20015.1, 0.5},
        {"the same place", 52.1, 21.3, 52.1, 21.3, 0.0, 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_NEAR(GreatCircleKm(c.latitude1, c.longitude1, c.latitude2, c.longitude2),
                    c.expectedKm, c.toleranceKm);
        EXPECT_NEAR(GreatCircleKm(c.latitude2, c.longitude2, c.latitude1, c.longitude1),
                    c.expectedKm, c.toleranceKm)
            << "the other way";
    }
}

TEST(SummariseRoute, CountsDistanceOverFixesAndTimeOnlyWhileMoving) {
    Position noFix = Fix(10, 15, 0.0, 0.0, 0);  // a unit without GPS reports 0,0 and stands
    noFix.gpsFix = false;
    Position noCoordinates = Fix(11, 10, 0, 0, 0);
    noCoordinates.latitude.reset();
    const std::vector<Position> day = {
        Fix(10, 0, 52.0, 21.0, 50),   // 10 min driving
        Fix(10, 10, 52.1, 21.0, 40),  // 10 min driving: the unfixed position does not end it
        noFix,
        Fix(10, 20, 52.2, 21.0, 0),  // a stop of 70 min
        Fix(11, 0, 52.2, 21.0, 0),
        noCoordinates,
        Fix(11, 30, 52.2, 21.0, 30),  // 15 min driving
        Fix(11, 45, 52.3, 21.0, 0),   // the end: nothing after it
    };
    const RouteSummary summary = SummariseRoute(day);
    EXPECT_NEAR(summary.distanceKm, 3 * 11.12, 0.02);
    EXPECT_EQ(summary.drivingTime, minutes(35));
    EXPECT_EQ(RoutePoints(day).size(), 6u);

    EXPECT_EQ(SummariseRoute({}).distanceKm, 0);
    EXPECT_EQ(SummariseRoute({Fix(9, 0, 52.0, 21.0, 80)}).drivingTime, minutes(0))
        << "one position is no interval";
    EXPECT_EQ(SummariseRoute({noFix, noFix}).distanceKm, 0);
}

TEST(SummariseRoute, Texts) {
    EXPECT_EQ(DistanceText(12.34, ','), "Przejechano: 12,3 km");
    EXPECT_EQ(DistanceText(0, '.'), "Przejechano: 0.0 km");
    const struct {
        std::chrono::seconds time;
        const char* expected;
    } times[] = {
        {minutes(65), "Czas jazdy: 1 h 05 min"},
        {minutes(35), "Czas jazdy: 0 h 35 min"},
        {std::chrono::seconds(89), "Czas jazdy: 0 h 01 min"},  // to the nearest minute
        {std::chrono::seconds(29), "Czas jazdy: 0 h 00 min"},
        {std::chrono::hours(26), "Czas jazdy: 26 h 00 min"},
    };
    for (const auto& t : times) {
        EXPECT_EQ(DrivingTimeText(t.time), t.expected);
    }
}

RoutePoint Point(double latitude, double longitude) {
    return {latitude, longitude, 0, std::nullopt};
}

TEST(RouteProjection, KeepsTheTrueShapeFitsTheAreaAndPutsNorthUp) {
    // An "L" near Warsaw: 0.4 degrees east (about 27 km) and 0.3 degrees north (about 33 km).
    const RoutePoint corner = Point(52.0, 20.8);
    const RoutePoint east = Point(52.0, 21.2);
    const RoutePoint north = Point(52.3, 20.8);
    const PlaneArea area{10, 20, 600, 400};
    const double margin = 30;
    const RouteProjection projection({corner, east, north}, area, margin);

    const PlanePoint c = projection.ToPlane(corner.latitude, corner.longitude);
    const PlanePoint e = projection.ToPlane(east.latitude, east.longitude);
    const PlanePoint n = projection.ToPlane(north.latitude, north.longitude);
    EXPECT_NEAR(e.y, c.y, 1e-9);
    EXPECT_NEAR(n.x, c.x, 1e-9);
    EXPECT_LT(n.y, c.y) << "north is up";
    EXPECT_GT(e.x, c.x) << "east is right";
    const double eastKm = GreatCircleKm(52.0, 20.8, 52.0, 21.2);
    const double northKm = GreatCircleKm(52.0, 20.8, 52.3, 20.8);
    EXPECT_NEAR((e.x - c.x) / (c.y - n.y), eastKm / northKm, 0.01 * eastKm / northKm);

    // The taller side fills the height less the margins; the route is centred.
    EXPECT_NEAR(c.y - n.y, area.height - 2 * margin, 1e-6);
    EXPECT_NEAR((c.x + e.x) / 2, area.left + area.width / 2, 1e-6);
    EXPECT_NEAR((c.y + n.y) / 2, area.top + area.height / 2, 1e-6);

    // The visible bounds are the area's corners.
    const GeoBounds visible = projection.Visible();
    const PlanePoint topLeft = projection.ToPlane(visible.north, visible.west);
    const PlanePoint bottomRight = projection.ToPlane(visible.south, visible.east);
    EXPECT_NEAR(topLeft.x, area.left, 1e-6);
    EXPECT_NEAR(topLeft.y, area.top, 1e-6);
    EXPECT_NEAR(bottomRight.x, area.left + area.width, 1e-6);
    EXPECT_NEAR(bottomRight.y, area.top + area.height, 1e-6);
}

TEST(RouteProjection, OnePlaceIsCentredOnAReadablePatch) {
    for (const std::vector<RoutePoint>& points :
         {std::vector<RoutePoint>{Point(52.23, 21.01)},
          std::vector<RoutePoint>{Point(52.23, 21.01), Point(52.23, 21.01)}}) {
        const RouteProjection projection(points, {0, 0, 300, 200}, 10);
        const PlanePoint p = projection.ToPlane(52.23, 21.01);
        EXPECT_NEAR(p.x, 150, 1e-6);
        EXPECT_NEAR(p.y, 100, 1e-6);
        const GeoBounds visible = projection.Visible();
        EXPECT_TRUE(std::isfinite(visible.west) && std::isfinite(visible.east));
        EXPECT_GT(visible.north - visible.south, 0.004);
        EXPECT_LT(visible.north - visible.south, 0.1) << "not the whole world either";
    }
}

TEST(CoordinateGrid, RoundStepsLinesAndDecimals) {
    const struct {
        double span;
        int maxLines;
        double step;
    } steps[] = {
        {1.0, 5, 0.2}, {0.3, 6, 0.05}, {0.003, 5, 0.001}, {25, 5, 5},
        {40, 4, 10},   {100, 5, 30},   {360, 5, 90},      {0.3, 0, 0.5},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.span) + " degrees, " + std::to_string(s.maxLines));
        EXPECT_DOUBLE_EQ(GridStep(s.span, s.maxLines), s.step);
    }

    const std::vector<double> lines = GridLines(52.03, 52.26, 0.05);
    const std::vector<double> expected = {52.05, 52.10, 52.15, 52.20, 52.25};
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i], expected[i], 1e-9);
    }
    EXPECT_EQ(GridLines(-1.5, 1.5, 1).size(), 3u) << "through zero";
    EXPECT_EQ(GridLines(20.0, 21.0, 0.5).size(), 3u) << "both ends included";

    for (const auto& [step, decimals] :
         std::vector<std::pair<double, int>>{{0.05, 2}, {0.2, 1}, {5, 0}, {0.0001, 4}, {15, 0}}) {
        EXPECT_EQ(GridDecimals(step), decimals) << step;
    }
}

}  // namespace
}  // namespace serwer::test
