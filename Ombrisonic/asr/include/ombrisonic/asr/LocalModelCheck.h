#pragma once
// What a version's model folder holds, judged on this computer alone: it
// never touches the network. For a version the registry maps to a public
// export, the files are checked against the export's pins (size and SHA-256,
// config.json by content); the hashes are read once per folder and the
// revision marker then records that they matched, as a finished download
// does. Other versions count as complete when their required files exist.
//
// Thread-safe; verify blocks while it hashes (run it off the user-interface
// thread) and holds the folder's RepositoryLock meanwhile.
#include "ombrisonic/asr/AsrModelVersion.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ombrisonic {

struct LocalModelState {
    enum class Kind {
        complete,    // loads with no download
        unverified,  // every file present with its pinned size, hashes not checked yet
        missing,     // a file is absent (never installed, or an unfinished download)
        damaged,     // a file is there but is not the pinned file
    };
    Kind kind = Kind::missing;
    std::vector<std::string> files;  // missing or damaged: their names, in the export's order
    std::string reason;              // damaged: what the first one does not match (for logs)
    bool operator==(const LocalModelState&) const = default;
};

namespace LocalModelCheck {

// Presence, sizes, config.json's content and the revision marker; reads no
// file's hash. `directory` is the version's folder (AsrModels::defaultCacheDirectory).
LocalModelState inspect(const std::filesystem::path& directory, AsrModelVersion version);

// inspect, and for an unverified folder the SHA-256 of each pinned file: when
// all match it writes the revision marker and gives complete, otherwise
// damaged naming the files. Never deletes anything.
LocalModelState verify(const std::filesystem::path& directory, AsrModelVersion version);

}  // namespace LocalModelCheck
}  // namespace ombrisonic
