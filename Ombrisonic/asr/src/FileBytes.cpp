#include "FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <system_error>

namespace ombrisonic::filebytes {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

}  // namespace

std::string readAll(const std::filesystem::path& file) {
    FileHandle handle(std::fopen(file.c_str(), "rb"));
    if (!handle) fail(errno, "cannot open", file);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, handle.get());
        bytes.append(buffer, count);
        if (count < sizeof buffer) {
            if (std::ferror(handle.get())) fail(errno != 0 ? errno : EIO, "cannot read", file);
            break;
        }
    }
    return bytes;
}

void writeAtomically(const std::filesystem::path& file, const std::string& bytes) {
    std::random_device random;
    const std::filesystem::path temporary =
        file.parent_path() / ("." + file.filename().string() + "." + std::to_string(random()) + ".tmp");
    {
        FileHandle handle(std::fopen(temporary.c_str(), "wb"));
        if (!handle) fail(errno, "cannot create", temporary);
        if (std::fwrite(bytes.data(), 1, bytes.size(), handle.get()) != bytes.size() ||
            std::fflush(handle.get()) != 0) {
            const int error = errno != 0 ? errno : EIO;
            handle.reset();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            fail(error, "cannot write", temporary);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::system_error(error, "cannot move into place " + file.string());
    }
}

}  // namespace ombrisonic::filebytes
