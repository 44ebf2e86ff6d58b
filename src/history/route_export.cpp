/*
 * Renders one vehicle's positions as GPX, KML, GeoJSON or CSV, writing into an ExportSink piece by
 * piece. A single table of sixteen fields describes each value once, with its JSON form, its text
 * form and flags that choose which formats carry it. Every format therefore lists its fields in
 * one order. GPX, KML and GeoJSON take only the positions IsRoutePoint accepts, while the CSV
 * writes every position given. The RouteTo* functions and FormatRoute collect the same output into
 * a string through a StringSink.
 */
#include "history/route_export.h"

#include <array>
#include <cctype>

#include "history/export_format.h"
#include "history/export_text.h"
#include "history/markup_escaping.h"
#include "history/route_summary.h"
#include "platform/cp1250.h"
#include "platform/number_format.h"
#include "protocol/coordinates.h"

namespace serwer {
namespace {

// The namespace bound to the serwer prefix in the GPX root; every extension element is written as
// serwer:<name> under it.
constexpr std::string_view kGpxExtensionsNamespace = "urn:serwer:pozycja:1";

// A missing position time gives empty text, so a CSV cell or KML name is blank rather than showing
// a made-up time.
std::string OptionalLocalTime(const std::optional<DateTime>& value) {
    return value ? FormatLocalTime(*value) : std::string();
}

// A missing time becomes JSON null; otherwise the time is formatted by `format` (local or UTC) and
// written as an escaped JSON string.
std::string JsonOptionalString(const std::optional<DateTime>& value,
                               std::string (*format)(DateTime)) {
    return value ? JsonString(format(*value)) : std::string("null");
}

std::string JsonBool(bool value) {
    return value ? "true" : "false";
}

// The capitalised True/False of the CSV and KML text, unlike the lower-case JSON literals of
// JsonBool.
std::string BoolText(bool value) {
    return value ? "True" : "False";
}

// Seven decimals with the given separator, so the CSV can follow the local decimal comma; empty
// when the coordinate is missing.
std::string OptionalDegrees(std::optional<double> value, char separator) {
    return value ? FormatFixed(*value, 7, separator) : std::string();
}

// One field of a position in every format: its lower-case name (the GeoJSON property and GPX
// extension; upper-cased it is the CSV column), the JSON value, and the plain UTF-8 text that
// the CSV, the KML description and the GPX extension hold.
struct PositionField {
    std::string_view name;
    bool isProperty;  // a GeoJSON property; the coordinates are the geometry there
    // A GPX point's extension. Only what a map program cannot know from the point itself: the
    // track's name, the place, the time and the fix (always there on a route) are not repeated,
    // nor the identifier and the local and received times, which the CSV and GeoJSON carry; a
    // month of GPX stays half as large.
    bool inGpxExtensions;
    // Null only for the two coordinates. GeoJsonPoint calls json only when isProperty is set, so
    // any field marked as a property needs one.
    std::string (*json)(const Position& p);
    // The second argument is the decimal separator. Only speed and the coordinates use it, and the
    // GPX and KML callers pass '.'.
    std::string (*text)(const Position& p, char decimalSeparator);
};

// The array order is the CSV column order, the KML description's line order and the GeoJSON
// property order. A new field needs the count raised and all five members filled.
const std::array<PositionField, 16> kPositionFields = {{
    {"nazwa", true, false, [](const Position& p) { return JsonString(p.registration); },
     [](const Position& p, char) { return p.registration; }},
    {"licencja", true, false, [](const Position& p) { return JsonString(p.unitId); },
     [](const Position& p, char) { return p.unitId; }},
    {"czas", true, false,
     [](const Position& p) { return JsonOptionalString(p.positionTime, FormatLocalTime); },
     [](const Position& p, char) { return OptionalLocalTime(p.positionTime); }},
    {"czas_utc", true, false,
     [](const Position& p) { return JsonOptionalString(p.unitTime, FormatUtcTime); },
     [](const Position& p, char) {
         return p.unitTime ? FormatUtcTime(*p.unitTime) : std::string();
     }},
    {"odebrano", true, false,
     [](const Position& p) { return JsonString(FormatLocalTime(p.receivedAt)); },
     [](const Position& p, char) { return FormatLocalTime(p.receivedAt); }},
    {"predkosc", true, true, [](const Position& p) { return FormatJsonNumber(p.speedKmh); },
     [](const Position& p, char s) { return FormatFixed(p.speedKmh, 2, s); }},
    {"gps", true, false, [](const Position& p) { return JsonBool(p.gpsFix); },
     [](const Position& p, char) { return GpsFixText(p.gpsFix); }},
    {"silnik", true, true, [](const Position& p) { return JsonBool(p.engineOn); },
     [](const Position& p, char) { return EngineText(p.engineOn); }},
    {"szerokosc", false, false, nullptr,
     [](const Position& p, char s) { return OptionalDegrees(p.latitude, s); }},
    {"dlugosc", false, false, nullptr,
     [](const Position& p, char s) { return OptionalDegrees(p.longitude, s); }},
    {"paliwo", true, true, [](const Position& p) { return JsonString(p.fuel); },
     [](const Position& p, char) { return p.fuel; }},
    {"przebieg", true, true, [](const Position& p) { return std::to_string(p.mileage); },
     [](const Position& p, char) { return std::to_string(p.mileage); }},
    {"kierowca", true, true, [](const Position& p) { return JsonString(p.driver); },
     [](const Position& p, char) { return p.driver; }},
    {"urz1", true, true, [](const Position& p) { return JsonBool(p.urz1); },
     [](const Position& p, char) { return BoolText(p.urz1); }},
    {"urz2", true, true, [](const Position& p) { return JsonBool(p.urz2); },
     [](const Position& p, char) { return BoolText(p.urz2); }},
    {"urz3", true, true, [](const Position& p) { return JsonBool(p.urz3); },
     [](const Position& p, char) { return BoolText(p.urz3); }},
}};

// The result points into `positions`, so that vector must outlive it; the query's time order is
// kept.
std::vector<const Position*> PointsOnRoute(const std::vector<Position>& positions) {
    std::vector<const Position*> points;
    for (const Position& p : positions) {
        if (IsRoutePoint(p)) {
            points.push_back(&p);
        }
    }
    return points;
}

// Longitude comes before latitude here, the reverse of GPX's lat/lon attributes. Both optionals
// are dereferenced unchecked, so only positions holding both coordinates may be passed.
std::string KmlCoordinates(const Position& p) {
    return FormatDegrees(*p.longitude) + ',' + FormatDegrees(*p.latitude);
}

std::string JsonCoordinates(const Position& p) {
    return '[' + FormatDegrees(*p.longitude) + ',' + FormatDegrees(*p.latitude) + ']';
}

// Appends one trkpt with lat and lon as attributes. The time element appears only when the unit
// clock decoded, in UTC. The extensions hold the eight fields flagged inGpxExtensions, each
// escaped, with '.' decimals.
void AppendGpxPoint(std::string& out, const Position& p) {
    out += "<trkpt lat=\"";
    out += FormatDegrees(*p.latitude);
    out += "\" lon=\"";
    out += FormatDegrees(*p.longitude);
    out += "\">";
    if (p.unitTime) {
        out += "<time>";
        out += FormatUtcTime(*p.unitTime);
        out += "</time>";
    }
    out += "<extensions>";
    for (const PositionField& field : kPositionFields) {
        if (field.inGpxExtensions) {
            out += "<serwer:";
            out += field.name;
            out += '>';
            out += EscapeXml(field.text(p, '.'));
            out += "</serwer:";
            out += field.name;
            out += '>';
        }
    }
    out += "</extensions></trkpt>\n";
}

// Lists all sixteen fields, one "name: value" line each. EscapeXml later turns the line feeds into
// &#10;, so the lines survive XML normalisation.
std::string KmlDescription(const Position& p) {
    std::string text;
    for (const PositionField& field : kPositionFields) {
        text += std::string(field.name) + ": " + field.text(p, '.') + '\n';
    }
    return text;
}

// The placemark is named by the local position time, or left with an empty name without one; the
// TimeStamp uses the unit's UTC time instead.
std::string KmlPoint(const Position& p) {
    std::string out = "<Placemark><name>" + EscapeXml(OptionalLocalTime(p.positionTime)) +
                      "</name><description>" + EscapeXml(KmlDescription(p)) + "</description>";
    if (p.unitTime) {
        out += "<TimeStamp><when>" + FormatUtcTime(*p.unitTime) + "</when></TimeStamp>";
    }
    return out + "<Point><coordinates>" + KmlCoordinates(p) +
           "</coordinates></Point></Placemark>\n";
}

// A comma goes before every property but the first, giving the fourteen property fields as one
// JSON object.
std::string GeoJsonPoint(const Position& p) {
    std::string properties;
    for (const PositionField& field : kPositionFields) {
        if (field.isProperty) {
            properties +=
                (properties.empty() ? "" : ",") + JsonString(field.name) + ':' + field.json(p);
        }
    }
    return "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":" +
           JsonCoordinates(p) + "},\"properties\":{" + properties + "}}";
}

// Each value is converted to CP1250, quoted and joined by ';', and the line ends with CRLF. For
// example, the value a"b becomes "a""b". Quotes are doubled in the converted bytes.
void AppendCsvLine(std::string& out, const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += i == 0 ? "\"" : ";\"";
        for (const char c : Utf8ToCp1250(values[i])) {
            out += c;
            if (c == '"') {
                out += '"';  // a quote inside a value is doubled
            }
        }
        out += '"';
    }
    out += "\r\n";
}

}  // namespace

