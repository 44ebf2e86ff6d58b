// A full memory reading over loopback: the unit sends its 1024 pages with two of them damaged,
// the server asks for both again, stores the data file and has the memory erased, and the unit
// confirms. The protocol's fixed pauses (1 s and 0.1 s around the download request, 10 s before
// each page repeat, 10 s before the erase, the 10-second closing pause) are set to 0, so the
// time measured is the time beyond them.
//
//   bench_reading [--runs N] [--dir-base DIR]
//
// CPU time of the server: bench_server runs the real server core alone in its own process, with
// its sampler off, so the process CPU time (getrusage RUSAGE_SELF, every thread) read just before
// and just after the reading is the server's work for it. The unit's CPU time is that of the
// thread that ran it (CLOCK_THREAD_CPUTIME_ID), in this process.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "measure/process_status.h"
#include "platform/timings.h"
#include "support/bench_main.h"
#include "support/figure_table.h"
#include "support/machine.h"
#include "support/server_process.h"
#include "unit-sim/simulated_unit.h"

namespace serwer::bench {

using namespace serwer::measure;
namespace {

using SteadyClock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

struct Settings {
    int runs = 5;
    std::string dirBase = std::filesystem::temp_directory_path().string();
};

Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (word == "--runs") {
            settings.runs = std::max(1, std::stoi(value()));
        } else if (word == "--dir-base") {
            settings.dirBase = value();
        } else {
            std::cerr << "bench_reading: unknown option " << word << "\n";
            std::exit(2);
        }
    }
    return settings;
}

// The moments of one reading, in ms from the connect, as the unit saw them.
struct Reading {
    bool ok = false;
    std::string problem;
    double statusSent = 0;
    double downloadRequest = 0;
    double pagesSent = 0;
    double firstRepeat = 0;
    double secondRepeat = 0;
    double erase = 0;
    double end = 0;
    double serverCpuMs = 0;
    double unitCpuMs = 0;
};

// The phase of the reading an event of the unit marks, if any.
double* PhaseOf(Reading& reading, const std::string& event, int& repeats) {
    const auto starts = [&](const char* prefix) { return event.rfind(prefix, 0) == 0; };
    if (starts("sent the status text")) {
        return &reading.statusSent;
    }
    if (starts("download request")) {
        return &reading.downloadRequest;
    }
    if (starts("sent pages")) {
        return &reading.pagesSent;
    }
    if (starts("page repeat request")) {
        return ++repeats == 1 ? &reading.firstRepeat : &reading.secondRepeat;
    }
    if (starts("erase command")) {
        return &reading.erase;
    }
    return nullptr;
}

