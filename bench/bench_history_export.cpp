// One vehicle's month out of a large position history, exported the way `serwer historia` does
// it (open the file to read, query, format, replace the output file), and what the history costs
// on disk.
//
//   bench_history_export [--positions N] [--repeats N] [--dir DIR]
//
// The history is built first: vehicles reporting once a minute for 30 days, in time order as a
// server would store them, so that one vehicle's positions lie scattered through the file. With
// the default 10,000,000 positions that is 232 vehicles; the measured one has 43,200 positions in
// the month. A --dir that already holds a history of that size is used again.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "history/history_command.h"
#include "history/export_format.h"
#include "history/history_store.h"
#include "history/route_export.h"
#include "support/bench_main.h"
#include "support/figure_table.h"
#include "support/machine.h"

namespace serwer::bench {
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

// Positions each vehicle gets in the built history, and the divisor that turns --positions into a
// vehicle count in Run.
constexpr int kMinutesInMonth = 30 * 24 * 60;
// Time of every vehicle's first position; PositionOf adds one minute per position from here, and
// the exported range starts at the same minute.
const DateTime kMonthStart = *MakeDateTime(2026, 11, 1);

struct Settings {
    long positions = 10'000'000;
    int repeats = 10;
    std::string dir = (fs::temp_directory_path() / "serwer-bench-history").string();
};

Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Consumes the next argument by advancing i; when the option is last it yields an empty
        // string, which makes std::stol or std::stoi throw.
        const auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (word == "--positions") {
            settings.positions = std::stol(value());
        } else if (word == "--repeats") {
            settings.repeats = std::stoi(value());
        } else if (word == "--dir") {
            settings.dir = value();
        } else {
            throw std::invalid_argument("unknown option " + word);
        }
    }
    return settings;
}

// Vehicle number zero-padded to five digits after "HIS", e.g. vehicle 116 gives "HIS00116"; Run
// uses the same function to pick the exported vehicle.
std::string Registration(int vehicle) {
    char text[16];
    std::snprintf(text, sizeof text, "HIS%05d", vehicle);
    return text;
}

// A drive around Warsaw: each vehicle on its own circle, a position a minute.
Position PositionOf(int vehicle, int minute) {
    Position p;
    p.registration = Registration(vehicle);
    char text[32];
    std::snprintf(text, sizeof text, "00112233%05d000", vehicle);
    p.unitId = text;
    p.positionTime = kMonthStart + std::chrono::minutes(minute);
    p.unitTime = *p.positionTime - std::chrono::hours(1);
    p.receivedAt = *p.positionTime + std::chrono::seconds(2);
    // 0.004363 rad per minute over 1440 minutes is about 6.283, so each vehicle goes round its
    // circle once a day, starting at an angle set by its number.
    const double angle = (minute % 1440) * 0.004363 + vehicle;
    p.latitude = 52.23 + 0.1 * std::sin(angle);
    p.longitude = 21.01 + 0.15 * std::cos(angle);
    // Speed cycles through 0, 12.5, ... 75 every 7 minutes, so the engine is off one minute in
    // seven.
    p.speedKmh = (minute % 7) * 12.5;
    // Every 50th minute has no fix, which gives the 1 in 50 named in the GPX row of the table.
    p.gpsFix = minute % 50 != 0;
    p.engineOn = p.speedKmh > 0;
    // "%%" writes a literal percent sign; the fuel reading cycles from 40 to 59.
    std::snprintf(text, sizeof text, "Sonda-%d %%", 40 + minute % 20);
    p.fuel = text;
    p.mileage = 100000 + minute;
    std::snprintf(text, sizeof text, "KIER%d", vehicle % 10);
    p.driver = text;
    return p;
}

std::uintmax_t HistoryBytes(const fs::path& dir) {
    std::uintmax_t total = 0;
    // SQLite may keep part of the history in the -wal and -shm files beside the main one; a file
    // that is absent adds 0.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code error;
        const auto size = fs::file_size(dir / (std::string(kHistoryFileName) + suffix), error);
        total += error ? 0 : size;
    }
    return total;
}

long StoredPositions(const fs::path& file) {
    if (!fs::exists(file)) {
        return 0;
    }
    // Opened read-only so that checking a directory never creates or changes a history.
    Database database(file, SQLITE_OPEN_READONLY);
    Statement count(database, "SELECT count(*) FROM positions");
    return count.Step() ? long(count.ColumnInt64(0)) : 0;
}

