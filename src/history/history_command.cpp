/*
 * Checks the five arguments in order (count, both range times, output extension) and stops with
 * status 2 at the first fault, before any file is opened. It then opens the history read-only and
 * queries the registration's positions from the start minute through the end of the end minute. It
 * writes them with ExportRoute, and an exception from any of these steps is printed and gives
 * status 1.
 */
#include "history/history_command.h"

#include <exception>

#include "history/export_format.h"
#include "history/history_store.h"
#include "history/route_export.h"

namespace serwer {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Usage(std::FILE* errors, const std::string& problem) {
    std::fprintf(errors,
                 "%s\nUżycie: serwer historia <Historia.sqlite> <rejestracja> "
                 "\"RRRR-MM-DD GG:MM\" \"RRRR-MM-DD GG:MM\" <plik.gpx|.kml|.geojson|.csv>\n",
                 problem.c_str());
    return kExitUsage;
}

}  // namespace

std::optional<DateTime> ParseRangeTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    int used = 0;
    // %n stores how many characters were consumed; requiring that to equal the whole length
    // refuses trailing text such as "2011-03-14 09:30x". %d still skips leading blanks and takes
    // one-digit fields such as "9:30".
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &used) != 5 ||
        used != int(text.size())) {
        return std::nullopt;
    }
    return MakeDateTime(year, month, day, hour, minute);
}

int RunHistoryCommand(const std::vector<std::string>& arguments, std::FILE* errors) {
    if (arguments.size() != 5) {
        return Usage(errors, "Błędna liczba argumentów");
    }
    const std::string& database = arguments[0];
    const std::string& registration = arguments[1];
    const std::optional<DateTime> from = ParseRangeTime(arguments[2]);
    const std::optional<DateTime> to = ParseRangeTime(arguments[3]);
    const std::string& output = arguments[4];
    if (!from || !to) {
        // When only the end is bad, from is present and arguments[3] is named; otherwise the start
        // is named, even when both are bad.
        return Usage(errors, "Błędny czas: " + (from ? arguments[3] : arguments[2]));
    }
    const std::optional<ExportFormat> format = ExportFormatFromPath(output);
    if (!format) {
        return Usage(errors, "Nieznany format pliku " + output);
    }
    try {
        const std::vector<Position> positions =
            HistoryStore::OpenForReading(database).Query(registration, *from, RangeEnd(*to));
        ExportRoute(output, *format, registration, positions);
    } catch (const std::exception& error) {
        std::fprintf(errors, "%s\n", error.what());
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace serwer
