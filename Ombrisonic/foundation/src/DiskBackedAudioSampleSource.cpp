/*
 * Serves spans of an audio clip as 32-bit floats from bytes held in a file or in memory. The other
 * constructors wrap their input in a Bytes object and delegate to the last one, which checks once
 * that the promised samples fit. copySamples then clamps a request and reads through Bytes,
 * converting 16-bit PCM in blocks and passing float data straight through.
 */
#include "ombrisonic/foundation/DiskBackedAudioSampleSource.h"

#include "SampleRange.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrisonic {

class DiskBackedAudioSampleSource::Bytes {
public:
    virtual ~Bytes() = default;
    virtual std::int64_t size() const = 0;
    // Copies `count` bytes from `offset` on; throws std::system_error when they cannot be read.
    virtual void read(std::int64_t offset, std::uint8_t* into, std::size_t count) const = 0;
};

namespace {

class MemoryBytes final : public DiskBackedAudioSampleSource::Bytes {
public:
    // A null pointer becomes an empty buffer, so size() is 0 and the source's constructor rejects
    // a sampleCount above 0.
    explicit MemoryBytes(std::shared_ptr<const MappedData> data)
        : data_(data ? std::move(data) : MappedData::fromBytes({})) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(data_->size()); }
    // Makes no bounds check of its own: copySamples stays inside the range that the source's
    // constructor checked against size().
    void read(std::int64_t offset, std::uint8_t* into, std::size_t count) const override {
        std::memcpy(into, data_->bytes().data() + offset, count);
    }

private:
    std::shared_ptr<const MappedData> data_;
};

// Read at offsets with pread, so pages read stay in the page cache, never in
// this process: a file of any length costs the windows being copied.
class FileBytes final : public DiskBackedAudioSampleSource::Bytes {
public:
    explicit FileBytes(std::filesystem::path path) : path_(std::move(path)) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) fail("Cannot open audio file", errno);
        measure();
    }
    // Takes `fd`, an open file named `path` in messages.
    FileBytes(int fd, std::filesystem::path path) : path_(std::move(path)), fd_(fd) { measure(); }
    ~FileBytes() override { ::close(fd_); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::int64_t size() const override { return size_; }

    void read(std::int64_t offset, std::uint8_t* into, std::size_t count) const override {
        while (count > 0) {
            // pread takes its offset as an argument and leaves the descriptor's file position
            // alone, so overlapping const reads do not disturb one another.
            const ssize_t got = ::pread(fd_, into, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                throw std::system_error(errno, std::system_category(), "Cannot read " + path_.string());
            }
            // pread returns 0 at the end of the file, which happens here if the file was shortened
            // after measure() took its size. Without the throw the loop would not end.
            if (got == 0) {
                throw std::system_error(std::make_error_code(std::errc::io_error),
                                        fmt::format("Cannot read {}: it ends at byte {}", path_.string(), offset));
            }
            // A short read is normal: if 20000 of 32768 bytes arrive, the next pass asks for 12768
            // at an offset 20000 higher.
            into += got;
            offset += got;
            count -= static_cast<std::size_t>(got);
        }
    }

private:
    void measure() {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            // close() can overwrite errno, so the code is saved first. The close is done by hand
            // because a destructor does not run for an object whose constructor throws.
            const int code = errno;
            ::close(fd_);
            fail("Cannot inspect audio file", code);
        }
        size_ = static_cast<std::int64_t>(info.st_size);
    }

    [[noreturn]] void fail(const char* what, int code) const {
        throw std::filesystem::filesystem_error(what, path_, std::error_code(code, std::system_category()));
    }

    std::filesystem::path path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
};

}  // namespace

DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(const std::filesystem::path& file, Encoding encoding,
                                                         std::optional<std::filesystem::path> temporaryFileURL,
                                                         std::int64_t sampleCount)
    : DiskBackedAudioSampleSource(std::make_shared<const FileBytes>(file), encoding, std::move(temporaryFileURL),
                                  sampleCount) {}

