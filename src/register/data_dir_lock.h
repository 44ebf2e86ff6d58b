#pragma once
// One program per data directory. Two servers on the same DataDir each save "Aktualne.txt" from
// their own table, so the second one's save makes the first one's vehicles vanish. The lock is an
// flock on a file in DataDir: the kernel drops it when the process ends, however it ends, so a
// crash leaves nothing to clean up. Commands that only read the directory take no lock.
#include <string>

#include "platform/errors.h"

namespace serwer {

inline constexpr char kDataDirLockFileName[] = "serwer.lock";

// Carries the operator's message (UTF-8): which process holds the directory.
class DataDirBusyError : public SerwerError {
public:
    using SerwerError::SerwerError;
};

class DataDirLock {
public:
    // Takes the lock of `dataDir` and writes this process's id into the lock file. Throws
    // DataDirBusyError when another program holds it, SerwerError when the file cannot be made.
    explicit DataDirLock(const std::string& dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace serwer
