#include "ErasureAsk.h"

#include "ChangeRefusal.h"
#include "StoreWriteProbe.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace talvero::detail {

namespace {

using Code = StoreError::Code;

[[noreturn]] void failed(const std::string& what) {
    throw StoreError(Code::writeFailed, what + " (" + std::strerror(errno) + ")");
}

// The ask could not be put beside the store: why, in the user's words with
// the way out (StoreError::reason); the system's words for the log only.
[[noreturn]] void notAsked(const std::filesystem::path& store) {
    const int error = errno;
    const std::string logged = std::string("the deletion could not be asked (") + std::strerror(error) + ")";
    const std::filesystem::path folder = store.parent_path();
    StoreWriteRefusal why;
    if (auto refused = refusalOfChange(folder, true, error)) {
        why = {refused->cause, refused->wayOut};
    } else {
        why = probeStoreWrite(store, logged);
    }
    throw StoreError(Code::writeFailed, logged,
                     "the transcript store could not be written because " + why.cause + "; " + why.wayOut);
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) failed("the store's folder could not be opened");
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) failed("the store's folder could not be synced");
}

}  // namespace

std::filesystem::path erasureAskFile(const std::filesystem::path& store) { return store.string() + "-erasure"; }

namespace {

// Where the ask is written before it is renamed into place.
std::filesystem::path freshAskFile(const std::filesystem::path& store) { return erasureAskFile(store).string() + ".new"; }

}  // namespace

void writeErasureAsk(const std::filesystem::path& store, std::int64_t rowsUpTo) {
    const std::filesystem::path file = erasureAskFile(store);
    const std::filesystem::path fresh = freshAskFile(store);
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) notAsked(store);
    const std::string text = std::to_string(rowsUpTo) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(fresh.c_str(), file.c_str()) != 0) {
        const int saved = errno;
        ::unlink(fresh.c_str());
        errno = saved;
        notAsked(store);
    }
    syncFolder(store.parent_path());
}

void placeUnfinishedErasureAsk(const std::filesystem::path& store) {
    std::ifstream in(freshAskFile(store));
    if (!in) return;
    std::string text;
    const bool wholeLine = static_cast<bool>(std::getline(in, text)) && !in.eof();
    in.close();
    std::int64_t bound = INT64_MAX;
    std::int64_t written = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), written);
    if (wholeLine && error == std::errc() && end == text.data() + text.size()) bound = written;
    // A later ask gives the higher bound; one already in place may be higher still.
    if (const auto placed = readErasureAsk(store)) bound = std::max(bound, *placed);
    writeErasureAsk(store, bound);
}

std::optional<std::int64_t> readErasureAsk(const std::filesystem::path& store) {
    std::ifstream in(erasureAskFile(store));
    if (!in) return std::nullopt;
    std::string text;
    std::getline(in, text);
    std::int64_t bound = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bound);
    // Renamed into place whole, so never cut short; anything else asks for every row.
    if (error != std::errc() || end == text.data()) return INT64_MAX;
    return bound;
}

void moveErasureAskIn(SqliteDatabase& db, const std::filesystem::path& store) {
    const auto asked = readErasureAsk(store);
    if (!asked) return;
    // Synced with its commit, whatever the connection's setting: the ask's
    // own file goes after it.
    db.execute("PRAGMA synchronous = FULL", Code::writeFailed);
    struct Restore {
        SqliteDatabase& db;
        ~Restore() {
            try {
                db.execute("PRAGMA synchronous = NORMAL", Code::writeFailed);
            } catch (const StoreError&) {
                // Only slower.
            }
        }
    } restore{db};
    try {
        db.execute("BEGIN IMMEDIATE", Code::writeFailed);
    } catch (const StoreError& error) {
        throw StoreError(Code::writeFailed, error.what());
    }
    try {
        // The rows of an ask already in the file may be gone (NULL): only the
        // compaction was left, and this ask's rows go first.
        std::int64_t bound = *asked;
        {
            SqliteStatement query(db, "SELECT rowsUpTo FROM PendingErasure WHERE rowsUpTo IS NOT NULL LIMIT 1",
                                  Code::writeFailed);
            if (query.step()) bound = std::max(bound, query.integer(0));
        }
        db.execute("DELETE FROM PendingErasure", Code::writeFailed);
        SqliteStatement insert(db, "INSERT INTO PendingErasure (rowsUpTo) VALUES (?1)", Code::writeFailed);
        insert.reset().bind(1, bound).run();
        db.execute("COMMIT", Code::writeFailed);
    } catch (const StoreError& error) {
        try {
            db.execute("ROLLBACK", Code::writeFailed);
        } catch (const StoreError&) {
            // SQLite rolled it back already.
        }
        throw StoreError(Code::writeFailed, error.what());
    }
    // In the file now, synced with its commit: the ask's own file may go.
    if (::unlink(erasureAskFile(store).c_str()) != 0 && errno != ENOENT) failed("the deletion's ask could not be removed");
}

std::optional<std::filesystem::file_time_type> erasureAskTime(const std::filesystem::path& store) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(erasureAskFile(store), error);
    if (error) return std::nullopt;
    return time;
}

namespace {

std::filesystem::path untoldFile(const std::filesystem::path& store) {
    return store.string() + "-erasure-untold";
}

}  // namespace

void markErasureUntold(const std::filesystem::path& store) {
    const std::filesystem::path file = untoldFile(store);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) failed("the deletion's outcome could not be kept");
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) failed("the deletion's outcome could not be kept");
    syncFolder(store.parent_path());
}

bool erasureUntold(const std::filesystem::path& store) {
    std::error_code error;
    return std::filesystem::exists(untoldFile(store), error);
}

void markErasureTold(const std::filesystem::path& store) { ::unlink(untoldFile(store).c_str()); }

}  // namespace talvero::detail
