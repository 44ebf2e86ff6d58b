#pragma once
// A bounded wait for something another thread or process brings about. Its result must be
// checked: a wait that runs out is a failure, never a silent pass.
#include <chrono>
#include <functional>
#include <thread>

namespace serwer::test {

inline void SleepBriefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Polls `done` until it holds or `limit` passes, running `betweenPolls` between two polls (a
// short sleep, or a turn of an event loop); the result of the last poll.
[[nodiscard]] inline bool WaitUntil(const std::function<bool()>& done,
                                    std::chrono::milliseconds limit = std::chrono::seconds(20),
                                    const std::function<void()>& betweenPolls = SleepBriefly) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        betweenPolls();
    }
    return true;
}

}  // namespace serwer::test
