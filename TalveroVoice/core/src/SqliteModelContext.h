#pragma once
// The main context over one SQLite connection whose schema is in place.

#include "SqliteDatabase.h"
#include "SqliteErasure.h"
#include "StoreWriteTurns.h"
#include "StoreRows.h"
#include "talvero/ModelContext.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvero::detail {

// The live objects of one table and their unsaved changes.
template <typename Object>
struct StoreTable {
    struct Registered {
        std::weak_ptr<Object> object;
        std::unique_ptr<std::function<void()>> markEdited;  // what the watches call
        std::vector<platform::Subscription> watches;        // one per stored property
    };
    std::unordered_map<Uuid, Registered> live;  // one object per row
    std::unordered_map<Uuid, std::shared_ptr<Object>> inserted, edited, deleted;
    std::size_t sweepAt = 64;  // drop expired entries of `live` past this size
};

class SqliteModelContext final : public ModelContext {
public:
    // `file`: where `db` is open, for the connections that bulk deletions
    // and snapshots use; empty for a store in memory. `schema`: the file's
    // (a connection that only reads may be on a file of the first schema).
    explicit SqliteModelContext(std::unique_ptr<SqliteDatabase> db, std::filesystem::path file = {},
                                StoreSchema schema = StoreSchema::current);
    ~SqliteModelContext() override;

    RecordPtr transcript(const Uuid& id) override;
    std::vector<RecordPtr> transcriptsNewestFirst() override;
    std::vector<RecordPtr> transcriptsCreatedBefore(WallTime cutoff) override;
    std::vector<RecordPtr> transcriptsCreatedSince(WallTime from) override;
    std::vector<RecordPtr> newestTranscripts(std::size_t limit) override;
    std::vector<RecordPtr> newestTranscripts(std::size_t limit, std::string_view sourceRaw) override;
    std::int64_t transcriptCount() override;
    std::int64_t transcriptCount(std::string_view sourceRaw) override;
    std::optional<std::int64_t> knownTranscriptCount(std::string_view sourceRaw) override;
    void keepStoredCount(const Snapshot& taken, std::string_view sourceRaw, std::int64_t stored) override;
    std::optional<WallTime> latestTranscriptTimeBefore(WallTime bound) override;
    void forEachTranscript(const std::function<void(const TranscriptListing&)>& visit) override;
    void forEachStoredTally(const std::function<void(const TranscriptTally&)>& visit) override;
    std::unique_ptr<Snapshot> snapshot() override;
    EntryPtr vocabularyEntry(const Uuid& id) override;
    std::vector<EntryPtr> vocabularyEntries() override;

    void insert(RecordPtr record) override;
    void insert(EntryPtr entry) override;
    void remove(const TranscriptRecord& record) override;
    void remove(const VocabularyEntry& entry) override;

    bool hasChanges() const override;
    void save() override;
    void deleteAllTranscripts(MainPoster toMain, std::function<void(std::optional<StoreError>)> done) override;

    // For tests: called on the eraser's thread at each step of "Delete everything".
    void setErasureHook(ErasureHook hook);
    // Empties the file's write-ahead log on the eraser's thread (after a
    // start that found one left by a kill). A store in memory has none.
    void emptyLogSoon();

    // The integrity check's answer the eraser waits for before it writes
    // (asked on the main thread at "Delete everything"; none: writable now).
    void setWritableCheck(std::function<StoreEraser::Writable()> check) { writableCheck_ = std::move(check); }
    // Quitting: the erasure under way stops at its next statement, and no
    // other starts; what it asked stays for the next start.
    void stopErasing();

    // Runs before every save with changes; it may replace the database.
    void setBeforeWrite(std::function<void()> hook) { beforeWrite_ = std::move(hook); }
    // Tells the recount observers that every stored record's word counts
    // are now written.
    using ModelContext::notifyRecounted;
    // Goes on over `db` (open at `file`, empty for memory; of the current
    // schema). `sameRows`: it
    // holds the rows of the one before (the same file, reopened), so the
    // objects stay; otherwise every stored object is forgotten, the unsaved
    // inserts kept, and the save observers are told.
    void replaceDatabase(std::unique_ptr<SqliteDatabase> db, std::filesystem::path file, bool sameRows);
    // Its connection closed for a replaceDatabase over the same file, which
    // must come before any other call (the objects stay).
    void closeForReopening();
    // In memory because the store file at `file` cannot be written (`reason`):
    // "Delete everything" is asked beside that file for the next start, and
    // its answer says why it is not done now.
    void keepErasureFor(std::filesystem::path file, std::string reason);
    // Over a file that reads but cannot be written; `why` names the cause and
    // the way out, for the user. Saves with changes are refused
    // (StoreError(readOnly) with it) and "Delete everything" is asked beside
    // the file for the next start. `schema`: the file's. A replaceDatabase
    // after it writes again.
    void refuseWrites(std::string why, StoreSchema schema);

private:
    void askForNextStart(const std::filesystem::path& store, const std::string& reason, MainPoster toMain,
                         std::function<void(std::optional<StoreError>)> done);
    struct BulkDeletion;
    struct Writes;
    Writes& writes();