// Returns the seconds the build took, 0 when an earlier build was used.
double BuildHistory(const Settings& settings, int vehicles) {
    const fs::path file = fs::path(settings.dir) / kHistoryFileName;
    const long wanted = long(vehicles) * kMinutesInMonth;
    // Reused only on an exact count; any other count, including a larger history than asked for,
    // is rebuilt from an empty directory.
    if (StoredPositions(file) == wanted) {
        return 0;
    }
    fs::remove_all(settings.dir);
    fs::create_directories(settings.dir);
    const auto start = std::chrono::steady_clock::now();
    HistoryStore store = HistoryStore::Open(settings.dir, kMonthStart).store;
    std::vector<Position> batch;
    // Minute outside and vehicle inside stores positions in time order, interleaving all vehicles.
    for (int minute = 0; minute < kMinutesInMonth; ++minute) {
        for (int vehicle = 0; vehicle < vehicles; ++vehicle) {
            batch.push_back(PositionOf(vehicle, minute));
        }
        // With 232 vehicles the batch first reaches 50,000 after 216 minutes (216 × 232 = 50,112);
        // the last minute flushes whatever remains.
        if (batch.size() >= 50'000 || minute + 1 == kMinutesInMonth) {
            store.Append(batch);
            batch.clear();
        }
    }
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

int Run(const Settings& settings) {
    PrintMachine("bench_history_export");
    // Rounds up and keeps at least one vehicle: --positions 50000 gives 2 vehicles, 86,400
    // positions.
    const int vehicles =
        int(std::max<long>(1, (settings.positions + kMinutesInMonth - 1) / kMinutesInMonth));
    std::cout << "building a history of " << long(vehicles) * kMinutesInMonth << " positions in "
              << settings.dir << " ..." << std::endl;
    const double buildSeconds = BuildHistory(settings, vehicles);
    const fs::path file = fs::path(settings.dir) / kHistoryFileName;
    const long stored = StoredPositions(file);
    const double bytes = double(HistoryBytes(settings.dir));

    const std::string output = (fs::path(settings.dir) / "miesiac.gpx").string();
    // The middle vehicle over the whole month; the last element is the output file that each run
    // replaces.
    const std::vector<std::string> arguments{file.string(), Registration(vehicles / 2),
                                             "2026-11-01 00:00", "2026-11-30 23:59", output};
    std::vector<double> times;
    for (int i = 0; i < settings.repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (RunHistoryCommand(arguments, stderr) != 0) {
            throw std::runtime_error("serwer historia failed");
        }
        times.push_back(Seconds(std::chrono::steady_clock::now() - start).count() * 1e3);
    }
    // Sorted so front, back and the middle index give the fastest, slowest and median runs.
    std::sort(times.begin(), times.end());

    // Where the time goes: the query, the text, the file.
    const auto from = *ParseRangeTime(arguments[2]);
    const auto to = *ParseRangeTime(arguments[3]);
    auto mark = std::chrono::steady_clock::now();
    // Returns the milliseconds since the previous call (or since mark was set) and moves the mark
    // on.
    const auto lap = [&mark] {
        const auto now = std::chrono::steady_clock::now();
        const double ms = Seconds(now - mark).count() * 1e3;
        mark = now;
        return ms;
    };
    // The breakdown runs once, after the timed runs, splitting the command into its query and its
    // GPX export.
    const auto positions = HistoryStore::OpenForReading(file).Query(arguments[1], from, to);
    const double queryMs = lap();
    ExportRoute(output, ExportFormat::Gpx, arguments[1], positions);
    const double exportMs = lap();
    // Index size/2 takes the upper of the two middle values for an even count, e.g. index 5 of 10
    // runs.
    const double median = times[times.size() / 2];

    FigureTable table("History export (one vehicle's month out of " + std::to_string(stored) +
                      " positions, " + std::to_string(settings.repeats) + " runs)");
    // A reused history has no build time, so the rate row is left out.
    if (buildSeconds > 0) {
        table.Add("build: positions appended per second", stored / buildSeconds, "positions/s");
    }
    table.Add("history file with its log", bytes / (1 << 20), "MiB", 0);
    // Bytes in MiB divided by millions of stored positions.
    table.Add("SIZE per million positions", bytes / (1 << 20) / (stored / 1e6), "MiB", 1);
    table.Add("GPX written (43,200 positions, 1 in 50 without a fix)",
              double(fs::file_size(output)) / (1 << 20), "MiB", 1);
    table.Add("export to GPX, fastest", times.front(), "ms", 1);
    table.Add("export to GPX, MEDIAN", median, "ms", 1);
    table.Add("export to GPX, slowest", times.back(), "ms", 1);
    table.AddText("goal median < 200 ms", median < 200 ? "met" : "MISSED");
    table.Add("detail: query of the month", queryMs, "ms", 1);
    table.Add("detail: GPX made and written (temporary, flush, rename)", exportMs, "ms", 1);
    table.Print();
    return 0;
}

}  // namespace
}  // namespace serwer::bench

// BenchMain receives both the option parser and Run.
int main(int argc, char** argv) {
    return serwer::bench::BenchMain("bench_history_export", argc, argv,
                                    serwer::bench::ParseSettings, serwer::bench::Run);
}
