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

// Retention reads positions by this age; the index on the same expression serves it.
constexpr char kAge[] = "coalesce(position_time, received_at)";

std::string SchemaSql() {
    std::string columns;
    for (const Column& c : kColumns) {
        columns += std::string(columns.empty() ? "" : ", ") + c.name + " " + c.type;
    }
    return "CREATE TABLE IF NOT EXISTS positions (" + columns +
           ");"
           "CREATE INDEX IF NOT EXISTS positions_by_vehicle"
           " ON positions (registration, position_time);"
           "CREATE INDEX IF NOT EXISTS positions_by_age ON positions (" +
           kAge + ");";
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
    return "INSERT INTO positions (" + ColumnList() + ") VALUES (" + parameters + ")";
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
    : database_(std::move(database)), insert_(database_, InsertSql()), path_(std::move(path)) {}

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
    UseWriteAheadLog(database);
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
    database_.Exec("BEGIN IMMEDIATE");
    try {
        for (const Position& position : batch) {
            insert_.Reset();
            for (std::size_t i = 0; i < std::size(kColumns); ++i) {
                kColumns[i].bind(insert_, int(i) + 1, position);
            }
            insert_.Step();
        }
        insert_.Reset();
        database_.Exec("COMMIT");
    } catch (...) {
        insert_.Reset();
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

std::vector<Position> HistoryStore::Query(const std::string& registration, DateTime from,
                                          DateTime to) {
    Statement query(database_, "SELECT " + ColumnList() +
                                   " FROM positions WHERE registration = ?1"
                                   " AND position_time BETWEEN ?2 AND ?3"
                                   " ORDER BY position_time, rowid");
    query.BindText(1, registration);
    query.BindInt64(2, Seconds(from));
    query.BindInt64(3, Seconds(to));
    std::vector<Position> out;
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
    Statement remove(database_, std::string("DELETE FROM positions WHERE rowid IN"
                                            " (SELECT rowid FROM positions WHERE ") +
                                    kAge + " < ?1 ORDER BY " + kAge + " LIMIT ?2)");
    remove.BindInt64(1, Seconds(cutoff));
    remove.BindInt64(2, std::int64_t(std::min<std::size_t>(
                            batchSize, std::numeric_limits<std::int64_t>::max())));
    remove.Step();
    return std::size_t(database_.Changes());
}

}  // namespace serwer
