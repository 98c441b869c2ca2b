#pragma once
// What a version's model folder holds, judged on this computer alone: it
// never touches the network. For a version the registry maps to a public
// export, the files are checked against the export's pins (size and SHA-256,
// config.json by content). A hash is read once per file: the revision marker
// and the record of each file's identity (VerifiedFiles) then say that it
// matched, and a file whose identity changed since (written, replaced, a link
// pointed elsewhere) is hashed again. Other versions count as complete when
// their required files exist.
//
// Thread-safe; verify blocks while it hashes (run it off the user-interface
// thread) and holds the folder's RepositoryLock meanwhile.
#include "ombrisonic/asr/AsrModelVersion.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ombrisonic {

struct LocalModelState {
    enum class Kind {
        complete,    // loads with no download
        unverified,  // every file present with its pinned size; a hash is not checked yet or a file changed since
        missing,     // a file is absent (never installed, or an unfinished download)
        damaged,     // a file is there but is not the pinned file
    };
    Kind kind = Kind::missing;
    std::vector<std::string> files;  // missing or damaged: their names, in the export's order
    std::string reason;              // damaged: what the first one does not match (for logs)
    bool operator==(const LocalModelState&) const = default;
};

// How far a check has hashed: bytes so far of all the bytes it hashes, and
// the file it is reading. Called on the checking thread.
using CheckProgress = std::function<void(std::int64_t hashed, std::int64_t total, const std::string& file)>;

namespace LocalModelCheck {

// Presence, sizes, config.json's content, the revision marker and each
// file's recorded identity; reads no file's hash. `directory` is the
// version's folder (AsrModels::defaultCacheDirectory).
LocalModelState inspect(const std::filesystem::path& directory, AsrModelVersion version);

// inspect, and for an unverified folder the SHA-256 of each pinned file not
// recorded as it is now: when all match it records them, writes the revision
// marker and gives complete, otherwise damaged naming the files (their
// records dropped, so nothing trusts them later). Never deletes anything.
// `stop` ends the hashing with platform::CancellationError, recording nothing.
LocalModelState verify(const std::filesystem::path& directory, AsrModelVersion version,
                       const CheckProgress& progress = {}, std::stop_token stop = {});

// verify with every file hashed, recorded or not: for a folder whose files
// passed their checks but would not load (a file changed with its identity
// kept). Other versions: inspect.
LocalModelState recheck(const std::filesystem::path& directory, AsrModelVersion version);

// The scale AsrModels::download reports a version with pinned files on:
// fetching runs from 0 to kFetchedShare, the hash check of the fetched
// files takes the rest, and 1 means the model is usable.
inline constexpr double kFetchedShare = 0.9;

// Where a download of the version would start on that scale, from the bytes
// of its pinned files already on disk (whole, or what a ".partial" holds):
// nothing when there is none, or for a version without pins. Reads no hash.
std::optional<double> resumedProgress(const std::filesystem::path& directory, AsrModelVersion version);

}  // namespace LocalModelCheck
}  // namespace ombrisonic
