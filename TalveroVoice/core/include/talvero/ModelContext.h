#pragma once
// Where callers fetch, insert, delete and save TranscriptRecord and
// VocabularyEntry objects. One live object per row: fetching a row that is
// already in memory returns that same object, with any unsaved edits.
//
// Changes (inserts, deletes, edits of a fetched or inserted object's
// properties) are kept in the context until save() writes all of them in one
// transaction. A failed save writes nothing and keeps every change, so the
// next save retries it. Fetches see the context, not only the file: unsaved
// inserts are included, unsaved deletes left out.
//
// Pages that keep rows or figures of their own read them once without
// making objects (forEachTranscript, forEachStoredTally) and then follow
// each save's changes (observeTranscriptChanges), so a large history is
// never held as objects.
//
// Not thread-safe: main thread only.

#include "platform/observe/Signal.h"
#include "talvero/Clock.h"
#include "talvero/StoreError.h"
#include "talvero/TranscriptRecord.h"
#include "talvero/TranscriptTally.h"
#include "talvero/Uuid.h"
#include "talvero/VocabularyEntry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace talvero {

class ModelContext {
public:
    using RecordPtr = std::shared_ptr<TranscriptRecord>;
    using EntryPtr = std::shared_ptr<VocabularyEntry>;

    virtual ~ModelContext() = default;

    // Fetches. Each throws StoreError(readFailed) when the store cannot be read.
    // The record with this id, or nullptr.
    virtual RecordPtr transcript(const Uuid& id) = 0;
    // Every record, newest createdAt first (equal times: id order).
    virtual std::vector<RecordPtr> transcriptsNewestFirst() = 0;
    // Records whose createdAt is strictly earlier than `cutoff`, unsorted.
    virtual std::vector<RecordPtr> transcriptsCreatedBefore(WallTime cutoff) = 0;
    // The limited reads below visit only the rows they return (through the
    // createdAt index), so a page showing a few records never loads them all.
    // Records whose createdAt is `from` or later, newest first (equal times: id order).
    virtual std::vector<RecordPtr> transcriptsCreatedSince(WallTime from) = 0;
    // The first `limit` records of transcriptsNewestFirst().
    virtual std::vector<RecordPtr> newestTranscripts(std::size_t limit) = 0;
    // The same, of the records whose sourceRaw is `sourceRaw` (indexed).
    virtual std::vector<RecordPtr> newestTranscripts(std::size_t limit, std::string_view sourceRaw) = 0;
    // How many records there are (unsaved inserts in, unsaved deletes out).
    // Counted in SQL: stored rows the fetches skip (ids this store did not
    // write) count too.
    virtual std::int64_t transcriptCount() = 0;
    // The same, of the records whose sourceRaw is `sourceRaw` (indexed).
    virtual std::int64_t transcriptCount(std::string_view sourceRaw) = 0;
    // transcriptCount(sourceRaw) unless it would read every stored row (a
    // store not yet brought up to date has no index on the source, and it
    // was not counted, or kept by keepStoredCount, since another connection
    // last wrote): then nothing, and a snapshot's storedCount counts it off
    // the main thread.
    virtual std::optional<std::int64_t> knownTranscriptCount(std::string_view sourceRaw) = 0;
    // The latest createdAt strictly earlier than `bound`; nothing when no
    // record is that old. One step back through the days that hold records.
    virtual std::optional<WallTime> latestTranscriptTimeBefore(WallTime bound) = 0;
    // One record as a list reads it, without an object: the views last for
    // the call only.
    struct TranscriptListing {
        const Uuid& id;
        WallTime createdAt;
        std::string_view sourceRaw;
        std::string_view text;
        std::string_view rawText;
        std::optional<std::string_view> appName;
    };
    // Visits every record the fetches would give, newest createdAt first
    // (equal times: id order), with its values as the context holds them;
    // no object is made for a stored row. `visit` must not change the context.
    virtual void forEachTranscript(const std::function<void(const TranscriptListing&)>& visit) = 0;
    // Visits the tally of every stored row, oldest first, as saved (unsaved
    // changes count once they are saved; rows the fetches skip count too).
    // Reads no text: the counts are stored with the rows (0 while a store of
    // the first schema has none yet: see Snapshot::storesWordCounts).
    virtual void forEachStoredTally(const std::function<void(const TranscriptTally&)>& visit) = 0;

    // The records as they are when it is taken, read later on one other
    // thread (a page's index made off the main thread): saves made after it
    // was taken are not in it, so its reader follows observeTranscriptChanges
    // from that moment on. Its reads may throw StoreError(readFailed), or
    // whatever `visit` throws (after which it is not read again).
    class Snapshot {
    public:
        virtual ~Snapshot() = default;
        // What forEachTranscript gave when it was taken, unsaved changes included.
        virtual void forEachTranscript(const std::function<void(const TranscriptListing&)>& visit) = 0;
        // What forEachStoredTally gave when it was taken.
        virtual void forEachStoredTally(const std::function<void(const TranscriptTally&)>& visit) = 0;
        // How many stored rows of `sourceRaw` there were when it was taken
        // (the unsaved changes left out).
        virtual std::int64_t storedCount(std::string_view sourceRaw) = 0;
        // False while the file is of the first schema, whose rows have no word
        // counts yet (every tally reads 0 words); once they are written the
        // recount observers are told.
        virtual bool storesWordCounts() const = 0;
    };
    // Main thread; cheap (no row is read). Throws StoreError(readFailed).
    virtual std::unique_ptr<Snapshot> snapshot() = 0;
    // A snapshot's storedCount(sourceRaw), back on the main thread: kept for
    // transcriptCount when nothing was written since the snapshot was taken
    // (else dropped: knownTranscriptCount stays empty).
    virtual void keepStoredCount(const Snapshot& taken, std::string_view sourceRaw, std::int64_t stored) = 0;

