// Status records per second through the real server over loopback, with 1,000 vehicles in the
// table and the closing pause cut to 0, next to the bound measured in the same run: bare
// loopback sessions against a trivial accept-read-close server, plus the plain write (temporary
// file, flush, rename, like the save) of a file as large as "Aktualne.txt" with those 1,000 rows.
//
//   bench_throughput [--concurrent N] [--passes N] [--bare-sessions N] [--writes N]
//                    [--dir-base DIR] [--no-tmpfs]
//
// Unless --no-tmpfs is given, the server and the write are measured a second time with the data
// directory in /dev/shm, where a flush to disk costs nothing: the difference is what the disk
// flushes of the save, made under the table lock, cost the server.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "measure/process_status.h"
#include "measure/vehicle_rows.h"
#include "register/current_state_file.h"
#include "support/bare_sessions.h"
#include "support/bench_main.h"
#include "support/figure_table.h"
#include "support/machine.h"
#include "support/plain_save.h"
#include "support/server_process.h"
#include "unit-sim/load_run.h"

namespace serwer::bench {

using namespace serwer::measure;
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

// Sets the size of the server's preloaded table, the number of units in each load pass (one record
// per vehicle), and the rows MeasureWrites builds, so the write bound is taken on a file as large
// as the server's.
constexpr int kVehicles = 1000;
// Used as the server's preload prefix, as the load's registration prefix and for the rows in
// MeasureWrites, so all three name vehicles the same way.
constexpr char kPrefix[] = "THR";

// Defaults: `concurrent` applies to both the real-server load and the bare sessions; `passes` is
// how many full load runs are summed; `writes` is how many times each write variant is repeated
// for its average.
struct Settings {
    int concurrent = 100;
    int passes = 5;
    int bareSessions = 10000;
    int writes = 40;
    std::string dirBase = fs::temp_directory_path().string();
    bool tmpfs = true;
};

// Options that take a value consume the next argument. If such an option comes last, it reads an
// empty string, on which std::stoi or std::stod throws. Any unknown option ends the program with
// status 2.
Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Advancing `i` inside the lambda keeps an option's value from being read as the next
        // option.
        const auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (word == "--concurrent") {
            settings.concurrent = std::stoi(value());
        } else if (word == "--passes") {
            settings.passes = std::stoi(value());
        } else if (word == "--bare-sessions") {
            settings.bareSessions = std::stoi(value());
        } else if (word == "--writes") {
            settings.writes = std::stoi(value());
        } else if (word == "--dir-base") {
            settings.dirBase = value();
        } else if (word == "--no-tmpfs") {
            settings.tmpfs = false;
        } else {
            std::cerr << "bench_throughput: unknown option " << word << "\n";
            std::exit(2);
        }
    }
    return settings;
}

// Totals over all passes of one server. `records` comes from the server's own packet counter,
// while `seconds` is the sum of the clients' pass times, so start-up, WaitUntilIdle and Quit are
// outside the rate.
struct ServerRun {
    int records = 0;  // status records the server counted
    int completed = 0;
    int failed = 0;
    std::vector<std::string> errors;
    double seconds = 0;
    double serverCpuMs = 0;
    double fileBytes = 0;
    double rows = 0;
    double historyLagMs = 0;
    // For example, 5 passes of 1,000 records taking 2.5 s in all give 2,000 records/s.
    double RecordsPerSecond() const { return records / seconds; }
};

// The real server with 1,000 vehicles loaded, each pass sending one record for every vehicle.
ServerRun RunRealServer(const Settings& settings, const std::string& dirBase, bool history = true) {
    // With a closing pause of 0, a session ends as soon as its record is handled, so the rate
    // measures record handling and not the pause.
    std::vector<std::string> arguments{"--preload",        std::to_string(kVehicles),
                                       "--preload-prefix", kPrefix,
                                       "--close-pause-ms", "0",
                                       "--sample-ms",      "0",
                                       "--dir-base",       dirBase};
    if (!history) {
        arguments.push_back("--no-history");
    }
    ServerProcess server(arguments);
    unit_sim::LoadOptions load;
    load.unit.port = server.Port();
    load.unit.sessionTimeout = std::chrono::minutes(5);
    load.unit.connectTimeout = std::chrono::seconds(30);
    load.units = kVehicles;
    load.concurrent = settings.concurrent;
    load.registrationPrefix = kPrefix;

    ServerRun run;
    const Figures before = server.Stats();
    // Read before any load, so it is the size of the file holding only the preloaded rows.
    run.fileBytes = before.at("file_bytes");
    // Each pass is a separate RunLoad of kVehicles units, `concurrent` at a time. Completed,
    // failed, elapsed and errors are added up across passes.
    for (int pass = 0; pass < settings.passes; ++pass) {
        const unit_sim::LoadResult result = unit_sim::RunLoad(load);
        run.completed += result.completed;
        run.failed += result.failed;
        run.seconds += Seconds(result.elapsed).count();
        run.errors.insert(run.errors.end(), result.errors.begin(), result.errors.end());
    }
    // Waiting until idle before reading the figures lets records still in progress at the end of
    // the last pass be counted.
    server.WaitUntilIdle(std::chrono::minutes(1));
    const Figures after = server.Stats();
    // Taken as a difference from `before`, so anything the server had counted at start-up is left
    // out.
    run.records = int(after.at("packets") - before.at("packets"));
    run.serverCpuMs = after.at("cpu_ms") - before.at("cpu_ms");
    // `rows` and `history_lag_ms` are read from the figures Quit returns, after the server has
    // stopped taking load.
    const Figures end = server.Quit();
    run.rows = end.at("rows");
    run.historyLagMs = end.at("history_lag_ms");
    return run;
}

