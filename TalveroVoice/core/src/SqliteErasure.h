#pragma once
// What the user deleted leaves the store's files: "Delete everything" as the
// file itself keeps it (asked beside it first, ErasureAsk.h, then moved into
// it in one synced transaction; carried out by the next start when a kill or
// a quit came first), the file compacted after it so that no
// freed page holds deleted words, and the write-ahead log emptied after every
// deletion or edit, whose older frames still hold what was there before.
//
// A file's pending erasure is one row of PendingErasure: `rowsUpTo` is the
// highest rowid it deletes (the rows stored when it was asked; rows saved
// later get higher ones: saves insert above the highest bound asked), NULL
// once those rows are gone and only the compaction is left.

#include "SqliteDatabase.h"
#include "StoreWriteTurns.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace talvero::detail {

// The moments of an erasure, for tests that stop or kill it there.
// `movingAskIn`: the ask is beside the file, about to go into it.
enum class ErasureStep { movingAskIn, deleting, rowsDeleted, compacted, emptyingLog, logEmptied };
using ErasureHook = std::function<void(ErasureStep)>;

// Asks for every record stored now to be deleted, durably (a transaction on
// `db`, synced with it): a later ask replaces an earlier one. The rowid
// bound it asked for. Throws StoreError(writeFailed).
std::int64_t askErasure(SqliteDatabase& db);

// Whether the file `db` is open on has an erasure asked and not finished.
bool hasPendingErasure(SqliteDatabase& db);

// Carries out the pending erasure on `db` (a connection of its own, in WAL
// mode): its rows in one transaction, then the compaction, then the log
// emptied (waiting for readers until `stop`). `turns`, when given, are taken
// for each write, so saves go between them. Throws StoreError when the rows
// could not be deleted (nothing was then, and the erasure stays asked); a
// compaction or an emptying that cannot be done now is left for the next
// time. Nothing pending: nothing happens.
void carryOutErasure(SqliteDatabase& db, StoreWriteTurns* turns, const ErasureHook& hook, std::stop_token stop = {});

// Empties the write-ahead log of the file `db` is open on: its frames copied
// into the file, then the log cut to nothing. Readers still on older frames
// are waited for (polling, until `stop`); true once it is empty.
bool emptyLog(SqliteDatabase& db, std::stop_token stop = {});

// A connection for erasing on the file at `file`: secure deletion off (the
// compaction follows), temporary tables in memory, no automatic checkpoints.
std::unique_ptr<SqliteDatabase> openErasingConnection(const std::filesystem::path& file);

// The thread that erases for a context over a file: "Delete everything" and
// the log emptied after a save that deleted or replaced words, in the order
// asked. Thread-safe; callbacks run on its thread. Destroying it interrupts
// what runs (a pending erasure stays asked, for the next start) and joins it.
class StoreEraser {
public:
    StoreEraser(std::filesystem::path file, std::shared_ptr<StoreWriteTurns> turns);
    ~StoreEraser();
    StoreEraser(const StoreEraser&) = delete;
    StoreEraser& operator=(const StoreEraser&) = delete;

    // The answer of the store's integrity check, when one is pending: why
    // the file cannot be written, or nothing. Waited for on the eraser's
    // thread before it writes.
    using Writable = std::shared_future<std::optional<std::string>>;

    // Carries out the erasure asked (beside the file, ErasureAsk.h, or in
    // it) once `writable` says the file may be written; `ended` gets its
    // outcome (the rows' deletion), before the compaction and the log.
    void erase(std::function<void(std::optional<StoreError>)> ended, Writable writable = {});
    // Empties the log once the erasures asked before it are done; a
    // compaction left undone (no room on the disk) is tried again first.
    void emptyLogSoon();
    // A deletion's compaction could not be done (its freed pages still hold
    // the deleted words): the next emptyLogSoon tries it again.
    bool compactionLeft() const { return compactionLeft_; }
    void setHook(ErasureHook hook);
    // Quitting: what runs stops at its next statement and nothing more is
    // done (an erasure asked stays asked, for the next start). Joins.
    void stop();

private:
    void run(std::stop_token stop);
    // Waits for `writable_` until `stop`; why the file cannot be written.
    std::optional<std::string> waitUntilWritable(const std::stop_token& stop);

    const std::filesystem::path file_;
    const std::shared_ptr<StoreWriteTurns> turns_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::vector<std::function<void(std::optional<StoreError>)>> erasures_;
    bool emptyLog_ = false;
    bool stopped_ = false;
    std::atomic<bool> compactionLeft_ = false;
    Writable writable_;
    ErasureHook hook_;
    SqliteDatabase* running_ = nullptr;  // what an interrupt stops
    std::jthread thread_;                 // last: joins first
};

}  // namespace talvero::detail
