#pragma once
// Helpers shared by every module's tests: fixture paths and scratch folders.

#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

namespace tvtest {

// Committed fixture files (models, audio) live under tests/fixtures.
inline std::filesystem::path fixturePath(const std::string& relative) {
    return std::filesystem::path(TV_FIXTURE_DIR) / relative;
}

// A fresh folder under the system temporary folder, removed with the object.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("tvtest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace tvtest