// Each field is an average in milliseconds over `settings.writes` repetitions, and all are taken
// on the same table and directory.
struct WriteCosts {
    double formatMs = 0;    // FormatCurrentState of the table
    double plainMs = 0;     // PlainSave with both flushes
    double unsyncedMs = 0;  // PlainSave without them
    double saveMs = 0;      // SaveWorkingTable: format and write, as the server does it
    std::size_t bytes = 0;
};

// The clock is read once around the whole loop and the total is divided by `times`. For example,
// 40 writes in 120 ms give 3 ms each.
template <typename Work>
double AverageMs(int times, Work work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        work();
    }
    return Seconds(std::chrono::steady_clock::now() - start).count() * 1e3 / times;
}

// A table the size of the server's is built in a fresh directory under `dirBase`, so the writes
// land on the same medium as the server run they are reported next to.
WriteCosts MeasureWrites(const Settings& settings, const std::string& dirBase) {
    WorkingTable table;
    AppendUnitRows(table, kPrefix, kVehicles);
    std::string pattern = dirBase + "/serwer-bench-write-XXXXXX";
    // mkdtemp overwrites the trailing XXXXXX in place, so afterwards `pattern` holds the name of
    // the directory it created.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a directory under " + dirBase);
    }
    const std::string dir = pattern;
    const std::string path = CurrentStateFilePath(dir);

    WriteCosts costs;
    std::string content;
    // Formatting is timed first. Its last result stays in `content`, so the two PlainSave variants
    // write exactly the bytes the current-state file would hold.
    costs.formatMs = AverageMs(settings.writes, [&] { content = FormatCurrentState(table); });
    costs.bytes = content.size();
    costs.plainMs = AverageMs(settings.writes, [&] { PlainSave(path, content); });
    costs.unsyncedMs = AverageMs(settings.writes, [&] { PlainSave(path, content, false); });
    // Unlike the two runs before it, this one formats the table on every repetition, as the
    // server's save does.
    costs.saveMs = AverageMs(settings.writes, [&] { SaveWorkingTable(table, dir); });
    fs::remove_all(dir);
    return costs;
}

struct BareRun {
    double sessionsPerSecond = 0;
    double serverCpuMsPerSession = 0;
};

// `primary`: the data directory the goals are judged on; otherwise a diagnosis.
void Report(const std::string& medium, bool primary, const Settings& settings, const ServerRun& run,
            const WriteCosts& writes, const BareRun& bare) {
    // The bound treats a record as one bare session followed by one plain write. For example,
    // 20,000 bare sessions/s is 0.05 ms each; with a 1.95 ms write that makes 2 ms, so the bound
    // is 500 records/s.
    const double bareSessionsPerSecond = bare.sessionsPerSecond;
    const double bareMs = 1e3 / bareSessionsPerSecond;
    const double boundPerSecond = 1e3 / (bareMs + writes.plainMs);
    // This is above 1 when the real server does better than the serial sum of the two costs.
    const double ratio = run.RecordsPerSecond() / boundPerSecond;

    FigureTable table("Throughput, data directory on " + medium + " (" + std::to_string(kVehicles) +
                      " vehicles, closing pause 0, " + std::to_string(settings.concurrent) +
                      " units at a time)");
    table.Add("real server: records accepted", run.records, "records", 0);
    table.Add("real server: sessions completed / failed", run.completed,
              "/ " + std::to_string(run.failed) + " sessions", 0);
    table.Add("real server: rows in the table at the end", run.rows, "rows", 0);
    table.Add("real server: elapsed", run.seconds, "s", 2);
    table.Add("real server: RATE", run.RecordsPerSecond(), "records/s");
    table.Add("real server: CPU time per record", run.serverCpuMs / run.records, "ms", 3);
    table.Add("bound: bare connect/send 128 B/close", bareSessionsPerSecond, "sessions/s");
    // `bareMs` is in milliseconds, so multiplying by 1e3 shows microseconds.
    table.Add("bound: bare session, per record", bareMs * 1e3, "us", 0);
    table.Add("bound: trivial server CPU time per session", bare.serverCpuMsPerSession, "ms", 3);
    table.Add("bound: size of Aktualne.txt (1,000 rows)", double(writes.bytes), "bytes", 0);
    table.Add("bound: plain write (temp, fsync, rename, dir fsync)", writes.plainMs, "ms", 3);
    table.Add("bound: BOUND = 1 / (bare session + plain write)", boundPerSecond, "records/s");
    table.Add("RATIO real / bound", ratio * 100, "%");
    // Goals are judged only for the configured data directory. The /dev/shm run is reported
    // without them.
    if (primary) {
        table.AddText("goal >= 1000 records/s", run.RecordsPerSecond() >= 1000 ? "met" : "MISSED");
        table.AddText("goal >= 60 % of the bound", ratio >= 0.6 ? "met" : "MISSED");
    }
    table.Add("detail: real / bare sessions alone",
              run.RecordsPerSecond() / bareSessionsPerSecond * 100, "%");
    table.Add("detail: plain write without the two fsyncs", writes.unsyncedMs, "ms", 3);
    table.Add("detail: FormatCurrentState of 1,000 rows", writes.formatMs, "ms", 3);
    table.Add("detail: SaveWorkingTable (format + write, the save itself)", writes.saveMs, "ms", 3);
    // How many records per second would pass if each record cost one full save and nothing else.
    table.Add("detail: records/s if only the save limited", 1e3 / writes.saveMs, "records/s");
    table.Print();
    for (const auto& error : run.errors) {
        std::cout << "  unit error: " << error << "\n";
    }
}

