#pragma once
// The protocol's durations cut to milliseconds, so that its pauses and time-outs run in a test's
// time. Tests that need one duration longer or shorter change that one on a copy.
#include <chrono>

#include "platform/timings.h"

namespace serwer::test {

inline Timings ShortTimings() {
    using ms = std::chrono::milliseconds;
    Timings t;
    t.connectionDeadline = ms(5000);
    t.closePause = ms(20);
    t.receivePoll = ms(10);
    t.beforeDownloadRequest = ms(5);
    t.afterDownloadRequest = ms(5);
    t.pageRepeatDeadline = ms(2000);
    t.beforePageRepeat = ms(20);
    t.beforeErase = ms(20);
    t.eraseDeadline = ms(1000);
    t.lockPollInterval = ms(5);
    t.lockPollAttempts = 3;
    t.idleLimit = ms(3000);
    t.historyRetry = ms(50);
    return t;
}

}  // namespace serwer::test
