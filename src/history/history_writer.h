#pragma once
// The server's side of the position history: connections hand their positions over and go on at
// once; one thread of its own writes them into "Historia.sqlite" in batches (whatever has queued
// while the previous batch was being committed) and, once a day, removes positions older than
// the days to keep.
//
// A history that cannot be written never holds up a unit: the positions wait in memory, the
// fault goes once into "err2.txt" and the writer tries again after `retryAfter`, opening the file
// anew (a file found damaged then is kept aside and a new one begun).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history/history_store.h"
#include "history/position.h"
#include "platform/clock.h"
#include "register/settings.h"

namespace serwer {

struct HistoryWriterSettings {
    std::filesystem::path directory;
    // Days of positions to keep; 0 keeps all.
    int keepDays = kDefaultHistoryDays;
    std::chrono::milliseconds retryAfter = std::chrono::seconds(30);
    const Clock* clock = &SystemClock::Instance();
    // Positions waiting beyond this many are dropped (and counted in the log) rather than let a
    // long outage of the disk take the server's memory.
    std::size_t queueLimit = 1'000'000;
    // Positions removed per transaction by the daily clean-up.
    std::size_t pruneBatch = 1000;
};

class HistoryWriter {
public:
    explicit HistoryWriter(HistoryWriterSettings settings);
    // Makes one last attempt to write what is waiting, then ends the thread.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Never waits for the disk.
    void Add(Position position);

    // Waits until every position added before the call has been written (or dropped); false
    // when `limit` ran out first. For an orderly stop, the tests and the benchmarks.
    bool WaitUntilWritten(std::chrono::milliseconds limit);

private:
    void Run();
    // Moves the next batch out of the queue unless a failed one is still waiting.
    void TakeBatch();
    bool MayTryNow() const;
    void LogDropped(std::unique_lock<std::mutex>& lock);
    // Writes the taken batch with the lock released; true when it is stored.
    bool WriteTaken(std::unique_lock<std::mutex>& lock);
    bool Write();
    void PruneStep();
    void StartPruningWhenDayChanged();
    void EnsureOpen();
    void Fault(const std::string& what);
    void Recovered();

    const HistoryWriterSettings settings_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<Position> queue_;
    std::uint64_t added_ = 0;
    std::uint64_t done_ = 0;  // written or dropped
    std::uint64_t dropped_ = 0;
    std::uint64_t droppedLogged_ = 0;
    bool stopping_ = false;

    // Used by the writer thread only.
    std::vector<Position> batch_;
    std::optional<HistoryStore> store_;
    bool faulty_ = false;
    std::chrono::steady_clock::time_point lastFailure_{};
    std::optional<std::chrono::sys_days> prunedOn_;
    std::optional<DateTime> pruneCutoff_;
    std::size_t prunedCount_ = 0;

    std::thread thread_;  // last: started once everything above is ready
};

}  // namespace serwer
