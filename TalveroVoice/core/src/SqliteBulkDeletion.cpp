// "Delete everything": asked in the file at once (a kill after the ask leaves
// it to the next start), carried out on the eraser's thread in one
// transaction, then the file compacted and its log emptied, so no deleted
// word stays in the store's files. Saves made meanwhile are on disk as they
// are made, and stay.
#include "SqliteBulkDeletion.h"

#include "AppLog.h"
#include "ErasureAsk.h"
#include "SqliteErasure.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include <utility>

namespace talvero::detail {

namespace {

using Code = StoreError::Code;

// Below this much free space a write of the store counts as failed for want of room.
constexpr std::uintmax_t kRoomToDelete = 1024 * 1024;

}  // namespace

void SqliteModelContext::setErasureHook(ErasureHook hook) {
    erasureHook_ = std::move(hook);
    if (eraser_) eraser_->setHook(erasureHook_);
}

StoreEraser& SqliteModelContext::eraser() {
    if (!eraser_) {
        eraser_ = std::make_unique<StoreEraser>(file_, turns_);
        eraser_->setHook(erasureHook_);
    }
    return *eraser_;
}

void SqliteModelContext::emptyLogSoon() {
    if (!file_.empty()) eraser().emptyLogSoon();
}

bool SqliteModelContext::coveredByDeletion(const Uuid& id) const {
    // Stored when it was asked: neither unsaved nor saved since.
    return !records_->inserted.contains(id) && !deletion_->savedMeanwhile.contains(id);
}

void SqliteModelContext::registerSavesDuringDeletion() {
    for (const auto& [id, record] : records_->inserted) deletion_->savedMeanwhile.insert(id);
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

void SqliteModelContext::keepErasureFor(std::filesystem::path file, std::string reason) {
    unwritableFile_ = std::move(file);
    unwritableReason_ = std::move(reason);
}

namespace {

// Why the file cannot take the deletion now, in the user's words.
std::string whyNotNow(const std::filesystem::path& store, const std::string& reason) {
    std::error_code failed;
    const auto space = std::filesystem::space(store.parent_path(), failed);
    if (!failed && space.available < kRoomToDelete) return "this computer's disk is full; free some space on it";
    return "the transcript store cannot be written: " + reason;
}

}  // namespace

void SqliteModelContext::askForNextStart(const std::filesystem::path& store, const std::string& reason,
                                         MainPoster toMain, std::function<void(std::optional<StoreError>)> done) {
    // The rows live in the file, not in this memory store: deleting these
    // would delete nothing. The ask beside the file covers every row of it,
    // and the next start that can write carries it out.
    std::string why = refusal_ ? *refusal_ : whyNotNow(store, reason);
    Code kept = refusal_ ? Code::readOnly : Code::writeFailed;
    std::string told;
    try {
        writeErasureAsk(store, INT64_MAX);
        applog::error("store: every transcript is to be deleted at the next start: " + why);
    } catch (const StoreError& error) {
        applog::error(std::string("store: the deletion of every transcript could not be asked: ") + error.what() +
                      " (" + why + ")");
        // Not even the ask to delete them: told as any refusal of the store is.
        told = error.reason().empty() ? why : error.reason();
        kept = Code::notAsked;
    }
    toMain([done = std::move(done), kept, why, told] { done(StoreError(kept, why, told)); });
}

void SqliteModelContext::stopErasing() { eraser().stop(); }

void SqliteModelContext::deleteAllTranscripts(MainPoster toMain,
                                              std::function<void(std::optional<StoreError>)> done) {
    // A store read as empty while an earlier deletion is carried out: the
    // ask goes to its file, so it waits for that (a few hundred milliseconds).
    // A file refused before is tried again, as a save tries it.
    if ((file_.empty() || refusal_) && beforeWrite_) beforeWrite_();
    if (file_.empty() && !unwritableFile_.empty()) {
        askForNextStart(unwritableFile_, unwritableReason_, std::move(toMain), std::move(done));
        return;
    }
    if (refusal_ && file_.empty()) {
        // No file at all and nothing saved here: nothing to delete.
        toMain([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    if (refusal_) {
        askForNextStart(file_, *refusal_, std::move(toMain), std::move(done));
        return;
    }
    // On disk before this returns, and before anything that may wait (the
    // store's check, the eraser's transaction under way): whatever happens
    // next, the rows stored now go.
    try {
        if (file_.empty()) {
            askErasure(*db_);
        } else {
            const std::int64_t stored =
                db_->integer("SELECT coalesce(max(rowid), 0) FROM TranscriptRecord", Code::writeFailed);
            const std::int64_t bound = std::max(stored, rowidFloor_);
            writeErasureAsk(file_, bound);
            rowidFloor_ = bound;
        }
    } catch (const StoreError& error) {
        applog::error(std::string("store: the deletion of every transcript could not be asked: ") + error.what());
        toMain([done = std::move(done), failure = StoreError(Code::notAsked, error.what(), error.reason())] {
            done(failure);
        });
        return;
    }
    applog::info("store: the deletion of every transcript is asked");
    if (!deletion_) deletion_ = std::make_unique<BulkDeletion>();
    // Records saved before this ask are among what it deletes.
    deletion_->savedMeanwhile.clear();
    holdOutInserts(*deletion_);
    deletion_->done.push_back(std::move(done));
    deletion_->toMain = toMain;
    ++deletion_->running;
    auto finish = [this, alive = std::weak_ptr(records_)](std::optional<StoreError> failure) {
        if (alive.lock()) finishDeletion(std::move(failure));  // else the context is gone
    };
    if (file_.empty()) {
        std::optional<StoreError> failure;
        try {
            carryOutErasure(*db_, nullptr, erasureHook_);
        } catch (const StoreError& error) {
            failure = error;
        }
        toMain([finish = std::move(finish), failure] { finish(failure); });
        return;
    }
    eraser().erase(
        [toMain = std::move(toMain), finish = std::move(finish)](std::optional<StoreError> failure) {
            toMain([finish, failure] { finish(failure); });
        },
        writableCheck_ ? writableCheck_() : StoreEraser::Writable{});
}

void SqliteModelContext::finishDeletion(std::optional<StoreError> failure) {
    // A later ask covers the earlier ones: the last end speaks for all.
    if (--deletion_->running > 0) return;
    const auto deletion = std::move(deletion_);
    // Nothing was deleted (one transaction); the ask stays in the file for
    // the next start, and the unsaved records come back.
    if (failure) {
        applog::error(std::string("store: every transcript is to be deleted at the next start: ") + failure->what());
        restoreHeldOut(*deletion);
    } else {
        forgetDeletedTranscripts(deletion->heldOut, deletion->toMain);
        // What is left (saved meanwhile) follows `cleared`.
        notifyTranscriptChanges(TranscriptChanges{true, storedAsInserted()});
        notifySaved();
    }
    for (const auto& done : deletion->done) done(failure);
}

namespace {

// A few thousand entries of the identity map are released in each turn of
// the event loop, so that no turn stalls on a hundred thousand of them.
constexpr std::size_t kReleasedPerTurn = 2000;

template <typename Entries, typename Table>
void releaseInTurns(std::shared_ptr<Entries> entries, std::shared_ptr<Table> table,
                    const ModelContext::MainPoster& toMain) {
    for (std::size_t i = 0; i < kReleasedPerTurn && !entries->empty(); ++i) entries->erase(entries->begin());
    if (entries->empty()) return;
    // The table lives on while its entries do: their watches point at it.
    toMain([entries, table, toMain] { releaseInTurns(entries, table, toMain); });
}

}  // namespace

void SqliteModelContext::forgetDeletedTranscripts(const std::unordered_map<Uuid, RecordPtr>& heldOut,
                                                  const MainPoster& toMain) {
    auto& table = *records_;
    for (const auto& [id, record] : heldOut) table.edited.erase(id);
    // What is left: rows saved meanwhile.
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
    // The identity map keeps the rows left and the unsaved inserts; every
    // other entry, of an object alive or released, goes.
    auto released = std::make_shared<decltype(table.live)>(std::exchange(table.live, {}));
    const auto keep = [&](const Uuid& id) {
        if (auto entry = released->extract(id)) table.live.insert(std::move(entry));
    };
    for (const auto& [id, record] : table.inserted) keep(id);
    if (known) {
        for (const auto& id : remaining) keep(id);
    }
    releaseInTurns(std::move(released), records_, toMain);
}

}  // namespace talvero::detail
