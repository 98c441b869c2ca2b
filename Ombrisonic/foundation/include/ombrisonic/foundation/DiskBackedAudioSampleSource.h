#pragma once
// A sample source over the bytes of a file, read with pread as samples are
// copied out: a 16-bit PCM WAV used in place, or a temporary file of raw
// 32-bit float samples made by a conversion, which has no name: it goes when
// the last copy of the source does, so no crash can leave it behind. Nothing
// of the file is kept in memory (nor mapped), so hours of audio cost only the
// windows being read. Bytes already in memory serve as well.

#include "ombrisonic/foundation/AudioSampleSource.h"
#include "ombrisonic/foundation/MappedData.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

namespace ombrisonic {

// An immutable value; copies share the open file. Safe to read from any thread at once.
class DiskBackedAudioSampleSource final : public AudioSampleSource {
public:
    // Signed 16-bit little-endian samples from byte dataOffset on.
    struct Pcm16 {
        std::int64_t dataOffset = 0;
        bool operator==(const Pcm16&) const = default;
    };
    // 32-bit little-endian IEEE floats from byte 0 on.
    struct Float32 {
        bool operator==(const Float32&) const = default;
    };
    using Encoding = std::variant<Pcm16, Float32>;
    // A file open for reading that has no name in any folder; `folder` is
    // where it was made, for messages.
    struct UnnamedFile {
        int fd = -1;
        std::filesystem::path folder;
    };

    // temporaryFileURL is the file this source owns and its owner must remove with
    // removeTemporaryFile(); the source never deletes it by itself.
    //
    // Over the file at `file`, opened here for reading; the open file outlives
    // its name. Throws std::filesystem::filesystem_error naming the file when it
    // cannot be opened, std::invalid_argument when sampleCount samples do not
    // fit in it.
    DiskBackedAudioSampleSource(const std::filesystem::path& file, Encoding encoding,
                                std::optional<std::filesystem::path> temporaryFileURL, std::int64_t sampleCount);
    // Over an unnamed file, whose descriptor the source takes (closed here
    // when this throws). Throws std::filesystem::filesystem_error when it
    // cannot be inspected, std::invalid_argument when sampleCount samples do
    // not fit in it.
    DiskBackedAudioSampleSource(UnnamedFile file, Encoding encoding, std::int64_t sampleCount);
    // Over bytes in memory. Throws std::invalid_argument when sampleCount
    // samples do not fit in them.
    DiskBackedAudioSampleSource(std::shared_ptr<const MappedData> bytes, Encoding encoding,
                                std::optional<std::filesystem::path> temporaryFileURL, std::int64_t sampleCount);

    const Encoding& encoding() const { return encoding_; }
    const std::optional<std::filesystem::path>& temporaryFileURL() const { return temporaryFileURL_; }

    std::int64_t sampleCount() const override { return sampleCount_; }
    // Throws std::system_error naming the file when its bytes cannot be read
    // (an I/O error, or a file cut shorter since it was opened).
    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override;

    // Deletes the temporary file when there is one; otherwise does nothing.
    // Throws std::filesystem::filesystem_error when the deletion fails (also when
    // the file is already gone).
    void removeTemporaryFile() const;

    class Bytes;  // internal: where the bytes are

private:
    DiskBackedAudioSampleSource(std::shared_ptr<const Bytes> bytes, Encoding encoding,
                                std::optional<std::filesystem::path> temporaryFileURL, std::int64_t sampleCount);

    std::shared_ptr<const Bytes> bytes_;
    Encoding encoding_;
    std::optional<std::filesystem::path> temporaryFileURL_;
    std::int64_t sampleCount_;
};

}  // namespace ombrisonic
