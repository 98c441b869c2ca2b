#pragma once
// This program's desktop entry for KWin, which grants a Wayland interface
// only to programs whose entry (found by the program's path) names it: the
// lock keys' states (KdeKeyLocks.h). Hidden from menus, apart from any
// entry an installation brings. Main thread only.

#include <filesystem>

namespace talvero::desktop {

// The user's applications folder ($XDG_DATA_HOME/applications); empty when
// there is no home folder.
std::filesystem::path userApplicationsFolder();

// Writes the entry for `executable` into `folder` where it is missing or
// says something else (the program moved), atomically. Whether the entry is
// there as it should be.
bool writeKeyStateDesktopEntry(const std::filesystem::path& folder, const std::filesystem::path& executable);

}  // namespace talvero::desktop
