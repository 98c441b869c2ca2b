#pragma once
// The per-user folders the package keeps its files in. Each folder comes from
// one function here; nothing else spells out these locations.

#include <chrono>
#include <filesystem>

namespace ombrisonic {

// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or relative.
// Not created. Throws std::runtime_error when no home folder can be found.
std::filesystem::path applicationSupportDirectory();

// $XDG_CACHE_HOME, or ~/.cache when it is unset, empty or relative.
// Not created. Throws std::runtime_error when no home folder can be found.
std::filesystem::path cachesDirectory();

// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or relative.
// Not created. Throws std::runtime_error when no home folder can be found.
std::filesystem::path configDirectory();

// "Ombrisonic/Temporary" in the cache folder: where this user's temporary
// files go on disk. Not created. Throws std::runtime_error when no home folder
// can be found.
std::filesystem::path temporaryFilesRoot();

// A folder only this user can enter, for small temporary files and the ones a
// later start looks for (recordings a crash left): $XDG_RUNTIME_DIR when it is
// an absolute path, else temporaryFilesRoot() (created 0700; a folder there
// that is a link or another user's is passed over for
// privateDiskTemporaryDirectory()). Throws std::filesystem::filesystem_error
// when no such folder can be made.
std::filesystem::path privateTemporaryDirectory();

// A folder of this process's own that only this user can enter, on disk, for
// temporary files too large for memory ($XDG_RUNTIME_DIR is memory on most
// systems): a new folder in temporaryFilesRoot(), or, where that is memory
// (tmpfs, ramfs) or not this user's own (itself, or a folder it is in that
// another user owns or may write in), one of an unpredictable name in
// $TMPDIR, /var/tmp or /tmp, the first on disk; the log says why the first
// was passed over, and what is used when none is on disk. It stays locked
// while the process lives and is removed with what is in it at a start after
// the process ended, however it ended (removeTemporaryFilesOfEndedProcesses).
// The first call in a process removes those of ended processes. Thread-safe.
// Throws std::filesystem::filesystem_error when no folder can be made at all.
std::filesystem::path privateDiskTemporaryDirectory();

// Removes the folders privateDiskTemporaryDirectory() made for this process,
// with what is in it, at its end (the application's quit): nothing waits for
// the next start. A later call makes a new one. Never throws.
void removeOwnTemporaryFiles();
// The same for a quit that cannot wait on the disk (an hour's import leaves
// hundreds of megabytes): files are removed until `until`; what is left then
// stays in the folder, renamed and unlocked, for a later start to remove as it
// removes a killed process's (removeTemporaryFilesOfEndedProcesses).
void removeOwnTemporaryFiles(std::chrono::steady_clock::time_point until);

// Removes the folders privateDiskTemporaryDirectory() made for processes that
// have ended, killed ones too, with everything in them, never one of a running
// process; and the temporary audio earlier versions left in
// "ombrisonic-<uid>" under $TMPDIR and /var/tmp. Never throws.
void removeTemporaryFilesOfEndedProcesses();

}  // namespace ombrisonic
