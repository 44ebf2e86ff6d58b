#pragma once
// Who may see the fleet once the password is set: a browser that logged in holds a random
// session token in a cookie; the server keeps only the tokens' SHA-256 (so a lookup's timing says
// nothing about a real token) with their expiry, in memory: a restart logs everybody out.
//
// Guessing is slowed per client address: after each failed login the address waits twice as long
// as after the one before (1 s, 2 s, 4 s ... at most kLongestLoginWait) before the next attempt
// is even checked; a good login clears its address.
//
// Both are called from the web server's threads at once.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace serwer {

using SteadyTime = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::seconds kLongestLoginWait{60};

class SessionStore {
public:
    // `limit`: sessions kept at most; the oldest goes first.
    SessionStore(std::chrono::seconds lifetime, std::size_t limit = 1000);

    // A new session's token (64 hexadecimal digits).
    std::string Open(SteadyTime now);
    // True when `token` names a session that has not expired.
    bool IsValid(const std::string& token, SteadyTime now);

    std::chrono::seconds Lifetime() const { return lifetime_; }

private:
    const std::chrono::seconds lifetime_;
    const std::size_t limit_;
    std::mutex mutex_;
    std::map<std::string, SteadyTime> expiries_;  // by the token's SHA-256
};

class LoginThrottle {
public:
    // How long the address must still wait before its next attempt is checked; nothing when it
    // may try now.
    std::optional<std::chrono::seconds> WaitFor(const std::string& address, SteadyTime now);
    // Returns the address's failures in a row, this one included.
    int Failed(const std::string& address, SteadyTime now);
    void Succeeded(const std::string& address);

private:
    struct Failures {
        int count = 0;
        SteadyTime notBefore;
    };
    void ForgetOld(SteadyTime now);

    std::mutex mutex_;
    std::map<std::string, Failures> failures_;
};

}  // namespace serwer
