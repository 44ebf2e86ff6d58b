#pragma once
// Once a day the ".svi" files of the month two months back are removed from the data directory
// (never from its subdirectories). Other software writes them; this server only clears them.
#include <optional>
#include <string>

#include "platform/date_time.h"

namespace serwer {

class SviHousekeeping {
public:
    explicit SviHousekeeping(std::string dataDir) : dataDir_(std::move(dataDir)) {}

    // The first call of each calendar day logs "Usuwamy stare pliki svi yyyy_mm_" to "log.txt"
    // and deletes the matching files; later calls that day do nothing. Failures are swallowed.
    void RemoveOldSviFiles(DateTime now);

private:
    std::string dataDir_;
    std::optional<DateTime> lastCleanupDate_;
};

// "yyyy_mm_" of the month two months before `now`.
std::string MonthTwoBackPattern(DateTime now);

}  // namespace serwer