Reading RunOne(ServerProcess& server, int index,
               const std::shared_ptr<const unit_sim::UnitMemory>& memory) {
    unit_sim::UnitOptions unit;
    unit.port = server.Port();
    unit.status.registration = "READ" + std::to_string(index);
    unit.status.unitId[7] = std::uint8_t(index);
    unit.memory = memory;
    unit.download.damagedPages = {5, 700};
    unit.sessionTimeout = std::chrono::minutes(2);

    Reading reading;
    int repeats = 0;
    SteadyClock::time_point connectedAt{};
    unit.onEvent = [&](const unit_sim::UnitEvent& event) {
        const auto now = SteadyClock::now();
        if (event.text.rfind("connected", 0) == 0) {
            connectedAt = now;
        }
        if (double* phase = PhaseOf(reading, event.text, repeats)) {
            *phase = Ms(now - connectedAt).count();
        }
    };

    const Figures before = server.Stats();
    const double unitCpuBefore = ThreadCpuMs();
    const unit_sim::UnitResult result = unit_sim::SimulatedUnit(unit).Run();
    reading.unitCpuMs = ThreadCpuMs() - unitCpuBefore;
    reading.end = Ms(SteadyClock::now() - connectedAt).count();
    server.WaitUntilIdle(std::chrono::seconds(30));
    reading.serverCpuMs = server.Stats().at("cpu_ms") - before.at("cpu_ms");

    if (!result.Completed()) {
        reading.problem = "session did not complete: " + result.error;
    } else if (result.downloadRequests.size() != 1) {
        reading.problem = "no download request";
    } else if (result.repeatRequests != std::vector<int>{5, 700}) {
        reading.problem = "page repeats were not 5 and 700";
    } else if (result.eraseNumbers != std::vector<int>{unit_sim::kLastMemoryPage}) {
        reading.problem = "no erase command for page 1023";
    }
    reading.ok = reading.problem.empty();
    return reading;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Run(const Settings& settings) {
    PrintMachine("bench_reading");
    ServerProcess server({"--receive", "--fast-download", "--close-pause-ms", "0", "--sample-ms",
                          "0", "--dir-base", settings.dirBase});
    const auto memory =
        std::make_shared<const unit_sim::UnitMemory>(unit_sim::UnitMemory::FromSeed(7));

    std::vector<Reading> readings;
    for (int run = 1; run <= settings.runs; ++run) {
        readings.push_back(RunOne(server, run, memory));
        if (!readings.back().ok) {
            std::cout << "reading " << run << ": " << readings.back().problem << "\n";
        }
    }
    server.Quit();

    std::cout << "\n  per reading, ms from the connect: status, request, pages sent, repeat 1, "
                 "repeat 2, erase, closed | server CPU ms\n";
    for (const Reading& r : readings) {
        std::printf("  %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f | %6.1f\n", r.statusSent,
                    r.downloadRequest, r.pagesSent, r.firstRepeat, r.secondRepeat, r.erase, r.end,
                    r.serverCpuMs);
    }

    std::map<std::string, std::vector<double>> columns;
    for (const Reading& r : readings) {
        columns["end"].push_back(r.end);
        columns["server"].push_back(r.serverCpuMs);
        columns["unit"].push_back(r.unitCpuMs);
        columns["request"].push_back(r.downloadRequest - r.statusSent);
        columns["pages"].push_back(r.pagesSent - r.downloadRequest);
        columns["analysis"].push_back(r.firstRepeat - r.pagesSent);
        columns["repeat"].push_back(r.secondRepeat - r.firstRepeat);
        columns["store"].push_back(r.erase - r.secondRepeat);
        columns["close"].push_back(r.end - r.erase);
    }
    const Timings production = Timings::Production();
    const double fixedPauses =
        Ms(production.beforeDownloadRequest + production.afterDownloadRequest +
           2 * production.beforePageRepeat + production.beforeErase + production.closePause)
            .count();
    const auto ok =
        std::count_if(readings.begin(), readings.end(), [](const Reading& r) { return r.ok; });

    FigureTable table(
        "Full reading over loopback: 1024 pages, pages 5 and 700 damaged, erase "
        "confirmed (medians of " +
        std::to_string(settings.runs) + " readings)");
    table.Add("readings complete and checked", double(ok), "of " + std::to_string(settings.runs),
              0);
    table.Add("WHOLE READING beyond the fixed pauses", Median(columns["end"]), "ms");
    table.Add("  status sent -> download request", Median(columns["request"]), "ms", 2);
    table.Add("  download request -> all pages sent by the unit", Median(columns["pages"]), "ms");
    table.Add("  pages sent -> first page repeat (collect, lock, analysis)",
              Median(columns["analysis"]), "ms");
    table.Add("  first -> second page repeat", Median(columns["repeat"]), "ms");
    table.Add("  second repeat -> erase (analysis, data file, save)", Median(columns["store"]),
              "ms");
    table.Add("  erase -> connection closed", Median(columns["close"]), "ms");
    table.Add("SERVER CPU time for the reading", Median(columns["server"]), "ms");
    table.Add("unit (simulator) CPU time", Median(columns["unit"]), "ms");
    table.Add("fixed pauses at production timings (left out)", fixedPauses, "ms", 0);
    table.Add("the reading at production timings, about",
              (fixedPauses + Median(columns["end"])) / 1e3, "s");
    table.Print();
    return ok == settings.runs ? 0 : 1;
}

}  // namespace
}  // namespace serwer::bench

int main(int argc, char** argv) {
    return serwer::bench::BenchMain("bench_reading", argc, argv, serwer::bench::ParseSettings,
                                    serwer::bench::Run);
}