// Each point goes to the sink as soon as it is built, reusing one string, so the GPX text is never
// assembled whole here.
void WriteGpxRoute(ExportSink& out, std::string_view registration,
                   const std::vector<Position>& positions) {
    out.Write(kXmlDeclaration);
    out.Write(
        "<gpx version=\"1.1\" creator=\"serwer\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
        "xmlns:serwer=\"");
    out.Write(kGpxExtensionsNamespace);
    out.Write("\">\n<trk><name>" + EscapeXml(registration) + "</name><trkseg>\n");
    std::string piece;
    for (const Position* p : PointsOnRoute(positions)) {
        piece.clear();
        AppendGpxPoint(piece, *p);
        out.Write(piece);
    }
    out.Write("</trkseg></trk>\n</gpx>\n");
}

// Two or more route points also make a LineString placemark joining them in order,
// space-separated. A single point gets only its own placemark, and no points give an empty
// Document.
void WriteKmlRoute(ExportSink& out, std::string_view registration,
                   const std::vector<Position>& positions) {
    const std::vector<const Position*> points = PointsOnRoute(positions);
    const std::string name = EscapeXml(registration);
    out.Write(kXmlDeclaration);
    out.Write("<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>" + name +
              "</name>\n");
    if (points.size() >= 2) {
        out.Write("<Placemark><name>" + name +
                  "</name><LineString><tessellate>1</tessellate><coordinates>");
        for (std::size_t i = 0; i < points.size(); ++i) {
            out.Write((i == 0 ? "" : " ") + KmlCoordinates(*points[i]));
        }
        out.Write("</coordinates></LineString></Placemark>\n");
    }
    for (const Position* p : points) {
        out.Write(KmlPoint(*p));
    }
    out.Write("</Document></kml>\n");
}

