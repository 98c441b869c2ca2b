#include "talvero/ModelContainer.h"

#include "SqliteDatabase.h"
#include "SqliteModelContext.h"
#include "ombrisonic/foundation/Folders.h"
#include "talvero/StoreError.h"

#include <system_error>
#include <utility>

namespace talvero {

namespace {

using StoreCode = StoreError::Code;
using detail::SqliteDatabase;

// user_version holds major * 1,000,000 + minor * 1,000 + patch.
constexpr std::int64_t kStoreUserVersion = ModelContainer::kSchemaMajor * 1'000'000LL +
                                           ModelContainer::kSchemaMinor * 1'000LL + ModelContainer::kSchemaPatch;
// The first schema, without word counts; opened files of it are brought up to date.
constexpr std::int64_t kFirstUserVersion = 1'000'000;

// The word counts let the usage figures be read from one narrow index (its
// columns are all they need) instead of every text; sourceRaw is indexed for
// the notes list.
constexpr const char* kCreateIndexes =
    "CREATE INDEX TranscriptRecordTally ON TranscriptRecord"
    " (createdAt, textWords, rawWords, duration, sourceRaw, language, appName);"
    "CREATE INDEX TranscriptRecordBySource ON TranscriptRecord (sourceRaw, createdAt);";

constexpr const char* kCreateTables =
    "CREATE TABLE TranscriptRecord ("
    " id TEXT PRIMARY KEY NOT NULL, rawText TEXT NOT NULL, text TEXT NOT NULL, createdAt INTEGER NOT NULL,"
    " duration REAL NOT NULL, language TEXT NOT NULL, modelID TEXT NOT NULL, sourceRaw TEXT NOT NULL,"
    " appName TEXT, isFavorite INTEGER NOT NULL, notes TEXT,"
    " textWords INTEGER NOT NULL DEFAULT 0, rawWords INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE VocabularyEntry ("
    " id TEXT PRIMARY KEY NOT NULL, term TEXT NOT NULL, replacement TEXT NOT NULL, isEnabled INTEGER NOT NULL,"
    " createdAt INTEGER NOT NULL);";

// From the first schema: the counts of every stored text, once.
constexpr const char* kAddWordCounts =
    "ALTER TABLE TranscriptRecord ADD COLUMN textWords INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE TranscriptRecord ADD COLUMN rawWords INTEGER NOT NULL DEFAULT 0;"
    "UPDATE TranscriptRecord SET textWords = talvero_count_words(text), rawWords = talvero_count_words(rawText);"
    "DROP INDEX TranscriptRecordByCreatedAt;";

constexpr const char* kSetUserVersion = "PRAGMA user_version = 1001000;";
static_assert(kStoreUserVersion == 1'001'000, "kSetUserVersion writes the version literally");

void createSchema(SqliteDatabase& db) {
    db.execute(kCreateTables, StoreCode::cannotOpen);
    db.execute(kCreateIndexes, StoreCode::cannotOpen);
    db.execute(kSetUserVersion, StoreCode::cannotOpen);
}

void addWordCounts(SqliteDatabase& db) {
    db.defineWordCount();
    db.execute(kAddWordCounts, StoreCode::cannotOpen);
    db.execute(kCreateIndexes, StoreCode::cannotOpen);
    db.execute(kSetUserVersion, StoreCode::cannotOpen);
}

StoreError storeCannotOpen(const std::string& reason) { return StoreError(StoreCode::cannotOpen, reason); }

// Why an existing file is not a store this version can use, or nothing when
// it is. Read on a read-only connection, so an unusable file is never written to.
std::optional<std::string> reasonStoreUnusable(const std::filesystem::path& file) {
    const auto known = [](std::int64_t version) { return version == kStoreUserVersion || version == kFirstUserVersion; };
    std::int64_t version = 0, objects = 0;
    std::string integrity;
    try {
        SqliteDatabase db(file, SqliteDatabase::Mode::readOnly);
        version = db.integer("PRAGMA user_version", StoreCode::cannotOpen);
        objects = db.integer("SELECT count(*) FROM sqlite_schema", StoreCode::cannotOpen);
        if (known(version)) {
            try {
                integrity = db.texts("PRAGMA quick_check", StoreCode::cannotOpen);
            } catch (const StoreError&) {
                // The check itself stopped at a malformed page.
                return "it is damaged.";
            }
        }
    } catch (const StoreError&) {
        return "it could not be read.";
    }
    if (version > kStoreUserVersion) return "it was written by a newer version of Talvero Vurer.";
    if (version == 0 && objects == 0) return std::nullopt;  // an empty database becomes the store
    if (!known(version)) return "it is not a transcript store of this version.";
    if (integrity != "ok") return "it is damaged.";
    return std::nullopt;
}

std::unique_ptr<SqliteDatabase> openStoreFile(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::error_code status;
    if (std::filesystem::exists(file, status)) {
        if (auto reason = reasonStoreUnusable(file)) throw storeCannotOpen(*reason);
    } else if (status) {
        throw storeCannotOpen("it could not be read.");
    }
    std::unique_ptr<SqliteDatabase> db;
    try {
        db = std::make_unique<SqliteDatabase>(file, SqliteDatabase::Mode::readWriteCreate);
    } catch (const StoreError&) {
        throw storeCannotOpen("it could not be created.");
    }
    // WAL with a full sync on every commit: a crash keeps every saved record.
    if (db->texts("PRAGMA journal_mode = WAL", StoreCode::cannotOpen) != "wal")
        throw storeCannotOpen("its journal could not be set up.");
    db->execute("PRAGMA synchronous = FULL", StoreCode::cannotOpen);
    db->execute("BEGIN IMMEDIATE", StoreCode::cannotOpen);
    try {
        // Read again under the write lock: another launch may have created it meanwhile.
        const auto version = db->integer("PRAGMA user_version", StoreCode::cannotOpen);
        if (version == 0) {
            createSchema(*db);
        } else if (version == kFirstUserVersion) {
            addWordCounts(*db);
        } else if (version != kStoreUserVersion) {
            throw storeCannotOpen("it is not a transcript store of this version.");
        }
        db->execute("COMMIT", StoreCode::cannotOpen);
    } catch (const StoreError&) {
        db->execute("ROLLBACK", StoreCode::cannotOpen);
        throw;
    }
    return db;
}

std::unique_ptr<SqliteDatabase> openMemoryStore() {
    auto db = std::make_unique<SqliteDatabase>(std::filesystem::path(), SqliteDatabase::Mode::memory);
    createSchema(*db);
    return db;
}

std::string historyNotSavedMessage(const std::string& reason) {
    return "History is not being saved: the transcript store could not be opened because " + reason +
           " New transcripts are kept only until Talvero Vurer quits.";
}

}  // namespace

std::filesystem::path storeDirectory() { return ombrisonic::applicationSupportDirectory() / "Talvero Vurer"; }

std::filesystem::path storeFilePath() { return storeDirectory() / "Vurer.store"; }

struct ModelContainer::Impl {
    std::filesystem::path file;
    bool persistent = false;
    std::optional<std::string> message;
    std::unique_ptr<detail::SqliteModelContext> context;
};

ModelContainer::ModelContainer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ModelContainer::~ModelContainer() = default;

std::unique_ptr<ModelContainer> ModelContainer::open(const std::filesystem::path& storeFile) {
    auto impl = std::make_unique<Impl>();
    impl->file = storeFile;
    try {
        impl->context = std::make_unique<detail::SqliteModelContext>(openStoreFile(storeFile), storeFile);
        impl->persistent = true;
    } catch (const StoreError& error) {
        impl->message = historyNotSavedMessage(error.what());
        impl->context = std::make_unique<detail::SqliteModelContext>(openMemoryStore());
    }
    return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(impl)));
}

std::unique_ptr<ModelContainer> ModelContainer::inMemory() {
    auto impl = std::make_unique<Impl>();
    impl->context = std::make_unique<detail::SqliteModelContext>(openMemoryStore());
    return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(impl)));
}

ModelContext& ModelContainer::mainContext() { return *impl_->context; }

bool ModelContainer::isPersistent() const { return impl_->persistent; }

const std::filesystem::path& ModelContainer::storeFile() const { return impl_->file; }

const std::optional<std::string>& ModelContainer::unsavedHistoryMessage() const { return impl_->message; }

std::unique_ptr<ModelContainer> makeModelContainer() {
    std::filesystem::path file;
    try {
        file = storeFilePath();
    } catch (const std::runtime_error&) {
        auto container = ModelContainer::inMemory();
        container->impl_->message = historyNotSavedMessage("no data folder was found for it.");
        return container;
    }
    return ModelContainer::open(file);
}

}  // namespace talvero
