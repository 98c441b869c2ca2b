#pragma once
// The store's snapshots: a read-only connection of its own whose read
// transaction starts when it is taken, so every later read sees the file as
// it was then (WAL); a store in memory hands over copies of its rows instead.
// The context's unsaved changes at that moment are laid over the stored rows
// as forEachTranscript lays them. Made on the main thread, read on one other.

#include "SqliteDatabase.h"
#include "StoreRows.h"

#include "talvero/ModelContext.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace talvero::detail {

// A record as the listing gives it, with its own copies of the texts.
struct SnapshotRow {
    Uuid id;
    WallTime createdAt;
    std::string sourceRaw;
    std::string text;
    std::string rawText;
    std::optional<std::string> appName;
};

// The context's unsaved changes when the snapshot was taken.
struct SnapshotPending {
    std::vector<SnapshotRow> listed;      // unsaved inserts and edits, as they are now
    std::unordered_set<Uuid> hidden;      // stored rows the listing leaves out (edited or deleted)
};

class SqliteSnapshot final : public ModelContext::Snapshot {
public:
    // Opens `file` read-only and starts its read transaction. Throws
    // StoreError(readFailed).
    static std::unique_ptr<SqliteSnapshot> ofFile(const std::filesystem::path& file, SnapshotPending pending);
    // Over copies of a store's rows (newest first) and tallies (oldest first).
    static std::unique_ptr<SqliteSnapshot> ofRows(std::vector<SnapshotRow> rows, std::vector<TranscriptTally> tallies,
                                                  StoreSchema schema, SnapshotPending pending);
    ~SqliteSnapshot() override;

    void forEachTranscript(const std::function<void(const ModelContext::TranscriptListing&)>& visit) override;
    void forEachStoredTally(const std::function<void(const TranscriptTally&)>& visit) override;
    bool storesWordCounts() const override { return schema_ == StoreSchema::current; }
    std::int64_t storedCount(std::string_view sourceRaw) override;

    // What the context had written when this was taken (its data version
    // and its own saves), so a count made here is kept only while both hold.
    std::int64_t takenAtVersion = 0;
    std::uint64_t takenAtSave = 0;

private:
    SqliteSnapshot() = default;

    std::unique_ptr<SqliteDatabase> db_;  // null: the copies below
    std::vector<SnapshotRow> rows_;
    std::vector<TranscriptTally> tallies_;
    StoreSchema schema_ = StoreSchema::current;
    SnapshotPending pending_;
};

}  // namespace talvero::detail
