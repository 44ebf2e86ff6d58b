/*
 * Checks the two arguments and the output's extension, reads the working table's rows from the
 * given file, then formats them and writes them in one replacement. A read problem stops with
 * status 1 and nothing is written. A partial read is reported on errors, but the readable rows are
 * still exported. Any exception from writing is printed and gives status 1.
 */
#include "history/fleet_command.h"

#include <exception>
#include <optional>

#include "history/export_format.h"
#include "history/fleet_export.h"
#include "register/current_state_file.h"

namespace serwer {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* errors) {
    std::fputs("Użycie: serwer pozycje <Aktualne.txt> <plik.gpx|.kml|.geojson|.csv>\n", errors);
}

}  // namespace

int RunFleetCommand(const std::vector<std::string>& arguments, std::FILE* errors) {
    if (arguments.size() != 2) {
        PrintUsage(errors);
        return kExitUsage;
    }
    const std::string& input = arguments[0];
    const std::string& output = arguments[1];
    // The extension is checked before the input is read, so a wrong output name fails at once with
    // status 2.
    const std::optional<ExportFormat> format = ExportFormatFromPath(output);
    if (!format) {
        std::fprintf(errors, "Nieznany format pliku %s\n", output.c_str());
        PrintUsage(errors);
        return kExitUsage;
    }

    std::vector<VehicleRow> rows;
    const CurrentStateReadReport read =
        ReadCurrentStateFile(input, VehicleTable::Working,
                             [&rows](VehicleRow&& row) { rows.push_back(std::move(row)); });
    std::string partial;
    if (const std::string problem = CurrentStateReadProblem(read, input, partial);
        !problem.empty()) {
        std::fprintf(errors, "%s\n", problem.c_str());
        return kExitFailed;
    }
    if (!partial.empty()) {
        // Every row that could be read is exported, as the window would show them.
        std::fprintf(errors, "%s\n", partial.c_str());
    }
    try {
        // The whole fleet text is made in memory before WriteExport replaces the file.
        WriteExport(output, *format, FormatFleet(*format, rows));
    } catch (const std::exception& error) {
        std::fprintf(errors, "%s\n", error.what());
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace serwer
