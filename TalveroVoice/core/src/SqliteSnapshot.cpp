/*
 * Reads the transcript store as it stood at one moment, either through a connection that holds a
 * read transaction open or from rows copied in memory; a null db_ selects the copies. Both
 * factories sort the pending rows first, because forEachTranscript merges them into the stored
 * rows in a single forward pass. Tallies and counts read the stored rows alone, so unsaved changes
 * show only in the listing.
 */
#include "SqliteSnapshot.h"

#include <algorithm>
#include <utility>

namespace talvero::detail {

namespace {

// Must give the same order as kListingQuery, newest first and then by id, or the merge in
// forEachTranscript would put pending rows in the wrong place.
bool snapshotRowFirst(const SnapshotRow& a, const SnapshotRow& b) {
    if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
    return a.id < b.id;
}

// The app name is passed as a view into the row, so the row must outlive the listing.
ModelContext::TranscriptListing listingOf(const SnapshotRow& row) {
    return {row.id, row.createdAt, row.sourceRaw, row.text, row.rawText,
            row.appName ? std::optional<std::string_view>(*row.appName) : std::nullopt};
}

}  // namespace

std::unique_ptr<SqliteSnapshot> SqliteSnapshot::ofFile(const std::filesystem::path& file, SnapshotPending pending) {
    std::unique_ptr<SqliteSnapshot> snapshot(new SqliteSnapshot);
    try {
        snapshot->db_ = openForReading(file);
    } catch (const StoreError& error) {
        throw StoreError(StoreError::Code::readFailed, error.what());
    }
    // The first read inside the transaction fixes what every later read sees.
    snapshot->db_->execute("BEGIN", StoreError::Code::readFailed);
    const auto version = snapshot->db_->integer("PRAGMA user_version", StoreError::Code::readFailed);
    snapshot->schema_ = schemaOfVersion(version);
    std::sort(pending.listed.begin(), pending.listed.end(), snapshotRowFirst);
    snapshot->pending_ = std::move(pending);
    return snapshot;
}

std::unique_ptr<SqliteSnapshot> SqliteSnapshot::ofRows(std::vector<SnapshotRow> rows,
                                                       std::vector<TranscriptTally> tallies, StoreSchema schema,
                                                       SnapshotPending pending) {
    std::unique_ptr<SqliteSnapshot> snapshot(new SqliteSnapshot);
    snapshot->rows_ = std::move(rows);
    snapshot->tallies_ = std::move(tallies);
    snapshot->schema_ = schema;
    std::sort(pending.listed.begin(), pending.listed.end(), snapshotRowFirst);
    snapshot->pending_ = std::move(pending);
    return snapshot;
}

SqliteSnapshot::~SqliteSnapshot() {
    if (!db_) return;
    // An exception leaving a destructor would end the program, so a failed COMMIT is swallowed.
    try {
        db_->execute("COMMIT", StoreError::Code::readFailed);
    } catch (const StoreError&) {
        // Closing the connection ends the transaction all the same.
    }
}

void SqliteSnapshot::forEachTranscript(const std::function<void(const ModelContext::TranscriptListing&)>& visit) {
    auto next = pending_.listed.begin();
    const auto stored = [&](const ModelContext::TranscriptListing& row) {
        // An edited row is skipped here and comes from the pending rows instead, so it is visited
        // once, as it is now.
        if (pending_.hidden.contains(row.id)) return;
        for (; next != pending_.listed.end(); ++next) {
            // Pending rows go first while they sort before this stored one: with pending times 30
            // and 10 and a stored 20, the visits run 30, 20, 10.
            if (next->createdAt < row.createdAt || (next->createdAt == row.createdAt && !(next->id < row.id))) break;
            visit(listingOf(*next));
        }
        visit(row);
    };
    if (db_) {
        SqliteStatement query(*db_, kListingQuery, StoreError::Code::readFailed);
        while (query.step()) {
            const auto id = Uuid::fromString(query.textView(0));
            if (!id) continue;  // not written by this store
            stored({*id, timeFromStored(query.integer(1)), query.textView(2), query.textView(3), query.textView(4),
                    query.optionalTextView(5)});
        }
    } else {
        for (const auto& row : rows_) stored(listingOf(row));
    }
    // What remains sorts after the last stored row shown, or is everything pending when no stored
    // row was shown.
    for (; next != pending_.listed.end(); ++next) visit(listingOf(*next));
}

void SqliteSnapshot::forEachStoredTally(const std::function<void(const TranscriptTally&)>& visit) {
    if (!db_) {
        for (const auto& tally : tallies_) visit(tally);
        return;
    }
    SqliteStatement query(*db_, talliesQuery(schema_), StoreError::Code::readFailed);
    while (query.step()) visit(tallyFromRow(query));
}

std::int64_t SqliteSnapshot::storedCount(std::string_view sourceRaw) {
    if (!db_) {
        return static_cast<std::int64_t>(
            std::count_if(rows_.begin(), rows_.end(), [sourceRaw](const SnapshotRow& row) { return row.sourceRaw == sourceRaw; }));
    }
    SqliteStatement query(*db_, "SELECT count(*) FROM TranscriptRecord WHERE sourceRaw = ?1", StoreError::Code::readFailed);
    query.bind(1, sourceRaw);
    return query.step() ? query.integer(0) : 0;
}

}  // namespace talvero::detail
