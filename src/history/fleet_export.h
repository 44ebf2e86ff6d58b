#pragma once
// The fleet now, one point per vehicle, from the rows of "Aktualne.txt": GPX waypoints, KML
// placemarks and GeoJSON points carry each row's fields; the CSV is the rows in the manner of
// "Aktualne.txt" itself. Rows whose coordinates cannot be read are left out of the map formats.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/export_format.h"
#include "register/vehicle_row.h"

namespace serwer {

// Signed decimal degrees from SZEROKOSC ("52.2057500N", "33,8688000S") and DLUGOSC
// ("21.0122000E", "70.5000000W"), with '.' or ',' as separator; nothing for any other text
// (the "0" of a damaged field, a missing hemisphere, a value out of range).
std::optional<double> ReadLatitudeText(std::string_view text);
std::optional<double> ReadLongitudeText(std::string_view text);

// The row's fields as the members of a JSON object, without its braces: each field's property
// name ("nazwa", "czas", "licznik", ...) with texts as strings, counters as numbers, date-times
// as "YYYY-MM-DD HH:MM:SS", device bits as booleans and null for an empty value.
std::string FleetPropertyMembers(const VehicleRow& row);
// The row's position as a GeoJSON geometry: a Point, or null when its coordinates cannot be read.
std::string FleetGeometry(const VehicleRow& row);

// UTF-8.
std::string FleetToGpx(const std::vector<VehicleRow>& rows);
std::string FleetToKml(const std::vector<VehicleRow>& rows);
// Properties are FleetPropertyMembers.
std::string FleetToGeoJson(const std::vector<VehicleRow>& rows);
// Code page 1250: the header of the working table's labels, then every row, each value quoted
// (empty ones too), CR LF line ends; ReadCurrentState reads it back.
std::string FleetToCsv(const std::vector<VehicleRow>& rows);

// The writer of the format's table row.
std::string FormatFleet(ExportFormat format, const std::vector<VehicleRow>& rows);

}  // namespace serwer
