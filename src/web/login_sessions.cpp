/*
 * SessionStore maps each token's SHA-256 to its expiry. Open first drops expired entries and, when
 * the store is full, the entry ending soonest, then adds the new one. LoginThrottle maps each
 * address to its run of failures and the earliest time its next try is checked: WaitFor reads
 * this, Failed extends it and Succeeded removes it. Each class guards its own map with its own
 * mutex.
 */
#include "web/login_sessions.h"

#include <algorithm>

#include "web/password_hash.h"

namespace serwer {
namespace {

constexpr std::size_t kTokenBytes = 32;
// Addresses kept before the ones whose wait is long over are dropped.
constexpr std::size_t kRememberedAddresses = 1000;

std::chrono::seconds WaitAfter(int failures) {
    // One failure gives 2^0 = 1 s, three give 4 s, and seven or more give 2^6 = 64 s, which the
    // min cuts to 60. Capping the doublings also keeps the shift in range however large the count
    // grows.
    const int doublings = std::min(failures - 1, 6);  // 2^6 s passes kLongestLoginWait
    return std::min(std::chrono::seconds(1 << doublings), kLongestLoginWait);
}

}  // namespace

SessionStore::SessionStore(std::chrono::seconds lifetime, std::size_t limit)
    : lifetime_(lifetime), limit_(limit) {}

std::string SessionStore::Open(SteadyTime now) {
    // The token is drawn before the lock is taken, so random generation does not hold up other
    // threads.
    std::string token = RandomHex(kTokenBytes);
    const std::lock_guard lock(mutex_);
    std::erase_if(expiries_, [now](const auto& entry) { return entry.second <= now; });
    // When every session is still live and the store is full, the one that expires first is
    // dropped. Every session has the same lifetime, so this is the oldest.
    if (expiries_.size() >= limit_) {
        expiries_.erase(
            std::min_element(expiries_.begin(), expiries_.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; }));
    }
    // Only the hash is kept; the caller receives the plain token this once.
    expiries_[Sha256Hex(token)] = now + lifetime_;
    return token;
}

bool SessionStore::IsValid(const std::string& token, SteadyTime now) {
    const std::string key = Sha256Hex(token);
    const std::lock_guard lock(mutex_);
    const auto found = expiries_.find(key);
    return found != expiries_.end() && found->second > now;
}

std::optional<std::chrono::seconds> LoginThrottle::WaitFor(const std::string& address,
                                                           SteadyTime now) {
    const std::lock_guard lock(mutex_);
    const auto found = failures_.find(address);
    // An unknown address, or one whose wait is over, may try at once.
    if (found == failures_.end() || found->second.notBefore <= now) {
        return std::nullopt;
    }
    // Rounded up, so that a wait of 0.3 s is not told as 0 s.
    return std::chrono::ceil<std::chrono::seconds>(found->second.notBefore - now);
}

int LoginThrottle::Failed(const std::string& address, SteadyTime now) {
    const std::lock_guard lock(mutex_);
    ForgetOld(now);
    Failures& entry = failures_[address];
    ++entry.count;
    entry.notBefore = now + WaitAfter(entry.count);
    return entry.count;
}

void LoginThrottle::Succeeded(const std::string& address) {
    const std::lock_guard lock(mutex_);
    failures_.erase(address);
}

void LoginThrottle::ForgetOld(SteadyTime now) {
    // Below the threshold nothing is scanned, so pruning costs time only once many addresses are
    // remembered.
    if (failures_.size() < kRememberedAddresses) {
        return;
    }
    // An address whose longest wait is over starts again from the shortest one.
    std::erase_if(failures_, [now](const auto& entry) {
        // An entry is forgotten only after a full longest wait has passed beyond its notBefore.
        // With a notBefore 10 s ago it is kept; at 60 s ago it is dropped.
        return entry.second.notBefore + kLongestLoginWait <= now;
    });
}

}  // namespace serwer
