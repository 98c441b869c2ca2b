#include "PrivateFiles.h"

#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace talvero::detail {

bool makePrivateFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // Made 0700 from the start: never open to others for a moment.
    ::mkdir(folder.c_str(), 0700);
    keepPrivate(folder);
    return std::filesystem::is_directory(folder, ignored);
}

void keepPrivate(const std::filesystem::path& path) {
    struct stat info {};
    // A link is never followed: what it points at is not ours to change.
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode) || info.st_uid != ::getuid()) return;
    if ((info.st_mode & 077) != 0) ::chmod(path.c_str(), info.st_mode & 07700);
}

}  // namespace talvero::detail
