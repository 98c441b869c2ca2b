#include "ombrisonic/foundation/Folders.h"

#include "ombrisonic/foundation/Environment.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace {

// An absolute, non-empty value of the variable, as the XDG rules require.
std::optional<fs::path> absoluteVariable(const std::string& name) {
    const auto value = environmentValue(name);
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return fs::path(*value);
}

fs::path homeDirectory() {
    if (auto home = absoluteVariable("HOME")) return *home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return fs::path(result->pw_dir);
    }
    throw std::runtime_error("No home folder: HOME is not set and the user has no password entry");
}

[[noreturn]] void refuse(const fs::path& folder, const char* why, int code) {
    throw fs::filesystem_error(std::string("Private temporary folder is unsafe: ") + why, folder,
                               std::error_code(code, std::generic_category()));
}

// "ombrisonic-<uid>" under `base`, created 0700 when missing.
fs::path privateFolderUnder(const fs::path& base) {
    const uid_t uid = ::getuid();
    const fs::path folder = base / ("ombrisonic-" + std::to_string(uid));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        refuse(folder, "cannot create it", errno);
    }
    // Someone else may have made the name first: accept only our own private folder.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) refuse(folder, "cannot inspect it", errno);
    if (!S_ISDIR(info.st_mode)) refuse(folder, "not a folder", ENOTDIR);
    if (info.st_uid != uid) refuse(folder, "owned by another user", EPERM);
    if ((info.st_mode & 077) != 0) refuse(folder, "open to other users", EPERM);
    return folder;
}

}  // namespace

fs::path applicationSupportDirectory() {
    if (auto data = absoluteVariable("XDG_DATA_HOME")) return *data;
    return homeDirectory() / ".local" / "share";
}

fs::path cachesDirectory() {
    if (auto cache = absoluteVariable("XDG_CACHE_HOME")) return *cache;
    return homeDirectory() / ".cache";
}

fs::path configDirectory() {
    if (auto config = absoluteVariable("XDG_CONFIG_HOME")) return *config;
    return homeDirectory() / ".config";
}

fs::path privateTemporaryDirectory() {
    if (auto runtime = absoluteVariable("XDG_RUNTIME_DIR")) return *runtime;
    return privateFolderUnder(absoluteVariable("TMPDIR").value_or(fs::path("/tmp")));
}

fs::path privateDiskTemporaryDirectory() {
    return privateFolderUnder(absoluteVariable("TMPDIR").value_or(fs::path("/var/tmp")));
}

}  // namespace ombrisonic
