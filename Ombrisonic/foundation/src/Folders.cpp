/*
 * Resolves the per-user data, cache and config folders: an absolute XDG variable wins, otherwise a
 * fixed path below the home folder is used. The functions build paths and create nothing on disk.
 */
#include "ombrisonic/foundation/Folders.h"

#include "FolderVariables.h"

#include "ombrisonic/foundation/Environment.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ombrisonic {

std::optional<fs::path> detail::absoluteVariable(const std::string& name) {
    const auto value = environmentValue(name);
    // A relative value counts as unset: XDG_CACHE_HOME=cache makes cachesDirectory fall back to
    // .cache in the home folder.
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return fs::path(*value);
}

namespace {

fs::path homeDirectory() {
    if (auto home = detail::absoluteVariable("HOME")) return *home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, hence the fallback size.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* result = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
    // pw_dir points into buffer, so it is copied into a path before buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return fs::path(result->pw_dir);
    }
    throw std::runtime_error("No home folder: HOME is not set and the user has no password entry");
}

}  // namespace

fs::path applicationSupportDirectory() {
    if (auto data = detail::absoluteVariable("XDG_DATA_HOME")) return *data;
    return homeDirectory() / ".local" / "share";
}

fs::path cachesDirectory() {
    if (auto cache = detail::absoluteVariable("XDG_CACHE_HOME")) return *cache;
    return homeDirectory() / ".cache";
}

fs::path configDirectory() {
    if (auto config = detail::absoluteVariable("XDG_CONFIG_HOME")) return *config;
    return homeDirectory() / ".config";
}

fs::path temporaryFilesRoot() { return cachesDirectory() / "Ombrisonic" / "Temporary"; }

}  // namespace ombrisonic
