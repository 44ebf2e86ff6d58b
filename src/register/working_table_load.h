#pragma once
// The start-up load of the working table from "Aktualne.txt".
#include <cstddef>
#include <string>

#include "platform/clock.h"
#include "platform/timings.h"
#include "register/table_lock.h"

namespace serwer {

enum class WorkingTableLoadOutcome {
    Loaded,    // every line of the file became a row (an empty file included)
    NoFile,    // no current-state file yet: the table stays empty
    LockBusy,  // the lock stayed busy through every poll: nothing loaded
    Damaged,   // the file could not be read whole: the readable rows are loaded, the file kept
};

struct WorkingTableLoadReport {
    WorkingTableLoadOutcome outcome = WorkingTableLoadOutcome::NoFile;
    std::size_t rowsLoaded = 0;
    std::size_t linesSkipped = 0;
    std::string keptAsidePath;  // where a damaged file was kept; empty if it could not be kept
};

// Polls LockBusy every timings.lockPollInterval, at most timings.lockPollAttempts times, and
// gives up when it stays busy; otherwise takes the lock and appends the rows of the file, and
// releases the lock in every outcome.
//
// A damaged file would be replaced by the first save with only the rows that could be read, so
// before that can happen it is copied (or, failing that, renamed) to
// "Aktualne.txt.uszkodzony-<yyyy_mm_dd_hh_mm_ss>" beside it, and one line says so in "err.txt".
WorkingTableLoadReport LoadWorkingTable(TableLock& lock, const std::string& dataDir,
                                        const Timings& timings, const Clock& clock);

}  // namespace serwer
