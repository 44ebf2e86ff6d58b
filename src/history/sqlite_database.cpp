/*
 * Implements the connection and statement types on the sqlite3 C API. Every failing result code
 * goes through MakeError, which pairs sqlite's message with the path and keeps only the primary
 * code that DamagedFile compares. Database owns one connection handle and Statement one prepared
 * statement. A move leaves the source null, and destructors close or finalize whatever they still
 * hold. A Statement is prepared on a Database's handle and, when it fails later, finds that
 * connection again through sqlite3_db_handle to read its message.
 */
#include "history/sqlite_database.h"

#include <sqlite3.h>

#include <utility>

namespace serwer {
namespace {

DatabaseError MakeError(sqlite3* db, const std::string& path, int code) {
    // Without a handle (no memory for one) sqlite still names the code.
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // The mask keeps the low byte, so an extended code such as SQLITE_IOERR_READ is stored as
    // SQLITE_IOERR.
    return DatabaseError("B\u0142\u0105d bazy historii " + path + " : " + message, code & 0xFF);
}

[[noreturn]] void Throw(sqlite3* db, const std::string& path, int code) {
    throw MakeError(db, path, code);
}

}  // namespace

bool DatabaseError::DamagedFile() const {
    return primaryCode_ == SQLITE_CORRUPT || primaryCode_ == SQLITE_NOTADB;
}

Database::Database(const std::filesystem::path& path, int flags) : path_(path.string()) {
    const int code = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        // sqlite hands out a handle even when the open fails; it carries the message.
        DatabaseError error = MakeError(db_, path_, code);
        // The destructor does not run when a constructor throws, so the handle is released here.
        Close();
        throw error;
    }
}

Database::~Database() {
    Close();
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // The current connection is closed first, so replacing it does not leave it open.
        Close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

void Database::Close() noexcept {
    // _v2 defers the close until the last statement is finalized rather than failing.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Database::Exec(const std::string& sql) {
    const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        Fail(code);
    }
}

void Database::SetBusyTimeout(std::chrono::milliseconds timeout) {
    const int code = sqlite3_busy_timeout(db_, int(timeout.count()));
    if (code != SQLITE_OK) {
        Fail(code);
    }
}

std::int64_t Database::Changes() const {
    return sqlite3_changes64(db_);
}

bool Database::InTransaction() const {
    // sqlite turns autocommit off while an explicit transaction is open, so zero means the
    // connection is inside one.
    return sqlite3_get_autocommit(db_) == 0;
}

void Database::Fail(int code) const {
    Throw(db_, path_, code);
}

Statement::Statement(const Database& database, std::string_view sql) : path_(database.path()) {
    const int code =
        sqlite3_prepare_v2(database.handle(), sql.data(), int(sql.size()), &stmt_, nullptr);
    if (code != SQLITE_OK) {
        // Fail throws, so a Statement whose preparation fails is never finished.
        database.Fail(code);
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), path_(std::move(other.path_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

void Statement::Check(int code) const {
    if (code != SQLITE_OK) {
        Throw(sqlite3_db_handle(stmt_), path_, code);
    }
}

void Statement::BindText(int index, std::string_view text) {
    Check(
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::BindInt64(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
}

void Statement::BindDouble(int index, double value) {
    Check(sqlite3_bind_double(stmt_, index, value));
}

void Statement::BindNull(int index) {
    Check(sqlite3_bind_null(stmt_, index));
}

bool Statement::Step() {
    const int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    // Any other code, such as SQLITE_BUSY once the busy timeout has run out, throws with the
    // connection's message.
    Throw(sqlite3_db_handle(stmt_), path_, code);
}

void Statement::Reset() noexcept {
    // Resetting keeps the prepared program, and clearing the bindings makes every parameter NULL
    // until it is bound again.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::ColumnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::ColumnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::ColumnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::ColumnText(int column) const {
    // The text first, then its length: asking for the text may convert it.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    // A NULL column gives a null pointer and so reads as an empty string; ColumnIsNull is what
    // tells NULL apart from empty text.
    return text != nullptr ? std::string(text, std::size_t(size)) : std::string();
}

}  // namespace serwer
