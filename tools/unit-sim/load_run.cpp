/*
 * Runs many simulated units on a pool of worker threads that draw unit numbers from one atomic
 * counter. Each unit gets its own registration and its own last four identifier bytes. Each
 * finished unit's result is folded into a Tally under one mutex, and the Tally also calls the
 * progress callback. Once every worker has been joined, the totals and the elapsed time are
 * returned. Units whose template has no memory share one read-only memory image, so answering a
 * download request allocates nothing per unit.
 */
#include "unit-sim/load_run.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "unit-sim/unit_socket.h"

namespace serwer::unit_sim {
namespace {

// Caps how many distinct error texts the result keeps; any further ones are dropped.
constexpr std::size_t kMaxErrorTexts = 10;

// Copies the template unit and stamps it with the index. The index is written big-endian into
// identifier bytes 4 to 7, so index 258 gives 00 00 01 02. The per-event callback is cleared, so
// worker threads never call it.
UnitOptions OptionsOfUnit(const LoadOptions& load, int index) {
    UnitOptions unit = load.unit;
    unit.status.registration = LoadRegistration(load.registrationPrefix, index);
    auto& id = unit.status.unitId;
    const auto number = std::uint32_t(index);
    id[4] = std::uint8_t(number >> 24);
    id[5] = std::uint8_t(number >> 16);
    id[6] = std::uint8_t(number >> 8);
    id[7] = std::uint8_t(number);
    unit.onEvent = nullptr;
    return unit;
}

// Counts of all workers, kept under one mutex: a unit's session lasts seconds, so the lock is
// never contended for long.
class Tally {
public:
    // Only a reference to the options is kept, so the Tally must not outlive them; RunLoad keeps
    // both in one scope.
    explicit Tally(const LoadOptions& options) : options_(options) {
        result_.units = options.units;
    }

    void Add(const UnitResult& unit) {
        std::lock_guard lock(mutex_);
        result_.connected += unit.connected ? 1 : 0;
        result_.sent += unit.statusSent ? 1 : 0;
        // The counters are independent of each other: a unit closed by the server counts both as
        // completed and as serverClosed.
        result_.completed += unit.Completed() ? 1 : 0;
        result_.serverClosed += unit.end == SessionEnd::kServerClosed ? 1 : 0;
        result_.timedOut += unit.end == SessionEnd::kTimedOut ? 1 : 0;
        const bool failed =
            unit.end == SessionEnd::kNotConnected || unit.end == SessionEnd::kFailed;
        result_.failed += failed ? 1 : 0;
        if (failed) {
            NoteError(unit.error);
        }
        if (unit.statusSent) {
            result_.longestAfterStatus = std::max(result_.longestAfterStatus, unit.afterStatus);
            afterStatusTotal_ += unit.afterStatus;
        }
        // finished_ grows under the lock, so progress calls see 1, 2, … units in order, and the
        // last call sees finished equal to total.
        ++finished_;
        // The callback runs while the mutex is held, so its calls are serialised and other workers
        // wait in Add until it returns.
        if (options_.onProgress && !progressFailed_) {
            // A failing callback must not end a worker thread (and the process with it).
            try {
                options_.onProgress(finished_, options_.units);
            } catch (const std::exception& error) {
                progressFailed_ = true;
                NoteError(std::string("progress callback failed: ") + error.what());
            }
        }
    }

    void NoteThreads(int started, const std::string& error) {
        std::lock_guard lock(mutex_);
        result_.threads = started;
        if (!error.empty()) {
            NoteError(error);
        }
    }

    // The average covers only the units that sent their status text; a total of 30000 ms over 4
    // such units gives 7500 ms. When none sent it, the average stays 0.
    LoadResult Result() {
        std::lock_guard lock(mutex_);
        if (result_.sent > 0) {
            result_.averageAfterStatus = afterStatusTotal_ / result_.sent;
        }
        return result_;
    }

private:
    // Callers already hold mutex_. A text already present is not stored again, and texts beyond
    // the cap are not stored at all.
    void NoteError(const std::string& error) {
        if (result_.errors.size() < kMaxErrorTexts &&
            std::find(result_.errors.begin(), result_.errors.end(), error) ==
                result_.errors.end()) {
            result_.errors.push_back(error);
        }
    }

