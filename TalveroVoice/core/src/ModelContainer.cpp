#include "talvero/ModelContainer.h"

#include "AppLog.h"
#include "ErasureAsk.h"
#include "PrivateFiles.h"
#include "SqliteDatabase.h"
#include "SqliteErasure.h"
#include "SqliteModelContext.h"
#include "StoreRows.h"
#include "StoreWriteProbe.h"
#include "ombrisonic/foundation/Folders.h"
#include "platform/concurrency/BackgroundPriority.h"
#include "talvero/StoreError.h"

#include <sqlite3.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace talvero {

namespace {

using StoreCode = StoreError::Code;
using detail::SqliteDatabase;

// user_version holds major * 1,000,000 + minor * 1,000 + patch.
constexpr std::int64_t kStoreUserVersion = ModelContainer::kSchemaMajor * 1'000'000LL +
                                           ModelContainer::kSchemaMinor * 1'000LL + ModelContainer::kSchemaPatch;
static_assert(kStoreUserVersion == detail::kCurrentSchemaVersion);
// Earlier schemas, brought up to date when the file is opened for writing:
// the first, without word counts, and the one without PendingErasure.
constexpr std::int64_t kFirstUserVersion = detail::kFirstSchemaVersion;
constexpr std::int64_t kCountedUserVersion = detail::kCountedSchemaVersion;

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

// "Delete everything" asked and not yet carried out (SqliteErasure.h).
constexpr const char* kCreateErasure = "CREATE TABLE PendingErasure (rowsUpTo INTEGER);";

// From the first schema: the counts of every stored text, once.
constexpr const char* kAddWordCounts =
    "ALTER TABLE TranscriptRecord ADD COLUMN textWords INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE TranscriptRecord ADD COLUMN rawWords INTEGER NOT NULL DEFAULT 0;"
    "UPDATE TranscriptRecord SET textWords = talvero_count_words(text), rawWords = talvero_count_words(rawText);"
    "DROP INDEX TranscriptRecordByCreatedAt;";

constexpr const char* kSetUserVersion = "PRAGMA user_version = 1002000;";
static_assert(kStoreUserVersion == 1'002'000, "kSetUserVersion writes the version literally");

void createSchema(SqliteDatabase& db) {
    db.execute(kCreateTables, StoreCode::cannotOpen);
    db.execute(kCreateIndexes, StoreCode::cannotOpen);
    db.execute(kCreateErasure, StoreCode::cannotOpen);
    db.execute(kSetUserVersion, StoreCode::cannotOpen);
}

// From an earlier schema to the current one, inside the caller's transaction.
void upgradeSchema(SqliteDatabase& db, std::int64_t version) {
    if (version == kFirstUserVersion) {
        db.defineWordCount();
        db.execute(kAddWordCounts, StoreCode::cannotOpen);
        db.execute(kCreateIndexes, StoreCode::cannotOpen);
    }
    db.execute(kCreateErasure, StoreCode::cannotOpen);
    db.execute(kSetUserVersion, StoreCode::cannotOpen);
}

bool knownVersion(std::int64_t version) {
    return version == kStoreUserVersion || version == kCountedUserVersion || version == kFirstUserVersion;
}

StoreError storeCannotOpen(const std::string& reason) { return StoreError(StoreCode::cannotOpen, reason); }

// What an existing file says it is, read on a read-only connection, so an
// unusable file is never written to.
struct StoreFileFacts {
    std::int64_t version = 0;
    std::int64_t objects = 0;  // tables and indexes
    bool erasurePending = false;  // "Delete everything" asked, not carried out
    bool empty() const { return version == 0 && objects == 0; }
};

StoreFileFacts readFacts(SqliteDatabase& db) {
    StoreFileFacts facts{db.integer("PRAGMA user_version", StoreCode::cannotOpen),
                         db.integer("SELECT count(*) FROM sqlite_schema", StoreCode::cannotOpen)};
    if (facts.version == kStoreUserVersion) facts.erasurePending = detail::hasPendingErasure(db);
    return facts;
}

// Why a file with these facts is not a store this version can use, its
// integrity aside; nothing when it is (an empty database becomes the store).
std::optional<std::string> reasonUnusable(const StoreFileFacts& facts) {
    if (facts.version > kStoreUserVersion) return "it was written by a newer version of Talvero Vurer.";
    if (facts.empty()) return std::nullopt;
    // A file of an earlier schema is brought up to date when opened for writing.
    if (!knownVersion(facts.version)) return "it is not a transcript store of this version.";
    return std::nullopt;
}

// What a check stopped by the quit answers: neither passed nor damaged.
constexpr const char* kCheckStopped = "its check was stopped.";

// quick_check reads every page of the file, on a read-only connection of its own.
std::optional<std::string> reasonDamaged(const std::filesystem::path& file, std::stop_token stop = {}) {
    try {
        const auto opened = detail::openForReading(file);
        SqliteDatabase& db = *opened;
        db.stopWhen(stop);
        // Every page is read once: a small cache recycles its buffers instead
        // of allocating for each, which is quicker and leaves the allocator to
        // the threads that share it.
        db.execute("PRAGMA cache_size = 16", StoreCode::cannotOpen);
        try {
            if (db.texts("PRAGMA quick_check", StoreCode::cannotOpen) == "ok") return std::nullopt;
        } catch (const StoreError&) {
            // The check itself stopped at a malformed page, or at the quit.
            if (stop.stop_requested()) return kCheckStopped;
        }
    } catch (const StoreError&) {
        return "it could not be read.";
    }
    return "it is damaged.";
}

// The existing file on a read-only connection with its facts; throws
// StoreError(cannotOpen) with the reason when it cannot be used.
std::pair<std::unique_ptr<SqliteDatabase>, StoreFileFacts> openExistingReadOnly(const std::filesystem::path& file) {
    std::unique_ptr<SqliteDatabase> db;
    StoreFileFacts facts;
    try {
        db = detail::openForReading(file);
        facts = readFacts(*db);
    } catch (const StoreError&) {
        throw storeCannotOpen("it could not be read.");
    }
    if (auto reason = reasonUnusable(facts)) throw storeCannotOpen(*reason);
    return {std::move(db), facts};
}

// The file for reading and writing, its schema made when it is new.
std::unique_ptr<SqliteDatabase> openReadWrite(const std::filesystem::path& file) {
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
    // What a deletion or an edit frees is overwritten with zeros, whatever
    // SQLite was built with.
    db->execute("PRAGMA secure_delete = ON", StoreCode::cannotOpen);
    // A file SQLite could open only for reading: its BEGIN IMMEDIATE passes,
    // and only the first save would fail.
    if (sqlite3_db_readonly(db->handle(), "main") != 0) throw storeCannotOpen("it could be opened only for reading.");
    // Of this schema already: no write lock taken, so an eraser's
    // transaction under way is not waited for.
    if (db->integer("PRAGMA user_version", StoreCode::cannotOpen) == kStoreUserVersion) return db;
    db->execute("BEGIN IMMEDIATE", StoreCode::cannotOpen);
    try {
        // Read again under the write lock: another launch may have created it meanwhile.
        const auto version = db->integer("PRAGMA user_version", StoreCode::cannotOpen);
        if (version == 0) {
            createSchema(*db);
        } else if (version == kFirstUserVersion || version == kCountedUserVersion) {
            upgradeSchema(*db, version);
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

// The store's folder and files are the user's alone, also those an earlier
// version made with the umask's modes: a new file is made 0600 before SQLite
// opens it, and its log and shared-memory files take its mode.
void keepStoreFilesPrivate(const std::filesystem::path& file) {
    detail::makePrivateFolder(file.parent_path());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
    for (const char* suffix : {"", "-wal", "-shm", "-erasure", "-erasure-untold"}) {
        detail::keepPrivate(file.string() + suffix);
    }
}

// A log left with frames in it: the process that wrote it did not quit (a
// clean quit leaves none), so it may still hold what was deleted.
bool logLeftBehind(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file.string() + "-wal", error);
    return !error && size > 0;
}

// Why a store file that reads cannot be written, and the way out, in the
// user's words; found by trying, as the user's own writes would.
struct Unwritable {
    std::string cause;
    std::string wayOut;
};

Unwritable whyUnwritable(const std::filesystem::path& file, const std::string& failure);

std::string deletionDoneNotice() {
    return "The transcripts and recordings you deleted before Talvero Vurer last quit are now gone from this "
           "computer.";
}

// "Delete everything" asked before a kill or a quit, carried out now, before
// anything reads the rows it deletes. What to tell the user.
std::string finishPendingErasure(const std::filesystem::path& file) {
    try {
        // Before anything is deleted: a kill from here on leaves it to tell.
        detail::markErasureUntold(file);
        const auto db = detail::openErasingConnection(file);
        detail::moveErasureAskIn(*db, file);
        detail::carryOutErasure(*db, nullptr, {});
        applog::info("store: the deletion of every transcript asked before the last quit is done");
        return deletionDoneNotice();
    } catch (const StoreError& error) {
        // Tried again at the next start; the rows stay until then.
        applog::error(std::string("store: the deletion of every transcript asked before could not be done: ") +
                      error.what());
        // The cause found by trying, in the user's words; SQLite's went to the log.
        const Unwritable why = whyUnwritable(file, error.what());
        return "The transcripts you deleted before Talvero Vurer last quit could not be deleted yet: " + why.cause +
               ". Talvero Vurer tries again when it starts next; to have them deleted, " + why.wayOut +
               ", then quit Talvero Vurer and open it again.";
    }
}

std::unique_ptr<SqliteDatabase> openMemoryStore() {
    auto db = std::make_unique<SqliteDatabase>(std::filesystem::path(), SqliteDatabase::Mode::memory);
    createSchema(*db);
    return db;
}

std::string historyNotSavedMessage(const std::string& reason) {
    return "History is not being saved: the transcript store could not be opened because " + reason +
           " Nothing new is saved (a new dictation waits as a recording to transcribe again).";
}

// What every save is refused with while the store lives in memory: kept
// there, a change would look saved and be gone at quit.
std::string memoryRefusal(std::string reason) {
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return "the transcript store could not be opened because " + reason;
}

// Each save opens the file for writing again first: the way out alone
// lets the next one write it, without a restart.
Unwritable whyUnwritable(const std::filesystem::path& file, const std::string& failure) {
    const auto why = detail::probeStoreWrite(file, failure);
    return {why.cause, why.wayOut};
}

// What saves and deletions are refused with.
std::string refusalOf(const Unwritable& why) {
    return "the transcript store cannot be written because " + why.cause + "; " + why.wayOut;
}

std::string readOnlyMessage(const Unwritable& why) {
    return "History can be read but not changed: the transcript store cannot be written because " + why.cause +
           ". Nothing new is saved (a new dictation waits as a recording to transcribe again) and nothing is "
           "deleted until you " + why.wayOut + ".";
}

// The work a file read while it is checked waits for, on a thread of its
// own: the check, then (a file of an earlier schema) its upgrade, the word
// counts of every record of the first schema among it, in one transaction on
// a connection of its own, as openReadWrite does. Why the file cannot be
// used, or nothing.
std::optional<std::string> prepareForWriting(const std::filesystem::path& file, bool upgrade, std::stop_token stop) {
    if (auto damage = reasonDamaged(file, stop)) return damage;
    if (!upgrade) return std::nullopt;
    try {
        openReadWrite(file);
    } catch (const StoreError& error) {
        // Not damage: the file cannot be written, which the settling finds
        // again and then reads it only.
        applog::error(std::string("store: the file could not be brought up to date: ") + error.what());
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path storeDirectory() { return ombrisonic::applicationSupportDirectory() / "Talvero Vurer"; }

std::filesystem::path storeFilePath() { return storeDirectory() / "Vurer.store"; }

struct ModelContainer::Impl {
    std::filesystem::path file;
    bool persistent = false;
    std::optional<std::string> message;
    std::unique_ptr<detail::SqliteModelContext> context;
    // While set, the context reads the file read-only, unchecked; `check`,
    // once started, answers why it is damaged, or nothing. `upgrade`: the
    // file is of an earlier schema, brought up to date after the check
    // (`recount`: the first, whose word counts are written then).
    bool checkPending = false;
    bool upgrade = false;
    bool recount = false;
    // A "Delete everything" an earlier run left: carried out on the check's
    // thread after the check, while the context reads an empty store.
    bool erasing = false;
    std::shared_ptr<std::optional<std::string>> erasureOutcome = std::make_shared<std::optional<std::string>>();
    // The log a kill left, emptied once the file is writable.
    bool logLeft = false;
    std::optional<std::string> deletionNotice;
    std::optional<std::filesystem::file_time_type> deletionAskedAt;
    std::shared_future<std::optional<std::string>> check;
    std::stop_source stopCheck;
    // Shown read-only (the file's schema): written again only after a start.
    std::optional<detail::StoreSchema> readOnlySchema;

    ~Impl() {
        // The check's thread is waited for: it stops at its next page.
        stopCheck.request_stop();
    }

    std::shared_future<std::optional<std::string>> startCheck() {
        if (checkPending && !check.valid()) {
            check = std::async(std::launch::async, [file = file, upgrade = upgrade, erasing = erasing,
                                                    outcome = erasureOutcome, stop = stopCheck.get_token()] {
                        // Reads the whole file: the window's thread comes first.
                        platform::concurrency::useBackgroundPriority();
                        auto damage = prepareForWriting(file, upgrade, stop);
                        if (!damage && erasing) *outcome = finishPendingErasure(file);
                        return damage;
                    }).share();
        }
        return check;
    }

    void useMemory(const std::string& reason) {
        message = historyNotSavedMessage(reason);
        persistent = false;
        readOnlySchema.reset();
        if (context) {
            context->replaceDatabase(openMemoryStore(), {}, false);
        } else {
            context = std::make_unique<detail::SqliteModelContext>(openMemoryStore());
        }
        std::error_code status;
        if (!file.empty() && std::filesystem::exists(file, status)) context->keepErasureFor(file, reason);
        // Refused as a file shown read-only refuses them: nothing is shown as saved.
        context->refuseWrites(memoryRefusal(reason), detail::StoreSchema::current);
    }

    // The file reads but cannot be written (`failure`): its rows are shown
    // and every change is refused, said with the cause and the way out.
    // False when it cannot even be read that way.
    bool useReadOnly(const std::string& failure) {
        std::unique_ptr<SqliteDatabase> db;
        std::int64_t version = 0;
        try {
            db = detail::openForReading(file);
            version = db->integer("PRAGMA user_version", StoreCode::cannotOpen);
        } catch (const StoreError&) {
            return false;
        }
        const Unwritable why = whyUnwritable(file, failure);
        applog::error("store: read only, it cannot be written because " + why.cause);
        message = readOnlyMessage(why);
        persistent = false;
        const auto schema = detail::schemaOfVersion(version);
        if (context) {
            context->replaceDatabase(std::move(db), file, true);
        } else {
            context = std::make_unique<detail::SqliteModelContext>(std::move(db), file, schema);
        }
        context->refuseWrites(refusalOf(why), schema);
        readOnlySchema = schema;
        return true;
    }

    // In memory as the file could not be opened: the file opened for writing
    // again, as a start would open it; why it cannot be, or nothing. A
    // damaged file, and one whose "Delete everything" waits, are left to a start.
    std::optional<std::string> writeAgain() {
        std::optional<std::int64_t> version;
        try {
            if (detail::readErasureAsk(file)) return "a deletion waits for the next start";
            keepStoreFilesPrivate(file);
            std::error_code status;
            // Read since it was checked at the start: its rows stay the pages' own.
            const bool readOnly = readOnlySchema.has_value();
            if (std::filesystem::exists(file, status)) {
                // Unreadable: probed below. Not a store this version can use: as the start found it.
                StoreFileFacts facts = readFacts(*detail::openForReading(file));
                if (auto unusable = reasonUnusable(facts)) return unusable;
                if (facts.erasurePending) return "a deletion waits for the next start";
                if (!readOnly && !facts.empty() && reasonDamaged(file)) return "it is damaged";
                version = facts.version;
            } else if (status) {
                return "it could not be read";
            }
            // The pages read the file from now on; the read-only connection
            // goes first (it would leave the next one read-only too).
            if (readOnly) {
                context->closeForReopening();
                std::unique_ptr<SqliteDatabase> db;
                try {
                    db = openReadWrite(file);
                } catch (const StoreError&) {
                    try {
                        context->replaceDatabase(detail::openForReading(file), file, true);
                    } catch (const StoreError& unread) {
                        useMemory(unread.what());
                        return std::string(unread.what());
                    }
                    throw;
                }
                context->replaceDatabase(std::move(db), file, true);
            } else {
                context->replaceDatabase(openReadWrite(file), file, false);
            }
            persistent = true;
            message.reset();
            readOnlySchema.reset();
            if (logLeft) context->emptyLogSoon();
            if (version == kFirstUserVersion) context->notifyRecounted();
            applog::info("store: the file can be written again and is used");
            return std::nullopt;
        } catch (const StoreError& error) {
            // Still refused: every save says why now, and retrying is the way
            // out. No cause found (a file that is no store at all): as the start said.
            const auto why = detail::probeStoreWrite(file, error.what());
            if (!why.found && !readOnlySchema) return std::string(error.what());
            context->refuseWrites("the transcript store cannot be written because " + why.cause + "; " + why.wayOut,
                                  readOnlySchema.value_or(detail::StoreSchema::current));
            return std::string(error.what());
        }
    }

    // Not written (in memory, or read only): the file opened for writing
    // again; true when it is written now.
    bool writeAgainIfRefused() {
        if (persistent || file.empty() || checkPending) return persistent;
        const auto refused = writeAgain();
        if (refused) applog::error("store: still not writable: " + *refused);
        return !refused;
    }

    void settle() {
        if (!checkPending) return;
        std::optional<std::string> damage = startCheck().get();
        // Stopped by the quit: the file stays as it is, read-only (a save then fails).
        if (damage && *damage == kCheckStopped) return;
        checkPending = false;
        check = {};
        if (erasing && erasureOutcome->has_value()) deletionNotice = *erasureOutcome;
        if (!damage) {
            try {
                // After an erasure the rows left are read for the first time.
                context->replaceDatabase(openReadWrite(file), file, !erasing);
                persistent = true;
                if (logLeft) context->emptyLogSoon();
                // Figures read before the counts were written read them again.
                if (recount) context->notifyRecounted();
                return;
            } catch (const StoreError& error) {
                damage = error.what();
                // Rows an erasure left are not shown: they go at a start that can write.
                if (!erasing && useReadOnly(*damage)) return;
            }
        }
        useMemory(*damage);
    }
};

ModelContainer::ModelContainer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    Impl* own = impl_.get();
    // A file the start could not write (a full disk, a read-only file) is
    // tried again before each write: the way out needs no restart.
    own->context->setBeforeWrite([own] {
        own->settle();
        own->writeAgainIfRefused();
    });
    if (!impl_->checkPending) return;
    own->context->setWritableCheck([own] {
        return own->checkPending ? own->startCheck() : detail::StoreEraser::Writable{};
    });
}
ModelContainer::~ModelContainer() = default;

std::unique_ptr<ModelContainer> ModelContainer::open(const std::filesystem::path& storeFile, IntegrityCheck check) {
    auto impl = std::make_unique<Impl>();
    impl->file = storeFile;
    try {
        keepStoreFilesPrivate(storeFile);
        impl->logLeft = logLeftBehind(storeFile);
        try {
            detail::placeUnfinishedErasureAsk(storeFile);
        } catch (const StoreError&) {
            // Left for a start that can write beside the store.
        }
        // "Delete everything" asked beside the file and not yet moved into it.
        const bool askedBeside = detail::readErasureAsk(storeFile).has_value();
        if (askedBeside) impl->deletionAskedAt = detail::erasureAskTime(storeFile);
        std::error_code status;
        const bool exists = std::filesystem::exists(storeFile, status);
        if (status) throw storeCannotOpen("it could not be read.");
        bool readable = false;
        if (exists) {
            auto [readOnly, facts] = openExistingReadOnly(storeFile);
            // Read at once, unchecked; a file of the first schema reads
            // without word counts until they are written after the check. A
            // "Delete everything" a kill interrupted is carried out first, so
            // nothing shows what it deletes.
            const bool erasurePending = facts.erasurePending || askedBeside;
            if (!facts.empty() && check == IntegrityCheck::whileReading && erasurePending) {
                // The window reads an empty store until the deletion is done:
                // nothing it deletes shows, and the window waits for none of it.
                impl->context = std::make_unique<detail::SqliteModelContext>(openMemoryStore());
                impl->checkPending = true;
                impl->upgrade = true;
                impl->erasing = true;
                return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(impl)));
            }
            if (!facts.empty() && check == IntegrityCheck::whileReading && !erasurePending) {
                const bool first = facts.version == kFirstUserVersion;
                impl->context = std::make_unique<detail::SqliteModelContext>(
                    std::move(readOnly), storeFile, detail::schemaOfVersion(facts.version));
                impl->checkPending = true;
                impl->upgrade = facts.version != kStoreUserVersion;
                impl->recount = first;
                if (detail::erasureUntold(storeFile)) impl->deletionNotice = deletionDoneNotice();
                return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(impl)));
            }
            readOnly.reset();
            if (!facts.empty()) {
                if (auto damage = reasonDamaged(storeFile)) throw storeCannotOpen(*damage);
            }
            // Shown read-only if it cannot be written; never rows a deletion was asked for.
            readable = !facts.empty() && !erasurePending;
            if (erasurePending) {
                // Brought up to this schema first: an ask beside a file of an
                // earlier one is moved into its PendingErasure.
                openReadWrite(storeFile).reset();
                impl->deletionNotice = finishPendingErasure(storeFile);
            }
        }
        // Carried out by a start the user never read the outcome of.
        if (!impl->deletionNotice && detail::erasureUntold(storeFile)) impl->deletionNotice = deletionDoneNotice();
        std::unique_ptr<SqliteDatabase> db;
        try {
            db = openReadWrite(storeFile);
        } catch (const StoreError& error) {
            if (readable && impl->useReadOnly(error.what())) {
                return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(impl)));
            }
            throw;
        }
        impl->context = std::make_unique<detail::SqliteModelContext>(std::move(db), storeFile);
        impl->persistent = true;
        if (impl->logLeft) impl->context->emptyLogSoon();
    } catch (const StoreError& error) {
        impl->useMemory(error.what());
    }
    return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(impl)));
}

