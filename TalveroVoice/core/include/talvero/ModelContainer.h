#pragma once
// The persistent store of transcripts and vocabulary entries: one SQLite file
// "Talvero Vurer/Vurer.store" in the user's data folder, or, when that file
// cannot be opened, a store in memory that is lost at quit. Built once at
// launch and kept for the life of the process. Not thread-safe: main thread only.

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace talvero {

class ModelContext;
class ModelContainer;

// When an existing file's integrity check (SQLite's quick_check, which reads
// the whole file) runs: before open() returns, or later on a thread of its own
// (startIntegrityCheck()) while the store serves reads from the unchecked file
// and holds back every write until the check has passed. A file of the first
// schema gets its word counts at the same moment: before open() returns, or
// on that thread after the check.
enum class IntegrityCheck { beforeOpening, whileReading };

// The application's container at storeFilePath(); the in-memory store (with
// its message) when no data folder can be found. Throws StoreError only when
// not even the in-memory store can be made, which leaves nothing to run on.
std::unique_ptr<ModelContainer> makeModelContainer(IntegrityCheck check = IntegrityCheck::beforeOpening);

// The store's folder: "Talvero Vurer" in the data folder ($XDG_DATA_HOME or
// ~/.local/share). Not created here. Throws std::runtime_error without a home folder.
std::filesystem::path storeDirectory();
// "Vurer.store" in storeDirectory().
std::filesystem::path storeFilePath();

class ModelContainer {
public:
    // The schema version written to the file: 1.2.0 (word counts kept with
    // each record, and a "Delete everything" not yet carried out). A file of
    // 1.0.0 or 1.1.0 is brought up to it before its first write; until then
    // one of 1.0.0 reads with no word counts (their tallies read 0 words;
    // ModelContext::Snapshot::storesWordCounts says so), and the recount
    // observers (ModelContext::observeRecount) are told once they are written.
    static constexpr int kSchemaMajor = 1, kSchemaMinor = 2, kSchemaPatch = 0;

    // Opens or creates the store file at `storeFile` (its folder is created
    // when missing; the folder and the files are made the user's alone,
    // 0700 and 0600, also when an earlier version left them open). A
    // "Delete everything" a kill interrupted is carried out before it
    // returns (after the integrity check), and a log a kill left is emptied
    // once the file is writable, so nothing deleted stays. Never throws: a
    // file that reads but cannot be written (a full disk, a read-only file or
    // folder) is shown read-only, every change refused (StoreError(readOnly),
    // naming the cause and the way out) and unsavedHistoryMessage() set,
    // unless a deletion was asked of it (then as below); a file that cannot
    // be opened (damaged, unreadable, a newer or unknown schema, no folder)
    // gives the in-memory store with unsavedHistoryMessage() set. Either file
    // is left exactly as it was. Throws only as inMemory() does. With IntegrityCheck::whileReading,
    // a damaged file is found (and the store moves to memory) when the check
    // is settled; until then reads come from the file, read-only.
    static std::unique_ptr<ModelContainer> open(const std::filesystem::path& storeFile,
                                                IntegrityCheck check = IntegrityCheck::beforeOpening);
    // A store in memory only, with no message (tests, previews). Throws
    // StoreError(cannotOpen) when SQLite cannot make it.
    static std::unique_ptr<ModelContainer> inMemory();

    ~ModelContainer();
    ModelContainer(const ModelContainer&) = delete;
    ModelContainer& operator=(const ModelContainer&) = delete;

    // The one context; lives as long as the container. Changes not saved
    // when the container is destroyed are lost: save at quit.
    ModelContext& mainContext();

    // Starts the integrity check open() left for later, on a thread of its
    // own, followed there by the word counts of a file of the first schema
    // (one transaction on a connection of its own); its answer (why the file
    // cannot be used, or nothing) is ready at once when there is none to
    // run. Any thread may wait on its copy.
    std::shared_future<std::optional<std::string>> startIntegrityCheck();
    // Waits for the integrity check (starting it when it has not started) and
    // acts on its answer: a file that passed becomes writable, a damaged one
    // gives way to the in-memory store (its objects are forgotten and the
    // save observers told, so pages read again). Saves and
    // deleteAllTranscripts settle it first on their own.
    void settleIntegrityCheck();

    // For the user, when open() carried out a "Delete everything" that an
    // earlier run was ended before finishing (or could not): what became of it.
    // With IntegrityCheck::whileReading it is carried out after the check,
    // off the caller's thread (the context reads an empty store meanwhile):
    // known once settleIntegrityCheck has returned.
    // It stays to tell at every start until markInterruptedDeletionTold (the
    // user closed it), also when a kill came before the user read it.
    const std::optional<std::string>& interruptedDeletionNotice() const;
    void markInterruptedDeletionTold();
    // When that deletion was asked, if its ask was still beside the file:
    // what was kept before then (recordings) goes with it.
    const std::optional<std::filesystem::file_time_type>& interruptedDeletionAskedAt() const;
    // Quitting: a "Delete everything" under way stops at its next statement
    // (the next start carries it out), and no other erasure starts. Saves
    // still go to the file.
    void stopErasing();
    // Quitting, after the last save: the integrity check stops at its next
    // page; the file stays unchecked and read-only.
    void stopIntegrityCheck();

    // True when records are written to the store file. Settles the check first.
    bool isPersistent();
    // In memory as the file could not be opened but for damage (a full disk
    // at the start, freed since), or shown read-only (a read-only file made
    // writable since): opens it for writing as open() would, and true when
    // it now is written (the message goes; from memory the save observers
    // are told). A damaged file and one whose "Delete everything" waits are
    // left to the next start. Still refused, every save is refused with the
    // cause found now and its way out. True at once when the store is
    // persistent. Every write of the store's context does this first.
    bool writeAgain();
    // The file the store was asked to open; empty for inMemory().
    const std::filesystem::path& storeFile() const;
    // For the user when the file could not be opened ("History is not being
    // saved...") or only read ("History can be read but not changed...",
    // with the cause and the way out); nothing when the store is persistent
    // or was made in memory on purpose. Settles the check first.
    const std::optional<std::string>& unsavedHistoryMessage();

private:
    friend std::unique_ptr<ModelContainer> makeModelContainer(IntegrityCheck check);
    struct Impl;
    explicit ModelContainer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvero
