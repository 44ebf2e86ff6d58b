// bench_server: the real ServerCore (or, with --trivial, the bare accept-read-close server) on a
// loopback port, in a process of its own, driven by commands on standard input:
//   stats   CPU time, memory, threads, connections and packets, without touching the table lock
//   progress  the same and the rows of the current-state file as it stands on disk
//   rows    the same and the working table's row count (waits for the table lock)
//   quit    stops the server, answers with the last figures (rows included) and ends
// With --web the web view runs beside the core on a loopback port of its own (web_port=).
// End of input counts as quit. Every answer is one line "OK key=value ...".
//
// The data directory is a fresh directory under --dir-base (the system's temporary directory by
// default), also the current directory, where the logs go; it is removed at the end unless
// --keep is given.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "connection/server_core.h"
#include "measure/process_status.h"
#include "measure/vehicle_rows.h"
#include "register/current_state_file.h"
#include "server/trivial_server.h"
#include "web/web_server.h"

namespace serwer::bench {

using namespace serwer::measure;
namespace {

namespace fs = std::filesystem;
using ms = std::chrono::milliseconds;

struct Options {
    bool trivial = false;
    std::string dirBase = fs::temp_directory_path().string();
    bool keep = false;
    std::optional<long> closePauseMs;
    std::optional<long> idleLimitMs;
    bool fastDownload = false;
    bool receiveData = false;
    bool erase = true;
    int preload = 0;
    std::string preloadPrefix = "SIM";
    bool preloadReadToday = false;
    long sampleMs = 10;
    bool history = true;
    bool web = false;
};

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "bench_server: " << problem
              << "\nusage: bench_server [--trivial] [--dir-base DIR] [--keep] "
                 "[--close-pause-ms N] [--idle-limit-ms N] [--fast-download] [--receive] "
                 "[--no-erase] [--preload N] [--preload-prefix P] [--preload-read-today] "
                 "[--sample-ms N] [--no-history] [--web]\n";
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage(word + " needs a value");
            }
            return argv[++i];
        };
        if (word == "--trivial") {
            options.trivial = true;
        } else if (word == "--dir-base") {
            options.dirBase = value();
        } else if (word == "--keep") {
            options.keep = true;
        } else if (word == "--close-pause-ms") {
            options.closePauseMs = std::stol(value());
        } else if (word == "--idle-limit-ms") {
            options.idleLimitMs = std::stol(value());
        } else if (word == "--fast-download") {
            options.fastDownload = true;
        } else if (word == "--receive") {
            options.receiveData = true;
        } else if (word == "--no-erase") {
            options.erase = false;
        } else if (word == "--preload") {
            options.preload = std::stoi(value());
        } else if (word == "--preload-prefix") {
            options.preloadPrefix = value();
        } else if (word == "--preload-read-today") {
            options.preloadReadToday = true;
        } else if (word == "--no-history") {
            options.history = false;
        } else if (word == "--web") {
            options.web = true;
        } else if (word == "--sample-ms") {
            options.sampleMs = std::stol(value());
        } else {
            Usage("unknown option " + word);
        }
    }
    return options;
}

// Production timings, with the pauses the benchmark asks to shorten.
Timings BenchTimings(const Options& options) {
    Timings timings = Timings::Production();
    if (options.closePauseMs) {
        timings.closePause = ms(*options.closePauseMs);
    }
    if (options.idleLimitMs) {
        timings.idleLimit = ms(*options.idleLimitMs);
    }
    if (options.fastDownload) {
        timings.beforeDownloadRequest = ms(0);
        timings.afterDownloadRequest = ms(0);
        timings.beforePageRepeat = ms(0);
        timings.beforeErase = ms(0);
    }
    return timings;
}

// The rows the load generator's units 1..count would leave, then one save of the table.
void PreloadTable(ServerCore& core, const Options& options) {
    TableGuard guard = core.Lock().Take();
    std::optional<DateTime> readAt;
    if (options.preloadReadToday) {
        readAt = core.Config().clock->Now();
    }
    AppendUnitRows(guard.Table(), options.preloadPrefix, options.preload, readAt);
    SaveWorkingTable(guard.Table(), core.Config().dataDir);
}

// Peaks of the thread count and of the held connections, sampled.
class PeakSampler {
public:
    PeakSampler(long periodMs, ServerCore* core) : periodMs_(periodMs), core_(core) {
        if (periodMs_ > 0) {
            thread_ = std::thread([this] { Loop(); });
        }
    }
    ~PeakSampler() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    void Sample() {
        peakThreads_ = std::max(peakThreads_.load(), ReadProcessStatus().threads);
        if (core_ != nullptr) {
            peakOpen_ = std::max(peakOpen_.load(), core_->OpenConnectionCount());
        }
    }
    int PeakThreads() const { return peakThreads_.load(); }
    int PeakOpen() const { return peakOpen_.load(); }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            Sample();
            wake_.wait_for(lock, ms(periodMs_));
        }
    }

    const long periodMs_;
    ServerCore* const core_;
    std::atomic<int> peakThreads_{0};
    std::atomic<int> peakOpen_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

