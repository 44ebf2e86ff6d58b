#include "history/history_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

namespace serwer {
namespace {

constexpr auto kBusyTimeout = std::chrono::seconds(5);
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

// One row per Position field: its column, how it is bound and read back. The schema, the
// insert and the select are all made from this table, so they cannot drift apart.
struct Column {
    const char* name;
    const char* type;
    void (*bind)(Statement&, int, const Position&);
    void (*read)(const Statement&, int, Position&);
};

std::int64_t Seconds(DateTime value) {
    return value.time_since_epoch().count();
}
DateTime FromSeconds(std::int64_t value) {
    return DateTime(std::chrono::seconds(value));
}

template <std::string Position::*M>
Column Text(const char* name) {
    return {name, "TEXT NOT NULL",
            [](Statement& s, int i, const Position& p) { s.BindText(i, p.*M); },
            [](const Statement& s, int i, Position& p) { p.*M = s.ColumnText(i); }};
}

template <bool Position::*M>
Column Flag(const char* name) {
    return {name, "INTEGER NOT NULL",
            [](Statement& s, int i, const Position& p) { s.BindInt64(i, p.*M ? 1 : 0); },
            [](const Statement& s, int i, Position& p) { p.*M = s.ColumnInt64(i) != 0; }};
}

template <std::int32_t Position::*M>
Column Integer(const char* name) {
    return {name, "INTEGER NOT NULL",
            [](Statement& s, int i, const Position& p) { s.BindInt64(i, p.*M); },
            [](const Statement& s, int i, Position& p) { p.*M = std::int32_t(s.ColumnInt64(i)); }};
}

template <double Position::*M>
Column Real(const char* name) {
    return {name, "REAL NOT NULL",
            [](Statement& s, int i, const Position& p) { s.BindDouble(i, p.*M); },
            [](const Statement& s, int i, Position& p) { p.*M = s.ColumnDouble(i); }};
}

template <std::optional<double> Position::*M>
Column OptionalReal(const char* name) {
    return {name, "REAL",
            [](Statement& s, int i, const Position& p) {
                (p.*M) ? s.BindDouble(i, *(p.*M)) : s.BindNull(i);
            },
            [](const Statement& s, int i, Position& p) {
                p.*M = s.ColumnIsNull(i) ? std::nullopt : std::optional(s.ColumnDouble(i));
            }};
}

template <DateTime Position::*M>
Column Time(const char* name) {
    return {name, "INTEGER NOT NULL",
            [](Statement& s, int i, const Position& p) { s.BindInt64(i, Seconds(p.*M)); },
            [](const Statement& s, int i, Position& p) { p.*M = FromSeconds(s.ColumnInt64(i)); }};
}

template <std::optional<DateTime> Position::*M>
Column OptionalTime(const char* name) {
    return {name, "INTEGER",
            [](Statement& s, int i, const Position& p) {
                (p.*M) ? s.BindInt64(i, Seconds(*(p.*M))) : s.BindNull(i);
            },
            [](const Statement& s, int i, Position& p) {
                p.*M =
                    s.ColumnIsNull(i) ? std::nullopt : std::optional(FromSeconds(s.ColumnInt64(i)));
            }};
}

// The registration first: the schema puts the key's columns ahead of the others.
const Column kColumns[] = {
    Text<&Position::registration>("registration"),
    Text<&Position::unitId>("unit_id"),
    OptionalTime<&Position::unitTime>("unit_time"),
    OptionalTime<&Position::positionTime>("position_time"),
    Time<&Position::receivedAt>("received_at"),
    OptionalReal<&Position::latitude>("latitude"),
    OptionalReal<&Position::longitude>("longitude"),
    Real<&Position::speedKmh>("speed_kmh"),
    Flag<&Position::gpsFix>("gps_fix"),
    Flag<&Position::engineOn>("engine_on"),
    Text<&Position::fuel>("fuel"),
    Integer<&Position::mileage>("mileage"),
    Text<&Position::driver>("driver"),
    Flag<&Position::urz1>("urz1"),
    Flag<&Position::urz2>("urz2"),
    Flag<&Position::urz3>("urz3"),
};

// The table is clustered by vehicle and time (WITHOUT ROWID, keyed by registration, age and a
// sequence number), so one vehicle's month is a run of neighbouring pages and not tens of
// thousands of scattered ones among the other vehicles' positions. The age is the position time,
// or the received time when the record had no possible date; the sequence number keeps equal
// times apart in the order they were stored. Retention reads positions by age through its index.
constexpr int kLayoutVersion = 2;

// The key's columns come first and in the key's order: sqlite 3.40's integrity check misreads
// NOT NULL columns of a WITHOUT ROWID table declared otherwise, and would call a sound file
// damaged.
std::string SchemaSql() {
    std::string columns = std::string(kColumns[0].name) + " " + kColumns[0].type +
                          ", age INTEGER NOT NULL, seq INTEGER NOT NULL";
    for (std::size_t i = 1; i < std::size(kColumns); ++i) {
        columns += std::string(", ") + kColumns[i].name + " " + kColumns[i].type;
    }
    return "CREATE TABLE IF NOT EXISTS positions (" + columns +
           ", PRIMARY KEY (registration, age, seq)) WITHOUT ROWID;"
           "CREATE INDEX IF NOT EXISTS positions_by_age ON positions (age);"
           "CREATE TABLE IF NOT EXISTS sequence (next INTEGER NOT NULL);"
           "PRAGMA user_version = " +
           std::to_string(kLayoutVersion) + ";";
}

std::string ColumnList() {
    std::string names;
    for (const Column& c : kColumns) {
        names += std::string(names.empty() ? "" : ", ") + c.name;
    }
    return names;
}

std::string InsertSql() {
    std::string parameters;
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        parameters += i == 0 ? "?" : ", ?";
    }
    return "INSERT INTO positions (" + ColumnList() + ", age, seq) VALUES (" + parameters +
           ", ?, ?)";
}

// Closing a connection to a file that is no database deletes its -wal and -shm, so a file
// without sqlite's header is recognised before sqlite opens it and its log is kept aside whole.
std::optional<std::string> ForeignHeader(const std::filesystem::path& path) {
    static constexpr std::string_view kHeader{"SQLite format 3\0", 16};
    std::ifstream in(path, std::ios::binary);
    char header[kHeader.size()] = {};
    in.read(header, std::streamsize(kHeader.size()));
    if (in.gcount() == 0 || std::string_view(header, std::size_t(in.gcount())) == kHeader) {
        return std::nullopt;  // absent, empty or a database
    }
    return "B\u0142\u0105d bazy historii " + path.string() + " : brak nag\u0142\u00F3wka SQLite";
}

// Every line the check reports, "ok" alone for a sound file.
std::string QuickCheck(const Database& database) {
    Statement check(database, "PRAGMA quick_check");
    std::string result;
    while (check.Step()) {
        result += (result.empty() ? "" : "; ") + check.ColumnText(0);
    }
    return result;
}

// 0 for a new file; a file with positions but no version is of the first, unclustered layout.
int LayoutVersion(const Database& database) {
    Statement version(database, "PRAGMA user_version");
    const int stored = version.Step() ? int(version.ColumnInt64(0)) : 0;
    if (stored != 0) {
        return stored;
    }
    Statement table(database, "SELECT 1 FROM sqlite_master WHERE name = 'positions'");
    return table.Step() ? 1 : 0;
}

void UseWriteAheadLog(Database& database) {
    Statement mode(database, "PRAGMA journal_mode=WAL");
    if (!mode.Step() || mode.ColumnText(0) != "wal") {
        throw SerwerError("Baza historii " + database.path() +
                          " nie mo\u017Ce pracowa\u0107 z dziennikiem WAL");
    }
    database.Exec("PRAGMA synchronous=NORMAL");
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const std::string& suffix) {
    std::filesystem::path out = path;
    out += suffix;
    return out;
}

void Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error) {
        throw SerwerError("Nie mo\u017Cna od\u0142o\u017Cy\u0107 uszkodzonej bazy historii " +
                          from.string() + " : " + error.message());
    }
}