// The same load with the position history on and off, alternating so that a drift of the
// machine falls on both sides.
void ReportHistoryCost(const Settings& settings) {
    // Round 0 runs history on then off, and round 1 runs off then on. Each run starts a fresh
    // server on settings.dirBase.
    ServerRun on;
    ServerRun off;
    for (int round = 0; round < 2; ++round) {
        for (const bool history : {round == 0, round != 0}) {
            const ServerRun run = RunRealServer(settings, settings.dirBase, history);
            ServerRun& total = history ? on : off;
            total.records += run.records;
            total.seconds += run.seconds;
            // Records and seconds are summed, so each rate is pooled over both runs. The history
            // lag keeps the larger of the two values.
            total.historyLagMs = std::max(total.historyLagMs, run.historyLagMs);
        }
    }
    // Compared against the 90 % goal below: with history on, the server must keep at least nine
    // tenths of its rate without it.
    const double ratio = on.RecordsPerSecond() / off.RecordsPerSecond();
    FigureTable table("Position history on and off (" + std::to_string(kVehicles) +
                      " vehicles, closing pause 0, " + std::to_string(settings.concurrent) +
                      " units at a time, 2 runs each)");
    table.Add("history off: RATE", off.RecordsPerSecond(), "records/s");
    table.Add("history on: RATE", on.RecordsPerSecond(), "records/s");
    table.Add("history on: written after the last record within", on.historyLagMs, "ms", 0);
    table.Add("RATIO on / off", ratio * 100, "%");
    table.AddText("goal >= 90 %", ratio >= 0.9 ? "met" : "MISSED");
    table.Print();
}

// The bare bound is measured once and reused for every medium. The trivial server's ServerProcess
// leaves scope at the end of the block, before any real server is started.
int Run(const Settings& settings) {
    PrintMachine("bench_throughput");
    RaiseFileLimit();

    BareRun bare;
    {
        ServerProcess trivial({"--trivial", "--sample-ms", "0"});
        const Figures before = trivial.Stats();
        // The bare sessions send the status text built from default fields, with the same
        // concurrency as the real load.
        const BareSessionResult sessions =
            RunBareSessions(trivial.Port(), unit_sim::BuildStatusText({}), settings.bareSessions,
                            settings.concurrent);
        const Figures after = trivial.Stats();
        if (!sessions.firstError.empty()) {
            std::cout << "bare session error: " << sessions.firstError << "\n";
        }
        bare.sessionsPerSecond = sessions.completed / Seconds(sessions.elapsed).count();
        // std::max keeps the divisor at least 1 when no session completed.
        bare.serverCpuMsPerSession =
            (after.at("cpu_ms") - before.at("cpu_ms")) / std::max(1, sessions.completed);
    }

    // Pairs of (label for the table, directory to use). The configured directory always comes
    // first. /dev/shm is added only when tmpfs runs are enabled, the directory exists, and it is
    // not already the configured one.
    std::vector<std::pair<std::string, std::string>> media{{settings.dirBase, settings.dirBase}};
    if (settings.tmpfs && fs::is_directory("/dev/shm") && settings.dirBase != "/dev/shm") {
        media.emplace_back("/dev/shm (tmpfs, diagnosis)", "/dev/shm");
    }
    // The history comparison runs only on the configured directory, before the per-medium reports.
    ReportHistoryCost(settings);
    for (const auto& [medium, base] : media) {
        const ServerRun run = RunRealServer(settings, base);
        const WriteCosts writes = MeasureWrites(settings, base);
        // The pair whose directory equals settings.dirBase is the one whose goals are judged.
        Report(medium, base == settings.dirBase, settings, run, writes, bare);
    }
    return 0;
}

}  // namespace
}  // namespace serwer::bench

int main(int argc, char** argv) {
    return serwer::bench::BenchMain("bench_throughput", argc, argv, serwer::bench::ParseSettings,
                                    serwer::bench::Run);
}
