#pragma once
// A simulated unit running its session on a thread of its own, so that a test can act at a
// chosen moment of the unit's dialogue (after it sent its pages, on the erase command, ...).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "unit-sim/simulated_unit.h"

namespace serwer::test {

class UnitInBackground {
public:
    explicit UnitInBackground(unit_sim::UnitOptions unit) {
        unit.onEvent = [this](const unit_sim::UnitEvent& event) {
            const std::lock_guard lock(mutex_);
            events_.push_back({std::chrono::steady_clock::now(), event.text});
            changed_.notify_all();
        };
        thread_ = std::thread([this, unit = std::move(unit)] {
            unit_sim::UnitResult result = unit_sim::SimulatedUnit(unit).Run();
            const std::lock_guard lock(mutex_);
            result_ = std::move(result);
            done_ = true;
            changed_.notify_all();
        });
    }
    ~UnitInBackground() { thread_.join(); }
    UnitInBackground(const UnitInBackground&) = delete;
    UnitInBackground& operator=(const UnitInBackground&) = delete;

    // Waits until the unit has had an event whose text starts with `prefix`; false when the
    // session ended or `limit` passed first.
    bool WaitForEvent(const std::string& prefix,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return SawLocked(prefix) || done_; }) &&
               SawLocked(prefix);
    }
    bool Saw(const std::string& prefix) {
        const std::lock_guard lock(mutex_);
        return SawLocked(prefix);
    }
    // When the first such event happened; the far future when it has not.
    std::chrono::steady_clock::time_point When(const std::string& prefix) {
        const std::lock_guard lock(mutex_);
        for (const Event& event : events_) {
            if (event.text.rfind(prefix, 0) == 0) {
                return event.at;
            }
        }
        return std::chrono::steady_clock::time_point::max();
    }
    bool Done() {
        const std::lock_guard lock(mutex_);
        return done_;
    }
    // Waits for the end of the session.
    unit_sim::UnitResult Result() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
        return result_;
    }

private:
    struct Event {
        std::chrono::steady_clock::time_point at;
        std::string text;
    };

    bool SawLocked(const std::string& prefix) const {
        for (const Event& event : events_) {
            if (event.text.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    unit_sim::UnitResult result_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace serwer::test