std::unique_ptr<ModelContainer> ModelContainer::inMemory() {
    auto impl = std::make_unique<Impl>();
    impl->context = std::make_unique<detail::SqliteModelContext>(openMemoryStore());
    return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(impl)));
}

ModelContext& ModelContainer::mainContext() { return *impl_->context; }

std::shared_future<std::optional<std::string>> ModelContainer::startIntegrityCheck() {
    if (impl_->checkPending) return impl_->startCheck();
    std::promise<std::optional<std::string>> none;
    none.set_value(std::nullopt);
    return none.get_future().share();
}

void ModelContainer::settleIntegrityCheck() { impl_->settle(); }

void ModelContainer::stopErasing() { impl_->context->stopErasing(); }

const std::optional<std::string>& ModelContainer::interruptedDeletionNotice() const { return impl_->deletionNotice; }

const std::optional<std::filesystem::file_time_type>& ModelContainer::interruptedDeletionAskedAt() const {
    return impl_->deletionAskedAt;
}

void ModelContainer::markInterruptedDeletionTold() {
    if (!impl_->file.empty()) detail::markErasureTold(impl_->file);
}

void ModelContainer::stopIntegrityCheck() { impl_->stopCheck.request_stop(); }

bool ModelContainer::isPersistent() {
    impl_->settle();
    return impl_->persistent;
}

const std::filesystem::path& ModelContainer::storeFile() const { return impl_->file; }

bool ModelContainer::writeAgain() {
    impl_->settle();
    return impl_->writeAgainIfRefused();
}

const std::optional<std::string>& ModelContainer::unsavedHistoryMessage() {
    impl_->settle();
    return impl_->message;
}

std::unique_ptr<ModelContainer> makeModelContainer(IntegrityCheck check) {
    std::filesystem::path file;
    try {
        file = storeFilePath();
    } catch (const std::runtime_error&) {
        auto container = ModelContainer::inMemory();
        container->impl_->message = historyNotSavedMessage("no data folder was found for it.");
        container->impl_->context->refuseWrites(memoryRefusal("no data folder was found for it."),
                                                detail::StoreSchema::current);
        return container;
    }
    return ModelContainer::open(file, check);
}

}  // namespace talvero
