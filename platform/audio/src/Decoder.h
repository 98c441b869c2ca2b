#pragma once
// The decoding back ends behind AudioFile: libsndfile for PCM and FLAC files
// (exact lengths), FFmpeg for everything else. Each opens its library when it
// first reads a file.

#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform::audio {

class AudioFile::Decoder {
public:
    virtual ~Decoder() = default;

    const std::filesystem::path& path() const noexcept { return path_; }
    const AudioFormat& fileFormat() const noexcept { return fileFormat_; }
    const AudioFormat& processingFormat() const noexcept { return processingFormat_; }
    std::int64_t length() const noexcept { return length_; }
    std::int64_t position() const noexcept { return position_; }

    // Frame in [0, length()]; throws AudioError(seekFailed).
    virtual void seek(std::int64_t frame) = 0;

    // Up to `frames` frames, one float array per channel; 0 at the end.
    virtual std::uint32_t read(float* const* channels, std::uint32_t frames) = 0;

protected:
    explicit Decoder(std::filesystem::path path) : path_(std::move(path)) {}

    std::filesystem::path path_;
    AudioFormat fileFormat_;
    AudioFormat processingFormat_;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
};

namespace detail {

// "'<path>'" for messages.
std::string quoted(const std::filesystem::path& path);

// libsndfile decoder for the formats whose length it knows exactly; nullptr
// when the file is another kind (left to FFmpeg). Throws AudioError when the
// file is of its kind but unusable.
std::unique_ptr<AudioFile::Decoder> openSndfileDecoder(const std::filesystem::path& path);

// FFmpeg decoder; throws AudioError naming the file (also when FFmpeg cannot
// be loaded).
std::unique_ptr<AudioFile::Decoder> openFFmpegDecoder(const std::filesystem::path& path);

// Declared frame count of a RIFF/WAVE file's data chunk, or -1 when the file
// is not RIFF/WAVE or declares no usable size (0 or 0xFFFFFFFF, as streaming
// writers leave it). Needed because libsndfile silently shortens a truncated
// file's length to what is present.
std::int64_t declaredWaveFrames(const std::filesystem::path& path);

}  // namespace detail

}  // namespace platform::audio
