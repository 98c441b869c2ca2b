#include "SqliteErasure.h"

#include "AppLog.h"
#include "ErasureAsk.h"

#include <sqlite3.h>

#include <chrono>
#include <utility>

namespace talvero::detail {

namespace {

using Code = StoreError::Code;

// How long an erasure waits for another process holding the write lock.
constexpr auto kLockPatience = std::chrono::seconds(10);
// Between two tries at emptying the log while readers are on it, and how
// long it keeps trying (a page's snapshot reads for a few seconds at most).
constexpr auto kLogRetry = std::chrono::milliseconds(25);
constexpr auto kLogPatience = std::chrono::minutes(2);

constexpr const char* kColumns =
    "id, rawText, text, createdAt, duration, language, modelID, sourceRaw, appName, isFavorite, notes, textWords, "
    "rawWords";

void rollBack(SqliteDatabase& db) {
    try {
        db.execute("ROLLBACK", Code::writeFailed);
    } catch (const StoreError&) {
        // SQLite rolled it back already.
    }
}

bool exists(SqliteDatabase& db, const char* sql, std::int64_t bound) {
    SqliteStatement query(db, sql, Code::writeFailed);
    query.reset().bind(1, bound);
    return query.step();
}

// Deletes the rows up to `bound`, keeping those above it. Without a WHERE
// clause SQLite drops the table's pages at once instead of row by row (a
// hundred thousand rows in a tenth of a second), so the rows saved since the
// ask are put aside and back, rowids and all. Inside a transaction.
void deleteRowsUpTo(SqliteDatabase& db, std::int64_t bound) {
    if (!exists(db, "SELECT 1 FROM main.TranscriptRecord WHERE rowid <= ?1 LIMIT 1", bound)) return;
    const bool newer = exists(db, "SELECT 1 FROM main.TranscriptRecord WHERE rowid > ?1 LIMIT 1", bound);
    if (newer) {
        db.execute("DROP TABLE IF EXISTS temp.erasureKept", Code::writeFailed);
        db.execute("CREATE TEMP TABLE erasureKept AS SELECT rowid AS keptRowid, * FROM main.TranscriptRecord WHERE 0",
                   Code::writeFailed);
        SqliteStatement keep(db,
                             std::string("INSERT INTO temp.erasureKept SELECT rowid, ") + kColumns +
                                 " FROM main.TranscriptRecord WHERE rowid > ?1",
                             Code::writeFailed);
        keep.reset().bind(1, bound).run();
    }
    db.execute("DELETE FROM main.TranscriptRecord", Code::writeFailed);
    if (newer) {
        db.execute((std::string("INSERT INTO main.TranscriptRecord (rowid, ") + kColumns + ") SELECT keptRowid, " +
                    kColumns + " FROM temp.erasureKept ORDER BY keptRowid")
                       .c_str(),
                   Code::writeFailed);
        db.execute("DROP TABLE temp.erasureKept", Code::writeFailed);
    }
}

// What the file has pending: nothing, a bound (rows to delete), or a NULL
// bound (only the compaction left).
struct Pending {
    bool asked = false;
    std::optional<std::int64_t> rowsUpTo;
};

Pending readPending(SqliteDatabase& db) {
    SqliteStatement query(db, "SELECT rowsUpTo FROM PendingErasure LIMIT 1", Code::writeFailed);
    Pending pending;
    if (query.step()) {
        pending.asked = true;
        if (!query.isNull(0)) pending.rowsUpTo = query.integer(0);
    }
    return pending;
}

std::optional<StoreWriteTurns::Turn> takeTurn(StoreWriteTurns* turns) {
    if (!turns) return std::nullopt;
    return turns->deletion();
}

// Sleeps unless `stop` comes first; false when it came.
bool pauseUnlessStopped(const std::stop_token& stop, std::chrono::milliseconds pause) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, stop, pause, [] { return false; });
    return !stop.stop_requested();
}

