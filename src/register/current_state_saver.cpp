#include "register/current_state_saver.h"

#include "register/current_state_file.h"

#include <algorithm>

namespace serwer {

CurrentStateSaver::CurrentStateSaver(TableLock& lock, std::string dataDir)
    : lock_(lock), dataDir_(std::move(dataDir)) {}

void CurrentStateSaver::SaveChanges() {
    std::unique_lock lock(requestMutex_);
    const std::uint64_t request = ++requested_;
    while (covered_ < request) {
        if (failedUpTo_ >= request) {
            std::rethrow_exception(failure_);
        }
        if (saving_) {
            saved_.wait(lock);
            continue;
        }
        // This writer saves for everyone who asked so far: their changes were made before they
        // asked, and the table is read below, after this point.
        saving_ = true;
        const std::uint64_t covering = requested_;
        lock.unlock();
        std::exception_ptr error;
        try {
            Snapshot snapshot;
            {
                TableGuard guard = lock_.Take();
                snapshot = TakeSnapshot(guard.Table());
            }
            Store(snapshot);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        saving_ = false;
        if (error) {
            failure_ = error;
            failedUpTo_ = covering;
        } else {
            covered_ = std::max(covered_, covering);
        }
        saved_.notify_all();
    }
}

void CurrentStateSaver::SaveLocked(const WorkingTable& table) {
    Store(TakeSnapshot(table));
}

CurrentStateSaver::Snapshot CurrentStateSaver::TakeSnapshot(const WorkingTable& table) {
    // Versions follow the order in which the table was read, since it is read under TableLock.
    return {++nextVersion_, FormatCurrentState(table)};
}

void CurrentStateSaver::Store(const Snapshot& snapshot) {
    const std::lock_guard file(fileMutex_);
    if (snapshot.version < writtenVersion_) {
        return;  // a newer table is already on disk
    }
    WriteCurrentStateFile(snapshot.content, dataDir_);
    writtenVersion_ = snapshot.version;
}

}  // namespace serwer
