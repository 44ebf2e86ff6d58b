/*
 * Runs a paced fleet of simulated units: RunPacedLoad starts one thread per unit at evenly spaced
 * moments, and each thread runs a numbered copy of the unit options and hands its result to a
 * shared Tally. The Tally turns unit results into counts, connect and after-status times and a
 * short list of distinct errors under its mutex. RunPacedLoad reads it only after every thread has
 * been joined.
 */
#include "support/paced_load.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

#include "measure/numbered_unit.h"

namespace serwer::bench {

using namespace serwer::measure;
namespace {

constexpr std::size_t kMaxErrors = 10;

class Tally {
public:
    explicit Tally(std::chrono::milliseconds served) : served_(served) {}

    void Add(const unit_sim::UnitResult& unit, std::chrono::milliseconds connect) {
        std::lock_guard lock(mutex_);
        // A unit closed early is also counted in serverClosed below.
        if (unit.end == unit_sim::SessionEnd::kServerClosed && unit.afterStatus < served_) {
            ++result_.closedEarly;
            Note("closed by the server " + std::to_string(unit.afterStatus.count()) +
                 " ms after the status text");
        }
        result_.connected += unit.connected ? 1 : 0;
        result_.completed += unit.Completed() ? 1 : 0;
        result_.serverClosed += unit.end == unit_sim::SessionEnd::kServerClosed ? 1 : 0;
        result_.timedOut += unit.end == unit_sim::SessionEnd::kTimedOut ? 1 : 0;
        if (unit.end == unit_sim::SessionEnd::kNotConnected ||
            unit.end == unit_sim::SessionEnd::kFailed) {
            ++result_.failed;
            Note(unit.error);
        }
        if (unit.connected) {
            result_.longestConnect = std::max(result_.longestConnect, connect);
            result_.slowConnects += connect >= std::chrono::seconds(1) ? 1 : 0;
        }
        if (unit.statusSent) {
            result_.longestAfterStatus = std::max(result_.longestAfterStatus, unit.afterStatus);
            afterStatusTotal_ += unit.afterStatus;
            result_.afterStatusEach.push_back(unit.afterStatus);
            ++sent_;
        }
    }
    // Keeps at most kMaxErrors distinct messages, earliest first; callers must hold mutex_, which
    // Note does not take itself.
    void Note(const std::string& error) {
        if (result_.errors.size() < kMaxErrors &&
            std::find(result_.errors.begin(), result_.errors.end(), error) ==
                result_.errors.end()) {
            result_.errors.push_back(error);
        }
    }
    void NoteStartFailure(const std::string& error) {
        std::lock_guard lock(mutex_);
        ++result_.failed;
        Note(error);
    }
    PacedLoadResult Result() {
        std::lock_guard lock(mutex_);
        // Integer average over the units that sent their status; with none it stays at zero.
        if (sent_ > 0) {
            result_.averageAfterStatus = afterStatusTotal_ / sent_;
        }
        return result_;
    }

private:
    const std::chrono::milliseconds served_;
    std::mutex mutex_;
    PacedLoadResult result_;
    std::chrono::milliseconds afterStatusTotal_{0};
    int sent_ = 0;
};

}  // namespace

PacedLoadResult RunPacedLoad(const unit_sim::UnitOptions& unit, const std::string& prefix,
                             int units, std::chrono::milliseconds ramp,
                             std::chrono::milliseconds served) {
    Tally tally(served);
    int started = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> threads;
        threads.reserve(std::size_t(units));
        for (int index = 1; index <= units; ++index) {
            // Unit i starts at ramp × (i − 1) / units: 4 units over a 2000 ms ramp start at 0,
            // 500, 1000 and 1500 ms, and 0 units run nothing.
            std::this_thread::sleep_until(start + ramp * (index - 1) / units);
            unit_sim::UnitOptions options = unit;
            options.status = NumberedUnit(unit.status, prefix, index);
            try {
                // tally is captured by reference; it outlives the threads because they are joined
                // when the vector leaves scope.
                threads.emplace_back([&tally, options = std::move(options)]() mutable {
                    std::chrono::milliseconds connect{0};
                    // The time carried by the event whose text begins with "connected" becomes
                    // this unit's connect time; it stays 0 if the unit never connects.
                    options.onEvent = [&connect](const unit_sim::UnitEvent& event) {
                        if (event.text.rfind("connected", 0) == 0) {
                            connect = event.at;
                        }
                    };
                    tally.Add(unit_sim::SimulatedUnit(std::move(options)).Run(), connect);
                });
                ++started;
            } catch (const std::system_error& error) {
                tally.NoteStartFailure(std::string("unit thread not started: ") + error.what());
            }
        }
    }  // joins every unit
    PacedLoadResult result = tally.Result();
    result.units = units;
    result.threads = started;
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return result;
}

}  // namespace serwer::bench
