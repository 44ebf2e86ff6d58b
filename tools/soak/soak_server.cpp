// The server core alone in its own process, with production timings, for the soak run
// (scripts/soak.sh): no window, logs and "Aktualne.txt" in the current directory. It prints a
// status line at start, every few seconds and at SIGTERM/SIGINT, then stops and exits:
//   <label> t=<s> rss_kib=<n> threads=<n> connections=<n> packets=<PacketCount>
//
// The load's vehicles can be entered beforehand as read just now, so that of all of them only a
// vehicle not entered (the soak's downloading unit) is due for a memory reading.
//
//   soak_server [--port N] [--report-every S] [--prefill COUNT PREFIX]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "connection/server_core.h"
#include "measure/process_status.h"
#include "measure/vehicle_rows.h"
#include "platform/date_time.h"
#include "unit-sim/load_run.h"

namespace {

using namespace serwer;

void PrintStatus(const char* label, ServerCore& core, std::chrono::steady_clock::time_point start) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    const measure::ProcessStatus status = measure::ReadProcessStatus();
    std::printf("%s t=%lld rss_kib=%ld threads=%d connections=%d packets=%d\n", label,
                static_cast<long long>(seconds.count()), status.vmRssKb, status.threads,
                core.OpenConnectionCount(), core.PacketCount());
    std::fflush(stdout);
}

int Usage() {
    std::cerr << "usage: soak_server [--port N] [--report-every S] [--prefill COUNT PREFIX]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = unit_sim::kDefaultServerPort;
    int reportEvery = 10;
    int prefillCount = 0;
    std::string prefillPrefix;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--report-every" && i + 1 < argc) {
            reportEvery = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--prefill" && i + 2 < argc) {
            prefillCount = std::atoi(argv[++i]);
            prefillPrefix = argv[++i];
        } else {
            return Usage();
        }
    }

    // Every thread the core starts inherits the blocked signals; only sigtimedwait() takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    NullServerObserver observer;
    ServerCore core(ServerConfig{}, observer);
    const DateTime now = SystemClock::Instance().Now();
    if (prefillCount > 0) {
        measure::AppendUnitRows(core.Lock().Take().Table(), prefillPrefix, prefillCount, now);
    }
    // Two hours ahead: the reading hour does not come round during the run, so only a vehicle
    // never read is due.
    core.Options().readingHour = (SplitDateTime(now).hour + 2) % 24;
    core.Options().receiveData = true;
    core.Options().eraseAfterRead = true;
    try {
        core.StartServer(port);
    } catch (const std::exception& error) {
        std::cerr << "soak_server: " << error.what() << "\n";
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    std::printf("listening port=%u\n", unsigned(core.Port()));
    PrintStatus("start", core, start);
    const timespec tick{reportEvery, 0};
    for (;;) {
        const int signal = sigtimedwait(&stopSignals, nullptr, &tick);
        if (signal == SIGTERM || signal == SIGINT) {
            break;
        }
        PrintStatus("status", core, start);
    }
    PrintStatus("stop", core, start);
    core.StopServer();
    return 0;
}
