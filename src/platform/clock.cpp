/*
 * Reads the system clock as local calendar time and turns it into a DateTime; one shared
 * SystemClock serves every caller that has no clock of its own.
 */
#include "platform/clock.h"

#include <ctime>

namespace serwer {

DateTime SystemClock::Now() const {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills a local tm, so threads calling at once do not share one buffer.
    localtime_r(&seconds, &local);
    const auto value =
        MakeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
    return value.value_or(DateTime{});
}

const SystemClock& SystemClock::Instance() {
    static const SystemClock clock;
    return clock;
}

}  // namespace serwer
