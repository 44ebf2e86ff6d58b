#pragma once
// A vehicle's route as a file for other programs: GPX 1.1 and KML 2.2 for map and navigation
// programs, GeoJSON for web maps, and CSV in the manner of "Aktualne.txt" for a spreadsheet.
// Positions come in time order. The map formats leave out positions without a GPS fix or without
// coordinates (a point at 0,0 or a stale fix would draw a false route); the CSV keeps every one.
// A route line needs two points: with fewer, KML and GeoJSON hold the points alone.
#include <string>
#include <string_view>
#include <vector>

#include "history/export_format.h"
#include "history/export_sink.h"
#include "history/position.h"

namespace serwer {

// UTF-8. One track named by the registration, one segment; each point's time is the unit's
// (UTC) time, the other fields go into <extensions> in the server's own namespace.
std::string RouteToGpx(std::string_view registration, const std::vector<Position>& positions);
// UTF-8. A Document named by the registration: the route line, then one Placemark per position
// with its UTC time stamp and its fields in the description.
std::string RouteToKml(std::string_view registration, const std::vector<Position>& positions);
// UTF-8. A FeatureCollection: the route line (property "nazwa"), then one Point per position
// with its fields as properties.
std::string RouteToGeoJson(std::string_view registration, const std::vector<Position>& positions);
// Code page 1250, ";" between values, each value quoted, a header line, CR LF line ends, decimal
// numbers with the process's decimal separator.
std::string RouteToCsv(std::string_view registration, const std::vector<Position>& positions);

// The same texts written into `out` as they are made, for exports too large to hold whole.
void WriteGpxRoute(ExportSink& out, std::string_view registration,
                   const std::vector<Position>& positions);
void WriteKmlRoute(ExportSink& out, std::string_view registration,
                   const std::vector<Position>& positions);
void WriteGeoJsonRoute(ExportSink& out, std::string_view registration,
                       const std::vector<Position>& positions);
void WriteCsvRoute(ExportSink& out, std::string_view registration,
                   const std::vector<Position>& positions);
using RouteWriter = void (*)(ExportSink&, std::string_view, const std::vector<Position>&);

// The writer of the format's table row.
void WriteRoute(ExportSink& out, ExportFormat format, std::string_view registration,
                const std::vector<Position>& positions);
std::string FormatRoute(ExportFormat format, std::string_view registration,
                        const std::vector<Position>& positions);

}  // namespace serwer
