#pragma once
// The files of a public export against their pins. The file checks give why
// a file is not the pinned one, or "" when it is.
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/foundation/PublicModelExports.h"
#include "ombrisonic/foundation/Repo.h"

#include <filesystem>
#include <string>

namespace ombrisonic::pincheck {

// Type, size and (config.json) content; reads no hash.
std::string quickMismatch(const std::filesystem::path& file, const PublicModelExports::PinnedFile& pin);
// quickMismatch, then the SHA-256 of the file's bytes.
std::string fullMismatch(const std::filesystem::path& file, const PublicModelExports::PinnedFile& pin);

// Every pinned file of `repo` in its `folder` by quickMismatch: damaged wins
// over missing; complete says nothing of hashes.
LocalModelState quickState(const std::filesystem::path& folder, Repo repo);

// Every pinned file by fullMismatch, skipping the hash of a file whose
// recorded identity still holds unless `everyFile`. Records the identities
// of the files that match (and only those), and when all do, writes the
// revision marker. Holds the folder's RepositoryLock; never deletes anything.
LocalModelState verifyFolder(const std::filesystem::path& folder, Repo repo, bool everyFile);

// The revision marker is there and every pinned file's identity is the one
// recorded when its hash last matched.
bool recordedAsTheyAre(const std::filesystem::path& folder, Repo repo);

}  // namespace ombrisonic::pincheck
