/*
 * Writes audio to a WAV file through libsndfile, as 16-bit integers or floats. The public class
 * forwards to an Impl that owns the open file handle. Samples reach the library as interleaved
 * floats: a buffer is converted in memory first, then takes the same path as raw input. A null
 * handle means closed, and writing, updating the header or closing again then throws. The
 * destructor closes too but reports nothing, so a caller who must know that the file was finished
 * calls close.
 */
#include "platform/audio/WAVWriter.h"

#include "Decoder.h"
#include "LibSndfile.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioPCMBuffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::audio {

namespace {

// Sample i of channel c of the buffer as float.
float sampleOf(const AudioPCMBuffer& buffer, std::uint32_t c, std::size_t i) {
    // The stride is the step between two frames of one channel: at a stride of 2, frame 3 is at
    // index 6.
    const std::size_t index = i * buffer.stride();
    switch (buffer.format().commonFormat) {
        case CommonFormat::float32: return buffer.floatChannelData()[c][index];
        // Full scale is 32768, so -32768 becomes -1.0 and 32767 stays just below 1.0.
        case CommonFormat::int16: return static_cast<float>(buffer.int16ChannelData()[c][index]) / 32768.0f;
        case CommonFormat::int32:
            // The cast to float keeps 24 significant bits, so large values lose their lowest ones.
            return static_cast<float>(static_cast<double>(buffer.int32ChannelData()[c][index]) / 2147483648.0);
        case CommonFormat::float64: return static_cast<float>(buffer.float64ChannelData()[c][index]);
    }
    // A format outside the four cases reads as silence.
    return 0.0f;
}

}  // namespace