    template <typename Object>
    std::shared_ptr<Object> materialize(StoreTable<Object>& table, const SqliteStatement& row);
    template <typename Object>
    std::shared_ptr<Object> fetchOne(StoreTable<Object>& table, SqliteStatement& byID, const Uuid& id);
    template <typename Object>
    std::vector<std::shared_ptr<Object>> fetchMany(StoreTable<Object>& table, SqliteStatement& query);
    template <typename Object, typename Order>
    std::vector<std::shared_ptr<Object>> fetchSorted(StoreTable<Object>& table, SqliteStatement& query, Order before);
    template <typename Object>
    void registerObject(StoreTable<Object>& table, const std::shared_ptr<Object>& object, const Uuid& id);
    template <typename Object>
    void insertObject(StoreTable<Object>& table, SqliteStatement& byID, std::shared_ptr<Object> object);
    template <typename Object>
    void removeObject(StoreTable<Object>& table, const Object& object);
    // The stored rows `query` (bound) gives, newest first, with the unsaved
    // records that `keep` accepts, up to `limit`.
    std::vector<RecordPtr> newestOf(std::size_t limit, SqliteStatement& query,
                                    const std::function<bool(const TranscriptRecord&)>& keep);
    std::optional<TranscriptTally> storedTally(const Uuid& id);
    // PRAGMA data_version: changes with every commit of another connection.
    std::int64_t dataVersion();
    // Every stored row as an insert, for the pages to read again after a bulk deletion.
    std::vector<TranscriptChange> storedAsInserted();
    // Writes every change in one transaction; tells the observers when `announce`.
    void write(bool announce);
    // A write SQLite failed, with why this computer refused it (probed on the file).
    StoreError refusedWrite(const StoreError& failure) const;
    void writeTranscripts(TranscriptChanges& changes);
    void writeEntries();
    // The saved changes forgotten; those `kept` says stay pending.
    template <typename Object, typename Kept>
    static void forgetSaved(StoreTable<Object>& table, const Kept& kept);
    // A change the running deletion makes moot: not written meanwhile (the
    // row goes with it; a failure leaves the change for the next save).
    bool heldForDeletion(const Uuid& id) const;
    // Takes the unsaved inserts out of the context for the deletion.
    void holdOutInserts(BulkDeletion& deletion);
    // Whether the running deletion deletes (or deleted) the record's row.
    bool coveredByDeletion(const Uuid& id) const;
    // Tells the running deletion the records this save inserts, which it keeps.
    void registerSavesDuringDeletion();
    // On the main thread once an erasure asked has ended.
    void finishDeletion(std::optional<StoreError> failure);
    StoreEraser& eraser();
    // A failed deletion gives its held-out inserts back.
    void restoreHeldOut(BulkDeletion& deletion);
    // After a bulk deletion: forgets the objects of rows that are gone and the
    // inserts held out of the context while it ran; the identity map's
    // entries go a few thousand per turn through `toMain`.
    void forgetDeletedTranscripts(const std::unordered_map<Uuid, RecordPtr>& heldOut, const MainPoster& toMain);
    std::weak_ptr<StoreTable<TranscriptRecord>> tableOf(const StoreTable<TranscriptRecord>&) const { return records_; }
    std::weak_ptr<StoreTable<VocabularyEntry>> tableOf(const StoreTable<VocabularyEntry>&) const { return entries_; }

    std::unique_ptr<SqliteDatabase> db_;
    // Shared so that an object outliving the context can tell it is gone.
    std::shared_ptr<StoreTable<TranscriptRecord>> records_ = std::make_shared<StoreTable<TranscriptRecord>>();
    std::shared_ptr<StoreTable<VocabularyEntry>> entries_ = std::make_shared<StoreTable<VocabularyEntry>>();
    struct Statements;
    std::unique_ptr<Statements> sql_;
    std::unique_ptr<Writes> writes_;  // made at the first write
    std::filesystem::path file_;
    std::filesystem::path unwritableFile_;
    std::string unwritableReason_;
    std::optional<std::string> refusal_;
    StoreSchema schema_;
    // The stored rows' count once read, kept by this connection's saves, and
    // the data version it was read at (another connection's commit changes it).
    std::optional<std::int64_t> storedCount_;
    std::int64_t countedAtVersion_ = 0;
    // Each source's stored count once read (a file of the first schema has no
    // index on the source, so its count reads every row), kept by this
    // connection's saves, dropped at another connection's commit.
    std::map<std::string, std::int64_t, std::less<>> sourceCounts_;
    std::int64_t sourceCountsAtVersion_ = 0;
    // This connection's saves (and reconnections), so a count made on a
    // snapshot taken before one of them is not kept.
    std::uint64_t saves_ = 0;
    // The stored count of a source when known at this data version.
    std::optional<std::int64_t> storedSourceCount(std::string_view sourceRaw);
    // A stored count with the context's unsaved changes laid over it.
    std::int64_t withUnsaved(std::string_view sourceRaw, std::int64_t count);
    std::function<void()> beforeWrite_;
    // The running "Delete everything", until its end is handled on the main thread.
    std::unique_ptr<BulkDeletion> deletion_;
    // Saves and the eraser's writes take turns at the file's write lock.
    std::shared_ptr<StoreWriteTurns> turns_ = std::make_shared<StoreWriteTurns>();
    ErasureHook erasureHook_;
    std::function<StoreEraser::Writable()> writableCheck_;
    // Saved rows get rowids above it: the highest bound an erasure asked.
    std::int64_t rowidFloor_ = 0;
    // Last: destroyed first, so what it runs stops before the rest goes.
    std::unique_ptr<StoreEraser> eraser_;
};

}  // namespace talvero::detail
