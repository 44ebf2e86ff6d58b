#pragma once
// A real ServerCore on a loopback port with short timings, its data directory and its log
// directory (the current directory) in a scratch directory, and the small tools the fault tests
// share: bounded waits, the data files on disk, the descriptor limit.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connection/server_core.h"
#include "scratch_dir.h"
#include "short_timings.h"
#include "unit-sim/simulated_unit.h"
#include "wait_until.h"

namespace serwer::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline Timings FaultTimings() {
    Timings t = ShortTimings();
    t.connectionDeadline = std::chrono::seconds(20);
    // Long limits: a fault must be noticed by itself, never by running into these.
    t.pageRepeatDeadline = std::chrono::seconds(30);
    t.eraseDeadline = std::chrono::seconds(30);
    t.idleLimit = std::chrono::seconds(5);
    return t;
}

inline bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Files under `dir` (recursively) whose name ends with `suffix`.
inline std::vector<fs::path> FilesEndingWith(const fs::path& dir, const std::string& suffix) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            files.push_back(it->path());
        }
    }
    return files;
}

// Raises the soft descriptor limit to the hard one, and the hard one too when it is below
// `needed` and the process may (root). False when `needed` descriptors cannot be had.
inline bool RaiseDescriptorLimit(rlim_t needed) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    if (limit.rlim_max < needed) {
        rlimit raised{needed, needed};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            return true;
        }
    }
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= needed;
}

// Counts the connections the server has accepted (its connect event shows PacketCount once
// for each).
class AcceptCountingObserver final : public ServerObserver {
public:
    void ShowPacketCount(const std::string&) override { accepted_.fetch_add(1); }
    void ShowThreadCount(const std::string&) override {}
    void ShowPlannedReading(const std::string&) override {}
    int Accepted() const { return accepted_.load(); }

private:
    std::atomic<int> accepted_{0};
};

// The server with its directories: data in <scratch>/dane, logs in <scratch>/logi, which is the
// current directory while the object lives.
class FaultServer {
public:
    explicit FaultServer(ServerConfig config = {}, fs::path dataDir = {}, fs::path logDir = {})
        : dataDir_(dataDir.empty() ? scratch_.path() / "dane" : std::move(dataDir)),
          logDir_(logDir.empty() ? scratch_.path() / "logi" : std::move(logDir)) {
        fs::create_directories(dataDir_);
        fs::create_directories(logDir_);
        cwd_ = std::make_unique<CurrentDirectory>(logDir_);
        config.dataDir = dataDir_.string();
        if (config.timings.closePause == Timings::Production().closePause) {
            config.timings = FaultTimings();
        }
        core_ = std::make_unique<ServerCore>(std::move(config), observer_);
        core_->StartServer(0);
    }
    ~FaultServer() {
        core_.reset();
        cwd_.reset();
    }

    ServerCore& Core() { return *core_; }
    const fs::path& DataDir() const { return dataDir_; }
    const fs::path& LogDir() const { return logDir_; }
    const fs::path& Scratch() const { return scratch_.path(); }
    // Connections accepted since the start.
    int Accepted() const { return observer_.Accepted(); }

    unit_sim::UnitOptions Unit(const std::string& registration) const {
        unit_sim::UnitOptions unit;
        unit.port = core_->Port();
        unit.status.registration = registration;
        unit.connectTimeout = 20s;
        unit.sessionTimeout = 40s;
        return unit;
    }

    // Runs the unit, then waits until the server is done with every connection.
    unit_sim::UnitResult Send(const unit_sim::UnitOptions& unit) {
        auto result = unit_sim::SimulatedUnit(unit).Run();
        EXPECT_TRUE(Settled()) << "the server still holds connections or the lock";
        return result;
    }

    // No connection left and the lock free; false when that does not come within `limit`.
    bool Settled(std::chrono::milliseconds limit = 20s) {
        return WaitUntil(
            [this] { return core_->OpenConnectionCount() == 0 && !core_->Lock().LockBusy(); },
            limit);
    }

    std::string Log(const std::string& name) const { return ReadFileBytes(logDir_ / name); }

    VehicleRow Row(const std::string& nazwa) {
        TableGuard guard = core_->Lock().Take();
        const VehicleRow* row = guard->Find(nazwa);
        return row != nullptr ? *row : VehicleRow{};
    }

private:
    ScratchDir scratch_;
    fs::path dataDir_;
    fs::path logDir_;
    std::unique_ptr<CurrentDirectory> cwd_;
    AcceptCountingObserver observer_;
    std::unique_ptr<ServerCore> core_;
};

}  // namespace serwer::test
