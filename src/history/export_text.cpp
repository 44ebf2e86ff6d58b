/*
 * Turns numbers, times and flags into the fixed texts that all export writers share, with '.' as
 * the separator whatever the locale.
 */
#include "history/export_text.h"

#include <charconv>
#include <cmath>

#include "protocol/coordinates.h"

namespace serwer {

std::string FormatDegrees(double degrees) {
    return FormatFixed(degrees, 7, '.');
}

std::string FormatJsonNumber(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    // to_chars without a format gives the shortest text that reads back as the same value; a
    // failure falls back to null, like a non-finite value.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("null");
}

std::string FormatUtcTime(DateTime value) {
    return FormatDateTimeParts(value, "%04d-%02d-%02dT%02d:%02d:%02dZ");
}

std::string FormatLocalTime(DateTime value) {
    return FormatDateTimeParts(value, "%04d-%02d-%02d %02d:%02d:%02d");
}

bool IsMappable(std::optional<double> latitude, std::optional<double> longitude) {
    // Both bounds are included: a latitude of exactly 90.0 passes, and 90.0000001 does not.
    return latitude && longitude && std::isfinite(*latitude) && std::isfinite(*longitude) &&
           std::abs(*latitude) <= 90.0 && std::abs(*longitude) <= 180.0;
}

std::string GpsFixText(bool fix) {
    return fix ? "OK" : "BRAK";
}

std::string EngineText(bool on) {
    return on ? "ZA\u0141" : "WY\u0141";
}

}  // namespace serwer
