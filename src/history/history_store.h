#pragma once
// Every position the units report, kept in "Historia.sqlite" for routes and exports. The file
// uses SQLite's write-ahead log: another process may read while the server writes, and a crash
// of the server loses at most the batch it was writing, never a committed one.
//
// A HistoryStore is used from one thread at a time (the history writer's); it holds a single
// connection and a prepared statement that are not shared. Readers in other threads or
// processes open connections of their own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/position.h"
#include "history/sqlite_database.h"
#include "platform/date_time.h"

namespace serwer {

inline constexpr char kHistoryFileName[] = "Historia.sqlite";

// What an open found, so the caller can log it: a damaged file is kept aside, never deleted.
struct HistoryOpenReport {
    std::optional<std::filesystem::path> keptAsideAs;  // the damaged file's new name
    std::string damage;                                // what sqlite or its check said
    // The Polish log line; empty when the file opened as it was.
    std::string LogText() const;
};

struct OpenedHistory;

class HistoryStore {
public:
    // Opens or creates `directory`/Historia.sqlite. A damaged file (its quick check fails, or
    // sqlite finds it corrupt or no database) is renamed to "Historia.sqlite.uszkodzony-<now as
    // yyyy_mm_dd_hh_mm_ss>" with its -wal and -shm files, and a new one is begun. Other failures
    // (an unwritable directory, a locked file) throw DatabaseError.
    static OpenedHistory Open(const std::filesystem::path& directory, DateTime now);
    // Opens an existing history file only to read, changing nothing: no schema, no journal
    // mode, and a damaged file is reported (DatabaseError), never moved. For the exports, which
    // may run beside the server.
    static HistoryStore OpenForReading(const std::filesystem::path& file);

    // One transaction for the whole batch: all of it is stored or none.
    void Append(std::span<const Position> batch);

    // The vehicle's positions whose position time lies in [from, to], both ends included, in
    // time order (equal times in the order they were stored).
    std::vector<Position> Query(const std::string& registration, DateTime from, DateTime to);

    // Deletes at most `batchSize` positions older than `cutoff` by their position time, or by
    // their received time when they have none; returns how many went. Small batches keep each
    // write transaction short, so a caller loops until fewer than `batchSize` come back.
    std::size_t DeleteOlderThan(DateTime cutoff, std::size_t batchSize);

    const std::filesystem::path& path() const { return path_; }

private:
    HistoryStore(Database database, std::filesystem::path path);
    static HistoryStore OpenAsItIs(const std::filesystem::path& path);
    // The sequence number the next stored position gets; inside the batch's transaction.
    std::int64_t NextSequence();
    void StoreNextSequence(std::int64_t next);

    // Declared before the statement so the statement is finalized first.
    Database database_;
    std::optional<Statement> insert_;
    std::filesystem::path path_;
};

struct OpenedHistory {
    HistoryStore store;
    HistoryOpenReport report;
};

}  // namespace serwer
