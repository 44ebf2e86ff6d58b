#pragma once
// The clock that live code reads. Rules that depend on the date take `now` as an argument; only
// the code that runs them asks a Clock.
#include <atomic>

#include "platform/date_time.h"

namespace serwer {

class Clock {
public:
    virtual ~Clock() = default;
    // Local wall-clock time, to the second.
    virtual DateTime Now() const = 0;
};

class SystemClock final : public Clock {
public:
    DateTime Now() const override;
    static const SystemClock& Instance();
};

// A clock that shows a set time until it is moved; for tests and tools.
class ManualClock final : public Clock {
public:
    explicit ManualClock(DateTime start) : now_(start) {}
    DateTime Now() const override { return now_.load(); }
    void Set(DateTime value) { now_.store(value); }
    void Advance(std::chrono::seconds by) { now_.store(now_.load() + by); }

private:
    std::atomic<DateTime> now_;
};

}  // namespace serwer
