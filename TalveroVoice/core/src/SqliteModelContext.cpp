#include "SqliteModelContext.h"

#include "StoreWriteProbe.h"

#include "SqliteSnapshot.h"
#include "StoreRows.h"
#include "SqliteBulkDeletion.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <utility>

namespace talvero::detail {

namespace {

using Code = StoreError::Code;

// Columns in one order for INSERT (?1 = id) and UPDATE (WHERE id = ?1).
void bindColumns(SqliteStatement& statement, const Uuid& id, const TranscriptRecord& record,
                 const TranscriptTally& tally) {
    statement.reset()
        .bind(1, id.uuidString())
        .bind(2, std::string_view(record.rawText.get()))
        .bind(3, std::string_view(record.text.get()))
        .bind(4, storedTime(record.createdAt))
        .bind(5, record.duration.get())
        .bind(6, std::string_view(record.language.get()))
        .bind(7, std::string_view(record.modelID.get()))
        .bind(8, std::string_view(record.sourceRaw.get()))
        .bind(9, record.appName.get())
        .bind(10, record.isFavorite.get())
        .bind(11, record.notes.get())
        .bind(12, tally.textWords)
        .bind(13, tally.rawWords);
}

void bindColumns(SqliteStatement& statement, const Uuid& id, const VocabularyEntry& entry) {
    statement.reset()
        .bind(1, id.uuidString())
        .bind(2, std::string_view(entry.term.get()))
        .bind(3, std::string_view(entry.replacement.get()))
        .bind(4, entry.isEnabled.get())
        .bind(5, storedTime(entry.createdAt));
}

// The values of a row of the SELECT columns below.
TranscriptRecord* objectFromRow(const SqliteStatement& row, const Uuid& id, const TranscriptRecord* /*tag*/) {
    return new TranscriptRecord(TranscriptRecord::Values{
        id, row.text(1), row.text(2), timeFromStored(row.integer(3)), row.real(4), row.text(5), row.text(6),
        row.text(7), row.optionalText(8), row.integer(9) != 0, row.optionalText(10)});
}

VocabularyEntry* objectFromRow(const SqliteStatement& row, const Uuid& id, const VocabularyEntry* /*tag*/) {
    return new VocabularyEntry(
        VocabularyEntry::Values{id, row.text(1), row.text(2), row.integer(3) != 0, timeFromStored(row.integer(4))});
}

// Deletes a fetched object and takes its row out of the identity map at once,
// so a long history scrolled through leaves no dead entries behind.
template <typename Object>
struct ForgetOnRelease {
    std::weak_ptr<StoreTable<Object>> table;
    Uuid id;

