// "Delete everything": the rows stored when it is asked go in short
// transactions on a thread of the context's own, and saves made meanwhile go
// between them, so each reaches the disk as it is made and a kill at any
// moment loses none.
#include "SqliteBulkDeletion.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <utility>

namespace talvero::detail {

namespace {

using Code = StoreError::Code;

// How long the deletion waits for another process that holds the write lock.
constexpr auto kLockPatience = std::chrono::seconds(10);
// Each wait for the lock; a save waiting for its turn waits at most this long
// beyond the transaction under way.
constexpr auto kLockWait = std::chrono::milliseconds(100);
// The deletion copies its pages from the log into the file itself, every so
// many transactions and between turns, so a save never has to (the main
// connection does not while it runs), and once at its end.
constexpr int kTransactionsPerCheckpoint = 20;

// The highest rowid, 0 for an empty table. A bare max(rowid) reads one path
// of the table's tree; wrapped in another function it would scan every row.
std::int64_t lastTranscriptRow(SqliteDatabase& db, StoreError::Code code) {
    return db.integer("SELECT max(rowid) FROM TranscriptRecord", code);  // NULL reads as 0
}

struct DeletionPlan {
    std::int64_t bound = 0;  // the highest rowid when it was asked
    std::int64_t rows = 0;   // per transaction
    std::function<void(std::int64_t)> afterEach;
    bool checkpoints = false;  // a file in WAL mode
};

void ignoreFailure(SqliteDatabase& db, const char* sql) {
    try {
        db.execute(sql, Code::writeFailed);
    } catch (const StoreError&) {
        // Nothing depends on it.
    }
}

// Deletes the rows stored when it was asked, oldest first, `plan.rows` in
// each transaction, taking turns with the saves. They are named by id (a
// rowid may be given again once the highest row is gone; an id never is),
// taken before the first transaction, less the records saved since it was
// asked. A failure ends it; what went before stays deleted. `deleted` counts
// the rows gone so far.
std::optional<StoreError> deleteInTransactions(SqliteDatabase& db, const DeletionPlan& plan,
                                               BulkDeletionShared& shared, std::int64_t& deleted) {
    // A checkpoint that cannot copy everything now leaves the rest for the next.
    const auto checkpoint = [&db, &plan] {
        if (plan.checkpoints) ignoreFailure(db, "PRAGMA wal_checkpoint(PASSIVE)");
    };
    ignoreFailure(db, "DROP TABLE IF EXISTS temp.doomed");
    db.execute("CREATE TEMP TABLE doomed (id TEXT NOT NULL)", Code::writeFailed);
    {
        // Its rowids follow the stored ones' order.
        SqliteStatement snapshot(db,
                                 "INSERT INTO temp.doomed (id) SELECT id FROM main.TranscriptRecord "
                                 "WHERE rowid <= ?1 ORDER BY rowid",
                                 Code::writeFailed);
        snapshot.reset().bind(1, plan.bound);
        snapshot.run();
    }
    SqliteStatement spare(db, "DELETE FROM temp.doomed WHERE id = ?1", Code::writeFailed);
    SqliteStatement next(db,
                         "SELECT max(rowid) FROM (SELECT rowid FROM temp.doomed WHERE rowid > ?1 "
                         "ORDER BY rowid LIMIT ?2)",
                         Code::writeFailed);
    SqliteStatement batch(db,
                          "DELETE FROM main.TranscriptRecord WHERE id IN "
                          "(SELECT id FROM temp.doomed WHERE rowid > ?1 AND rowid <= ?2)",
                          Code::writeFailed);
    bool spared = false;
    std::int64_t done = 0;  // the snapshot's rowids deleted so far
    auto patience = std::chrono::steady_clock::now() + kLockPatience;
    for (int transactions = 1;; ++transactions) {
        std::int64_t changed = 0;
        std::int64_t last = 0;
        {
            const auto turn = shared.turns.deletion();
            try {
                db.execute("BEGIN IMMEDIATE", Code::writeFailed);
            } catch (const StoreError& error) {
                // Another writer: the saves waiting go first, then another try.
                if (std::chrono::steady_clock::now() >= patience) return StoreError(Code::writeFailed, error.what());
                continue;
            }
            try {
                if (!spared) {
                    // Every save before this turn has said what it saved.
                    std::lock_guard lock(shared.mutex);
                    for (const auto& id : shared.savedIds) spare.reset().bind(1, id).run();
                    spared = true;
                }
                next.reset().bind(1, done).bind(2, plan.rows);
                last = next.step() ? next.integer(0) : 0;  // NULL: nothing left
                next.reset();
                if (last > 0) {
                    batch.reset().bind(1, done).bind(2, last);
                    batch.run();
                    changed = batch.changes();
                }
                db.execute("COMMIT", Code::writeFailed);
            } catch (const StoreError& error) {
                ignoreFailure(db, "ROLLBACK");
                return StoreError(Code::writeFailed, error.what());
            }
        }
        if (last == 0) break;
        done = last;
        deleted += changed;
        patience = std::chrono::steady_clock::now() + kLockPatience;
        if (plan.afterEach) plan.afterEach(deleted);
        if (transactions % kTransactionsPerCheckpoint == 0) checkpoint();
    }
    ignoreFailure(db, "DROP TABLE temp.doomed");
    checkpoint();
    return std::nullopt;
}

}  // namespace

void SqliteModelContext::setDeletionTransactions(std::int64_t rows, std::function<void(std::int64_t)> afterEach) {
    rowsPerDeletion_ = std::max<std::int64_t>(1, rows);
    afterDeletion_ = std::move(afterEach);
}

bool SqliteModelContext::coveredByDeletion(const Uuid& id) const {
    // Stored when it was asked: neither unsaved nor saved since.
    return !records_->inserted.contains(id) && !deletion_->savedMeanwhile.contains(id);
}

void SqliteModelContext::registerSavesDuringDeletion() {
    std::lock_guard lock(deletion_->shared->mutex);
    for (const auto& [id, record] : records_->inserted) {
        if (deletion_->savedMeanwhile.insert(id).second) deletion_->shared->savedIds.push_back(id.uuidString());
    }
}

void SqliteModelContext::holdOutInserts(BulkDeletion& deletion) {
    // Unsaved inserts belong to "everything": held out so that no save writes
    // them meanwhile; they come back if the deletion fails.
    for (auto& [id, record] : records_->inserted) deletion.heldOut.emplace(id, std::move(record));
    records_->inserted.clear();
}

void SqliteModelContext::restoreHeldOut(BulkDeletion& deletion) {
    for (auto& [id, record] : deletion.heldOut) {
        records_->edited.erase(id);
        records_->inserted.emplace(id, std::move(record));
    }
    deletion.heldOut.clear();
}

void SqliteModelContext::deleteAllTranscripts(MainPoster toMain,
                                              std::function<void(std::optional<StoreError>)> done) {
    if (beforeWrite_) beforeWrite_();
    // Rows saved after this call get higher rowids and stay.
    std::int64_t bound = 0;
    try {
        bound = lastTranscriptRow(*db_, Code::readFailed);
    } catch (const StoreError& error) {
        toMain([done = std::move(done), error] { done(error); });
        return;
    }
    if (deletion_) {
        if (deletion_->savedMeanwhile.empty()) {
            // Nothing was saved since it began: it deletes exactly the rows
            // this call would.
            holdOutInserts(*deletion_);
            deletion_->done.push_back(std::move(done));
        } else {
            deletion_->again.emplace_back(std::move(toMain), std::move(done));
        }
        return;
    }
    deletion_ = std::make_unique<BulkDeletion>();
    deletion_->bound = bound;
    holdOutInserts(*deletion_);
    deletion_->done.push_back(std::move(done));
    auto finish = [this, alive = std::weak_ptr(records_)] {
        if (alive.lock()) finishDeletion();  // else the context is gone
    };
    if (file_.empty()) {
        try {
            deletion_->failure = deleteInTransactions(*db_, {bound, rowsPerDeletion_, afterDeletion_, false},
                                                      *deletion_->shared, deletion_->deleted);
        } catch (const StoreError& error) {
            deletion_->failure = StoreError(Code::writeFailed, error.what());
        }
        toMain(std::move(finish));
        return;
    }
    // An earlier thread posted its end before that end was handled, so it
    // has finished or is just returning.
    if (deleter_.joinable()) deleter_.join();
    setMainCheckpoints(false);
    deleter_ = std::jthread([file = file_, plan = DeletionPlan{bound, rowsPerDeletion_, afterDeletion_, true},
                             state = deletion_.get(), shared = deletion_->shared, toMain = std::move(toMain),
                             finish = std::move(finish)]() mutable {
        try {
            // A connection of this thread's own; the main one stays free for
            // reads and saves. A lost deletion is no loss: it need not be
            // synced on each commit (a save's full sync covers it anyway).
            SqliteDatabase db(file, SqliteDatabase::Mode::readWrite);
            db.setBusyTimeout(kLockWait);
            db.execute("PRAGMA synchronous = NORMAL", Code::writeFailed);
            db.execute("PRAGMA wal_autocheckpoint = 0", Code::writeFailed);
            db.execute("PRAGMA temp_store = MEMORY", Code::writeFailed);  // the ids it deletes
            state->failure = deleteInTransactions(db, plan, *shared, state->deleted);
        } catch (const StoreError& error) {
            state->failure = StoreError(Code::writeFailed, error.what());
        }
        toMain(std::move(finish));
    });
}

void SqliteModelContext::setMainCheckpoints(bool on) {
    if (file_.empty()) return;
    try {
        db_->execute(on ? "PRAGMA wal_autocheckpoint = 1000" : "PRAGMA wal_autocheckpoint = 0", Code::writeFailed);
    } catch (const StoreError&) {
        // Checkpoints stay as they were; saves only take longer.
    }
}

void SqliteModelContext::finishDeletion() {
    setMainCheckpoints(true);
    const auto deletion = std::move(deletion_);
    const auto failure = deletion->failure;
    // A failure part-way leaves the rows not yet deleted, and the unsaved
    // records come back; the objects of rows that went are forgotten all the same.
    if (failure) restoreHeldOut(*deletion);
    if (!failure || deletion->deleted > 0) {
        forgetDeletedTranscripts(deletion->heldOut);
        // What is left (saved meanwhile, or not reached) follows `cleared`.
        notifyTranscriptChanges(TranscriptChanges{true, storedAsInserted()});
        notifySaved();
    }
    for (const auto& done : deletion->done) done(failure);
    for (auto& [toMain, done] : deletion->again) deleteAllTranscripts(toMain, std::move(done));
}

void SqliteModelContext::forgetDeletedTranscripts(const std::unordered_map<Uuid, RecordPtr>& heldOut) {
    auto& table = *records_;
    for (const auto& [id, record] : heldOut) {
        table.edited.erase(id);
        if (!table.inserted.contains(id)) table.live.erase(id);
    }
    // What is left: rows saved meanwhile, and on a failure those not yet deleted.
    std::unordered_set<Uuid> remaining;
    bool known = true;
    try {
        SqliteStatement ids(*db_, "SELECT id FROM TranscriptRecord", Code::readFailed);
        while (ids.step()) {
            if (const auto id = Uuid::fromString(ids.text(0))) remaining.insert(*id);
        }
    } catch (const StoreError&) {
        known = false;  // unreadable now: every stored object is forgotten
    }
    const auto gone = [&](const Uuid& id) { return !known || !remaining.contains(id); };
    std::erase_if(table.edited, [&](const auto& item) { return gone(item.first); });
    std::erase_if(table.deleted, [&](const auto& item) { return gone(item.first); });
    // Only objects still alive are forgotten here; entries of released
    // objects already count as absent and go with the next sweep, since
    // dropping a hundred thousand of them at once would stall the event loop.
    std::erase_if(table.live, [&](const auto& item) {
        return !item.second.object.expired() && !table.inserted.contains(item.first) && gone(item.first);
    });
}

}  // namespace talvero::detail
