// Ten thousand units connected at once, each held in the real 10-second closing pause: every
// record stored, no connection refused, and the server's peak resident memory (VmHWM of its own
// process) and peak thread count.
//
//   bench_scale [--units N] [--ramp-s S] [--dir-base DIR] [--connect-timeout-s N] [--keep]
//
// The server runs with the production timings in a child process (bench_server); this process
// plays the units, one thread each, started at an even pace over the ramp (4 s by default, so
// every unit is in before the first one's 10-second pause ends; 0 starts them all at once).
// When the listen queue (150, as the real server's) is full, the kernel drops a unit's SYN and
// the unit's own retransmission gets it in a second or more later, so the connect limit is
// generous: a refused connection shows as a failed unit, a dropped SYN as a slow connect.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "measure/process_status.h"
#include "platform/timings.h"
#include "support/bench_main.h"
#include "support/figure_table.h"
#include "support/machine.h"
#include "support/paced_load.h"
#include "support/server_process.h"

namespace serwer::bench {

using namespace serwer::measure;
namespace {

using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

struct Settings {
    int units = 10000;
    std::string dirBase = std::filesystem::temp_directory_path().string();
    int connectTimeoutS = 60;
    double rampS = 4;
    bool keep = false;
};

Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (word == "--units") {
            settings.units = std::stoi(value());
        } else if (word == "--dir-base") {
            settings.dirBase = value();
        } else if (word == "--keep") {
            settings.keep = true;
        } else if (word == "--ramp-s") {
            settings.rampS = std::stod(value());
        } else if (word == "--connect-timeout-s") {
            settings.connectTimeoutS = std::stoi(value());
        } else {
            std::cerr << "bench_scale: unknown option " << word << "\n";
            std::exit(2);
        }
    }
    return settings;
}

// What the server showed while the units came and went, polled from this process.
struct Timeline {
    double allConnectedS = -1;  // every unit held at once
    double allCountedS = -1;    // every record counted (before the table lock)
    double allSavedS = -1;      // every row in the current-state file on disk
    double peakOpen = 0;
    double peakOpenAtS = 0;
    double clientPeakThreads = 0;
};

