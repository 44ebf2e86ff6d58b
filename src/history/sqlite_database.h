#pragma once
// A small RAII wrapper over sqlite3: a connection and its prepared statements, each closed or
// finalized by its destructor. Every failure throws DatabaseError with the system's Polish text
// and sqlite's own message; the primary result code is kept so callers can tell a damaged file
// (SQLITE_CORRUPT, SQLITE_NOTADB) from other failures.
//
// A connection and its statements may be used from one thread at a time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace serwer {

class DatabaseError : public SerwerError {
public:
    DatabaseError(const std::string& message, int primaryCode)
        : SerwerError(message), primaryCode_(primaryCode) {}
    int primaryCode() const { return primaryCode_; }
    // SQLITE_CORRUPT or SQLITE_NOTADB: the file is not a sound database.
    bool DamagedFile() const;

private:
    int primaryCode_;
};

class Database {
public:
    // `flags` as sqlite3_open_v2 takes them (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, ...).
    Database(const std::filesystem::path& path, int flags);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one or more statements that take no parameters.
    void Exec(const std::string& sql);
    // How long a statement waits for another connection's lock before failing with SQLITE_BUSY.
    void SetBusyTimeout(std::chrono::milliseconds timeout);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t Changes() const;
    bool InTransaction() const;

    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }
    // Throws DatabaseError for `code` with this connection's message.
    [[noreturn]] void Fail(int code) const;

private:
    void Close() noexcept;

    sqlite3* db_ = nullptr;
    std::string path_;
};

class Statement {
public:
    Statement(const Database& database, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are counted from 1. Texts are copied, so they may be temporaries; a zero byte
    // inside a text is kept.
    void BindText(int index, std::string_view text);
    void BindInt64(int index, std::int64_t value);
    void BindDouble(int index, double value);
    void BindNull(int index);

    // True while a row is ready for the column getters; false once the statement is done.
    bool Step();
    // Back to the start with every parameter cleared. Never throws: a failed step has already
    // thrown its own error.
    void Reset() noexcept;

    // Columns are counted from 0.
    bool ColumnIsNull(int column) const;
    std::int64_t ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;

private:
    void Check(int code) const;

    sqlite3_stmt* stmt_ = nullptr;
    std::string path_;  // the database's, for messages
};

}  // namespace serwer
