/*
 * Wraps an SQLite connection and its prepared statements in owning classes that turn SQLite
 * failures into StoreError. Callers pass the error code that suits their operation, and the
 * message comes from the connection. A statement keeps a reference to its database, so it must be
 * destroyed first. The usual cycle is to bind, step through the rows while reading columns, then
 * reset before binding again.
 */
#include "SqliteDatabase.h"

#include "talvero/WordCount.h"

#include <sqlite3.h>

#include <thread>

namespace talvero::detail {

namespace {

// The file as an SQLite URI that reads it as unchanging.
std::string immutableURI(const std::filesystem::path& file) {
    std::string uri = "file:";
    for (const char c : file.string()) {
        // These three characters have a meaning in a URI and are percent-encoded: "a#1.db" becomes
        // "file:a%231.db?immutable=1".
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            uri += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, Mode mode) {
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
    // object at the same time.
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    std::string name = file.string();
    switch (mode) {
        case Mode::readOnly: flags |= SQLITE_OPEN_READONLY; break;
        case Mode::immutable:
            flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
            name = immutableURI(file);
            break;
        case Mode::readWrite: flags |= SQLITE_OPEN_READWRITE; break;
        case Mode::readWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case Mode::memory:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY;
            name = ":memory:";
            break;
    }
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open normally still yields a handle that carries the message; it is null only
        // when SQLite could not allocate one.
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // The destructor does not run when a constructor throws, so the handle is closed here,
        // after its message was copied.
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(StoreError::Code::cannotOpen, "Cannot open " + file.string() + ": " + message);
    }
    // A second process holding the write lock makes a save fail soon rather
    // than freeze the interface.
    setBusyTimeout(busyTimeout_);
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(db_); }

std::string SqliteDatabase::lastError() const { return sqlite3_errmsg(db_); }

// SQLite keeps the pointer to this object for the handler, so the object must stay at its address
// while the connection is open.
void SqliteDatabase::setBusyTimeout(std::chrono::milliseconds timeout) {
    busyTimeout_ = timeout;
    sqlite3_busy_handler(
        db_,
        [](void* self, int tries) {
            auto& db = *static_cast<SqliteDatabase*>(self);
            const auto now = std::chrono::steady_clock::now();
            // A try count of 0 marks a new wait, so the clock starts afresh for each lock.
            // Returning 0 gives up and the statement fails as busy; returning 1 tries again. With
            // a timeout of 0 the first call already gives up.
            if (tries == 0) db.busySince_ = now;
            if (now - db.busySince_ >= db.busyTimeout_) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        },
        this);
}

void SqliteDatabase::defineWordCount() {
    const auto count = [](sqlite3_context* context, int, sqlite3_value** arguments) {
        // The text must be fetched before its byte count, because fetching may convert the value
        // to UTF-8 and change the size. SQL NULL counts as 0 words.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
        const int size = sqlite3_value_bytes(arguments[0]);
        sqlite3_result_int64(context, text ? countWords(std::string_view(text, static_cast<std::size_t>(size))) : 0);
    };
    // The deterministic flag lets SQLite reuse results, so the count must depend on the text
    // alone.
    if (sqlite3_create_function_v2(db_, "talvero_count_words", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, count,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        throw StoreError(StoreError::Code::cannotOpen, lastError());
}

void SqliteDatabase::stopWhen(std::stop_token stop) {
    // Kept in a member because the handler holds a pointer to it. SQLite asks about every 1000
    // virtual machine steps; once a stop is requested, the running statement is interrupted and
    // surfaces as a StoreError.
    stop_ = std::move(stop);
    sqlite3_progress_handler(
        db_, 1000, [](void* token) { return static_cast<std::stop_token*>(token)->stop_requested() ? 1 : 0; }, &stop_);
}

void SqliteDatabase::execute(const char* sql, StoreError::Code code) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before the free, since SQLite allocated the message and the exception outlives
        // it.
        std::string message = error ? error : lastError();
        sqlite3_free(error);
        throw StoreError(code, message);
    }
}

std::int64_t SqliteDatabase::integer(const char* sql, StoreError::Code code) {
    SqliteStatement statement(*this, sql, code);
    // A query without a row is an error here, so callers use aggregates such as count(*), which
    // return a row even for an empty table.
    if (!statement.step()) throw StoreError(code, std::string("No result for ") + sql);
    return statement.integer(0);
}

std::string SqliteDatabase::texts(const char* sql, StoreError::Code code) {
    SqliteStatement statement(*this, sql, code);
    std::string joined;
    while (statement.step()) {
        if (!joined.empty()) joined += "; ";
        joined += statement.text(0);
    }
    return joined;
}

std::unique_ptr<SqliteDatabase> openForReading(const std::filesystem::path& file) {
    try {
        auto db = std::make_unique<SqliteDatabase>(file, SqliteDatabase::Mode::readOnly);
        // Opening does not yet read the file; this first query does, so an unreadable database
        // fails here and not in the caller.
        db->integer("SELECT count(*) FROM sqlite_schema", StoreError::Code::cannotOpen);
        return db;
    } catch (const StoreError&) {
        std::error_code missing;
        const auto log = std::filesystem::file_size(file.string() + "-wal", missing);
        // Immutable mode ignores the write-ahead log. If the log has content, falling back would
        // silently leave out its transactions, so the first error is passed on.
        if (!missing && log > 0) throw;
    }
    auto db = std::make_unique<SqliteDatabase>(file, SqliteDatabase::Mode::immutable);
    db->integer("SELECT count(*) FROM sqlite_schema", StoreError::Code::cannotOpen);
    return db;
}

SqliteStatement::SqliteStatement(SqliteDatabase& db, std::string_view sql, StoreError::Code code)
    : db_(db), code_(code) {
    // The length is passed because a string_view need not end in a zero byte. On failure SQLite
    // leaves the statement null, so throwing from the constructor leaks nothing.
    if (sqlite3_prepare_v3(db.handle(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement_, nullptr) != SQLITE_OK) {
        fail();
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::fail() const { throw StoreError(code_, db_.lastError()); }

SqliteStatement& SqliteStatement::reset() {
    sqlite3_reset(statement_);
    // A reset alone keeps old bindings; clearing them makes a parameter that is not bound again
    // NULL instead of the previous row's value.
    sqlite3_clear_bindings(statement_);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may go away
    // before the step. Parameter indexes start at 1.
    if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        fail();
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& text) {
    // An empty optional is stored as NULL, whereas one holding "" is stored as empty text.
    if (text) return bind(index, std::string_view(*text));
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) fail();
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail();
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
    if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK) fail();
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }

// True means a row is ready to read, false that the statement has finished.
bool SqliteStatement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Reset so the statement releases its read or write lock at once.
    const std::string message = db_.lastError();
    sqlite3_reset(statement_);
    throw StoreError(code_, message);
}

void SqliteStatement::run() {
    while (step()) {
    }
}

// Counts the rows of the connection's latest insert, update or delete, so read it before another
// statement changes data.
int SqliteStatement::changes() const { return sqlite3_changes(db_.handle()); }

std::string SqliteStatement::text(int column) const { return std::string(textView(column)); }

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::optional<std::string> SqliteStatement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

// The view points into SQLite's memory and is valid only until the next step, reset or destruction
// of the statement; use text() to keep the value. NULL gives an empty view, which only the
// optional variants tell apart from empty text.
std::string_view SqliteStatement::textView(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

std::optional<std::string_view> SqliteStatement::optionalTextView(int column) const {
    if (isNull(column)) return std::nullopt;
    return textView(column);
}

// SQLite converts other types, and NULL reads as 0; call isNull() where the difference matters.
std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteStatement::real(int column) const { return sqlite3_column_double(statement_, column); }

}  // namespace talvero::detail
