// The web view under load, in two parts.
//
// 1. GET /api/pojazdy with 10,000 vehicles in the table, in this process over loopback: the time
//    TableLock is held for the copy of the rows, the time to format the GeoJSON, and the whole
//    request as a client sees it (connect, request, 4.8 MB answer, close), each request doing
//    the whole work (no answer shared between browsers).
// 2. Status throughput of the real server (bench_server --web, its table preloaded with 10,000
//    vehicles, closing pause 0, 100 units at a time reporting for 1,000 of them, 10 passes a run)
//    with nobody looking and with 50 browsers polling /api/pojazdy every 10 s, runs alternating
//    after one warm-up run.
//
//   bench_web [--vehicles N] [--requests N] [--browsers N] [--poll-s N] [--passes N]
//             [--rounds N] [--dir-base DIR]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "measure/process_status.h"
#include "measure/vehicle_rows.h"
#include "support/bench_main.h"
#include "support/figure_table.h"
#include "support/machine.h"
#include "support/server_process.h"
#include "unit-sim/load_run.h"
#include "web/fleet_view.h"
#include "web/web_server.h"

namespace serwer::bench {

using namespace serwer::measure;
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

// Used as the preload prefix of both the in-process table and the server, and as the registration
// prefix of the reporting units.
constexpr char kPrefix[] = "WEB";
// Each pass has this many units report, against a table preloaded with `settings.vehicles` rows.
constexpr int kReportingUnits = 1000;

// `requests` applies to part 1 only. `browsers`, `pollSeconds`, `passes` and `rounds` shape part
// 2.
struct Settings {
    int vehicles = 10000;
    int requests = 50;
    int browsers = 50;
    int pollSeconds = 10;
    int passes = 10;
    int rounds = 3;
    std::string dirBase = fs::temp_directory_path().string();
};

// Options that take a value read the next argument. Any unknown option ends the program with
// status 2.
Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (word == "--vehicles") {
            settings.vehicles = std::stoi(value());
        } else if (word == "--requests") {
            settings.requests = std::stoi(value());
        } else if (word == "--browsers") {
            settings.browsers = std::stoi(value());
        } else if (word == "--poll-s") {
            settings.pollSeconds = std::stoi(value());
        } else if (word == "--passes") {
            settings.passes = std::stoi(value());
        } else if (word == "--rounds") {
            settings.rounds = std::stoi(value());
        } else if (word == "--dir-base") {
            settings.dirBase = value();
        } else {
            std::cerr << "bench_web: unknown option " << word << "\n";
            std::exit(2);
        }
    }
    return settings;
}

// The clock is read once around the loop and the total is divided by `times`, so each figure is a
// mean per call in milliseconds.
template <typename Work>
double AverageMs(int times, Work work) {
    const auto start = SteadyClock::now();
    for (int i = 0; i < times; ++i) {
        work();
    }
    return Seconds(SteadyClock::now() - start).count() * 1e3 / times;
}

