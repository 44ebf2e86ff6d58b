// The reading hour: R units become due at the same moment, each reading a full memory (1024
// pages, two of them damaged, the erase confirmed), while P other units send one status record
// each at an even pace. The protocol's pauses are the production ones (1 s before the download
// request, 10 s before each page repeat and before the erase, the 10-second closing pause): they
// are what a reading spends most of its time in, and what other units must never wait for.
//
//   bench_reading_hour [--readings 1,100,200,500] [--status-units 200] [--status-ramp-s 30]
//                      [--dir-base DIR]
//
// Figures per R: the time from the connect of the readings until the last of them was told to
// erase (as the units saw the erase command), next to the single reading's time; the status
// records' storage latency, that is the time from a unit's status text to the server's close
// less the 10-second closing pause (the server closes only after the record is in
// "Aktualne.txt"); the server's peak resident memory and threads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "measure/numbered_unit.h"
#include "measure/process_status.h"
#include "platform/timings.h"
#include "support/bench_main.h"
#include "support/figure_table.h"
#include "support/machine.h"
#include "support/paced_load.h"
#include "support/server_process.h"
#include "unit-sim/simulated_unit.h"

namespace serwer::bench {

using namespace serwer::measure;
namespace {

using SteadyClock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using Ms = std::chrono::duration<double, std::milli>;

constexpr char kReadingPrefix[] = "RDH";
constexpr char kStatusPrefix[] = "STH";

struct Settings {
    std::vector<int> readings{1, 100, 200, 500};
    int statusUnits = 200;
    double statusRampS = 30;
    std::string dirBase = std::filesystem::temp_directory_path().string();
};

std::vector<int> ParseList(const std::string& text) {
    std::vector<int> values;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        values.push_back(std::max(1, std::stoi(item)));
    }
    return values;
}

Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (word == "--readings") {
            settings.readings = ParseList(value());
        } else if (word == "--status-units") {
            settings.statusUnits = std::stoi(value());
        } else if (word == "--status-ramp-s") {
            settings.statusRampS = std::stod(value());
        } else if (word == "--dir-base") {
            settings.dirBase = value();
        } else {
            std::cerr << "bench_reading_hour: unknown option " << word << "\n";
            std::exit(2);
        }
    }
    return settings;
}

struct HourResult {
    int readings = 0;
    int readingsOk = 0;
    std::vector<std::string> problems;
    double lastEraseS = 0;          // from the start to the last erase command
    double medianEraseS = 0;        // the same for the median reading
    std::vector<double> latencyMs;  // status records' storage latency
    int statusStored = 0;
    Figures server;
};

double Quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(q * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// The R reading units, all started at once; each reports when it saw the erase command.
class ReadingUnits {
public:
    ReadingUnits(std::uint16_t port, int count,
                 const std::shared_ptr<const unit_sim::UnitMemory>& memory,
                 SteadyClock::time_point start) {
        threads_.reserve(std::size_t(count));
        for (int index = 1; index <= count; ++index) {
            unit_sim::UnitOptions unit;
            unit.port = port;
            unit.status = NumberedUnit(unit.status, kReadingPrefix, index);
            unit.memory = memory;
            unit.download.damagedPages = {5, 700};
            unit.connectTimeout = std::chrono::seconds(60);
            unit.sessionTimeout = std::chrono::minutes(15);
            threads_.emplace_back([this, unit, start]() mutable {
                double eraseS = -1;
                unit.onEvent = [&](const unit_sim::UnitEvent& event) {
                    if (event.text.rfind("erase command", 0) == 0) {
                        eraseS = Seconds(SteadyClock::now() - start).count();
                    }
                };
                const unit_sim::UnitResult result = unit_sim::SimulatedUnit(unit).Run();
                Add(result, eraseS);
            });
        }
    }

    // Waits for every unit.
    void Join(HourResult& out) {
        threads_.clear();
        out.readingsOk = ok_;
        out.problems = problems_;
        out.lastEraseS =
            eraseTimes_.empty() ? -1 : *std::max_element(eraseTimes_.begin(), eraseTimes_.end());
        out.medianEraseS = Quantile(eraseTimes_, 0.5);
    }

private:
    void Add(const unit_sim::UnitResult& result, double eraseS) {
        std::string problem;
        if (!result.Completed()) {
            problem = "session did not complete: " + result.error;
        } else if (result.repeatRequests != std::vector<int>{5, 700}) {
            problem = "page repeats were not 5 and 700";
        } else if (result.eraseNumbers != std::vector<int>{unit_sim::kLastMemoryPage}) {
            problem = "no erase command";
        }
        const std::lock_guard lock(mutex_);
        if (problem.empty()) {
            ++ok_;
            eraseTimes_.push_back(eraseS);
        } else if (problems_.size() < 5) {
            problems_.push_back(problem);
        }
    }

    std::mutex mutex_;
    int ok_ = 0;
    std::vector<double> eraseTimes_;
    std::vector<std::string> problems_;
    std::vector<std::jthread> threads_;
};

HourResult RunHour(const Settings& settings, int readings,
                   const std::shared_ptr<const unit_sim::UnitMemory>& memory) {
    // The status units' rows are there already, read today: only the R units are due.
    ServerProcess server({"--receive", "--preload", std::to_string(settings.statusUnits),
                          "--preload-prefix", kStatusPrefix, "--preload-read-today", "--sample-ms",
                          "10", "--dir-base", settings.dirBase});
    HourResult out;
    out.readings = readings;
    const auto start = SteadyClock::now();
    ReadingUnits readingUnits(server.Port(), readings, memory, start);

    unit_sim::UnitOptions statusUnit;
    statusUnit.port = server.Port();
    statusUnit.sessionTimeout = std::chrono::minutes(15);
    const Timings production = Timings::Production();
    const PacedLoadResult status =
        RunPacedLoad(statusUnit, kStatusPrefix, settings.statusUnits,
                     std::chrono::milliseconds(static_cast<long>(settings.statusRampS * 1000)),
                     production.closePause - std::chrono::milliseconds(50));
    readingUnits.Join(out);
    server.WaitUntilIdle(std::chrono::minutes(5));
    out.server = server.Quit();

    out.statusStored = status.serverClosed - status.closedEarly;
    for (const auto afterStatus : status.afterStatusEach) {
        out.latencyMs.push_back(std::max(0.0, Ms(afterStatus - production.closePause).count()));
    }
    return out;
}

int Run(const Settings& settings) {
    PrintMachine("bench_reading_hour");
    RaiseFileLimit();  // this process plays every unit; the server keeps the limit it was given
    const auto memory =
        std::make_shared<const unit_sim::UnitMemory>(unit_sim::UnitMemory::FromSeed(7));
    std::vector<HourResult> results;
    for (const int readings : settings.readings) {
        std::cout << "running R = " << readings << " ..." << std::endl;
        results.push_back(RunHour(settings, readings, memory));
    }

    double single = -1;
    for (const HourResult& r : results) {
        if (r.readings == 1) {
            single = r.lastEraseS;
        }
    }
    bool allOk = true;
    for (const HourResult& r : results) {
        const std::string units = std::to_string(r.readings);
        FigureTable table("Reading hour: " + units +
                          " reading(s) due at once (1024 pages, 2 damaged, "
                          "erase confirmed) and " +
                          std::to_string(settings.statusUnits) + " status records over " +
                          std::to_string(int(settings.statusRampS)) + " s, production pauses");
        table.Add("readings complete and checked", r.readingsOk, "of " + units, 0);
        table.Add("LAST reading told to erase after", r.lastEraseS, "s", 1);
        table.Add("median reading told to erase after", r.medianEraseS, "s", 1);
        if (single > 0) {
            table.Add("last erase / single reading's erase", r.lastEraseS / single, "times", 2);
        }
        table.Add("implied readings per hour",
                  r.lastEraseS > 0 ? 3600.0 * r.readingsOk / r.lastEraseS : 0, "readings", 0);
        table.Add("status records stored", r.statusStored,
                  "of " + std::to_string(settings.statusUnits), 0);
        table.Add("STATUS storage latency, median", Quantile(r.latencyMs, 0.5), "ms", 1);
        table.Add("STATUS storage latency, p90", Quantile(r.latencyMs, 0.9), "ms", 1);
        table.Add("STATUS storage latency, max", Quantile(r.latencyMs, 1.0), "ms", 1);
        table.Add("PEAK server resident memory (VmHWM)", r.server.at("hwm_kb") / 1024.0, "MiB");
        table.Add("PEAK server threads", r.server.at("peak_threads"), "threads", 0);
        table.Add("server CPU time", r.server.at("cpu_ms") / 1e3, "s", 2);
        const bool latencyMet = Quantile(r.latencyMs, 0.9) < 100;
        table.AddText("goal: status p90 under 100 ms", latencyMet ? "met" : "MISSED");
        if (r.readings == 100 && single > 0) {
            table.AddText("goal: R = 100 within 1.2 times R = 1",
                          r.lastEraseS <= 1.2 * single ? "met" : "MISSED");
        }
        table.Print();
        for (const auto& problem : r.problems) {
            std::cout << "  reading problem: " << problem << "\n";
        }
        allOk = allOk && r.readingsOk == r.readings && r.statusStored == settings.statusUnits;
    }
    return allOk ? 0 : 1;
}

}  // namespace
}  // namespace serwer::bench

int main(int argc, char** argv) {
    return serwer::bench::BenchMain("bench_reading_hour", argc, argv, serwer::bench::ParseSettings,
                                    serwer::bench::Run);
}