// `first` records whether any feature has been written, so commas go only between features. With
// no route points the output is the collection with an empty features array, and the closing line
// break comes only after a feature.
void WriteGeoJsonRoute(ExportSink& out, std::string_view registration,
                       const std::vector<Position>& positions) {
    const std::vector<const Position*> points = PointsOnRoute(positions);
    out.Write("{\"type\":\"FeatureCollection\",\"features\":[\n");
    bool first = true;
    const auto feature = [&](const std::string& text) {
        out.Write(first ? "" : ",\n");
        out.Write(text);
        first = false;
    };
    if (points.size() >= 2) {
        out.Write("{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[");
        for (std::size_t i = 0; i < points.size(); ++i) {
            out.Write((i == 0 ? "" : ",") + JsonCoordinates(*points[i]));
        }
        // The line's only property is the registration, escaped as a JSON string.
        out.Write("]},\"properties\":{\"nazwa\":" + JsonString(registration) + "}}");
        first = false;
    }
    for (const Position* p : points) {
        feature(GeoJsonPoint(*p));
    }
    out.Write(first ? "]}\n" : "\n]}\n");
}

// Writes every position given, not only route points, so rows without coordinates keep empty
// cells. The registration argument goes unused because each row carries its own NAZWA column.
void WriteCsvRoute(ExportSink& out, std::string_view, const std::vector<Position>& positions) {
    // Speed and coordinates use this separator, unlike the '.' of the other formats; the columns
    // stay ';'-separated either way.
    const char separator = DecimalSeparator();
    std::vector<std::string> values;
    for (const PositionField& field : kPositionFields) {
        // The header is each field name upper-cased; for example, predkosc becomes PREDKOSC.
        std::string title(field.name);
        for (char& c : title) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        values.push_back(title);
    }
    std::string line;
    AppendCsvLine(line, values);
    out.Write(line);
    for (const Position& p : positions) {
        values.clear();
        for (const PositionField& field : kPositionFields) {
            values.push_back(field.text(p, separator));
        }
        line.clear();
        AppendCsvLine(line, values);
        out.Write(line);
    }
}

namespace {

// Runs a sink-based writer into a StringSink and returns all it collected.
std::string RouteText(RouteWriter writer, std::string_view registration,
                      const std::vector<Position>& positions) {
    StringSink text;
    writer(text, registration, positions);
    return text.Take();
}

}  // namespace

std::string RouteToGpx(std::string_view registration, const std::vector<Position>& positions) {
    return RouteText(WriteGpxRoute, registration, positions);
}

std::string RouteToKml(std::string_view registration, const std::vector<Position>& positions) {
    return RouteText(WriteKmlRoute, registration, positions);
}

std::string RouteToGeoJson(std::string_view registration, const std::vector<Position>& positions) {
    return RouteText(WriteGeoJsonRoute, registration, positions);
}

std::string RouteToCsv(std::string_view registration, const std::vector<Position>& positions) {
    return RouteText(WriteCsvRoute, registration, positions);
}

// Calls the route member that ExportFormatOf gives for `format`.
void WriteRoute(ExportSink& out, ExportFormat format, std::string_view registration,
                const std::vector<Position>& positions) {
    ExportFormatOf(format).route(out, registration, positions);
}

std::string FormatRoute(ExportFormat format, std::string_view registration,
                        const std::vector<Position>& positions) {
    StringSink text;
    WriteRoute(text, format, registration, positions);
    return text.Take();
}

}  // namespace serwer