    const LoadOptions& options_;
    std::mutex mutex_;
    LoadResult result_;
    std::chrono::milliseconds afterStatusTotal_{0};
    int finished_ = 0;
    bool progressFailed_ = false;
};

}  // namespace

// Pads the index with zeros to fill 8 characters after the prefix; "SIM" and 42 give width 5 and
// "SIM00042". At least 1 is passed as the width, so snprintf always has a valid width. The checks
// then reject a prefix of 8 or more characters, a negative index, and an index with too many
// digits, such as "SIM" with 123456, which has 6 digits against a width of 5.
std::string LoadRegistration(const std::string& prefix, int index) {
    const int width = 8 - int(prefix.size());
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%0*d", std::max(width, 1), index);
    if (width < 1 || index < 0 || length > width) {
        throw std::invalid_argument("registration '" + prefix + "' and unit number " +
                                    std::to_string(index) + " do not fit in 8 characters");
    }
    return prefix + digits;
}

LoadResult RunLoad(const LoadOptions& options) {
    if (options.units < 1 || options.concurrent < 1) {
        throw std::invalid_argument("the count of units and of concurrent units must be positive");
    }
    // Only the highest index is checked, because no smaller positive index has more digits. The
    // result is discarded.
    LoadRegistration(options.registrationPrefix, options.units);  // the longest one must fit

    const auto start = SteadyClock::now();
    // One memory for all units: a download request then costs no unit its own 256 KiB.
    LoadOptions shared = options;
    // A memory already given in the template is used as it stands. Otherwise one is built from the
    // seed up to the last download page and shared through the copied options.
    if (!shared.unit.memory) {
        shared.unit.memory = std::make_shared<const UnitMemory>(
            UnitMemory::FromSeed(shared.unit.memorySeed, shared.unit.download.lastPage));
    }
    // The Tally reads units and onProgress from the caller's options, which hold the same values
    // as the copy.
    Tally tally(options);
    std::atomic<int> next{1};
    const auto work = [&] {
        // next++ is atomic, so each index from 1 to units goes to exactly one worker. A worker
        // stops once it draws a number above units.
        for (int index = next++; index <= options.units; index = next++) {
            UnitResult result;
            try {
                // An exception here still yields a result, carrying only the error text, and the
                // Tally counts it like any other.
                result = SimulatedUnit(OptionsOfUnit(shared, index)).Run();
            } catch (const std::exception& error) {  // building the options ran out of memory
                result.error = error.what();
            }
            tally.Add(result);
        }
    };
    std::vector<std::jthread> workers;
    // There are never more threads than units, so no thread starts with nothing to do.
    const int threads = std::min(options.concurrent, options.units);
    workers.reserve(std::size_t(threads));
    std::string threadError;
    for (int i = 0; i < threads; ++i) {
        try {
            // Starting a thread can throw std::system_error. The loop then stops, and the threads
            // already running take on all the units.
            workers.emplace_back(work);
        } catch (const std::system_error& error) {
            // The units are shared out by a counter, so fewer threads still run them all.
            threadError = "only " + std::to_string(i) + " of " + std::to_string(threads) +
                          " threads could be started: " + error.what();
            break;
        }
    }
    tally.NoteThreads(int(workers.size()), threadError);
    // When no thread could be started, the calling thread runs every unit itself.
    if (workers.empty()) {
        work();
    }
    // Destroying each jthread joins it, so every Add has finished before Result reads the totals.
    workers.clear();  // joins

    LoadResult result = tally.Result();
    result.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    return result;
}

}  // namespace serwer::unit_sim
