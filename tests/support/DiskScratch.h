#pragma once
// A scratch folder on a file system backed by disk, for tests of files that
// must not be memory: the system's temporary folder when it is on disk (on
// some machines it is tmpfs), else /var/tmp.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tvtest {

inline bool isMemoryFileSystem(const std::filesystem::path& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == static_cast<unsigned long>(TMPFS_MAGIC) || type == static_cast<unsigned long>(RAMFS_MAGIC);
}

class DiskScratchDir {
public:
    DiskScratchDir() {
        std::filesystem::path parent = std::filesystem::temp_directory_path();
        if (isMemoryFileSystem(parent)) parent = "/var/tmp";
        std::random_device rd;
        path_ = parent / ("tvtest-disk-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~DiskScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    DiskScratchDir(const DiskScratchDir&) = delete;
    DiskScratchDir& operator=(const DiskScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace tvtest
