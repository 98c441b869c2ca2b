#pragma once
// A sample source over a memory-mapped file: a 16-bit PCM WAV used in place, or
// a temporary file of raw 32-bit float samples made by a conversion.

#include "ombrisonic/foundation/AudioSampleSource.h"
#include "ombrisonic/foundation/MappedData.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

namespace ombrisonic {

// An immutable value; copies share the mapping. Safe to read from any thread at once.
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

    // temporaryFileURL is the file this source owns and its owner must remove with
    // removeTemporaryFile(); the source never deletes it by itself.
    // Throws std::invalid_argument when sampleCount samples do not fit in the data.
    DiskBackedAudioSampleSource(std::shared_ptr<const MappedData> mappedData, Encoding encoding,
                                std::optional<std::filesystem::path> temporaryFileURL, std::int64_t sampleCount);

    const MappedData& mappedData() const { return *mappedData_; }
    const Encoding& encoding() const { return encoding_; }
    const std::optional<std::filesystem::path>& temporaryFileURL() const { return temporaryFileURL_; }

    std::int64_t sampleCount() const override { return sampleCount_; }
    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override;

    // Deletes the temporary file when there is one; otherwise does nothing.
    // Throws std::filesystem::filesystem_error when the deletion fails (also when
    // the file is already gone).
    void removeTemporaryFile() const;

private:
    std::shared_ptr<const MappedData> mappedData_;
    Encoding encoding_;
    std::optional<std::filesystem::path> temporaryFileURL_;
    std::int64_t sampleCount_;
};

}  // namespace ombrisonic