// Renames the damaged file and its companions; returns the file's new name.
std::filesystem::path KeepAside(const std::filesystem::path& path, DateTime now) {
    const auto base = WithSuffix(path, ".uszkodzony-" + FormatFileTime(now));
    auto target = base;
    for (int n = 2; std::filesystem::exists(target); ++n) {
        target = WithSuffix(base, "-" + std::to_string(n));
    }
    // The log first: an old -wal left beside a new file would be replayed into it.
    for (const char* companion : {"-wal", "-shm"}) {
        if (std::filesystem::exists(WithSuffix(path, companion))) {
            Rename(WithSuffix(path, companion), WithSuffix(target, companion));
        }
    }
    Rename(path, target);
    return target;
}

}  // namespace

std::string HistoryOpenReport::LogText() const {
    if (!keptAsideAs) {
        return {};
    }
    return "Uszkodzona baza historii od\u0142o\u017Cona jako " + keptAsideAs->string() + " (" +
           damage + "), za\u0142o\u017Cono now\u0105";
}

HistoryStore::HistoryStore(Database database, std::filesystem::path path)
    : database_(std::move(database)), path_(std::move(path)) {}

HistoryStore HistoryStore::OpenAsItIs(const std::filesystem::path& path) {
    if (const auto foreign = ForeignHeader(path)) {
        throw DatabaseError(*foreign, SQLITE_NOTADB);
    }
    Database database(path, kOpenFlags);
    database.SetBusyTimeout(kBusyTimeout);
    if (const std::string check = QuickCheck(database); check != "ok") {
        throw DatabaseError("B\u0142\u0105d bazy historii " + path.string() + " : " + check,
                            SQLITE_CORRUPT);
    }
    if (const int layout = LayoutVersion(database); layout != 0 && layout != kLayoutVersion) {
        throw DatabaseError("B\u0142\u0105d bazy historii " + path.string() +
                                " : nieznany uk\u0142ad bazy (wersja " + std::to_string(layout) +
                                ")",
                            SQLITE_NOTADB);
    }
    UseWriteAheadLog(database);
    // The writer's pages of the vehicles that report stay in memory between batches.
    database.Exec("PRAGMA cache_size = -65536");
    database.Exec(SchemaSql());
    return HistoryStore(std::move(database), path);
}

