/*
 * Checks that a path names a regular file, picks one of two decoders for it and leaves the real
 * work to that decoder. The decoder supplies the path, both formats, the length and the position,
 * so the object itself holds nothing but the owning pointer. A null pointer marks a moved-from
 * file: the getters then give empty values, while seeking and reading throw.
 */
#include "platform/audio/AudioFile.h"

#include "Decoder.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioPCMBuffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace platform::audio {

namespace detail {

std::string quoted(const std::filesystem::path& path) { return fmt::format("'{}'", path.string()); }

}  // namespace detail

AudioFile::AudioFile(const std::filesystem::path& path) {
    // With an error_code, status() does not throw filesystem_error, so trouble with the path
    // surfaces as an AudioError from the checks below.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        throw AudioError(AudioError::Code::fileNotFound, fmt::format("Audio file {} does not exist", detail::quoted(path)));
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw AudioError(AudioError::Code::openFailed,
                         fmt::format("Audio file {} is not a regular file", detail::quoted(path)));
    }
    decoder_ = detail::openSndfileDecoder(path);
    // Null from the first opener hands the file on to FFmpeg; an exception from it ends the
    // construction instead.
    if (!decoder_) {
        decoder_ = detail::openFFmpegDecoder(path);
    }
}

// Defined here, where Decoder.h makes Decoder a complete type, as unique_ptr needs that to delete
// it.
AudioFile::~AudioFile() = default;
AudioFile::AudioFile(AudioFile&&) noexcept = default;
AudioFile& AudioFile::operator=(AudioFile&&) noexcept = default;

namespace {

const std::filesystem::path& noPath() {
    static const std::filesystem::path empty;
    return empty;
}

const AudioFormat& noFormat() {
    // Zero rate and channels make isValid() false, whereas a default AudioFormat would pass for 16
    // kHz mono.
    static const AudioFormat none{0, 0, CommonFormat::float32, false};
    return none;
}

}  // namespace

const std::filesystem::path& AudioFile::path() const noexcept { return decoder_ ? decoder_->path() : noPath(); }
const AudioFormat& AudioFile::fileFormat() const noexcept { return decoder_ ? decoder_->fileFormat() : noFormat(); }
const AudioFormat& AudioFile::processingFormat() const noexcept {
    return decoder_ ? decoder_->processingFormat() : noFormat();
}
std::int64_t AudioFile::length() const noexcept { return decoder_ ? decoder_->length() : 0; }
std::int64_t AudioFile::framePosition() const noexcept { return decoder_ ? decoder_->position() : 0; }

void AudioFile::requireDecoder() const {
    if (!decoder_) throw AudioError(AudioError::Code::invalidArgument, "The audio file was moved from");
}

void AudioFile::setFramePosition(std::int64_t frame) {
    requireDecoder();
    // The end itself is a valid position: with 100 frames, 100 is accepted while 101 and -1 throw.
    if (frame < 0 || frame > decoder_->length()) {
        throw AudioError(AudioError::Code::seekFailed,
                         fmt::format("Cannot seek {} to frame {}: the file has {} frames", detail::quoted(path()),
                                     frame, decoder_->length()));
    }
    decoder_->seek(frame);
}

std::uint32_t AudioFile::read(AudioPCMBuffer& buffer, std::uint32_t frames) {
    requireDecoder();
    // Equal formats also guarantee that floatChannelData() is not null and has one pointer per
    // channel.
    if (buffer.format() != decoder_->processingFormat()) {
        throw AudioError(AudioError::Code::invalidArgument,
                         fmt::format("Reading {} needs a buffer in the file's processing format", detail::quoted(path())));
    }
    // Cleared first, so a decoder that throws leaves an empty buffer and not the length of an
    // earlier read.
    buffer.setFrameLength(0);
    const std::uint32_t wanted = std::min(frames, buffer.frameCapacity());
    // A zero request or capacity returns before the decoder is asked, so this 0 says nothing about
    // the end of the file.
    if (wanted == 0) {
        return 0;
    }
    const std::uint32_t got = decoder_->read(buffer.floatChannelData(), wanted);
    buffer.setFrameLength(got);
    return got;
}

std::uint32_t AudioFile::read(AudioPCMBuffer& buffer) { return read(buffer, buffer.frameCapacity()); }

}  // namespace platform::audio
