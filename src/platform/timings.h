#pragma once
// Every duration of the unit protocol and of the register, with its production value. Tests build
// a short Timings so that time-outs run in milliseconds.
#include <chrono>

namespace serwer {

struct Timings {
    using ms = std::chrono::milliseconds;

    // Whole connection: the download must be collected within this time from the connect.
    ms connectionDeadline = std::chrono::minutes(20);
    // Pause after the work of a connection, before the server closes it.
    ms closePause = ms(10000);
    // One pass of every "wait for incoming bytes" loop.
    ms receivePoll = ms(250);
    // Download request: pause before sending it and after it.
    ms beforeDownloadRequest = ms(1000);
    ms afterDownloadRequest = ms(100);
    // Page repeats: the limit for all repeats of one analysis, and the quiet wait before each.
    ms pageRepeatDeadline = std::chrono::minutes(2);
    ms beforePageRepeat = ms(10000);
    // Remote erase: pause before the command and the limit for the confirmation.
    ms beforeErase = ms(10000);
    ms eraseDeadline = std::chrono::minutes(2);
    // Start-up load of "Aktualne.txt": how often and how many times the lock is polled.
    ms lockPollInterval = ms(100);
    int lockPollAttempts = 60;
    // A connection that sends nothing for this long is closed.
    ms idleLimit = std::chrono::minutes(5);
    // A position history that could not be written is tried again after this long.
    ms historyRetry = std::chrono::seconds(30);

    static Timings Production() { return {}; }
};

}  // namespace serwer
