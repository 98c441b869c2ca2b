#pragma once
// Thin RAII wrappers over the SQLite C API for the transcript store: one
// connection, prepared statements with bound values. Every failure throws
// StoreError with SQLite's message. Not thread-safe: one thread per connection.

#include "talvero/StoreError.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace talvero::detail {

class SqliteStatement;

class SqliteDatabase {
public:
    // `immutable`: read-only with no locks and no shared memory, for a file
    // in a folder where those cannot be made; its log, if any, is not read.
    enum class Mode { readOnly, immutable, readWrite, readWriteCreate, memory };

    // Throws StoreError(cannotOpen) when the connection cannot be made.
    SqliteDatabase(const std::filesystem::path& file, Mode mode);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs fixed SQL text (no values); throws StoreError(code).
    void execute(const char* sql, StoreError::Code code);
    // The single integer a fixed query returns; throws StoreError(code).
    std::int64_t integer(const char* sql, StoreError::Code code);
    // The first text column of each row of a fixed query, joined by "; ".
    std::string texts(const char* sql, StoreError::Code code);

    // How long a statement waits for another connection's lock before it
    // fails (250 ms unless set). It tries again every millisecond, so a
    // lock held for a moment (the eraser's checkpoint) costs about that
    // moment, not SQLite's growing sleeps of up to 100 ms.
    void setBusyTimeout(std::chrono::milliseconds timeout);
    // Makes the SQL function talvero_count_words(text) (countWords) known
    // to this connection.
    void defineWordCount();
    // Statements of this connection fail (SQLITE_INTERRUPT, as StoreError)
    // once `stop` is requested; checked every few thousand steps.
    void stopWhen(std::stop_token stop);

    sqlite3* handle() const { return db_; }
    std::string lastError() const;

private:
    sqlite3* db_ = nullptr;
    std::stop_token stop_;
    std::chrono::milliseconds busyTimeout_{250};
    std::chrono::steady_clock::time_point busySince_;
};

// An existing file for reading only: as SQLite shares it with writers, else,
// in a folder where its shared memory cannot be made (read-only) and with no
// log left to read, as a file nothing changes. Throws StoreError(cannotOpen).
std::unique_ptr<SqliteDatabase> openForReading(const std::filesystem::path& file);

// One prepared statement; reset and rebound for each use.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, std::string_view sql, StoreError::Code code);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Clears earlier bindings and results. Indices start at 1.
    SqliteStatement& reset();
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, const std::optional<std::string>& text);
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, bool value);

    // True while a row is available; false when done. Throws on error.
    bool step();
    // step() until done.
    void run();
    // Rows changed by the last run().
    int changes() const;

    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    // The text of the current row, valid until the next step or reset.
    std::string_view textView(int column) const;
    std::optional<std::string_view> optionalTextView(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

private:
    [[noreturn]] void fail() const;

    SqliteDatabase& db_;
    sqlite3_stmt* statement_ = nullptr;
    StoreError::Code code_;
};

}  // namespace talvero::detail