    void operator()(Object* object) const {
        if (auto live = table.lock()) {
            auto found = live->live.find(id);
            if (found != live->live.end() && found->second.object.expired()) live->live.erase(found);
        }
        delete object;
    }
};

// Captures a pointer only, so the callback needs no allocation of its own.
template <typename T>
void watchProperty(std::vector<platform::Subscription>& watches, const platform::Observable<T>& property,
                   const std::function<void()>& edited) {
    watches.push_back(property.observe([edited = &edited](const T&) { (*edited)(); }));
}

std::vector<platform::Subscription> watchProperties(const TranscriptRecord& record, const std::function<void()>& edited) {
    std::vector<platform::Subscription> watches;
    watches.reserve(10);
    watchProperty(watches, record.rawText, edited);
    watchProperty(watches, record.text, edited);
    watchProperty(watches, record.createdAt, edited);
    watchProperty(watches, record.duration, edited);
    watchProperty(watches, record.language, edited);
    watchProperty(watches, record.modelID, edited);
    watchProperty(watches, record.sourceRaw, edited);
    watchProperty(watches, record.appName, edited);
    watchProperty(watches, record.isFavorite, edited);
    watchProperty(watches, record.notes, edited);
    return watches;
}

std::vector<platform::Subscription> watchProperties(const VocabularyEntry& entry, const std::function<void()>& edited) {
    std::vector<platform::Subscription> watches;
    watches.reserve(4);
    watchProperty(watches, entry.term, edited);
    watchProperty(watches, entry.replacement, edited);
    watchProperty(watches, entry.isEnabled, edited);
    watchProperty(watches, entry.createdAt, edited);
    return watches;
}

constexpr const char* kRecordColumns =
    "id, rawText, text, createdAt, duration, language, modelID, sourceRaw, appName, isFavorite, notes";

bool newerFirst(const ModelContext::RecordPtr& a, const ModelContext::RecordPtr& b) {
    if (a->createdAt.get() != b->createdAt.get()) return a->createdAt.get() > b->createdAt.get();
    return a->id.get() < b->id.get();
}

bool olderEntryFirst(const ModelContext::EntryPtr& a, const ModelContext::EntryPtr& b) {
    if (a->createdAt.get() != b->createdAt.get()) return a->createdAt.get() < b->createdAt.get();
    return a->id.get() < b->id.get();
}

}  // namespace

// The reads, prepared when the connection is taken; a file of the first
// schema has no word counts, which its tallies read as 0.
struct SqliteModelContext::Statements {
    Statements(SqliteDatabase& db, StoreSchema schema)
        : recordByID(db, std::string("SELECT ") + kRecordColumns + " FROM TranscriptRecord WHERE id = ?1",
                     Code::readFailed),
          recordsNewestFirst(db,
                             std::string("SELECT ") + kRecordColumns +
                                 " FROM TranscriptRecord ORDER BY createdAt DESC, id ASC",
                             Code::readFailed),
          recordsBefore(db, std::string("SELECT ") + kRecordColumns + " FROM TranscriptRecord WHERE createdAt < ?1",
                        Code::readFailed),
          recordsSince(db,
                       std::string("SELECT ") + kRecordColumns +
                           " FROM TranscriptRecord WHERE createdAt >= ?1 ORDER BY createdAt DESC, id ASC",
                       Code::readFailed),
          recordsOfSource(db,
                          std::string("SELECT ") + kRecordColumns +
                              " FROM TranscriptRecord WHERE sourceRaw = ?1 ORDER BY createdAt DESC, id ASC",
                          Code::readFailed),
          recordCount(db, "SELECT count(*) FROM TranscriptRecord", Code::readFailed),
          dataVersion(db, "PRAGMA data_version", Code::readFailed),
          recordCountOfSource(db, "SELECT count(*) FROM TranscriptRecord WHERE sourceRaw = ?1", Code::readFailed),
          sourceByID(db, "SELECT sourceRaw FROM TranscriptRecord WHERE id = ?1", Code::readFailed),
          listing(db, kListingQuery, Code::readFailed),
          tallies(db, talliesQuery(schema), Code::readFailed),
          tallyByID(db, std::string("SELECT ") + tallyColumns(schema) + " FROM TranscriptRecord WHERE id = ?1",
                    Code::readFailed),
          timesBefore(db, "SELECT id, createdAt FROM TranscriptRecord WHERE createdAt < ?1 ORDER BY createdAt DESC",
                      Code::readFailed),
          entryByID(db, "SELECT id, term, replacement, isEnabled, createdAt FROM VocabularyEntry WHERE id = ?1",
                    Code::readFailed),
          entriesOldestFirst(db,
                             "SELECT id, term, replacement, isEnabled, createdAt FROM VocabularyEntry "
                             "ORDER BY createdAt ASC, id ASC",
                             Code::readFailed) {}

