#pragma once
// How privateDiskTemporaryDirectory() chooses and sweeps process folders;
// apart so that tests can give their own candidates.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic::detail {

// A folder a process folder may go in.
struct TemporaryFolderCandidate {
    std::filesystem::path parent;
    std::string prefix;    // of the process folders' names; six random characters follow
    bool ownRoot = false;  // temporaryFilesRoot(): made here, and this user's alone
};

struct ProcessFolder {
    std::filesystem::path path;
    int lock = -1;  // the folder, open and flock'd; the kernel lets go when the process ends
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// temporaryFilesRoot() (when there is a home folder), $TMPDIR, /var/tmp, /tmp.
std::vector<TemporaryFolderCandidate> temporaryFolderCandidates();

// "tmpfs" or "ramfs" when `folder` is memory; nothing for anything else.
std::optional<std::string> memoryFileSystem(const std::filesystem::path& folder);

// A new process folder in the first candidate on disk that takes one, else in
// the first in memory that does; the log says why the first candidate was
// passed over, and when the folder is memory. Throws
// std::filesystem::filesystem_error when no candidate takes one.
ProcessFolder chooseProcessFolder(const std::vector<TemporaryFolderCandidate>& candidates);

// Removes the process folders in the candidates that no running process holds.
void removeEndedProcessFolders(const std::vector<TemporaryFolderCandidate>& candidates);

}  // namespace ombrisonic::detail