// The rows of every erasure asked so far; an ask that comes meanwhile is
// carried out in the same call.
void deletePendingRows(SqliteDatabase& db, StoreWriteTurns* turns, const ErasureHook& hook) {
    for (;;) {
        if (hook) hook(ErasureStep::deleting);
        {
            const auto turn = takeTurn(turns);
            try {
                db.execute("BEGIN IMMEDIATE", Code::writeFailed);
            } catch (const StoreError& error) {
                throw StoreError(Code::writeFailed, error.what());
            }
            try {
                const Pending pending = readPending(db);
                if (!pending.rowsUpTo) {
                    db.execute("COMMIT", Code::writeFailed);
                    return;
                }
                deleteRowsUpTo(db, *pending.rowsUpTo);
                db.execute("UPDATE PendingErasure SET rowsUpTo = NULL", Code::writeFailed);
                db.execute("COMMIT", Code::writeFailed);
            } catch (const StoreError& error) {
                rollBack(db);
                throw StoreError(Code::writeFailed, error.what());
            }
        }
        if (hook) hook(ErasureStep::rowsDeleted);
    }
}

// Rebuilds the file from what is left, so that no freed page keeps deleted
// words (the rows went without their pages being overwritten), then forgets
// the erasure. False when it could not (left for the next time).
bool compact(SqliteDatabase& db, StoreWriteTurns* turns, const ErasureHook& hook,
             const std::filesystem::path& store = {}) {
    {
        const auto turn = takeTurn(turns);
        try {
            // An ask beside the file is moved in and carried out first.
            if (!store.empty() && readErasureAsk(store)) return false;
            const Pending pending = readPending(db);
            // An ask that came since is carried out first (VACUUM may give the
            // kept rows other rowids, which its bound counts in).
            if (!pending.asked || pending.rowsUpTo) return !pending.asked;
            db.execute("VACUUM", Code::writeFailed);
            db.execute("DELETE FROM PendingErasure", Code::writeFailed);
        } catch (const StoreError&) {
            return false;
        }
    }
    if (hook) hook(ErasureStep::compacted);
    return true;
}

}  // namespace

std::int64_t askErasure(SqliteDatabase& db) {
    try {
        db.execute("BEGIN IMMEDIATE", Code::writeFailed);
    } catch (const StoreError& error) {
        throw StoreError(Code::writeFailed, error.what());
    }
    try {
        db.execute("DELETE FROM PendingErasure", Code::writeFailed);
        db.execute("INSERT INTO PendingErasure (rowsUpTo) SELECT coalesce(max(rowid), 0) FROM TranscriptRecord",
                   Code::writeFailed);
        const std::int64_t bound = db.integer("SELECT rowsUpTo FROM PendingErasure", Code::writeFailed);
        db.execute("COMMIT", Code::writeFailed);
        return bound;
    } catch (const StoreError& error) {
        rollBack(db);
        throw StoreError(Code::writeFailed, error.what());
    }
}

bool hasPendingErasure(SqliteDatabase& db) {
    return db.integer("SELECT count(*) FROM PendingErasure", Code::readFailed) > 0;
}

std::unique_ptr<SqliteDatabase> openErasingConnection(const std::filesystem::path& file) {
    auto db = std::make_unique<SqliteDatabase>(file, SqliteDatabase::Mode::readWrite);
    db->setBusyTimeout(std::chrono::duration_cast<std::chrono::milliseconds>(kLockPatience));
    // The deletion leaves its pages as they were; the compaction drops them.
    db->execute("PRAGMA secure_delete = OFF", Code::writeFailed);
    // The rows put aside, and the compaction's copy, stay out of files.
    db->execute("PRAGMA temp_store = MEMORY", Code::writeFailed);
    db->execute("PRAGMA wal_autocheckpoint = 0", Code::writeFailed);
    // A lost erasure is carried out again; the log is synced before the file.
    db->execute("PRAGMA synchronous = NORMAL", Code::writeFailed);
    return db;
}

void carryOutErasure(SqliteDatabase& db, StoreWriteTurns* turns, const ErasureHook& hook, std::stop_token stop) {
    deletePendingRows(db, turns, hook);
    if (stop.stop_requested() || !compact(db, turns, hook)) return;
    if (hook) hook(ErasureStep::emptyingLog);
    if (emptyLog(db, stop) && hook) hook(ErasureStep::logEmptied);
}

