#pragma once
// Many units, each on a thread of its own, started at an even pace over a ramp: a fleet whose
// units come in over a few seconds instead of within the same millisecond. A ramp of 0 starts
// them all as fast as threads can be made.
#include <chrono>
#include <string>
#include <vector>

#include "unit-sim/simulated_unit.h"

namespace serwer::bench {

struct PacedLoadResult {
    int units = 0;
    int threads = 0;  // unit threads that could be started
    int connected = 0;
    int completed = 0;
    int serverClosed = 0;
    int timedOut = 0;
    int failed = 0;
    // Ended by the server's close sooner than `served` after the status text: the server could
    // not serve the unit (no thread for its connection, or a failed stage).
    int closedEarly = 0;
    std::vector<std::string> errors;  // the first few distinct ones
    std::chrono::milliseconds elapsed{0};
    // From the start of a session to its connection, over the units that connected: a connect
    // that took a second or more had its SYN dropped by a full listen queue and sent again.
    std::chrono::milliseconds longestConnect{0};
    int slowConnects = 0;  // connects of a second or more
    std::chrono::milliseconds longestAfterStatus{0};
    std::chrono::milliseconds averageAfterStatus{0};
    // From the status text sent to the end, for every unit that sent it, in no order.
    std::vector<std::chrono::milliseconds> afterStatusEach;
};

// Unit i (1..units) plays `unit` numbered as NumberedUnit(unit.status, prefix, i). A unit the
// server serves whole is closed no sooner than `served` after its status text.
PacedLoadResult RunPacedLoad(const unit_sim::UnitOptions& unit, const std::string& prefix,
                             int units, std::chrono::milliseconds ramp,
                             std::chrono::milliseconds served);

}  // namespace serwer::bench
