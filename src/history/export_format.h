#pragma once
// The export formats in one table: each format's name, file extension and the writers that make
// its text for a route and for the fleet. A new format is one row there.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/position.h"
#include "register/vehicle_row.h"

namespace serwer {

class ExportSink;

enum class ExportFormat { Gpx, Kml, GeoJson, Csv };

struct ExportFormatInfo {
    ExportFormat format;
    std::string_view name;       // "GPX", as the operator sees it
    std::string_view extension;  // ".gpx", lower case
    void (*route)(ExportSink& out, std::string_view registration,
                  const std::vector<Position>& positions);
    std::string (*fleet)(const std::vector<VehicleRow>& rows);
};

const std::vector<ExportFormatInfo>& ExportFormats();
const ExportFormatInfo& ExportFormatOf(ExportFormat format);

// The format named by the file's extension, without regard to case; nothing for any other name.
std::optional<ExportFormat> ExportFormatFromPath(std::string_view path);

// Replaces the file at `path` with the export's text in one step (ReplaceFile), so that a reader
// never sees half an export and a failed export leaves the old file. A path whose extension names
// another format is refused with SerwerError: every reader would take the file for what its name
// says.
void WriteExport(const std::string& path, ExportFormat format, std::string_view text);

// The same for a route, written into the file as it is made rather than whole in memory first.
void ExportRoute(const std::string& path, ExportFormat format, std::string_view registration,
                 const std::vector<Position>& positions);

}  // namespace serwer