    // The entry with this id, or nullptr.
    virtual EntryPtr vocabularyEntry(const Uuid& id) = 0;
    // Every vocabulary entry, oldest createdAt first.
    virtual std::vector<EntryPtr> vocabularyEntries() = 0;

    // Adds a new object. Inserting the same object again does nothing; an
    // object deleted and not yet saved comes back. Throws StoreError(duplicateID)
    // when another object with its id is in the context or the store; a store
    // that cannot be read at that moment leaves the check to the save.
    virtual void insert(RecordPtr record) = 0;
    virtual void insert(EntryPtr entry) = 0;

    // Marks the object deleted; the row goes at the next save. An object the
    // context does not hold is ignored.
    virtual void remove(const TranscriptRecord& record) = 0;
    virtual void remove(const VocabularyEntry& entry) = 0;

    // Unsaved changes are waiting.
    virtual bool hasChanges() const = 0;

    // Writes every change in one transaction. Nothing to write: nothing
    // happens. Throws StoreError(writeFailed) on failure, keeping the changes.
    // While "Delete everything" runs (below) it goes before or after the
    // deletion's transaction, so it too is on disk when it returns; changes
    // to records the deletion covers wait (they go with the rows).
    virtual void save() = 0;

    // Runs a function on the main thread (posts it; callable from any thread).
    using MainPoster = std::function<void(std::function<void()>)>;
    // Deletes every transcript record stored when called, and forgets the
    // unsaved ones (vocabulary entries and their unsaved changes stay). The
    // ask is in the file when it returns, so a kill or a quit leaves it to
    // the next open; the rows go on a thread of the context's own in one
    // transaction, then the file is compacted and its log emptied, so no
    // deleted word is left in the store's files. Meanwhile saves are written
    // as they come, and those records stay; a record it deletes can no
    // longer be fetched by id (transcript() gives nothing), so nothing more
    // is added to it. When it has ended, `done` runs through `toMain`: with
    // nothing once the rows are gone (the change and save observers have
    // been told just before), or with the error, nothing deleted, the ask
    // left for the next open and the unsaved records back. A call while one
    // runs asks again (what was saved between them goes too) and both end
    // with the last. A store in memory deletes on the calling thread; `done`
    // is posted all the same. `done` is dropped when the context is
    // destroyed first. Throws nothing; an ask that cannot be written is
    // `done`'s error, StoreError(notAsked): nothing is left for a later start.
    virtual void deleteAllTranscripts(MainPoster toMain, std::function<void(std::optional<StoreError>)> done) = 0;

    // `callback` runs once after each save that wrote changes (pages refresh on it).
    [[nodiscard]] platform::Subscription observeSaves(std::function<void()> callback) {
        return saved_.connect([callback = std::move(callback)] { callback(); });
    }

    // One record a save wrote or deleted.
    struct TranscriptChange {
        Uuid id;
        RecordPtr record;                       // the saved object; null when deleted
        std::optional<TranscriptTally> before;  // as stored before; none when inserted
        std::optional<TranscriptTally> after;   // as stored now; none when deleted
    };
    struct TranscriptChanges {
        // Records stored before may be gone: whoever keeps rows reads them
        // again. After "Delete everything" every record stored before went,
        // and `changes` holds what the store still has (saved while it ran,
        // or not reached when it failed) as inserts; when the store moved to
        // memory `changes` is empty. Comes first.
        bool cleared = false;
        std::vector<TranscriptChange> changes;
    };
    // `callback` runs after each save that wrote transcript records, and when
    // "Delete everything" has ended, just before the save observers.
    [[nodiscard]] platform::Subscription observeTranscriptChanges(std::function<void(const TranscriptChanges&)> callback) {
        return transcriptsChanged_.connect(std::move(callback));
    }
    // `callback` runs once every stored record's word counts are written (a
    // file of the first schema brought up to date): stored tallies read again.
    [[nodiscard]] platform::Subscription observeRecount(std::function<void()> callback) {
        return recounted_.connect([callback = std::move(callback)] { callback(); });
    }

protected:
    void notifySaved() { saved_.emit(); }
    void notifyTranscriptChanges(const TranscriptChanges& changes) { transcriptsChanged_.emit(changes); }
    void notifyRecounted() { recounted_.emit(); }

private:
    platform::Signal<> saved_;
    platform::Signal<TranscriptChanges> transcriptsChanged_;
    platform::Signal<> recounted_;
};

}  // namespace talvero
