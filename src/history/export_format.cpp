/*
 * Keeps the table of export formats, each with a name, a file extension and route and fleet
 * writers, and maps between formats and paths. Both export entry points first refuse a path whose
 * extension names another format, then replace the file: WriteExport with ready text, ExportRoute
 * by writing the route through a FileSink on the path ReplaceFileBy hands over.
 */
#include "history/export_format.h"

#include <algorithm>
#include <cctype>

#include "history/export_sink.h"
#include "history/fleet_export.h"
#include "history/route_export.h"
#include "platform/errors.h"
#include "platform/safe_replace.h"

namespace serwer {
namespace {

// Compares through tolower on unsigned char, so ".GPX" matches ".gpx"; a text shorter than the
// ending never matches.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

}  // namespace

const std::vector<ExportFormatInfo>& ExportFormats() {
    // Built once on first use; in ExportFormatFromPath the first row whose extension ends the path
    // wins.
    static const std::vector<ExportFormatInfo> formats = {
        {ExportFormat::Gpx, "GPX", ".gpx", WriteGpxRoute, FleetToGpx},
        {ExportFormat::Kml, "KML", ".kml", WriteKmlRoute, FleetToKml},
        {ExportFormat::GeoJson, "GeoJSON", ".geojson", WriteGeoJsonRoute, FleetToGeoJson},
        {ExportFormat::Csv, "CSV", ".csv", WriteCsvRoute, FleetToCsv},
    };
    return formats;
}

const ExportFormatInfo& ExportFormatOf(ExportFormat format) {
    const auto& formats = ExportFormats();
    // The result is dereferenced without an end check, so every format looked up must have a row
    // in the table.
    return *std::find_if(formats.begin(), formats.end(),
                         [format](const ExportFormatInfo& info) { return info.format == format; });
}

std::optional<ExportFormat> ExportFormatFromPath(std::string_view path) {
    for (const ExportFormatInfo& info : ExportFormats()) {
        if (EndsWithIgnoringCase(path, info.extension)) {
            return info.format;
        }
    }
    return std::nullopt;
}

namespace {

// A path with no known extension passes; only a known but different one throws, for example
// "a.kml" asked for as GPX.
void CheckExtension(const std::string& path, ExportFormat format) {
    const std::optional<ExportFormat> named = ExportFormatFromPath(path);
    if (named && *named != format) {
        throw SerwerError("Plik " + path + " ma rozszerzenie formatu " +
                          std::string(ExportFormatOf(*named).name) + ", a nie " +
                          std::string(ExportFormatOf(format).name));
    }
}

}  // namespace

void WriteExport(const std::string& path, ExportFormat format, std::string_view text) {
    CheckExtension(path, format);
    ReplaceFile(path, text);
}

void ExportRoute(const std::string& path, ExportFormat format, std::string_view registration,
                 const std::vector<Position>& positions) {
    CheckExtension(path, format);
    ReplaceFileBy(path, [&](const std::string& temporary) {
        FileSink file(temporary, path);
        WriteRoute(file, format, registration, positions);
        file.Finish();
    });
}

}  // namespace serwer
