/*
 * Reads a file into a string in binary mode, chunk by chunk until a short read, and turns a failed
 * open or read into a std::system_error.
 */
#include "FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace ombrisonic::filebytes {
namespace {

struct FileCloser {
    // std::unique_ptr does not call its deleter for null, so a failed open closes nothing.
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
        // A short count means end of file or an error, and ferror tells which. A file of 70000
        // bytes takes reads of 65536 and 4464; one of exactly 65536 needs a second read that
        // returns 0.
        if (count < sizeof buffer) {
            if (std::ferror(handle.get())) fail(errno != 0 ? errno : EIO, "cannot read", file);
            break;
        }
    }
    return bytes;
}

}  // namespace ombrisonic::filebytes