int Run(const Settings& settings) {
    PrintMachine("bench_scale");
    const long fileLimit = RaiseFileLimit();
    if (fileLimit < settings.units + 64) {
        std::cout << "warning: open-file limit " << fileLimit << " is below " << settings.units
                  << " units; raise the hard limit (ulimit -Hn)\n";
    }

    std::vector<std::string> serverArguments{"--sample-ms", "10", "--dir-base", settings.dirBase};
    if (settings.keep) {
        serverArguments.push_back("--keep");
    }
    ServerProcess server(serverArguments);
    if (settings.keep) {
        std::cout << "server data directory (kept): " << server.DataDir() << "\n";
    }
    unit_sim::UnitOptions unit;
    unit.port = server.Port();
    unit.connectTimeout = std::chrono::seconds(settings.connectTimeoutS);
    unit.sessionTimeout = std::chrono::minutes(30);

    const ListenCounters listenBefore = ReadListenCounters();
    const Figures before = server.Stats();
    const auto start = SteadyClock::now();
    std::atomic<bool> done{false};
    Timeline timeline;
    std::thread monitor([&] {
        while (!done.load()) {
            // The file's rows are counted only until they are all there.
            const Figures now = server.Command(timeline.allSavedS < 0 ? "progress" : "stats");
            const double at = Seconds(SteadyClock::now() - start).count();
            if (now.at("open") > timeline.peakOpen) {
                timeline.peakOpen = now.at("open");
                timeline.peakOpenAtS = at;
            }
            if (timeline.allConnectedS < 0 && now.at("open") >= settings.units) {
                timeline.allConnectedS = at;
            }
            if (timeline.allCountedS < 0 &&
                now.at("packets") - before.at("packets") >= settings.units) {
                timeline.allCountedS = at;
            }
            if (timeline.allSavedS < 0 && now.contains("file_rows") &&
                now.at("file_rows") >= settings.units) {
                timeline.allSavedS = at;
            }
            timeline.clientPeakThreads =
                std::max(timeline.clientPeakThreads, double(ReadProcessStatus().threads));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const PacedLoadResult result =
        RunPacedLoad(unit, "SCL", settings.units,
                     std::chrono::milliseconds(static_cast<long>(settings.rampS * 1000)),
                     // Within the clock's granularity of the production closing pause.
                     Timings::Production().closePause - std::chrono::milliseconds(50));
    done = true;
    monitor.join();
    server.WaitUntilIdle(std::chrono::minutes(5));
    const Figures end = server.Quit();
    const ListenCounters listenAfter = ReadListenCounters();

    const double records = end.at("packets") - before.at("packets");
    char ramp[32];
    std::snprintf(ramp, sizeof ramp, "%.1f", settings.rampS);
    FigureTable table("Scale: " + std::to_string(settings.units) + " units started over " + ramp +
                      " s, production timings (closing pause 10 s), data on " + settings.dirBase);
    table.Add("units", settings.units, "units", 0);
    table.Add("unit threads started", result.threads, "threads", 0);
    table.Add("connections accepted", result.connected, "connections", 0);
    table.Add("sessions ended by the server's close", result.serverClosed, "sessions", 0);
    table.Add("units failed (refused, reset, timed out)", result.failed + result.timedOut, "units",
              0);
    table.Add("records counted by the server", records, "records", 0);
    table.Add("rows in the working table", end.at("rows"), "rows", 0);
    table.Add("rows in Aktualne.txt", end.at("file_rows"), "rows", 0);
    table.Add("PEAK connections held at once (server)", end.at("peak_open"), "connections", 0);
    table.Add("PEAK server threads", end.at("peak_threads"), "threads", 0);
    table.Add("PEAK server resident memory (VmHWM)", end.at("hwm_kb") / 1024.0, "MiB");
    table.Add("server resident memory per held connection",
              end.at("hwm_kb") / std::max(1.0, end.at("peak_open")), "KiB");
    table.Add("server CPU time", end.at("cpu_ms") / 1e3, "s", 2);
    table.Add("server context switches per unit",
              (end.at("switches") - before.at("switches")) / settings.units, "switches", 1);
    table.Add("listen queue overflows (kernel, SYNs retried)",
              double(listenAfter.overflows - listenBefore.overflows), "times", 0);
    table.Add("connects that took 1 s or more (SYN sent again)", result.slowConnects, "units", 0);
    table.Add("longest connect", Seconds(result.longestConnect).count(), "s", 2);
    table.Add("all units held at once after", timeline.allConnectedS, "s (-1: never)", 1);
    table.Add("peak seen by the poll at", timeline.peakOpenAtS, "s", 1);
    table.Add("every record counted after", timeline.allCountedS, "s", 1);
    table.Add("every row saved in Aktualne.txt after", timeline.allSavedS, "s", 1);
    table.Add("whole run (last close)", Seconds(result.elapsed).count(), "s", 1);
    // After its record a unit waits for the table lock, then for the 10-second pause.
    table.Add("longest unit session after its record", Seconds(result.longestAfterStatus).count(),
              "s", 1);
    table.Add("average unit session after its record", Seconds(result.averageAfterStatus).count(),
              "s", 1);
    table.Add("client peak threads (this process)", timeline.clientPeakThreads, "threads", 0);
    const bool stored = records == settings.units && end.at("rows") == settings.units;
    const bool noneRefused =
        result.connected == settings.units && result.failed == 0 && result.closedEarly == 0;
    table.AddText("goal: every record stored", stored ? "met" : "MISSED");
    table.AddText("goal: no connection refused", noneRefused ? "met" : "MISSED");
    table.AddText("goal: server memory <= 512 MB",
                  end.at("hwm_kb") * 1024.0 <= 512e6 ? "met" : "MISSED");
    table.Print();
    for (const auto& error : result.errors) {
        std::cout << "  unit error: " << error << "\n";
    }
    return 0;
}

}  // namespace
}  // namespace serwer::bench

int main(int argc, char** argv) {
    return serwer::bench::BenchMain("bench_scale", argc, argv, serwer::bench::ParseSettings,
                                    serwer::bench::Run);
}
