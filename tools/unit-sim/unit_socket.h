#pragma once
// The unit's end of a TCP connection: a non-blocking socket whose every operation ends by a
// deadline, so a silent or stuck server can never hold a simulated unit for ever. Failures are
// returned as text, not thrown: the simulator reports them and goes on.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace serwer::unit_sim {

using SteadyClock = std::chrono::steady_clock;

class UnitSocket {
public:
    UnitSocket() = default;
    ~UnitSocket();
    UnitSocket(UnitSocket&& other) noexcept;
    UnitSocket& operator=(UnitSocket&& other) noexcept;
    UnitSocket(const UnitSocket&) = delete;
    UnitSocket& operator=(const UnitSocket&) = delete;

    // Connects to host (a name or an address) and port within `timeout`. Empty on success,
    // otherwise why it failed.
    std::string Connect(const std::string& host, std::uint16_t port,
                        std::chrono::milliseconds timeout);

    // Sends every byte before the deadline. Empty on success, otherwise why not.
    std::string SendAll(std::string_view bytes, SteadyClock::time_point deadline);

    enum class Arrival { kBytes, kTimeout, kClosed, kReset, kError };
    // Waits until the deadline for bytes and appends what has arrived to `out`. kClosed once the
    // peer has closed its side, kReset when it closed with our bytes still unread; kError (with
    // `error` set) when the connection broke otherwise.
    Arrival Receive(std::string& out, SteadyClock::time_point deadline, std::string& error);

    void Close();
    // Closes with a reset (SO_LINGER 0) instead of an orderly end.
    void Reset();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace serwer::unit_sim