class WAVWriter::Impl {
public:
    Impl(const std::filesystem::path& path, std::uint32_t sampleRate, std::uint32_t channelCount,
         WAVSampleFormat sampleFormat)
        : path_(path), channels_(channelCount) {
        // The library takes the rate as a signed int, hence the upper bound. Checked before the
        // file is opened, so bad arguments leave an existing one untouched.
        if (sampleRate == 0 || sampleRate > 0x7FFFFFFFu || channelCount == 0 || channelCount > 1024) {
            throw AudioError(AudioError::Code::invalidArgument,
                             fmt::format("Cannot write {}: {} Hz with {} channel(s) is not a valid WAV format",
                                         detail::quoted(path), sampleRate, channelCount));
        }
        try {
            // Asked for once here, so that a runtime_error from getting the library reaches the
            // caller as an AudioError naming the path.
            detail::libsndfile();
        } catch (const std::runtime_error& error) {
            throw AudioError(AudioError::Code::writeFailed,
                             fmt::format("Cannot create {}: {}", detail::quoted(path), error.what()));
        }
        SF_INFO info{};
        info.samplerate = static_cast<int>(sampleRate);
        info.channels = static_cast<int>(channelCount);
        info.format = SF_FORMAT_WAV | (sampleFormat == WAVSampleFormat::pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
        file_ = detail::libsndfile().sf_open(path.c_str(), SFM_WRITE, &info);
        if (file_ == nullptr) {
            // There is no handle to ask after a failed open; a null one gives the library's last
            // open error.
            throw AudioError(AudioError::Code::writeFailed,
                             fmt::format("Cannot create {}: {}", detail::quoted(path),
                                         detail::libsndfile().sf_strerror(nullptr)));
        }
        // Out-of-range floats clip instead of wrapping around in 16-bit files.
        detail::libsndfile().sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }

    // After close the handle is null and nothing is left to do. The status is dropped, as a
    // destructor must not throw.
    ~Impl() {
        if (file_ != nullptr) {
            detail::libsndfile().sf_close(file_);
        }
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Counts frames, not samples, so the pointer moves by done * channels_. Goes out in pieces of
    // at most 1048576 frames: 2500000 become two full pieces and one of 402848.
    void write(const float* interleaved, std::uint64_t frames) {
        requireOpen();
        std::uint64_t done = 0;
        while (done < frames) {
            const auto chunk = static_cast<sf_count_t>(std::min<std::uint64_t>(frames - done, 1u << 20));
            const sf_count_t written =
                detail::libsndfile().sf_writef_float(file_, interleaved + done * channels_, chunk);
            if (written != chunk) {
                throw AudioError(AudioError::Code::writeFailed,
                                 fmt::format("Cannot write to {}: {}", detail::quoted(path_),
                                             detail::libsndfile().sf_strerror(file_)));
            }
            done += static_cast<std::uint64_t>(chunk);
            // Counted per piece, so after a failure the total still holds the pieces that went out
            // whole.
            framesWritten_ += static_cast<std::uint64_t>(chunk);
        }
    }

    void write(const AudioPCMBuffer& buffer) {
        if (buffer.format().channelCount != channels_) {
            throw AudioError(AudioError::Code::invalidArgument,
                             fmt::format("Cannot write {} channel(s) to {}, which has {}", buffer.format().channelCount,
                                         detail::quoted(path_), channels_));
        }
        // Widened before multiplying, so that the product is not computed in 32 bits where size_t
        // is larger.
        std::vector<float> interleaved(std::size_t{buffer.frameLength()} * channels_);
        for (std::size_t i = 0; i < buffer.frameLength(); ++i) {
            for (std::uint32_t c = 0; c < channels_; ++c) {
                // The channels of a frame lie side by side: in stereo, channel 1 of frame 2 goes
                // to index 5.
                interleaved[i * channels_ + c] = sampleOf(buffer, c, i);
            }
        }
        write(interleaved.data(), buffer.frameLength());
    }

    // Brings the header's sizes up to the frames written so far, so that the file can be read up
    // to here if close never comes. The file stays open for more.
    void updateHeader() {
        requireOpen();
        detail::libsndfile().sf_write_sync(file_);
        if (detail::libsndfile().sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0) != 0) {
            throw AudioError(AudioError::Code::writeFailed,
                             fmt::format("Cannot update {}: {}", detail::quoted(path_),
                                         detail::libsndfile().sf_strerror(file_)));
        }
    }

    void close() {
        requireOpen();
        // Cleared before the close, so that the destructor does not close the handle a second time
        // when this throws. The handle is gone by then, so the message is looked up from the
        // status number.
        SNDFILE* file = std::exchange(file_, nullptr);
        const int status = detail::libsndfile().sf_close(file);
        if (status != 0) {
            throw AudioError(AudioError::Code::writeFailed,
                             fmt::format("Cannot finish {}: {}", detail::quoted(path_),
                                         detail::libsndfile().sf_error_number(status)));
        }
    }

    // Read directly by the outer class, without requireOpen, so the total is still there after
    // close.
    std::uint64_t framesWritten_ = 0;

private:
    void requireOpen() const {
        if (file_ == nullptr) {
            throw AudioError(AudioError::Code::writeFailed, fmt::format("{} is already closed", detail::quoted(path_)));
        }
    }

    std::filesystem::path path_;
    std::uint32_t channels_;
    SNDFILE* file_ = nullptr;
};

WAVWriter::WAVWriter(const std::filesystem::path& path, std::uint32_t sampleRate, std::uint32_t channelCount,
                     WAVSampleFormat sampleFormat)
    : impl_(std::make_unique<Impl>(path, sampleRate, channelCount, sampleFormat)) {}

// Defaulted here, where Impl is a complete type, which unique_ptr needs to delete it.
WAVWriter::~WAVWriter() = default;
// A moved-from writer has no Impl: it may only be destroyed or assigned to.
WAVWriter::WAVWriter(WAVWriter&&) noexcept = default;
WAVWriter& WAVWriter::operator=(WAVWriter&&) noexcept = default;

void WAVWriter::write(const float* interleaved, std::uint64_t frames) { impl_->write(interleaved, frames); }
void WAVWriter::write(const AudioPCMBuffer& buffer) { impl_->write(buffer); }
std::uint64_t WAVWriter::framesWritten() const noexcept { return impl_->framesWritten_; }
void WAVWriter::close() { impl_->close(); }
void WAVWriter::updateHeader() { impl_->updateHeader(); }

}  // namespace platform::audio
