#pragma once
// The per-user folders the package keeps its files in. Each folder comes from
// one function here; nothing else spells out these locations.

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

// A folder only this user can enter: $XDG_RUNTIME_DIR when it is an absolute
// path, else "ombrisonic-<uid>" under $TMPDIR (or /tmp), created 0700 when
// missing. Throws std::filesystem::filesystem_error when that folder cannot be
// made, or exists but is a link, is owned by someone else or is open to others.
std::filesystem::path privateTemporaryDirectory();

// A folder only this user can enter that is backed by disk, for temporary
// files too large for memory ($XDG_RUNTIME_DIR is memory on most systems):
// "ombrisonic-<uid>" under $TMPDIR (or /var/tmp), with the same checks.
std::filesystem::path privateDiskTemporaryDirectory();

}  // namespace ombrisonic
