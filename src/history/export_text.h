#pragma once
// The small texts every export format shares: numbers and times in fixed forms that never
// depend on the process locale, and the line of a route or fleet point that an XML reader
// cannot take apart.
#include <optional>
#include <string>

#include "platform/date_time.h"

namespace serwer {

inline constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A degree value with 7 decimals and '.', as GPX, KML and GeoJSON want it.
std::string FormatDegrees(double degrees);
// The shortest text that reads back as the same double, with '.'; "null" when it is not finite,
// since JSON has no text for those.
std::string FormatJsonNumber(double value);
// "YYYY-MM-DDTHH:MM:SSZ", for a time that is UTC already.
std::string FormatUtcTime(DateTime value);
// "YYYY-MM-DD HH:MM:SS", for a local time.
std::string FormatLocalTime(DateTime value);

// Latitude and longitude both present, finite and within their ranges: the point can be put on
// a map.
bool IsMappable(std::optional<double> latitude, std::optional<double> longitude);

// The operator's words for the GPS fix ("OK", "BRAK") and the engine ("ZAŁ", "WYŁ"), UTF-8.
std::string GpsFixText(bool fix);
std::string EngineText(bool on);

}  // namespace serwer
