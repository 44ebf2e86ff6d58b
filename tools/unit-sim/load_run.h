#pragma once
// Many units at once: N units with distinct registrations and identifiers, at most C connected
// at a time, each one a SimulatedUnit that sends its status text and (by default) waits for the
// server's close. For checking that an installation keeps up, and for the benchmarks.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "unit-sim/simulated_unit.h"

namespace serwer::unit_sim {

struct LoadOptions {
    // Host, port, status fields, time limits and behaviour shared by every unit; registration and
    // the last four identifier bytes are replaced per unit.
    UnitOptions unit;
    int units = 100;
    int concurrent = 10;
    // Unit i (from 1) is registered as the prefix followed by i, zero padded to 8 characters.
    std::string registrationPrefix = "SIM";
    // Told after each unit has finished, from the worker threads (serialised). Optional.
    std::function<void(int finished, int total)> onProgress;
};

struct LoadResult {
    int units = 0;
    int threads = 0;    // worker threads that ran, at most `concurrent`
    int connected = 0;  // connections the server accepted
    int sent = 0;       // status texts sent in full
    int completed = 0;  // sessions that ended by a close
    int serverClosed = 0;
    int timedOut = 0;
    int failed = 0;  // not connected, or failed on the way
    // The first few distinct error texts.
    std::vector<std::string> errors;
    std::chrono::milliseconds elapsed{0};
    // Time from the status text sent to the end of the session, over the units that sent it.
    std::chrono::milliseconds longestAfterStatus{0};
    std::chrono::milliseconds averageAfterStatus{0};
};

// The registration of unit `index` (from 1); std::invalid_argument when prefix and number do
// not fit in 8 characters.
std::string LoadRegistration(const std::string& prefix, int index);

// Runs the units; std::logic_error for invalid options (counts below 1, registrations that do
// not fit, a last page outside the memory).
// Failures of single units are counted, never thrown.
LoadResult RunLoad(const LoadOptions& options);

}  // namespace serwer::unit_sim
