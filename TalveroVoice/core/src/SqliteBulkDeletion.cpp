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

// Deletes the rows up to `bound`, oldest rowid first, `rows` in each
// transaction, taking turns with the saves. Rows saved meanwhile get higher
// rowids and stay. A failure ends it; what went before stays deleted.
// `deleted` counts the rows gone so far.
std::optional<StoreError> deleteInTransactions(SqliteDatabase& db, std::int64_t bound, std::int64_t rows,
                                               StoreWriteTurns& turns, std::int64_t& deleted,
                                               const std::function<void(std::int64_t)>& afterEach,
                                               bool checkpoints) {
    // A checkpoint that cannot copy everything now leaves the rest for the next.
    const auto checkpoint = [&db, checkpoints] {
        if (!checkpoints) return;
        try {
            db.execute("PRAGMA wal_checkpoint(PASSIVE)", Code::writeFailed);
        } catch (const StoreError&) {
            // The next one copies what this one could not.
        }
    };
    SqliteStatement batch(db,
                          "DELETE FROM TranscriptRecord WHERE rowid IN "
                          "(SELECT rowid FROM TranscriptRecord WHERE rowid <= ?1 ORDER BY rowid LIMIT ?2)",
                          Code::writeFailed);
    auto patience = std::chrono::steady_clock::now() + kLockPatience;
    for (int transactions = 1;; ++transactions) {
        std::int64_t changed = 0;
        {
            const auto turn = turns.deletion();
            try {
                db.execute("BEGIN IMMEDIATE", Code::writeFailed);
            } catch (const StoreError& error) {
                // Another writer: the saves waiting go first, then another try.
                if (std::chrono::steady_clock::now() >= patience) return StoreError(Code::writeFailed, error.what());
                continue;
            }
            try {
                batch.reset().bind(1, bound).bind(2, rows);
                batch.run();
                changed = batch.changes();
                db.execute("COMMIT", Code::writeFailed);
            } catch (const StoreError& error) {
                try {
                    db.execute("ROLLBACK", Code::writeFailed);
                } catch (const StoreError&) {
                    // Already rolled back by SQLite.
                }
                return StoreError(Code::writeFailed, error.what());
            }
        }
        deleted += changed;
        patience = std::chrono::steady_clock::now() + kLockPatience;
        if (afterEach) afterEach(deleted);
        if (changed < rows) {
            checkpoint();
            return std::nullopt;
        }
        if (transactions % kTransactionsPerCheckpoint == 0) checkpoint();
    }
}

}  // namespace

void SqliteModelContext::setDeletionTransactions(std::int64_t rows, std::function<void(std::int64_t)> afterEach) {
    rowsPerDeletion_ = std::max<std::int64_t>(1, rows);
    afterDeletion_ = std::move(afterEach);
}

bool SqliteModelContext::coveredByDeletion(const Uuid& id) {
    if (records_->inserted.contains(id)) return false;  // not stored: saved later, after the bound
    try {
        SqliteStatement row(*db_, "SELECT rowid FROM TranscriptRecord WHERE id = ?1", Code::readFailed);
        row.reset().bind(1, id.uuidString());
        // No row: deleted already, or never stored.
        return !row.step() || row.integer(0) <= deletion_->bound;
    } catch (const StoreError&) {
        return false;  // unreadable: the fetch decides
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
        if (bound <= deletion_->bound) {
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
            deletion_->failure = deleteInTransactions(*db_, bound, rowsPerDeletion_, *deletion_->turns,
                                                      deletion_->deleted, afterDeletion_, false);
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
    deleter_ = std::jthread([file = file_, bound, rows = rowsPerDeletion_, afterEach = afterDeletion_,
                             state = deletion_.get(), turns = deletion_->turns, toMain = std::move(toMain),
                             finish = std::move(finish)]() mutable {
        try {
            // A connection of this thread's own; the main one stays free for
            // reads and saves. A lost deletion is no loss: it need not be
            // synced on each commit (a save's full sync covers it anyway).
            SqliteDatabase db(file, SqliteDatabase::Mode::readWrite);
            db.setBusyTimeout(kLockWait);
            db.execute("PRAGMA synchronous = NORMAL", Code::writeFailed);
            db.execute("PRAGMA wal_autocheckpoint = 0", Code::writeFailed);
            state->failure = deleteInTransactions(db, bound, rows, *turns, state->deleted, afterEach, true);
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