HistoryStore HistoryStore::OpenForReading(const std::filesystem::path& file) {
    if (const auto foreign = ForeignHeader(file)) {
        throw DatabaseError(*foreign, SQLITE_NOTADB);
    }
    Database database(file, SQLITE_OPEN_READONLY);
    database.SetBusyTimeout(kBusyTimeout);
    return HistoryStore(std::move(database), file);
}

OpenedHistory HistoryStore::Open(const std::filesystem::path& directory, DateTime now) {
    const auto path = directory / kHistoryFileName;
    HistoryOpenReport report;
    try {
        return {OpenAsItIs(path), report};
    } catch (const DatabaseError& error) {
        if (!error.DamagedFile()) {
            throw;
        }
        report.damage = error.what();
    }
    report.keptAsideAs = KeepAside(path, now);
    return {OpenAsItIs(path), std::move(report)};
}

void HistoryStore::Append(std::span<const Position> batch) {
    if (!insert_) {
        insert_.emplace(database_, InsertSql());  // prepared once, by the writer only
    }
    Statement& insert = *insert_;
    database_.Exec("BEGIN IMMEDIATE");
    try {
        std::int64_t sequence = NextSequence();
        constexpr int kAgeParameter = int(std::size(kColumns)) + 1;
        for (const Position& position : batch) {
            insert.Reset();
            for (std::size_t i = 0; i < std::size(kColumns); ++i) {
                kColumns[i].bind(insert, int(i) + 1, position);
            }
            insert.BindInt64(kAgeParameter,
                             Seconds(position.positionTime.value_or(position.receivedAt)));
            insert.BindInt64(kAgeParameter + 1, sequence++);
            insert.Step();
        }
        insert.Reset();
        StoreNextSequence(sequence);
        database_.Exec("COMMIT");
    } catch (...) {
        insert.Reset();
        // Some errors end the transaction themselves. A failing rollback is not reported: the
        // error that caused it is the one worth knowing, and it goes on up.
        if (database_.InTransaction()) {
            try {
                database_.Exec("ROLLBACK");
            } catch (const DatabaseError&) {
            }
        }
        throw;
    }
}

std::int64_t HistoryStore::NextSequence() {
    Statement next(database_, "SELECT next FROM sequence");
    return next.Step() ? next.ColumnInt64(0) : 0;
}

void HistoryStore::StoreNextSequence(std::int64_t next) {
    database_.Exec("DELETE FROM sequence");
    Statement store(database_, "INSERT INTO sequence (next) VALUES (?1)");
    store.BindInt64(1, next);
    store.Step();
}

std::vector<Position> HistoryStore::Query(const std::string& registration, DateTime from,
                                          DateTime to) {
    // A file the server has only begun to make has no table yet: no positions either.
    if (LayoutVersion(database_) == 0) {
        return {};
    }
    constexpr char kRange[] =
        " FROM positions WHERE registration = ?1"
        " AND age BETWEEN ?2 AND ?3 AND position_time IS NOT NULL";
    const auto bindRange = [&](Statement& statement) {
        statement.BindText(1, registration);
        statement.BindInt64(2, Seconds(from));
        statement.BindInt64(3, Seconds(to));
    };
    // Counted first: a month is tens of thousands of positions, and a vector grown step by step
    // moves them again and again into memory the system has yet to hand over, which costs more
    // than this second pass over pages that are already in memory.
    Statement count(database_, std::string("SELECT count(*)") + kRange);
    bindRange(count);
    std::vector<Position> out;
    out.reserve(count.Step() ? std::size_t(count.ColumnInt64(0)) : 0);

    Statement query(database_, "SELECT " + ColumnList() + kRange + " ORDER BY age, seq");
    bindRange(query);
    while (query.Step()) {
        Position& position = out.emplace_back();
        for (std::size_t i = 0; i < std::size(kColumns); ++i) {
            kColumns[i].read(query, int(i), position);
        }
    }
    return out;
}

std::size_t HistoryStore::DeleteOlderThan(DateTime cutoff, std::size_t batchSize) {
    // The oldest go first, so an interrupted clean-up leaves no gaps in what remains.
    Statement remove(database_,
                     "DELETE FROM positions WHERE (registration, age, seq) IN"
                     " (SELECT registration, age, seq FROM positions WHERE age < ?1"
                     " ORDER BY age LIMIT ?2)");
    remove.BindInt64(1, Seconds(cutoff));
    remove.BindInt64(2, std::int64_t(std::min<std::size_t>(
                            batchSize, std::numeric_limits<std::int64_t>::max())));
    remove.Step();
    return std::size_t(database_.Changes());
}

}  // namespace serwer
