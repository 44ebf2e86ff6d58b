#pragma once
// Saves of "Aktualne.txt" shared by the writers of the working table. Many units report at the
// same moment; rewriting the whole file once per record would make the file the bottleneck. A
// writer that has changed the table asks for a save and waits until a save that contains its
// change is on disk; one save serves every writer waiting at that moment ("group commit"). The
// file never goes back to an older state: each save carries the version of the table it was
// made from and an older one is never written over a newer one.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

#include "register/table_lock.h"

namespace serwer {

class CurrentStateSaver {
public:
    CurrentStateSaver(TableLock& lock, std::string dataDir);

    // For a writer that has made its change and released TableLock: returns once the change is
    // in the file; throws the save's error when the save that should carry it failed.
    void SaveChanges();

    // For a writer that holds TableLock and must have the file saved before it goes on, as
    // after a memory reading. Throws the save's error.
    void SaveLocked(const WorkingTable& table);

private:
    struct Snapshot {
        std::uint64_t version = 0;
        std::string content;
    };
    // The file content of the table; the caller holds TableLock.
    Snapshot TakeSnapshot(const WorkingTable& table);
    // Writes the snapshot unless a newer one is already on disk.
    void Store(const Snapshot& snapshot);

    TableLock& lock_;
    const std::string dataDir_;

    std::mutex requestMutex_;
    std::condition_variable saved_;
    std::uint64_t requested_ = 0;   // save requests so far
    std::uint64_t covered_ = 0;     // requests whose changes are on disk
    std::uint64_t failedUpTo_ = 0;  // requests whose save failed (not covered since)
    std::exception_ptr failure_;
    bool saving_ = false;

    std::mutex fileMutex_;
    std::uint64_t nextVersion_ = 0;  // counted while TableLock is held
    std::uint64_t writtenVersion_ = 0;
};

}  // namespace serwer
