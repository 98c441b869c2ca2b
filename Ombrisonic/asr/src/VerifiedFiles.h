#pragma once
// What each pinned file of a model folder was when its hash last matched,
// kept beside the revision marker in ".ombrisonic-verified", so that a file
// nobody touched since is not hashed again while one that was written,
// replaced or re-linked is. The identity is what any such change moves:
// device, inode, size, modification and status-change times (nanoseconds),
// of the entry itself and, for a symbolic link, of what it points at.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace ombrisonic::verified {

inline constexpr const char* kRecordName = ".ombrisonic-verified";

struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // ns since the epoch
    std::int64_t changed = 0;   // ns since the epoch
    bool operator==(const Stamp&) const = default;
};

struct FileIdentity {
    Stamp entry;   // the directory entry, links not followed
    Stamp target;  // what a read opens (the entry itself for a plain file)
    bool operator==(const FileIdentity&) const = default;
};

// Nothing when the entry or the file it leads to cannot be read.
std::optional<FileIdentity> identityOf(const std::filesystem::path& file);

using Identities = std::map<std::string, FileIdentity>;  // by file name in the folder

// The identities recorded for `revision`; empty when there is no record, it
// cannot be read or it was made for another revision.
Identities read(const std::filesystem::path& folder, const std::string& revision);

// Replaces the record atomically. Throws std::filesystem::filesystem_error.
void write(const std::filesystem::path& folder, const std::string& revision, const Identities& identities);

}  // namespace ombrisonic::verified
