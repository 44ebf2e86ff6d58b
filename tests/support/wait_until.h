#pragma once
// A bounded wait for something another thread or process brings about.
#include <chrono>
#include <functional>
#include <thread>

namespace serwer::test {

// Polls `done` until it holds or `limit` passes; the result of the last poll.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace serwer::test