    SqliteStatement recordByID, recordsNewestFirst, recordsBefore, recordsSince, recordsOfSource, recordCount,
        dataVersion, recordCountOfSource, sourceByID, listing, tallies, tallyByID, timesBefore;
    SqliteStatement entryByID, entriesOldestFirst;
};

// The writes, prepared at the first save: a connection that is only read
// (a file not yet checked, or of the first schema) never prepares them.
struct SqliteModelContext::Writes {
    explicit Writes(SqliteDatabase& db)
        : insertRecord(db,
                       // Above every row an erasure asked for (?14), also
                       // once those rows are gone.
                       std::string("INSERT INTO TranscriptRecord (rowid, ") + kRecordColumns +
                           ", textWords, rawWords) VALUES ((SELECT max(coalesce(max(rowid), 0), ?14) + 1 FROM "
                           "TranscriptRecord), ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                       Code::writeFailed),
          updateRecord(db,
                       "UPDATE TranscriptRecord SET rawText = ?2, text = ?3, createdAt = ?4, duration = ?5, "
                       "language = ?6, modelID = ?7, sourceRaw = ?8, appName = ?9, isFavorite = ?10, notes = ?11, "
                       "textWords = ?12, rawWords = ?13 WHERE id = ?1",
                       Code::writeFailed),
          deleteRecord(db, "DELETE FROM TranscriptRecord WHERE id = ?1", Code::writeFailed),
          insertEntry(db,
                      "INSERT INTO VocabularyEntry (id, term, replacement, isEnabled, createdAt) "
                      "VALUES (?1, ?2, ?3, ?4, ?5)",
                      Code::writeFailed),
          updateEntry(db, "UPDATE VocabularyEntry SET term = ?2, replacement = ?3, isEnabled = ?4, createdAt = ?5 "
                          "WHERE id = ?1",
                      Code::writeFailed),
          deleteEntry(db, "DELETE FROM VocabularyEntry WHERE id = ?1", Code::writeFailed) {}

    SqliteStatement insertRecord, updateRecord, deleteRecord;
    SqliteStatement insertEntry, updateEntry, deleteEntry;
};

SqliteModelContext::SqliteModelContext(std::unique_ptr<SqliteDatabase> db, std::filesystem::path file,
                                       StoreSchema schema)
    : db_(std::move(db)), sql_(std::make_unique<Statements>(*db_, schema)), file_(std::move(file)), schema_(schema) {}

SqliteModelContext::Writes& SqliteModelContext::writes() {
    if (!writes_) writes_ = std::make_unique<Writes>(*db_);
    return *writes_;
}

SqliteModelContext::~SqliteModelContext() {
    // An erasure under way stops; the file keeps it asked for the next start.
    eraser_.reset();
    deletion_.reset();
    // Statements go before the connection they belong to.
    writes_.reset();
    sql_.reset();
}

void SqliteModelContext::closeForReopening() {
    // A connection of this process still open on the file would share its
    // read-only view of the log's index with the one opened next.
    if (!deletion_ || deletion_->running == 0) eraser_.reset();
    writes_.reset();
    sql_.reset();
    db_.reset();
}

void SqliteModelContext::replaceDatabase(std::unique_ptr<SqliteDatabase> db, std::filesystem::path file,
                                         bool sameRows) {
    // The same file reopened: an erasure under way goes on, on its own connection.
    if (!sameRows || file != file_) {
        eraser_.reset();
        // Stopped before it could write (the file is not used any more): it
        // ended without deleting, as a failure does.
        if (deletion_ && deletion_->running > 0) {
            deletion_->running = 1;
            deletion_->toMain([this, alive = std::weak_ptr(records_)] {
                if (alive.lock() && deletion_) {
                    finishDeletion(StoreError(Code::writeFailed, "the transcript store could not be written"));
                }
            });
        }
    }
    writes_.reset();
    sql_.reset();
    db_ = std::move(db);
    refusal_.reset();
    storedCount_.reset();  // a new connection: counted again
    sourceCounts_.clear();
    ++saves_;
    schema_ = StoreSchema::current;
    sql_ = std::make_unique<Statements>(*db_, schema_);
    file_ = std::move(file);
    if (sameRows) return;
    const auto forgetStored = [](auto& table) {
        table.edited.clear();
        table.deleted.clear();
        std::erase_if(table.live, [&table](const auto& item) { return !table.inserted.contains(item.first); });
    };
    forgetStored(*records_);
    forgetStored(*entries_);
    // Pages that keep rows of their own read them again.
    notifyTranscriptChanges(TranscriptChanges{true, {}});
    notifySaved();
}

void SqliteModelContext::refuseWrites(std::string why, StoreSchema schema) {
    refusal_ = std::move(why);
    if (schema != schema_) {
        writes_.reset();
        sql_ = std::make_unique<Statements>(*db_, schema);
        schema_ = schema;
    }
}

std::unique_ptr<ModelContext::Snapshot> SqliteModelContext::snapshot() {
    // The unsaved changes as forEachTranscript lays them over the stored rows.
    SnapshotPending pending;
    for (const auto* changed : {&records_->inserted, &records_->edited}) {
        for (const auto& [id, object] : *changed) {
            pending.listed.push_back({id, object->createdAt.get(), object->sourceRaw.get(), object->text.get(),
                                      object->rawText.get(), object->appName.get()});
        }
    }
    for (const auto& [id, object] : records_->edited) pending.hidden.insert(id);
    for (const auto& [id, object] : records_->deleted) pending.hidden.insert(id);
    // Read before the snapshot's transaction starts: a commit between the
    // two makes its counts look older than they are, never newer.
    const std::int64_t version = dataVersion();
    if (!file_.empty()) {
        auto taken = SqliteSnapshot::ofFile(file_, std::move(pending));
        taken->takenAtVersion = version;
        taken->takenAtSave = saves_;
        return taken;
    }
    // A store in memory has no second connection: its rows are copied now.
    std::vector<SnapshotRow> rows;
    std::vector<TranscriptTally> tallies;
    auto& listing = sql_->listing;
    listing.reset();
    try {
        while (listing.step()) {
            const auto id = Uuid::fromString(listing.textView(0));
            if (!id) continue;
            rows.push_back({*id, timeFromStored(listing.integer(1)), listing.text(2), listing.text(3),
                            listing.text(4), listing.optionalText(5)});
        }
    } catch (...) {
        listing.reset();
        throw;
    }
    listing.reset();
    forEachStoredTally([&tallies](const TranscriptTally& tally) { tallies.push_back(tally); });
    auto taken = SqliteSnapshot::ofRows(std::move(rows), std::move(tallies), schema_, std::move(pending));
    taken->takenAtVersion = version;
    taken->takenAtSave = saves_;
    return taken;
}

template <typename Object>
void SqliteModelContext::registerObject(StoreTable<Object>& table, const std::shared_ptr<Object>& object,
                                        const Uuid& id) {
    if (table.live.size() >= table.sweepAt) {
        std::erase_if(table.live, [](const auto& item) { return item.second.object.expired(); });
        table.sweepAt = std::max<std::size_t>(64, table.live.size() * 2);
    }
    auto edited = std::make_unique<std::function<void()>>([&table, id, weak = std::weak_ptr<Object>(object)] {
        auto strong = weak.lock();
        if (!strong || table.inserted.contains(id) || table.deleted.contains(id)) return;
        table.edited.emplace(id, std::move(strong));
    });
    auto watches = watchProperties(*object, *edited);
    table.live[id] = {object, std::move(edited), std::move(watches)};
}

template <typename Object>
std::shared_ptr<Object> SqliteModelContext::materialize(StoreTable<Object>& table, const SqliteStatement& row) {
    const auto id = Uuid::fromString(row.text(0));
    if (!id) return nullptr;  // not written by this store; left alone
    if (table.deleted.contains(*id)) return nullptr;
    if (auto found = table.live.find(*id); found != table.live.end()) {
        if (auto object = found->second.object.lock()) return object;
    }
    std::shared_ptr<Object> object(objectFromRow(row, *id, static_cast<const Object*>(nullptr)),
                                   ForgetOnRelease<Object>{tableOf(table), *id});
    registerObject(table, object, *id);
    return object;
}

template <typename Object>
std::shared_ptr<Object> SqliteModelContext::fetchOne(StoreTable<Object>& table, SqliteStatement& byID,
                                                     const Uuid& id) {
    if (table.deleted.contains(id)) return nullptr;
    if (auto found = table.live.find(id); found != table.live.end()) {
        if (auto object = found->second.object.lock()) return object;
    }
    byID.reset().bind(1, id.uuidString());
    std::shared_ptr<Object> object;
    if (byID.step()) object = materialize(table, byID);
    byID.reset();
    return object;
}

template <typename Object>
std::vector<std::shared_ptr<Object>> SqliteModelContext::fetchMany(StoreTable<Object>& table,
                                                                   SqliteStatement& query) {
    std::vector<std::shared_ptr<Object>> objects;
    std::unordered_set<const Object*> seen;
    while (query.step()) {
        if (auto object = materialize(table, query)) {
            seen.insert(object.get());
            objects.push_back(std::move(object));
        }
    }
    query.reset();
    // Unsaved inserts, and edited objects whose stored values no longer match
    // the query, are decided by the caller's filter on the live values.
    for (const auto* pending : {&table.inserted, &table.edited}) {
        for (const auto& [id, object] : *pending) {
            if (!seen.contains(object.get())) objects.push_back(object);
        }
    }
    return objects;
}

ModelContext::RecordPtr SqliteModelContext::transcript(const Uuid& id) {
    // What a running "Delete everything" deletes is gone already, as far as
    // callers can tell: nothing more is written to it.
    if (deletion_ && coveredByDeletion(id)) return nullptr;
    return fetchOne(*records_, sql_->recordByID, id);
}

template <typename Object, typename Order>
std::vector<std::shared_ptr<Object>> SqliteModelContext::fetchSorted(StoreTable<Object>& table,
                                                                     SqliteStatement& query, Order before) {
    query.reset();
    auto objects = fetchMany(table, query);
    // The query's order holds unless unsaved objects were added or edited.
    if (!table.inserted.empty() || !table.edited.empty()) std::stable_sort(objects.begin(), objects.end(), before);
    return objects;
}

std::vector<ModelContext::RecordPtr> SqliteModelContext::transcriptsNewestFirst() {
    return fetchSorted(*records_, sql_->recordsNewestFirst, newerFirst);
}

std::vector<ModelContext::RecordPtr> SqliteModelContext::transcriptsCreatedBefore(WallTime cutoff) {
    sql_->recordsBefore.reset().bind(1, storedTime(cutoff));
    auto records = fetchMany(*records_, sql_->recordsBefore);
    std::erase_if(records, [cutoff](const RecordPtr& record) { return !(record->createdAt.get() < cutoff); });
    return records;
}

std::vector<ModelContext::RecordPtr> SqliteModelContext::transcriptsCreatedSince(WallTime from) {
    sql_->recordsSince.reset().bind(1, storedTime(from));
    auto records = fetchMany(*records_, sql_->recordsSince);
    std::erase_if(records, [from](const RecordPtr& record) { return record->createdAt.get() < from; });
    if (!records_->inserted.empty() || !records_->edited.empty())
        std::stable_sort(records.begin(), records.end(), newerFirst);
    return records;
}

std::vector<ModelContext::RecordPtr> SqliteModelContext::newestOf(
    std::size_t limit, SqliteStatement& query, const std::function<bool(const TranscriptRecord&)>& keep) {
    auto& table = *records_;
    std::vector<RecordPtr> records;
    if (limit == 0) {
        query.reset();
        return records;
    }
    std::unordered_set<const TranscriptRecord*> seen;
    // Stored rows in order until `limit` of them are unchanged in the context:
    // a deleted or edited row may fall out of the first ones, and the unsaved
    // objects join below by their live values.
    std::size_t unchanged = 0;
    while (unchanged < limit && query.step()) {
        auto record = materialize(table, query);
        if (!record) continue;
        if (!table.edited.contains(record->id.get())) ++unchanged;
        seen.insert(record.get());
        records.push_back(std::move(record));
    }
    query.reset();
    for (const auto* pending : {&table.inserted, &table.edited}) {
        for (const auto& [id, object] : *pending) {
            if (!seen.contains(object.get())) records.push_back(object);
        }
    }
    std::erase_if(records, [&](const RecordPtr& record) { return !keep(*record); });
    std::stable_sort(records.begin(), records.end(), newerFirst);
    if (records.size() > limit) records.resize(limit);
    return records;
}

std::vector<ModelContext::RecordPtr> SqliteModelContext::newestTranscripts(std::size_t limit) {
    sql_->recordsNewestFirst.reset();
    return newestOf(limit, sql_->recordsNewestFirst, [](const TranscriptRecord&) { return true; });
}

std::vector<ModelContext::RecordPtr> SqliteModelContext::newestTranscripts(std::size_t limit,
                                                                           std::string_view sourceRaw) {
    sql_->recordsOfSource.reset().bind(1, sourceRaw);
    return newestOf(limit, sql_->recordsOfSource,
                    [sourceRaw](const TranscriptRecord& record) { return record.sourceRaw.get() == sourceRaw; });
}

std::int64_t SqliteModelContext::dataVersion() {
    auto& query = sql_->dataVersion;
    query.reset();
    const std::int64_t version = query.step() ? query.integer(0) : 0;
    query.reset();
    return version;
}

std::int64_t SqliteModelContext::transcriptCount() {
    // Counting reads a whole index (tens of milliseconds at 100,000 rows):
    // done once, then kept by this connection's saves; a commit of any other
    // connection (a deletion's, another program's) has it counted again.
    const std::int64_t version = dataVersion();
    if (!storedCount_ || version != countedAtVersion_) {
        auto& query = sql_->recordCount;
        query.reset();
        const std::int64_t stored = query.step() ? query.integer(0) : 0;
        query.reset();
        storedCount_ = stored;
        countedAtVersion_ = version;
    }
    return *storedCount_ + static_cast<std::int64_t>(records_->inserted.size()) -
           static_cast<std::int64_t>(records_->deleted.size());
}

std::optional<std::int64_t> SqliteModelContext::storedSourceCount(std::string_view sourceRaw) {
    const std::int64_t version = dataVersion();
    if (version != sourceCountsAtVersion_) {
        sourceCounts_.clear();
        sourceCountsAtVersion_ = version;
    }
    if (const auto stored = sourceCounts_.find(sourceRaw); stored != sourceCounts_.end()) return stored->second;
    return std::nullopt;
}

std::int64_t SqliteModelContext::withUnsaved(std::string_view sourceRaw, std::int64_t count) {
    const auto& table = *records_;
    // Rows the context deletes or changes count by what they hold there.
    auto& source = sql_->sourceByID;
    for (const auto* pending : {&table.deleted, &table.edited}) {
        for (const auto& [id, object] : *pending) {
            source.reset().bind(1, id.uuidString());
            if (source.step() && source.textView(0) == sourceRaw) --count;
            source.reset();
        }
    }
    for (const auto* pending : {&table.inserted, &table.edited}) {
        for (const auto& [id, object] : *pending) {
            if (object->sourceRaw.get() == sourceRaw) ++count;
        }
    }
    return count;
}

std::int64_t SqliteModelContext::transcriptCount(std::string_view sourceRaw) {
    auto count = storedSourceCount(sourceRaw);
    if (!count) {
        auto& query = sql_->recordCountOfSource;
        query.reset().bind(1, sourceRaw);
        count = query.step() ? query.integer(0) : 0;
        query.reset();
        sourceCounts_.emplace(std::string(sourceRaw), *count);
    }
    return withUnsaved(sourceRaw, *count);
}

std::optional<std::int64_t> SqliteModelContext::knownTranscriptCount(std::string_view sourceRaw) {
    const auto count = storedSourceCount(sourceRaw);
    if (count) return withUnsaved(sourceRaw, *count);
    // The source's index makes the count a read of its rows' entries only.
    if (schema_ == StoreSchema::current) return transcriptCount(sourceRaw);
    return std::nullopt;
}

void SqliteModelContext::keepStoredCount(const Snapshot& taken, std::string_view sourceRaw, std::int64_t stored) {
    const auto* snapshot = dynamic_cast<const SqliteSnapshot*>(&taken);
    if (!snapshot || snapshot->takenAtSave != saves_) return;
    if (storedSourceCount(sourceRaw) || snapshot->takenAtVersion != sourceCountsAtVersion_) return;
    sourceCounts_.emplace(std::string(sourceRaw), stored);
}

std::optional<WallTime> SqliteModelContext::latestTranscriptTimeBefore(WallTime bound) {
    const auto& table = *records_;
    std::optional<WallTime> latest;
    // The newest stored row the context has not deleted or changed; the
    // changed ones count below by their live values.
    auto& query = sql_->timesBefore;
    query.reset().bind(1, storedTime(bound));
    while (query.step()) {
        const auto id = Uuid::fromString(query.text(0));
        if (!id || table.deleted.contains(*id) || table.edited.contains(*id)) continue;
        latest = timeFromStored(query.integer(1));
        break;
    }
    query.reset();
    for (const auto* pending : {&table.inserted, &table.edited}) {
        for (const auto& [id, object] : *pending) {
            const WallTime created = object->createdAt.get();
            if (created < bound && (!latest || created > *latest)) latest = created;
        }
    }
    return latest;
}

void SqliteModelContext::forEachTranscript(const std::function<void(const TranscriptListing&)>& visit) {
    const auto& table = *records_;
    // The context's unsaved objects, in the same order, go between the stored rows.
    std::vector<RecordPtr> pending;
    for (const auto* changed : {&table.inserted, &table.edited}) {
        for (const auto& [id, object] : *changed) pending.push_back(object);
    }
    std::sort(pending.begin(), pending.end(), newerFirst);
    auto next = pending.begin();
    const auto visitObject = [&visit](const TranscriptRecord& record) {
        const auto& appName = record.appName.get();
        visit(TranscriptListing{record.id.get(), record.createdAt.get(), record.sourceRaw.get(), record.text.get(),
                                record.rawText.get(),
                                appName ? std::optional<std::string_view>(*appName) : std::nullopt});
    };
    auto& query = sql_->listing;
    query.reset();
    try {
        while (query.step()) {
            const auto id = Uuid::fromString(query.textView(0));
            if (!id || table.deleted.contains(*id) || table.edited.contains(*id)) continue;
            const WallTime created = timeFromStored(query.integer(1));
            for (; next != pending.end(); ++next) {
                const WallTime pendingTime = (*next)->createdAt.get();
                if (pendingTime < created || (pendingTime == created && !((*next)->id.get() < *id))) break;
                visitObject(**next);
            }
            visit(TranscriptListing{*id, created, query.textView(2), query.textView(3), query.textView(4),
                                    query.optionalTextView(5)});
        }
    } catch (...) {
        query.reset();
        throw;
    }
    query.reset();
    for (; next != pending.end(); ++next) visitObject(**next);
}

void SqliteModelContext::forEachStoredTally(const std::function<void(const TranscriptTally&)>& visit) {
    auto& query = sql_->tallies;
    query.reset();
    try {
        while (query.step()) visit(tallyFromRow(query));
    } catch (...) {
        query.reset();
        throw;
    }
    query.reset();
}

std::optional<TranscriptTally> SqliteModelContext::storedTally(const Uuid& id) {
    auto& query = sql_->tallyByID;
    query.reset().bind(1, id.uuidString());
    std::optional<TranscriptTally> tally;
    if (query.step()) tally = tallyFromRow(query);
    query.reset();
    return tally;
}

std::vector<ModelContext::TranscriptChange> SqliteModelContext::storedAsInserted() {
    std::vector<TranscriptChange> changes;
    auto& query = sql_->recordsNewestFirst;
    query.reset();
    try {
        while (query.step()) {
            auto object = materialize(*records_, query);
            if (!object) continue;  // deleted, not yet saved
            const Uuid id = object->id.get();
            // An object with unsaved edits: its row as stored.
            auto tally = records_->edited.contains(id) ? storedTally(id) : TranscriptTally::of(*object);
            changes.push_back({id, std::move(object), std::nullopt, std::move(tally)});
        }
    } catch (const StoreError&) {
        // Unreadable now: the pages get what was read.
    }
    query.reset();
    return changes;
}

ModelContext::EntryPtr SqliteModelContext::vocabularyEntry(const Uuid& id) {
    return fetchOne(*entries_, sql_->entryByID, id);
}

std::vector<ModelContext::EntryPtr> SqliteModelContext::vocabularyEntries() {
    return fetchSorted(*entries_, sql_->entriesOldestFirst, olderEntryFirst);
}

template <typename Object>
void SqliteModelContext::insertObject(StoreTable<Object>& table, SqliteStatement& byID,
                                      std::shared_ptr<Object> object) {
    const Uuid id = object->id;
    if (auto found = table.deleted.find(id); found != table.deleted.end() && found->second == object) {
        // Deleted but not yet saved: the row still exists, so it is kept, with any edits.
        table.deleted.erase(found);
        table.edited.emplace(id, std::move(object));
        return;
    }
    if (auto found = table.live.find(id); found != table.live.end()) {
        auto existing = found->second.object.lock();
        if (existing == object) return;
        if (existing || table.deleted.contains(id))
            throw StoreError(Code::duplicateID, "Another object with the id " + id.uuidString() + " exists.");
    }
    bool stored = false;
    try {
        byID.reset().bind(1, id.uuidString());
        stored = byID.step();
        byID.reset();
    } catch (const StoreError&) {
        // Unreadable now: the primary key still refuses a duplicate at save.
    }
    if (stored) throw StoreError(Code::duplicateID, "The store already holds the id " + id.uuidString() + ".");
    registerObject(table, object, id);
    table.inserted.emplace(id, std::move(object));
}

void SqliteModelContext::insert(RecordPtr record) {
    if (record) insertObject(*records_, sql_->recordByID, std::move(record));
}

void SqliteModelContext::insert(EntryPtr entry) {
    if (entry) insertObject(*entries_, sql_->entryByID, std::move(entry));
}

template <typename Object>
void SqliteModelContext::removeObject(StoreTable<Object>& table, const Object& object) {
    // The registered object under its id must be this one: another object with
    // the same id that the context does not hold is ignored.
    const auto found = table.live.find(object.id.get());
    if (found == table.live.end() || found->second.object.lock().get() != &object) return;
    const Uuid id = found->first;
    if (table.inserted.erase(id) > 0) {
        table.live.erase(found);  // never stored: simply forgotten
        return;
    }
    auto strong = found->second.object.lock();
    table.edited.erase(id);
    table.deleted.emplace(id, std::move(strong));
}

void SqliteModelContext::remove(const TranscriptRecord& record) { removeObject(*records_, record); }

void SqliteModelContext::remove(const VocabularyEntry& entry) { removeObject(*entries_, entry); }

bool SqliteModelContext::hasChanges() const {
    const auto pending = [](const auto& table) {
        return !table.inserted.empty() || !table.edited.empty() || !table.deleted.empty();
    };
    return pending(*records_) || pending(*entries_);
}

bool SqliteModelContext::heldForDeletion(const Uuid& id) const { return deletion_ && coveredByDeletion(id); }

void SqliteModelContext::writeTranscripts(TranscriptChanges& changes) {
    auto& table = *records_;
    for (const auto& [id, object] : table.deleted) {
        // The highest stored row stays until the deletion takes it, so that
        // rows saved meanwhile get higher rowids than the ones it deletes.
        if (heldForDeletion(id)) continue;
        auto before = storedTally(id);
        writes().deleteRecord.reset().bind(1, id.uuidString());
        writes().deleteRecord.run();
        if (before) changes.changes.push_back({id, nullptr, std::move(before), std::nullopt});
    }
    for (const auto& [id, object] : table.edited) {
        if (heldForDeletion(id)) continue;
        auto before = storedTally(id);
        auto after = TranscriptTally::of(*object);
        bindColumns(writes().updateRecord, id, *object, after);
        writes().updateRecord.run();
        // A row that is no longer stored was not written.
        if (before) changes.changes.push_back({id, object, std::move(before), std::move(after)});
    }
    for (const auto& [id, object] : table.inserted) {
        auto after = TranscriptTally::of(*object);
        bindColumns(writes().insertRecord, id, *object, after);
        writes().insertRecord.bind(14, rowidFloor_).run();
        changes.changes.push_back({id, object, std::nullopt, std::move(after)});
    }
}

void SqliteModelContext::writeEntries() {
    for (const auto& [id, object] : entries_->deleted) {
        writes().deleteEntry.reset().bind(1, id.uuidString());
        writes().deleteEntry.run();
    }
    for (const auto& [id, object] : entries_->edited) {
        bindColumns(writes().updateEntry, id, *object);
        writes().updateEntry.run();
    }
    for (const auto& [id, object] : entries_->inserted) {
        bindColumns(writes().insertEntry, id, *object);
        writes().insertEntry.run();
    }
}

template <typename Object, typename Kept>
void SqliteModelContext::forgetSaved(StoreTable<Object>& table, const Kept& kept) {
    std::erase_if(table.deleted, [&](const auto& item) {
        if (kept(item.first)) return false;
        table.live.erase(item.first);
        return true;
    });
    std::erase_if(table.edited, [&](const auto& item) { return !kept(item.first); });
    table.inserted.clear();
}

void SqliteModelContext::save() {
    if (!hasChanges()) return;
    if (beforeWrite_) beforeWrite_();
    // Nothing is tried on a file that cannot be written: the changes stay.
    if (refusal_) throw StoreError(Code::readOnly, *refusal_);
    // While the eraser writes, after waiting at most for its transaction
    // under way: on disk as it is made.
    const auto turn = turns_->save();
    if (deletion_) registerSavesDuringDeletion();
    write(true);
}

StoreError SqliteModelContext::refusedWrite(const StoreError& failure) const {
    if (file_.empty()) return StoreError(Code::writeFailed, failure.what());
    // Found by trying, so a full disk is told only when the disk is full.
    const StoreWriteRefusal why = probeStoreWrite(file_, failure.what());
    return StoreError(Code::writeFailed, failure.what(),
                      "the transcript store could not be written because " + why.cause + "; " + why.wayOut);
}

void SqliteModelContext::write(bool announce) {
    try {
        db_->execute("BEGIN IMMEDIATE", Code::writeFailed);
    } catch (const StoreError& error) {
        throw refusedWrite(error);
    }
    TranscriptChanges changes;
    // Words deleted or replaced stay readable in the log's older frames
    // until it is emptied.
    const bool replaced = !records_->deleted.empty() || !records_->edited.empty() || !entries_->deleted.empty() ||
                          !entries_->edited.empty();
    try {
        writeTranscripts(changes);
        writeEntries();
        db_->execute("COMMIT", Code::writeFailed);
    } catch (const StoreError& error) {
        // Nothing of this save reaches the file; the changes stay for the next one.
        try {
            db_->execute("ROLLBACK", Code::writeFailed);
        } catch (const StoreError&) {
            // Already rolled back by SQLite.
        }
        throw refusedWrite(error);
    }
    forgetSaved(*records_, [this](const Uuid& id) { return heldForDeletion(id); });
    forgetSaved(*entries_, [](const Uuid&) { return false; });
    if (replaced || (eraser_ && eraser_->compactionLeft())) emptyLogSoon();
    ++saves_;
    // Each source counted keeps its count by what this save wrote.
    for (auto& [sourceRaw, count] : sourceCounts_) {
        for (const auto& change : changes.changes) {
            if (change.before && change.before->sourceRaw == sourceRaw) --count;
            if (change.after && change.after->sourceRaw == sourceRaw) ++count;
        }
    }
    if (storedCount_) {
        for (const auto& change : changes.changes) {
            if (!change.before) ++*storedCount_;        // inserted
            else if (!change.after) --*storedCount_;    // a stored row deleted
        }
    }
    if (!announce) return;
    if (!changes.changes.empty()) notifyTranscriptChanges(changes);
    notifySaved();
}

}  // namespace talvero::detail