// The table is filled through the same TableLock the web server is given, so the server answers
// from these rows. Port 0 leaves the port choice to the server, and it is read back with
// web.Port().
void MeasureRequest(const Settings& settings) {
    TableLock lock;
    AppendUnitRows(lock.Take().Table(), kPrefix, settings.vehicles);
    WebViewConfig config;
    config.settings.port = 0;
    config.dataDir = settings.dirBase;
    config.limits.fleetMaxAge = std::chrono::milliseconds(0);  // every request does the whole work
    WebServer web(config, lock);
    web.Start();

    std::vector<VehicleRow> rows;
    // Times the copy alone, which is the part done while TableLock is held.
    const double copyMs = AverageMs(settings.requests, [&] { rows = CopyRows(lock); });
    std::string json;
    // Taken once, so every format call uses the same time.
    const DateTime now = SystemClock::Instance().Now();
    const double formatMs = AverageMs(settings.requests, [&] { json = FleetViewJson(rows, now); });
    std::size_t bytes = 0;
    int failed = 0;
    const double requestMs = AverageMs(settings.requests, [&] {
        // A new client per request, so each timing includes connect and close as well as the
        // answer.
        httplib::Client client("127.0.0.1", web.Port());
        const auto answer = client.Get("/api/pojazdy");
        if (!answer || answer->status != 200) {
            ++failed;
            return;
        }
        // Holds the size of the last successful answer. It stays 0 if every request failed.
        bytes = answer->body.size();
    });

    FigureTable table("GET /api/pojazdy, " + std::to_string(settings.vehicles) + " vehicles, " +
                      std::to_string(settings.requests) + " requests one after another");
    table.Add("TableLock held to copy the rows", copyMs, "ms", 2);
    table.Add("GeoJSON formatted from the copy", formatMs, "ms", 2);
    table.Add("whole request seen by the client (loopback)", requestMs, "ms", 2);
    table.Add("answer size", double(bytes) / 1e6, "MB", 2);
    table.Add("failed requests", failed, "", 0);
    table.Print();
}