// The descriptor passes to FileBytes, which closes it. With no temporaryFileURL,
// removeTemporaryFile does nothing for such a source.
DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(UnnamedFile file, Encoding encoding, std::int64_t sampleCount)
    : DiskBackedAudioSampleSource(
          std::make_shared<const FileBytes>(file.fd, file.folder / "(unnamed temporary file)"), encoding,
          std::nullopt, sampleCount) {}

DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(std::shared_ptr<const MappedData> bytes, Encoding encoding,
                                                         std::optional<std::filesystem::path> temporaryFileURL,
                                                         std::int64_t sampleCount)
    : DiskBackedAudioSampleSource(std::make_shared<const MemoryBytes>(std::move(bytes)), encoding,
                                  std::move(temporaryFileURL), sampleCount) {}

DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(std::shared_ptr<const Bytes> bytes, Encoding encoding,
                                                         std::optional<std::filesystem::path> temporaryFileURL,
                                                         std::int64_t sampleCount)
    : bytes_(std::move(bytes)),
      encoding_(encoding),
      temporaryFileURL_(std::move(temporaryFileURL)),
      sampleCount_(sampleCount) {
    // copySamples trusts these numbers, so check them once here.
    const auto size = bytes_->size();
    const std::int64_t start = std::holds_alternative<Pcm16>(encoding_) ? std::get<Pcm16>(encoding_).dataOffset : 0;
    const std::int64_t width = std::holds_alternative<Pcm16>(encoding_) ? 2 : 4;
    // start must lie between 0 and size before size - start is used, and dividing avoids the
    // overflow that sampleCount_ * width could reach. With 145 bytes, a dataOffset of 44 and
    // 2-byte samples, (145 - 44) / 2 allows 50 samples; the odd last byte is ignored.
    if (sampleCount_ < 0 || start < 0 || start > size || sampleCount_ > (size - start) / width) {
        throw std::invalid_argument(fmt::format("DiskBackedAudioSampleSource: {} samples from byte {} exceed {} bytes",
                                                sampleCount_, start, size));
    }
}

void DiskBackedAudioSampleSource::copySamples(float* destination, std::int64_t offset, std::int64_t count) const {
    const auto range = detail::clampSampleRange(offset, count, sampleCount_);
    if (range.count == 0) return;
    const auto* pcm = std::get_if<Pcm16>(&encoding_);
    if (!pcm) {
        // Float data starts at byte 0 and is copied as stored, in the host's byte order.
        bytes_->read(4 * range.offset, reinterpret_cast<std::uint8_t*>(destination),
                     static_cast<std::size_t>(range.count) * 4);
        return;
    }
    // Converted a block at a time, through a buffer on the stack.
    std::array<std::uint8_t, 32768> block;
    // 32768 bytes hold 16384 samples, so a range of 40000 takes passes of 16384, 16384 and 7232.
    constexpr std::int64_t blockSamples = block.size() / 2;
    for (std::int64_t done = 0; done < range.count;) {
        const std::int64_t samples = std::min(blockSamples, range.count - done);
        bytes_->read(pcm->dataOffset + 2 * (range.offset + done), block.data(), static_cast<std::size_t>(2 * samples));
        const std::uint8_t* at = block.data();
        for (std::int64_t i = 0; i < samples; ++i, at += 2) {
            // The low byte comes first whatever the host's byte order. Bytes 00 80 give 0x8000,
            // which is -32768 as int16 and -1.0 after the division; FF 7F gives 32767 / 32768,
            // just under 1.0.
            const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
            destination[done + i] = static_cast<float>(value) / 32768.0f;
        }
        done += samples;
    }
}

// The file's name goes away, but a FileBytes that has it open can still read it through its
// descriptor.
void DiskBackedAudioSampleSource::removeTemporaryFile() const {
    if (!temporaryFileURL_) return;
    if (::unlink(temporaryFileURL_->c_str()) != 0) {
        throw std::filesystem::filesystem_error("Cannot remove temporary audio file", *temporaryFileURL_,
                                                std::error_code(errno, std::system_category()));
    }
}

}  // namespace ombrisonic
