#pragma once
// TableLock is the only guard of the working table: one slot, taken and waited for without a time
// limit, with a count of holders and waiters behind LockBusy.
// Taking the lock is the only way to reach the working table.
#include <condition_variable>
#include <mutex>
#include <utility>

#include "register/working_table.h"

namespace serwer {

class TableGuard;

class TableLock {
public:
    TableLock() = default;
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    // True while someone holds the lock or waits for it.
    bool LockBusy() const;

    // Waits without limit for the slot; the caller must Release it exactly once. Prefer Take().
    WorkingTable& Acquire();
    void Release();

    // Waits until LockBusy is false; others may still get in first, so Take() may wait again.
    void WaitUntilNotBusy() const;

    // The lock held until the guard goes out of scope.
    TableGuard Take();
    // The writers' rule: wait until the lock is not busy, then take it.
    TableGuard TakeForWriting();

private:
    mutable std::mutex mutex_;
    std::condition_variable slotFreed_;
    mutable std::condition_variable notBusy_;
    int count_ = 0;  // holders and waiters
    bool held_ = false;
    WorkingTable table_;
};

// Holds TableLock and gives the working table; releases in every outcome, also when an error
// passes.
class TableGuard {
public:
    explicit TableGuard(TableLock& lock) : lock_(&lock), table_(&lock.Acquire()) {}
    TableGuard(TableGuard&& other) noexcept
        : lock_(std::exchange(other.lock_, nullptr)),
          table_(std::exchange(other.table_, nullptr)) {}
    TableGuard& operator=(TableGuard&&) = delete;
    TableGuard(const TableGuard&) = delete;
    TableGuard& operator=(const TableGuard&) = delete;
    ~TableGuard() { Release(); }

    WorkingTable& Table() const { return *table_; }
    WorkingTable* operator->() const { return table_; }
    bool Holds() const { return lock_ != nullptr; }

    // Releases early; the guard then holds nothing.
    void Release() {
        if (lock_ != nullptr) {
            std::exchange(lock_, nullptr)->Release();
            table_ = nullptr;
        }
    }

private:
    TableLock* lock_;
    WorkingTable* table_;
};

}  // namespace serwer
