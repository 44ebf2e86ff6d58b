#pragma once
// The unit's answer to a command (a repeated page, the erase confirmation), collected in passes
// of one poll each: until it is whole, the unit closes the connection, or the time is up.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/tcp_connection.h"
#include "platform/timings.h"

namespace serwer {

struct AnswerRules {
    // True once the answer collected so far is whole.
    std::function<bool(const std::string&)> complete;
    // Bytes kept at most: a unit gets no reason to make the server hold more.
    std::size_t maxKept = 0;
    // Applied to the whole answer after every arrival (optional).
    std::function<void(std::string&)> afterArrival = {};
    // The error raised when `deadline` has passed after a poll.
    const char* timeoutText = "";
};

// Collects from what arrives after the call (the caller decides what was taken in before it).
// Throws SerwerError(rules.timeoutText) when the deadline passes first.
std::string CollectAnswer(Connection& connection, const Timings& timings,
                          std::chrono::steady_clock::time_point deadline, const AnswerRules& rules);

}  // namespace serwer