// `count` browsers, each asking for /api/pojazdy every `period`, their first requests spread
// evenly over one period, until stopped.
class PollingBrowsers {
public:
    // Browser i starts at i/count of a period. For example, 50 browsers with a 10 s period start
    // 200 ms apart, and the last one starts at 9.8 s.
    PollingBrowsers(std::uint16_t port, int count, std::chrono::milliseconds period) {
        for (int i = 0; i < count; ++i) {
            const auto offset = period * i / std::max(count, 1);
            threads_.emplace_back([this, port, period, offset] { Poll(port, period, offset); });
        }
    }
    // stop_ is set under the mutex and then all threads are notified, so browsers waiting for
    // their next poll wake at once instead of at their next due time. The join also waits for any
    // request already in flight.
    ~PollingBrowsers() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    int Requests() const { return requests_.load(); }
    int Failures() const { return failures_.load(); }

private:
    // wait_until returns true only once stop_ is set, which ends the loop. A timeout at `next`
    // with stop_ still false returns false and starts one request.
    void Poll(std::uint16_t port, std::chrono::milliseconds period,
              std::chrono::milliseconds offset) {
        auto next = SteadyClock::now() + offset;
        std::unique_lock lock(mutex_);
        while (!wake_.wait_until(lock, next, [this] { return stop_; })) {
            // The mutex is released during the request, so other browsers and the destructor are
            // not held up by one slow answer.
            lock.unlock();
            // The answer is read and dropped: a real browser's work happens on its own desk.
            httplib::Client client("127.0.0.1", port);
            const auto answer =
                client.Get("/api/pojazdy", [](const char*, std::size_t) { return true; });
            (answer && answer->status == 200 ? requests_ : failures_).fetch_add(1);
            // Adding to `next` instead of restarting from now keeps the schedule fixed. A request
            // longer than a period makes the next poll due at once.
            next += period;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<int> requests_{0};
    std::atomic<int> failures_{0};
    std::vector<std::thread> threads_;
};

// Results of one RunLoad call: `recordsPerSecond` is the server's packet count over the clients'
// summed pass time. The poll fields stay 0 when no browsers were running.
struct LoadRun {
    double recordsPerSecond = 0;
    int polls = 0;
    int pollFailures = 0;
    int unitFailures = 0;
};

// Browsers start before the first pass and stop after the last one, so they poll throughout the
// timed passes. They poll the web port the server reports in its stats.
LoadRun RunLoad(ServerProcess& server, const Settings& settings, bool browsers) {
    unit_sim::LoadOptions load;
    load.unit.port = server.Port();
    load.unit.sessionTimeout = std::chrono::minutes(5);
    load.unit.connectTimeout = std::chrono::seconds(30);
    load.units = kReportingUnits;
    load.concurrent = 100;
    load.registrationPrefix = kPrefix;

    const Figures before = server.Stats();
    std::unique_ptr<PollingBrowsers> polling;
    if (browsers) {
        polling = std::make_unique<PollingBrowsers>(std::uint16_t(before.at("web_port")),
                                                    settings.browsers,
                                                    std::chrono::seconds(settings.pollSeconds));
    }
    LoadRun run;
    double seconds = 0;
    for (int pass = 0; pass < settings.passes; ++pass) {
        const unit_sim::LoadResult result = unit_sim::RunLoad(load);
        seconds += Seconds(result.elapsed).count();
        run.unitFailures += result.failed;
    }
    if (polling) {
        // Read before the reset that destroys the browsers.
        run.polls = polling->Requests();
        run.pollFailures = polling->Failures();
    }
    // Joins the browser threads, so no poll overlaps the idle wait or the next run.
    polling.reset();
    server.WaitUntilIdle(std::chrono::minutes(1));
    // For example, 10 passes of 1,000 records taking 5 s in all give 2,000 records/s.
    run.recordsPerSecond = (server.Stats().at("packets") - before.at("packets")) / seconds;
    return run;
}

void MeasureThroughput(const Settings& settings) {
    ServerProcess server({"--preload", std::to_string(settings.vehicles), "--preload-prefix",
                          kPrefix, "--close-pause-ms", "0", "--sample-ms", "0", "--dir-base",
                          settings.dirBase, "--web"});
    std::vector<double> quiet;
    std::vector<double> watched;
    int polls = 0;
    int pollFailures = 0;
    int unitFailures = 0;
    RunLoad(server, settings, false);  // warm-up: the first run of a fresh server is slower
    // Quiet and watched runs alternate on the same server, so a drift over time affects both
    // sides.
    for (int round = 0; round < settings.rounds; ++round) {
        for (const bool browsers : {false, true}) {
            const LoadRun run = RunLoad(server, settings, browsers);
            (browsers ? watched : quiet).push_back(run.recordsPerSecond);
            polls += run.polls;
            pollFailures += run.pollFailures;
            unitFailures += run.unitFailures;
            std::cout << "  round " << round + 1 << (browsers ? ", browsers: " : ", no browser: ")
                      << int(run.recordsPerSecond) << " records/s\n";
        }
    }
    // Plain arithmetic mean of the per-run rates; each run counts equally.
    const auto mean = [](const std::vector<double>& values) {
        double sum = 0;
        for (const double v : values) {
            sum += v;
        }
        return sum / double(values.size());
    };
    // Compared against the goal below: with browsers polling, the rate must stay at or above 95 %
    // of the quiet rate.
    const double ratio = mean(watched) / mean(quiet);
    FigureTable table("Status throughput with " + std::to_string(settings.browsers) +
                      " browsers polling every " + std::to_string(settings.pollSeconds) + " s (" +
                      std::to_string(settings.vehicles) + " vehicles in the table, " +
                      std::to_string(kReportingUnits) + " reporting, 100 at a time, " +
                      std::to_string(settings.rounds) + " rounds of " +
                      std::to_string(settings.passes) + " passes each)");
    table.Add("no browser: RATE", mean(quiet), "records/s");
    table.Add("50 browsers: RATE", mean(watched), "records/s");
    table.Add("RATIO browsers / none", ratio * 100, "%");
    table.Add("polls answered / failed", polls, "/ " + std::to_string(pollFailures), 0);
    table.Add("unit sessions failed", unitFailures, "", 0);
    table.AddText("goal: within 5 % of none", ratio >= 0.95 ? "met" : "MISSED");
    table.Print();
}

// The request is measured in this process first, and the server throughput after that.
int Run(const Settings& settings) {
    PrintMachine("bench_web");
    RaiseFileLimit();
    MeasureRequest(settings);
    MeasureThroughput(settings);
    return 0;
}

}  // namespace
}  // namespace serwer::bench

int main(int argc, char** argv) {
    return serwer::bench::BenchMain("bench_web", argc, argv, serwer::bench::ParseSettings,
                                    serwer::bench::Run);
}
