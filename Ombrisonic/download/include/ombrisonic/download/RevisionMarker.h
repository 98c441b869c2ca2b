#pragma once
// Keeping a repository folder consistent with one hub revision: the revision
// marker ".ombrisonic-revision" and the adoption of an unmarked folder by
// verifying its files against a listing. Run on the caller's thread; callers
// hold the folder's RepositoryLock.

#include "ombrisonic/download/RemoteFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace ombrisonic::DownloadUtils {

inline constexpr const char* kRevisionMarkerName = ".ombrisonic-revision";

// Whether `folder` holds `revision`: its trimmed marker text equals it, or it
// has no readable marker and the revision is "main".
bool folderHoldsRevision(const std::filesystem::path& folder, const std::string& revision);

// Records that the existing `folder` holds the pinned `revision` (its files
// were verified): writes the marker atomically. Throws on a write failure.
void writeMarker(const std::filesystem::path& folder, const std::string& revision);

// Keeps a folder that holds the revision; otherwise deletes it, creates it
// again and, for a pinned revision, writes the marker atomically.
// Throws std::filesystem::filesystem_error.
void ensureRevisionMarker(const std::filesystem::path& folder, const std::string& revision);

struct CacheInventory {
    std::set<std::string> bundles;  // ".mlmodelc" folders; "" for the folder itself
    std::set<std::string> files;    // regular files outside bundles, less download leftovers
    bool operator==(const CacheInventory&) const = default;
};

// Present only for an existing, unmarked folder and a pinned revision.
std::optional<CacheInventory> localCacheInventory(const std::filesystem::path& folder, const std::string& revision);

// For an unmarked folder at a pinned revision: removes every local file that
// the listing does not name or that fails its size and hash check (with the
// leftovers of unfinished downloads), then writes the marker. `stop` ends the
// hashing with platform::CancellationError before anything is removed.
void adoptUnmarkedCache(const std::filesystem::path& folder, const std::string& revision,
                        const std::vector<RemoteFile>& files, const std::optional<std::string>& subfolder,
                        std::stop_token stop = {});

// Regular file (links not followed) of the listed size (when >= 0) whose
// digest equals the content id; false for anything unusable.
// platform::CancellationError when `stop` fires while it hashes.
bool localFileMatches(int64_t listedSize, const std::optional<RemoteFile::ContentID>& contentID,
                      const std::filesystem::path& file, std::stop_token stop = {});

// Bytes of one file hashed so far, after each read. Called on the hashing thread.
using HashProgress = std::function<void(int64_t bytesHashed)>;

// Lower-case hexadecimal SHA-256 of the file's bytes, read in 1 MiB blocks.
// Between blocks `stop` ends it with platform::CancellationError.
std::string fileSHA256Hex(const std::filesystem::path& file, const HashProgress& progress = {},
                          std::stop_token stop = {});
// Lower-case hexadecimal Git blob id: SHA-1 of "blob <size>\0" and the bytes.
std::string gitBlobSHA1Hex(const std::filesystem::path& file, int64_t size, std::stop_token stop = {});

}  // namespace ombrisonic::DownloadUtils
