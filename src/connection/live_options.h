#pragma once
// The operator's choices that connection threads read while the window may change them: each a
// copy the window thread updates, never the controls themselves.
#include <atomic>

namespace serwer {

struct LiveOptions {
    std::atomic<bool> receiveData{false};    // cbOdbieraj: download memory when a reading is due
    std::atomic<bool> eraseAfterRead{true};  // cbKasuj: erase the unit after a stored reading
    std::atomic<int> readingHour{1};         // the hour of the chosen rgGodzina item
};

}  // namespace serwer
