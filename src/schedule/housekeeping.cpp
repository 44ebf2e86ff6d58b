/*
 * Works out the year-month text of two months back. It then deletes each data-directory ".svi"
 * file whose name before the extension contains that text, at most once per calendar day for each
 * SviHousekeeping object.
 */
#include "schedule/housekeeping.h"

#include <filesystem>
#include <system_error>

#include "platform/append_log.h"
#include "platform/log_files.h"

namespace serwer {

namespace fs = std::filesystem;

std::string MonthTwoBackPattern(DateTime now) {
    const DateTimeParts parts = SplitDateTime(now);
    int year = parts.year;
    int month = parts.month - 2;
    // Month 1 gives -1, which becomes 11 of the year before; month 2 gives 0, which becomes 12.
    if (month <= 0) {
        month += 12;
        year -= 1;
    }
    return FormatFileMonth(year, month);
}

void SviHousekeeping::RemoveOldSviFiles(DateTime now) {
    const DateTime today = StartOfDay(now);
    if (lastCleanupDate_ == today) {
        return;
    }
    // The day is marked before deleting, so a pass that fails is not retried until the next day.
    lastCleanupDate_ = today;

    const std::string pattern = MonthTwoBackPattern(now);
    try {
        AppendLog("Usuwamy stare pliki svi " + pattern, log_file::kMain);
    } catch (const std::exception&) {
        // Housekeeping never troubles the operator; the files are still removed.
    }

    std::error_code error;
    for (fs::directory_iterator it(dataDir_, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= 4 && name.ends_with(".svi") &&
            name.substr(0, name.size() - 4).find(pattern) != std::string::npos) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

}  // namespace serwer
