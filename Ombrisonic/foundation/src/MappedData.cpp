/*
 * Presents a file or a byte vector as one read-only block of memory. mapFile prefers mmap and
 * falls back to reading the whole file into owned_; fromBytes takes over an existing vector. In
 * the filled cases data_ and size_ describe the block, and mapped_ tells the destructor whether
 * there is a mapping to undo.
 */
#include "ombrisonic/foundation/MappedData.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrisonic {
namespace {

// Taking the code by value fixes errno before building the exception can change it.
[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int code) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(code, std::system_category()));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::shared_ptr<const MappedData> MappedData::mapFile(const std::filesystem::path& path) {
    // Closed on each way out, including exceptions. A mapping stays valid after its descriptor is
    // closed.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("Cannot open file", path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail("Cannot inspect file", path, errno);

    std::shared_ptr<MappedData> result(new MappedData());
    if (S_ISREG(info.st_mode)) {
        // mmap refuses a length of zero, so an empty file returns the object without a mapping.
        if (info.st_size == 0) return result;
        const auto size = static_cast<std::size_t>(info.st_size);
        void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (address != MAP_FAILED) {
            result->data_ = static_cast<const std::uint8_t*>(address);
            result->size_ = size;
            result->mapped_ = true;
            return result;
        }
    }

    // Not mappable (a pipe, or a file system that refuses): read it instead.
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), block, sizeof block);
        if (got < 0) {
            // A signal interrupted the read before it delivered data, so it is simply tried again.
            if (errno == EINTR) continue;
            fail("Cannot read file", path, errno);
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    result->owned_ = std::move(bytes);
    // Must follow the move: the pointer has to refer to the storage owned_ holds now, and owned_
    // must not be resized afterwards.
    result->data_ = result->owned_.data();
    result->size_ = result->owned_.size();
    return result;
}

std::shared_ptr<const MappedData> MappedData::fromBytes(std::vector<std::uint8_t> bytes) {
    std::shared_ptr<MappedData> result(new MappedData());
    result->owned_ = std::move(bytes);
    result->data_ = result->owned_.data();
    result->size_ = result->owned_.size();
    return result;
}

MappedData::~MappedData() {
    // Bytes in owned_ are freed by the vector itself; munmap is for mappings alone.
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace ombrisonic
