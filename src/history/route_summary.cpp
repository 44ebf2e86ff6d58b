/*
 * Turns a vehicle's positions into the figures and drawing geometry of its route. RoutePoints
 * filters positions through IsRoutePoint, and both SummariseRoute and a caller's RouteProjection
 * work on that filtered list, so distance and drawing skip positions a map would misplace. The
 * projection fixes its scale, centre and pixel ratio once in the constructor; ToPlane and Visible
 * only read those fields. GridStep, GridLines and GridDecimals work as a set: a step chosen for
 * the visible span, the lines at its multiples, and the decimals that label them.
 */
#include "history/route_summary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "history/export_text.h"
#include "protocol/coordinates.h"

namespace serwer {
namespace {

constexpr double kEarthMeanRadiusKm = 6371.0088;
// About 550 m: the least stretch of land a drawing shows, so that a vehicle that stood still
// all day is a dot on a readable grid.
constexpr double kLeastSpanDegrees = 0.005;
// Near a pole the cosine vanishes; the scale keeps a floor so the projection stays invertible.
constexpr double kLeastLongitudeScale = 0.01;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

bool IsRoutePoint(const Position& position) {
    return position.gpsFix && IsMappable(position.latitude, position.longitude);
}

std::vector<RoutePoint> RoutePoints(const std::vector<Position>& positions) {
    std::vector<RoutePoint> points;
    for (const Position& p : positions) {
        if (IsRoutePoint(p)) {
            points.push_back({*p.latitude, *p.longitude, p.speedKmh, p.positionTime});
        }
    }
    return points;
}

double GreatCircleKm(double latitude1, double longitude1, double latitude2, double longitude2) {
    const double dLatitude = Radians(latitude2 - latitude1);
    const double dLongitude = Radians(longitude2 - longitude1);
    const double a = std::pow(std::sin(dLatitude / 2), 2) +
                     std::cos(Radians(latitude1)) * std::cos(Radians(latitude2)) *
                         std::pow(std::sin(dLongitude / 2), 2);
    // The min keeps sqrt(a) at most 1, since rounding can push it slightly above 1 for nearly
    // antipodal points and asin would then give NaN.
    return 2 * kEarthMeanRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

RouteSummary SummariseRoute(const std::vector<Position>& positions) {
    const std::vector<RoutePoint> points = RoutePoints(positions);
    RouteSummary summary;
    // Each leg joins a route point to the one before it, so n points give n-1 legs and zero or one
    // point gives zero distance and zero time.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const RoutePoint& from = points[i - 1];
        const RoutePoint& to = points[i];
        summary.distanceKm +=
            GreatCircleKm(from.latitude, from.longitude, to.latitude, to.longitude);
        // A leg counts as driving by the speed at its start; a leg missing either time, or whose
        // time does not move forward, adds distance only.
        if (from.speedKmh > 0 && from.time && to.time && *to.time > *from.time) {
            summary.drivingTime += *to.time - *from.time;
        }
    }
    return summary;
}

std::string DistanceText(double distanceKm, char decimalSeparator) {
    return "Przejechano: " + FormatFixed(distanceKm, 1, decimalSeparator) + " km";
}

std::string DrivingTimeText(std::chrono::seconds drivingTime) {
    // Adding 30 before dividing rounds to the nearest minute: 3929 s gives (3929+30)/60 = 65 min,
    // written as 1 h 05 min.
    const long long minutes = (drivingTime.count() + 30) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "Czas jazdy: %lld h %02lld min", minutes / 60, minutes % 60);
    return text;
}

RouteProjection::RouteProjection(const std::vector<RoutePoint>& points, PlaneArea area,
                                 double margin)
    : area_(area) {
    // With no points the bounds stay all zero, so an empty route is centred on 0,0 and drawn over
    // the least span.
    GeoBounds bounds{0, 0, 0, 0};
    double latitudeSum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const RoutePoint& p = points[i];
        bounds =
            i == 0
                ? GeoBounds{p.latitude, p.latitude, p.longitude, p.longitude}
                : GeoBounds{std::min(bounds.south, p.latitude), std::max(bounds.north, p.latitude),
                            std::min(bounds.west, p.longitude), std::max(bounds.east, p.longitude)};
        latitudeSum += p.latitude;
    }
    const double meanLatitude = points.empty() ? 0 : latitudeSum / double(points.size());
    // At a mean latitude of 60 the scale is 0.5, so a degree of longitude is drawn half as wide as
    // a degree of latitude.
    longitudeScale_ = std::max(kLeastLongitudeScale, std::cos(Radians(meanLatitude)));
    centreX_ = (bounds.west + bounds.east) / 2 * longitudeScale_;
    centreY_ = (bounds.south + bounds.north) / 2;
    const double spanX = std::max((bounds.east - bounds.west) * longitudeScale_, kLeastSpanDegrees);
    const double spanY = std::max(bounds.north - bounds.south, kLeastSpanDegrees);
    // The floor of one pixel keeps the ratio below positive when the margins take up the whole
    // area.
    const double usableWidth = std::max(1.0, area.width - 2 * margin);
    const double usableHeight = std::max(1.0, area.height - 2 * margin);
    // The smaller ratio makes both spans fit, and ToPlane centres the other axis in its spare
    // room. For spanX 0.01 and spanY 0.02 in 400 by 400 usable pixels, the ratios are 40000 and
    // 20000, so 20000 pixels per unit.
    pixelsPerUnit_ = std::min(usableWidth / spanX, usableHeight / spanY);
}

PlanePoint RouteProjection::ToPlane(double latitude, double longitude) const {
    return {
        area_.left + area_.width / 2 + (longitude * longitudeScale_ - centreX_) * pixelsPerUnit_,
        area_.top + area_.height / 2 - (latitude - centreY_) * pixelsPerUnit_};
}

GeoBounds RouteProjection::Visible() const {
    // Half of the full area, margins included, in plane units; dividing by longitudeScale_ turns
    // scaled x back into longitude.
    const double halfX = area_.width / 2 / pixelsPerUnit_;
    const double halfY = area_.height / 2 / pixelsPerUnit_;
    return {centreY_ - halfY, centreY_ + halfY, (centreX_ - halfX) / longitudeScale_,
            (centreX_ + halfX) / longitudeScale_};
}

double GridStep(double spanDegrees, int maxLines) {
    static constexpr std::array<double, 20> kSteps = {
        0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
        0.2,    0.5,    1,      2,     5,     10,    15,   30,   45,   90};
    // A maxLines of zero or less is treated as 1.
    const double lines = std::max(1, maxLines);
    for (const double step : kSteps) {
        // The steps rise, so the first that fits is the smallest: a span of 0.03 with 5 lines
        // gives 0.01 (3 lines), since 0.005 would give 6.
        if (spanDegrees / step <= lines) {
            return step;
        }
    }
    return kSteps.back();
}

std::vector<double> GridLines(double low, double high, double step) {
    std::vector<double> lines;
    // Whole multiples, so that rounding errors do not pile up from line to line.
    for (auto k = static_cast<long long>(std::ceil(low / step));
         double(k) * step <= high + step * 1e-9; ++k) {
        lines.push_back(double(k) * step);
    }
    return lines;
}

int GridDecimals(double step) {
    int decimals = 0;
    // Each pass moves one decimal left until the value is whole: 0.05, then 0.5, then 5 gives 2.
    // The count is capped at 6.
    for (double scaled = step; decimals < 6 && std::abs(scaled - std::round(scaled)) > 1e-9;
         scaled *= 10) {
        ++decimals;
    }
    return decimals;
}

}  // namespace serwer
