#pragma once
// The files of a public export against their pins. The file checks give why
// a file is not the pinned one, or "" when it is.
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/foundation/PublicModelExports.h"
#include "ombrisonic/foundation/Repo.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

namespace ombrisonic::pincheck {

// Type, size and (config.json) content; reads no hash.
std::string quickMismatch(const std::filesystem::path& file, const PublicModelExports::PinnedFile& pin);
// quickMismatch, then the SHA-256 of the file's bytes (`hashed` after each
// block read; platform::CancellationError when `stop` fires between blocks).
std::string fullMismatch(const std::filesystem::path& file, const PublicModelExports::PinnedFile& pin,
                         const std::function<void(std::int64_t hashed)>& hashed = {}, std::stop_token stop = {});

// Every pinned file of `repo` in its `folder` by quickMismatch: damaged wins
// over missing; complete says nothing of hashes.
LocalModelState quickState(const std::filesystem::path& folder, Repo repo);

// Every pinned file by fullMismatch, skipping the hash of a file whose
// recorded identity still holds unless `everyFile`. Records the identities
// of the files that match (and only those), and when all do, writes the
// revision marker. Holds the folder's RepositoryLock; never deletes anything.
// `stop` ends it with platform::CancellationError before anything is recorded.
LocalModelState verifyFolder(const std::filesystem::path& folder, Repo repo, bool everyFile,
                             const CheckProgress& progress = {}, std::stop_token stop = {});

// The pinned files' bytes on disk (whole files of the pinned size, else what
// their ".partial" holds, at most the pinned size) and the pinned sizes' sum.
struct DownloadedBytes {
    std::int64_t present = 0;
    std::int64_t total = 0;
};
DownloadedBytes downloadedBytes(const std::filesystem::path& folder, Repo repo);

// The revision marker is there and every pinned file's identity is the one
// recorded when its hash last matched.
bool recordedAsTheyAre(const std::filesystem::path& folder, Repo repo);

}  // namespace ombrisonic::pincheck
