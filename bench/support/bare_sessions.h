#pragma once
// The least a unit can do on loopback: connect, send its 128 bytes, wait for the server's close,
// close. Many at once, to measure what the loopback connections alone cost.
#include <chrono>
#include <cstdint>
#include <string>

namespace serwer::bench {

struct BareSessionResult {
    int completed = 0;
    int failed = 0;
    std::string firstError;
    std::chrono::nanoseconds elapsed{0};
};

// `sessions` sessions against 127.0.0.1:port, `concurrent` of them at a time, each sending
// `record` (128 bytes).
BareSessionResult RunBareSessions(std::uint16_t port, const std::string& record, int sessions,
                                  int concurrent);

}  // namespace serwer::bench
