#pragma once
// What the history window sums and draws for one vehicle's route, without any widget: which
// positions lie on the route, how far and how long the vehicle drove, a projection that keeps the
// route's true shape on a flat drawing, and the round degree steps of the coordinate grid.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "history/position.h"
#include "platform/date_time.h"

namespace serwer {

// A position the route passes through: a GPS fix with coordinates a map can take. The others
// (no fix, a stale or missing position) would draw false jumps; they stay in the table only.
bool IsRoutePoint(const Position& position);

struct RoutePoint {
    double latitude = 0;   // signed degrees
    double longitude = 0;  // signed degrees
    double speedKmh = 0;
    std::optional<DateTime> time;  // the position time
};

// The route points of `positions`, in their order (time order from the history).
std::vector<RoutePoint> RoutePoints(const std::vector<Position>& positions);

// The great-circle distance by the haversine formula on a sphere of the Earth's mean radius.
double GreatCircleKm(double latitude1, double longitude1, double latitude2, double longitude2);

struct RouteSummary {
    double distanceKm = 0;
    // The intervals between consecutive route points that begin with the vehicle moving
    // (speed above 0): a stop in the middle of a day is not driving.
    std::chrono::seconds drivingTime{0};
};

RouteSummary SummariseRoute(const std::vector<Position>& positions);

// "Przejechano: 12,3 km", one decimal.
std::string DistanceText(double distanceKm, char decimalSeparator);
// "Czas jazdy: 1 h 05 min", to the nearest minute.
std::string DrivingTimeText(std::chrono::seconds drivingTime);

struct PlanePoint {
    double x = 0;
    double y = 0;
};

// A rectangle of the drawing, in pixels, y growing downwards.
struct PlaneArea {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct GeoBounds {
    double south = 0;
    double north = 0;
    double west = 0;
    double east = 0;
};

// Equirectangular projection with longitude scaled by the cosine of the route's mean latitude,
// so that near the route a kilometre east is drawn as long as a kilometre north. The route is
// fitted into the area less `margin` on every side, centred, north up. A route of one point (or
// of one place) is shown over a small square of land around it rather than magnified without end.
class RouteProjection {
public:
    RouteProjection(const std::vector<RoutePoint>& points, PlaneArea area, double margin);

    PlanePoint ToPlane(double latitude, double longitude) const;
    // The latitudes and longitudes the whole area shows, margins included: where grid lines go.
    GeoBounds Visible() const;

private:
    PlaneArea area_;
    double longitudeScale_ = 1;  // cos(mean latitude)
    double centreX_ = 0;         // plane units (scaled degrees) at the area's centre
    double centreY_ = 0;
    double pixelsPerUnit_ = 1;
};

// The smallest round step (1, 2 or 5 times a power of ten up to 10 degrees, then 15, 30, 45, 90)
// that puts at most `maxLines` grid lines across `spanDegrees`.
double GridStep(double spanDegrees, int maxLines);
// The multiples of `step` from `low` to `high`, both included.
std::vector<double> GridLines(double low, double high, double step);
// How many decimals write every multiple of `step` exactly: 0.05 gives 2, 5 gives 0.
int GridDecimals(double step);

}  // namespace serwer
