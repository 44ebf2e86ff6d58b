#include "register/table_lock.h"

namespace serwer {

bool TableLock::LockBusy() const {
    std::lock_guard lock(mutex_);
    return count_ > 0;
}

WorkingTable& TableLock::Acquire() {
    std::unique_lock lock(mutex_);
    ++count_;
    slotFreed_.wait(lock, [this] { return !held_; });
    held_ = true;
    return table_;
}

void TableLock::Release() {
    bool idle = false;
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        --count_;
        idle = count_ == 0;
    }
    slotFreed_.notify_one();
    // One writer at a time goes on: waking every waiting writer at each idle moment would make
    // thousands of them rush the lock together, and all but one wait again.
    if (idle) {
        notBusy_.notify_one();
    }
}

void TableLock::WaitUntilNotBusy() const {
    std::unique_lock lock(mutex_);
    notBusy_.wait(lock, [this] { return count_ == 0; });
}

TableGuard TableLock::Take() {
    return TableGuard(*this);
}

TableGuard TableLock::TakeForWriting() {
    WaitUntilNotBusy();
    return Take();
}

}  // namespace serwer
