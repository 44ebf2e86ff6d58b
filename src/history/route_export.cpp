#include "history/route_export.h"

#include <array>
#include <cctype>

#include "history/export_text.h"
#include "history/markup_escaping.h"
#include "platform/cp1250.h"
#include "platform/number_format.h"
#include "protocol/coordinates.h"

namespace serwer {
namespace {

constexpr std::string_view kGpxExtensionsNamespace = "urn:serwer:pozycja:1";

std::string OptionalLocalTime(const std::optional<DateTime>& value) {
    return value ? FormatLocalTime(*value) : std::string();
}

std::string JsonOptionalString(const std::optional<DateTime>& value,
                               std::string (*format)(DateTime)) {
    return value ? JsonString(format(*value)) : std::string("null");
}

std::string JsonBool(bool value) {
    return value ? "true" : "false";
}

std::string BoolText(bool value) {
    return value ? "True" : "False";
}

std::string OptionalDegrees(std::optional<double> value, char separator) {
    return value ? FormatFixed(*value, 7, separator) : std::string();
}

// One field of a position in every format: its lower-case name (the GeoJSON property and GPX
// extension; upper-cased it is the CSV column), the JSON value, and the plain UTF-8 text that
// the CSV, the KML description and the GPX extension hold.
struct PositionField {
    std::string_view name;
    bool isProperty;  // a GeoJSON property; the coordinates are the geometry there
    std::string (*json)(const Position& p);
    std::string (*text)(const Position& p, char decimalSeparator);
};

const std::array<PositionField, 16> kPositionFields = {{
    {"nazwa", true, [](const Position& p) { return JsonString(p.registration); },
     [](const Position& p, char) { return p.registration; }},
    {"licencja", true, [](const Position& p) { return JsonString(p.unitId); },
     [](const Position& p, char) { return p.unitId; }},
    {"czas", true,
     [](const Position& p) { return JsonOptionalString(p.positionTime, FormatLocalTime); },
     [](const Position& p, char) { return OptionalLocalTime(p.positionTime); }},
    {"czas_utc", true,
     [](const Position& p) { return JsonOptionalString(p.unitTime, FormatUtcTime); },
     [](const Position& p, char) {
         return p.unitTime ? FormatUtcTime(*p.unitTime) : std::string();
     }},
    {"odebrano", true, [](const Position& p) { return JsonString(FormatLocalTime(p.receivedAt)); },
     [](const Position& p, char) { return FormatLocalTime(p.receivedAt); }},
    {"predkosc", true, [](const Position& p) { return FormatJsonNumber(p.speedKmh); },
     [](const Position& p, char s) { return FormatFixed(p.speedKmh, 2, s); }},
    {"gps", true, [](const Position& p) { return JsonBool(p.gpsFix); },
     [](const Position& p, char) { return std::string(p.gpsFix ? "OK" : "BRAK"); }},
    {"silnik", true, [](const Position& p) { return JsonBool(p.engineOn); },
     [](const Position& p, char) { return std::string(p.engineOn ? "ZAŁ" : "WYŁ"); }},
    {"szerokosc", false, nullptr,
     [](const Position& p, char s) { return OptionalDegrees(p.latitude, s); }},
    {"dlugosc", false, nullptr,
     [](const Position& p, char s) { return OptionalDegrees(p.longitude, s); }},
    {"paliwo", true, [](const Position& p) { return JsonString(p.fuel); },
     [](const Position& p, char) { return p.fuel; }},
    {"przebieg", true, [](const Position& p) { return std::to_string(p.mileage); },
     [](const Position& p, char) { return std::to_string(p.mileage); }},
    {"kierowca", true, [](const Position& p) { return JsonString(p.driver); },
     [](const Position& p, char) { return p.driver; }},
    {"urz1", true, [](const Position& p) { return JsonBool(p.urz1); },
     [](const Position& p, char) { return BoolText(p.urz1); }},
    {"urz2", true, [](const Position& p) { return JsonBool(p.urz2); },
     [](const Position& p, char) { return BoolText(p.urz2); }},
    {"urz3", true, [](const Position& p) { return JsonBool(p.urz3); },
     [](const Position& p, char) { return BoolText(p.urz3); }},
}};

bool OnRoute(const Position& p) {
    return p.gpsFix && IsMappable(p.latitude, p.longitude);
}

std::vector<const Position*> RoutePoints(const std::vector<Position>& positions) {
    std::vector<const Position*> points;
    for (const Position& p : positions) {
        if (OnRoute(p)) {
            points.push_back(&p);
        }
    }
    return points;
}

std::string KmlCoordinates(const Position& p) {
    return FormatDegrees(*p.longitude) + ',' + FormatDegrees(*p.latitude);
}

std::string JsonCoordinates(const Position& p) {
    return '[' + FormatDegrees(*p.longitude) + ',' + FormatDegrees(*p.latitude) + ']';
}

std::string GpxPoint(const Position& p) {
    std::string out = "<trkpt lat=\"" + FormatDegrees(*p.latitude) + "\" lon=\"" +
                      FormatDegrees(*p.longitude) + "\">";
    if (p.unitTime) {
        out += "<time>" + FormatUtcTime(*p.unitTime) + "</time>";
    }
    out += "<extensions>";
    for (const PositionField& field : kPositionFields) {
        out += "<serwer:" + std::string(field.name) + '>' + EscapeXml(field.text(p, '.')) +
               "</serwer:" + std::string(field.name) + '>';
    }
    return out + "</extensions></trkpt>\n";
}

std::string KmlDescription(const Position& p) {
    std::string text;
    for (const PositionField& field : kPositionFields) {
        text += std::string(field.name) + ": " + field.text(p, '.') + '\n';
    }
    return text;
}

std::string KmlPoint(const Position& p) {
    std::string out = "<Placemark><name>" + EscapeXml(OptionalLocalTime(p.positionTime)) +
                      "</name><description>" + EscapeXml(KmlDescription(p)) + "</description>";
    if (p.unitTime) {
        out += "<TimeStamp><when>" + FormatUtcTime(*p.unitTime) + "</when></TimeStamp>";
    }
    return out + "<Point><coordinates>" + KmlCoordinates(p) +
           "</coordinates></Point></Placemark>\n";
}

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

std::string RouteToGpx(std::string_view registration, const std::vector<Position>& positions) {
    std::string out(kXmlDeclaration);
    out +=
        "<gpx version=\"1.1\" creator=\"serwer\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
        "xmlns:serwer=\"" +
        std::string(kGpxExtensionsNamespace) + "\">\n";
    out += "<trk><name>" + EscapeXml(registration) + "</name><trkseg>\n";
    for (const Position* p : RoutePoints(positions)) {
        out += GpxPoint(*p);
    }
    return out + "</trkseg></trk>\n</gpx>\n";
}

std::string RouteToKml(std::string_view registration, const std::vector<Position>& positions) {
    const std::vector<const Position*> points = RoutePoints(positions);
    const std::string name = EscapeXml(registration);
    std::string out(kXmlDeclaration);
    out += "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>" + name + "</name>\n";
    if (points.size() >= 2) {
        out += "<Placemark><name>" + name +
               "</name><LineString><tessellate>1</tessellate>"
               "<coordinates>";
        for (std::size_t i = 0; i < points.size(); ++i) {
            out += (i == 0 ? "" : " ") + KmlCoordinates(*points[i]);
        }
        out += "</coordinates></LineString></Placemark>\n";
    }
    for (const Position* p : points) {
        out += KmlPoint(*p);
    }
    return out + "</Document></kml>\n";
}

std::string RouteToGeoJson(std::string_view registration, const std::vector<Position>& positions) {
    const std::vector<const Position*> points = RoutePoints(positions);
    std::vector<std::string> features;
    if (points.size() >= 2) {
        std::string line;
        for (const Position* p : points) {
            line += (line.empty() ? "" : ",") + JsonCoordinates(*p);
        }
        features.push_back(
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[" + line +
            "]},\"properties\":{\"nazwa\":" + JsonString(registration) + "}}");
    }
    for (const Position* p : points) {
        features.push_back(GeoJsonPoint(*p));
    }
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[\n";
    for (std::size_t i = 0; i < features.size(); ++i) {
        out += features[i] + (i + 1 < features.size() ? ",\n" : "\n");
    }
    return out + "]}\n";
}

std::string RouteToCsv(std::string_view, const std::vector<Position>& positions) {
    const char separator = DecimalSeparator();
    std::vector<std::string> values;
    for (const PositionField& field : kPositionFields) {
        std::string title(field.name);
        for (char& c : title) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        values.push_back(title);
    }
    std::string out;
    AppendCsvLine(out, values);
    for (const Position& p : positions) {
        values.clear();
        for (const PositionField& field : kPositionFields) {
            values.push_back(field.text(p, separator));
        }
        AppendCsvLine(out, values);
    }
    return out;
}

std::string FormatRoute(ExportFormat format, std::string_view registration,
                        const std::vector<Position>& positions) {
    return ExportFormatOf(format).route(registration, positions);
}

}  // namespace serwer