std::size_t FileBytes(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : std::size_t(size);
}

// Lines of the current-state file after its header; read in large pieces, since the benchmark
// asks while the server works and the time is the server's.
long FileRows(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> piece(1 << 20);
    long lines = 0;
    while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0) {
        lines += std::count(piece.begin(), piece.begin() + in.gcount(), '\n');
    }
    return std::max(0L, lines - 1);
}

long SoftOpenFileLimit() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? long(limit.rlim_cur) : -1;
}

int Run(const Options& options) {
    // The open-file limit is left as the process got it: raising it is the server's own job.
    std::string pattern = options.dirBase + "/serwer-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        Usage("cannot make a directory under " + options.dirBase);
    }
    const fs::path dir = pattern;
    fs::current_path(dir);
    const fs::path stateFile = CurrentStateFilePath(dir.string());

    NullServerObserver observer;
    std::unique_ptr<ServerCore> core;
    std::unique_ptr<TrivialServer> trivial;
    std::unique_ptr<WebServer> web;
    std::uint16_t port = 0;
    if (options.trivial) {
        trivial = std::make_unique<TrivialServer>();
        port = trivial->Port();
    } else {
        ServerConfig config;
        config.dataDir = dir.string();
        config.timings = BenchTimings(options);
        config.keepHistory = options.history;
        core = std::make_unique<ServerCore>(std::move(config), observer);
        core->Options().receiveData = options.receiveData;
        core->Options().eraseAfterRead = options.erase;
        if (options.preload > 0) {
            PreloadTable(*core, options);
        }
        core->StartServer(0);
        port = core->Port();
        if (options.web) {
            WebViewConfig config;
            config.settings.port = 0;
            config.dataDir = dir.string();
            web = std::make_unique<WebServer>(std::move(config), core->Lock());
            web->Start();
        }
    }
    PeakSampler sampler(options.sampleMs, core.get());

    const auto figures = [&](bool withRows, bool withFile) {
        sampler.Sample();
        const ProcessStatus status = ReadProcessStatus();
        std::ostringstream out;
        out << "OK cpu_ms=" << ProcessCpuMs() << " switches=" << ProcessContextSwitches()
            << " hwm_kb=" << status.vmHwmKb << " rss_kb=" << status.vmRssKb
            << " threads=" << status.threads << " peak_threads=" << sampler.PeakThreads()
            << " nofile=" << SoftOpenFileLimit();
        if (core) {
            out << " web_port=" << (web ? web->Port() : 0);
            out << " open=" << core->OpenConnectionCount() << " peak_open=" << sampler.PeakOpen()
                << " packets=" << core->PacketCount() << " file_bytes=" << FileBytes(stateFile);
            if (withRows) {
                out << " rows=" << core->Lock().Take()->Size();
            }
            if (withFile) {
                out << " file_rows=" << FileRows(stateFile);
            }
        } else {
            out << " open=0 packets=" << trivial->Served();
        }
        return out.str();
    };

    std::cout << "READY port=" << port << " dir=" << dir.string() << std::endl;
    std::string command;
    while (std::getline(std::cin, command) && command != "quit") {
        if (command == "stats") {
            std::cout << figures(false, false) << std::endl;
        } else if (command == "progress") {
            std::cout << figures(false, true) << std::endl;
        } else if (command == "rows") {
            std::cout << figures(true, true) << std::endl;
        } else {
            std::cout << "ERROR unknown command " << command << std::endl;
        }
    }
    // How long the history needed, after the last record, to hold every position.
    double historyLagMs = 0;
    web.reset();
    if (core) {
        core->StopServer();
        if (core->History() != nullptr) {
            const auto start = std::chrono::steady_clock::now();
            core->History()->WaitUntilWritten(std::chrono::minutes(5));
            historyLagMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        }
    }
    std::cout << figures(true, true) << " history_lag_ms=" << historyLagMs << std::endl;
    trivial.reset();
    core.reset();
    fs::current_path(dir.parent_path());
    if (!options.keep) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    return 0;
}

}  // namespace
}  // namespace serwer::bench

int main(int argc, char** argv) {
    try {
        return serwer::bench::Run(serwer::bench::ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << "bench_server: " << error.what() << "\n";
        std::cout << "ERROR " << error.what() << std::endl;
        return 1;
    }
}
