/*
 * Turns the rows of the current-state table into the fleet exports. The map formats first pass the
 * rows through MappableRows, which parses each row's SZEROKOSC and DLUGOSC texts with ReadDegrees
 * and keeps only the rows that IsMappable accepts. They then write one waypoint, placemark or
 * feature for each row kept. The CSV keeps every row, whatever its coordinates. FormatFleet picks
 * the writer from the format table.
 */
#include "history/fleet_export.h"

#include <cctype>
#include <charconv>

#include "history/export_text.h"
#include "history/markup_escaping.h"
#include "platform/cp1250.h"
#include "register/vehicle_fields.h"

namespace serwer {
namespace {

// The last character must be one of the two hemisphere letters, with at least one character before
// it. For example, "33,8688000S" becomes "33.8688000", reads as 33.8688, stays within 90 and
// returns -33.8688; "0" is a single character and gives nothing.
std::optional<double> ReadDegrees(std::string_view text, char positive, char negative,
                                  double limit) {
    if (text.size() < 2 || (text.back() != positive && text.back() != negative)) {
        return std::nullopt;
    }
    std::string number(text.substr(0, text.size() - 1));
    for (char& c : number) {
        if (c == ',') {
            c = '.';
        }
    }
    // from_chars alone would take a sign, "inf" or "nan"; the unit writes digits and one point
    for (const char c : number) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0 && c != '.') {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // end must reach the end of the text, so "1.2.3" (where from_chars stops at the second point)
    // is refused. The limit is inclusive, so "180.0000000E" is taken.
    if (error != std::errc() || end != number.data() + number.size() || value > limit) {
        return std::nullopt;
    }
    return text.back() == negative ? -value : value;
}

struct FleetPoint {
    // Points into the caller's rows vector, so a FleetPoint must not outlive those rows.
    const VehicleRow* row;
    double latitude;
    double longitude;
};

std::vector<FleetPoint> MappableRows(const std::vector<VehicleRow>& rows) {
    std::vector<FleetPoint> points;
    for (const VehicleRow& row : rows) {
        const auto latitude = ReadLatitudeText(row.szerokosc);
        const auto longitude = ReadLongitudeText(row.dlugosc);
        if (IsMappable(latitude, longitude)) {
            points.push_back({&row, *latitude, *longitude});
        }
    }
    return points;
}

// The field's lines "nazwa: value" as the grid shows them, for GPX and KML descriptions.
std::string Description(const VehicleRow& row) {
    std::string text;
    // Every field is listed, empty ones too, in the order of kAllVehicleFields; the XML writers
    // escape the whole text afterwards.
    for (const VehicleField field : kAllVehicleFields) {
        text += std::string(FieldProperty(field)) + ": " + FieldDisplayText(row, field) + '\n';
    }
    return text;
}

std::string JsonInteger(const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : std::string("null");
}

std::string JsonBool(const std::optional<bool>& value) {
    return value ? std::string(*value ? "true" : "false") : std::string("null");
}

std::string JsonTime(const std::optional<DateTime>& value) {
    return value ? JsonString(FormatLocalTime(*value)) : std::string("null");
}

std::string JsonFieldValue(const VehicleRow& row, VehicleField field) {
    // Text fields are caught first, so the switch handles only fields that TextField does not
    // return; any other field becomes null.
    if (const std::string* text = TextField(row, field)) {
        return JsonString(*text);
    }
    switch (field) {
        case VehicleField::GRUPA:
            return JsonString(Grupa(row));
        case VehicleField::LICZNIK_ODCZYTOW:
            return JsonInteger(row.licznikOdczytow);
        case VehicleField::PRZEBIEG:
            return JsonInteger(row.przebieg);
        case VehicleField::ODCZYT:
            return JsonTime(row.odczyt);
        case VehicleField::PROBA_ODCZYTU:
            return JsonTime(row.probaOdczytu);
        case VehicleField::URZ1:
            return JsonBool(row.urz1);
        case VehicleField::URZ2:
            return JsonBool(row.urz2);
        case VehicleField::URZ3:
            return JsonBool(row.urz3);
        default:
            return "null";
    }
}

// GeoJSON puts longitude before latitude: 52.2057500N, 21.0122000E gives [21.0122000,52.2057500].
std::string GeoJsonPointGeometry(double latitude, double longitude) {
    return "{\"type\":\"Point\",\"coordinates\":[" + FormatDegrees(longitude) + ',' +
           FormatDegrees(latitude) + "]}";
}

std::string GeoJsonPoint(const FleetPoint& point) {
    return "{\"type\":\"Feature\",\"geometry\":" +
           GeoJsonPointGeometry(point.latitude, point.longitude) + ",\"properties\":{" +
           FleetPropertyMembers(*point.row) + "}}";
}

void AppendQuoted(std::string& out, std::string_view cp1250) {
    // For example, the value a"b is written as "a""b".
    out += '"';
    for (const char c : cp1250) {
        out += c;
        if (c == '"') {
            out += '"';  // a quote inside a value is doubled
        }
    }
    out += '"';
}

}  // namespace

std::string FleetPropertyMembers(const VehicleRow& row) {
    // Appended piece by piece: the web view formats thousands of rows for every browser.
    std::string members;
    members.reserve(512);
    for (const VehicleField field : kAllVehicleFields) {
        // A comma goes before each member except the first, so there is no trailing comma and the
        // text can sit inside the caller's braces.
        if (!members.empty()) {
            members += ',';
        }
        members += '"';
        members += FieldProperty(field);  // plain lower-case names of our own
        members += "\":";
        // Text values are escaped straight into members; every other field goes through
        // JsonFieldValue.
        if (const std::string* text = TextField(row, field)) {
            members += '"';
            members += EscapeJson(*text);
            members += '"';
        } else {
            members += JsonFieldValue(row, field);
        }
    }
    return members;
}

std::string FleetGeometry(const VehicleRow& row) {
    const auto latitude = ReadLatitudeText(row.szerokosc);
    const auto longitude = ReadLongitudeText(row.dlugosc);
    // Uses the same parse as MappableRows, but an unreadable position gives JSON null rather than
    // dropping the row.
    return IsMappable(latitude, longitude) ? GeoJsonPointGeometry(*latitude, *longitude)
                                           : std::string("null");
}

std::optional<double> ReadLatitudeText(std::string_view text) {
    return ReadDegrees(text, 'N', 'S', 90.0);
}

std::optional<double> ReadLongitudeText(std::string_view text) {
    return ReadDegrees(text, 'E', 'W', 180.0);
}

std::string FleetToGpx(const std::vector<VehicleRow>& rows) {
    std::string out(kXmlDeclaration);
    out += "<gpx version=\"1.1\" creator=\"serwer\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    // Rows without a mappable position are left out; an empty fleet still gives a gpx element with
    // no waypoints.
    for (const FleetPoint& point : MappableRows(rows)) {
        out += "<wpt lat=\"" + FormatDegrees(point.latitude) + "\" lon=\"" +
               FormatDegrees(point.longitude) + "\"><name>" + EscapeXml(point.row->nazwa) +
               "</name><desc>" + EscapeXml(Description(*point.row)) + "</desc></wpt>\n";
    }
    out += "</gpx>\n";
    return out;
}

std::string FleetToKml(const std::vector<VehicleRow>& rows) {
    std::string out(kXmlDeclaration);
    out += "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>Flota</name>\n";
    for (const FleetPoint& point : MappableRows(rows)) {
        out += "<Placemark><name>" + EscapeXml(point.row->nazwa) + "</name><description>" +
               EscapeXml(Description(*point.row)) + "</description><Point><coordinates>" +
               FormatDegrees(point.longitude) + ',' + FormatDegrees(point.latitude) +
               "</coordinates></Point></Placemark>\n";
    }
    out += "</Document></kml>\n";
    return out;
}

std::string FleetToGeoJson(const std::vector<VehicleRow>& rows) {
    const std::vector<FleetPoint> points = MappableRows(rows);
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[\n";
    for (std::size_t i = 0; i < points.size(); ++i) {
        // A comma follows each feature except the last: with three points, the first two end in
        // ",\n" and the third ends in "\n".
        out += GeoJsonPoint(points[i]) + (i + 1 < points.size() ? ",\n" : "\n");
    }
    out += "]}\n";
    return out;
}

std::string FleetToCsv(const std::vector<VehicleRow>& rows) {
    std::string out;
    for (const VehicleField field : kAllVehicleFields) {
        // The separator is written before every field except the first, so lines carry no trailing
        // ';'.
        out += field == kAllVehicleFields.front() ? "" : ";";
        // Labels are UTF-8 and are converted to code page 1250.
        AppendQuoted(out, Utf8ToCp1250(FieldLabel(field, VehicleTable::Working)));
    }
    out += "\r\n";
    for (const VehicleRow& row : rows) {
        for (const VehicleField field : kAllVehicleFields) {
            out += field == kAllVehicleFields.front() ? "" : ";";
            // A field with no file value is written as "", so every line has the same number of
            // fields.
            AppendQuoted(out, FieldInfo(field).ops.fileValue(row).value_or(std::string()));
        }
        out += "\r\n";
    }
    return out;
}

std::string FormatFleet(ExportFormat format, const std::vector<VehicleRow>& rows) {
    // Dispatches through the format's row of the export format table.
    return ExportFormatOf(format).fleet(rows);
}

}  // namespace serwer
