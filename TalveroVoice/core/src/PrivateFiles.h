#pragma once
// Files that hold the user's words or audio (the store, kept recordings) are
// the user's alone: 0600 files in 0700 folders, whatever the umask, also
// when an earlier version left them open to others.

#include <filesystem>

namespace talvero::detail {

// Makes `folder` (and its missing parents, as usual) and takes group and
// other access away from it when it is this user's. False when it is not
// there afterwards.
bool makePrivateFolder(const std::filesystem::path& folder);

// Takes group and other access away from `path` when it exists and is this
// user's; the owner's own bits stay (a file the user made read-only stays so).
void keepPrivate(const std::filesystem::path& path);

}  // namespace talvero::detail