bool emptyLog(SqliteDatabase& db, std::stop_token stop) {
    // No waiting inside SQLite: a checkpoint that waits there holds the write
    // lock, and the saves would wait with it.
    db.setBusyTimeout(std::chrono::milliseconds(0));
    const auto deadline = std::chrono::steady_clock::now() + kLogPatience;
    bool emptied = false;
    for (;;) {
        // The frames copied first, which readers go on past; then the log
        // cut, which holds them back only while the file is truncated.
        int logFrames = -1;
        int copied = -1;
        int rc = sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
        if (rc == SQLITE_OK && logFrames < 0) {
            emptied = true;  // no log: not in WAL mode (a store in memory)
            break;
        }
        // A log of no frames may still hold the bytes of older ones: cut all the same.
        if (rc == SQLITE_OK && copied == logFrames) {
            rc = sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, nullptr);
            if (rc == SQLITE_OK && logFrames <= 0) {
                emptied = true;
                break;
            }
        }
        if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED && rc != SQLITE_OK) break;
        if (std::chrono::steady_clock::now() >= deadline || !pauseUnlessStopped(stop, kLogRetry)) break;
    }
    db.setBusyTimeout(std::chrono::duration_cast<std::chrono::milliseconds>(kLockPatience));
    return emptied;
}

StoreEraser::StoreEraser(std::filesystem::path file, std::shared_ptr<StoreWriteTurns> turns)
    : file_(std::move(file)), turns_(std::move(turns)) {}

StoreEraser::~StoreEraser() {
    // What runs stops at its next step; a pending erasure stays asked in the file.
    thread_.request_stop();
}

void StoreEraser::setHook(ErasureHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void StoreEraser::erase(std::function<void(std::optional<StoreError>)> ended, Writable writable) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    if (writable.valid()) writable_ = std::move(writable);
    erasures_.push_back(std::move(ended));
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    wake_.notify_all();
}

void StoreEraser::emptyLogSoon() {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    emptyLog_ = true;
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    wake_.notify_all();
}

void StoreEraser::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

std::optional<std::string> StoreEraser::waitUntilWritable(const std::stop_token& stop) {
    Writable writable;
    {
        std::lock_guard lock(mutex_);
        writable = writable_;
    }
    if (!writable.valid()) return std::nullopt;
    // The check stops at the quit too; until then a short poll costs nothing.
    while (writable.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (stop.stop_requested()) return "Talvero Vurer is quitting.";
    }
    return writable.get();
}

void StoreEraser::run(std::stop_token stop) {
    // The hook as set when each step is reached.
    const ErasureHook hook = [this](ErasureStep step) {
        ErasureHook current;
        {
            std::lock_guard lock(mutex_);
            current = hook_;
        }
        if (current) current(step);
    };
    std::unique_ptr<SqliteDatabase> db;
    for (;;) {
        std::vector<std::function<void(std::optional<StoreError>)>> erasures;
        bool log = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !erasures_.empty() || emptyLog_; });
            if (stop.stop_requested()) return;
            erasures.swap(erasures_);
            log = std::exchange(emptyLog_, false);
        }
        std::optional<StoreError> failure;
        // A file not yet checked is written once the check has passed.
        if (const auto unwritable = waitUntilWritable(stop)) {
            if (stop.stop_requested()) return;
            failure = StoreError(Code::writeFailed, "the transcript store cannot be written: " + *unwritable);
        }
        try {
            if (!db && !failure) {
                db = openErasingConnection(file_);
                db->stopWhen(stop);
            }
        } catch (const StoreError& error) {
            failure = StoreError(Code::writeFailed, error.what());
        }
        if (!erasures.empty()) {
            if (db && !failure) {
                try {
                    hook(ErasureStep::movingAskIn);
                    {
                        const auto turn = takeTurn(turns_.get());
                        moveErasureAskIn(*db, file_);
                    }
                    deletePendingRows(*db, turns_.get(), hook);
                    // Said as soon as it is so: a kill from here on finds it done.
                    applog::info("store: every transcript is deleted");
                } catch (const StoreError& error) {
                    failure = error;
                }
            }
            // Stopped: the process is ending and nobody waits for the answer.
            if (stop.stop_requested()) return;
            for (const auto& ended : erasures) ended(failure);
            if (db && !failure) {
                if (compact(*db, turns_.get(), hook, file_)) {
                    log = true;
                } else if (!readErasureAsk(file_)) {
                    // No room for the rebuilt file: tried again at the next save.
                    compactionLeft_ = true;
                }
            }
        }
        if (db && log && compactionLeft_ && !stop.stop_requested() && compact(*db, turns_.get(), hook, file_)) {
            compactionLeft_ = false;
        }
        if (db && log && !stop.stop_requested()) {
            hook(ErasureStep::emptyingLog);
            if (emptyLog(*db, stop)) hook(ErasureStep::logEmptied);
        }
    }
}

}  // namespace talvero::detail
