// libsndfile back end: PCM containers and FLAC, whose lengths are exact.

#include "Decoder.h"
#include "LibSndfile.h"
#include "platform/audio/AudioError.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

namespace platform::audio::detail {

namespace {

// Built from shifts, so the result depends on neither the host's byte order nor the alignment of
// bytes, which must hold at least four. The bytes 24 08 00 00 (hex) give 0x824, or 2084.
std::uint32_t littleEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

// The mask leaves only the container, so the sample encoding plays no part here. A container that
// libsndfile opens but this list lacks, Ogg for one, makes openSndfileDecoder return null.
bool ownsFormat(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_W64:
        case SF_FORMAT_RF64:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_AU:
        case SF_FORMAT_CAF:
        case SF_FORMAT_FLAC: return true;
        default: return false;
    }
}

// Only describes the file: read delivers float whatever this returns. 24-bit samples are reported
// as int32, and every encoding not named here, such as 8-bit PCM, as int16.
CommonFormat commonFormatOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32: return CommonFormat::int32;
        case SF_FORMAT_FLOAT: return CommonFormat::float32;
        case SF_FORMAT_DOUBLE: return CommonFormat::float64;
        default: return CommonFormat::int16;
    }
}

class SndfileDecoder final : public AudioFile::Decoder {
public:
    // Takes over file, which the destructor closes. The channel count is cast to unsigned, so it
    // must already be known to be positive.
    SndfileDecoder(const std::filesystem::path& path, SNDFILE* file, const SF_INFO& info)
        : Decoder(path), file_(file), available_(info.frames) {
        const auto channels = static_cast<std::uint32_t>(info.channels);
        fileFormat_ = AudioFormat{static_cast<double>(info.samplerate), channels, commonFormatOf(info.format), true};
        processingFormat_ = AudioFormat{static_cast<double>(info.samplerate), channels, CommonFormat::float32, false};
        // A header that promises more than the file holds marks a truncated
        // file: keep the promised length so reads can report it.
        const std::int64_t declared = declaredWaveFrames(path);
        // declaredWaveFrames gives -1 when it finds no usable length, and then available_ wins.
        // With 1000 frames declared and 600 available, length_ is 1000: read delivers 600 and then
        // throws truncatedFile.
        length_ = std::max<std::int64_t>(available_, declared);
    }

    ~SndfileDecoder() override { libsndfile().sf_close(file_); }
    // A copy would close the same handle a second time.
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    // Seeking exactly to available_ is allowed; the next read then reports the end or the
    // truncation. Position and failure state change only once sf_seek has succeeded, so a failed
    // seek leaves an earlier decode failure in force.
    void seek(std::int64_t frame) override {
        if (frame > available_) {
            throw AudioError(AudioError::Code::seekFailed,
                             fmt::format("Cannot seek {} to frame {}: the file is truncated after frame {}",
                                         quoted(path_), frame, available_));
        }
        if (libsndfile().sf_seek(file_, frame, SEEK_SET) < 0) {
            throw AudioError(AudioError::Code::seekFailed, fmt::format("Cannot seek {} to frame {}: {}", quoted(path_),
                                                                       frame, libsndfile().sf_strerror(file_)));
        }
        position_ = frame;
        failed_ = false;
    }

    // Returns 0 only at the true end or when no frames are asked for; a file that stops early
    // throws instead. Each channel pointer needs room for the requested frames.
    std::uint32_t read(float* const* channels, std::uint32_t frames) override {
        if (failed_) {
            throwDecodeError();
        }
        if (position_ >= available_) {
            if (position_ < length_) {
                throw AudioError(AudioError::Code::truncatedFile,
                                 fmt::format("Audio file {} is truncated: it ends at frame {} of {}", quoted(path_),
                                             position_, length_));
            }
            return 0;
        }
        // The minimum is taken in 64 bits and cannot exceed frames, so the cast loses nothing. At
        // position 8192 of 10000, a request for 4096 becomes 1808.
        const auto wanted = static_cast<std::uint32_t>(std::min<std::int64_t>(frames, available_ - position_));
        const std::uint32_t channelCount = processingFormat_.channelCount;
        sf_count_t got = 0;
        if (channelCount == 1) {
            got = libsndfile().sf_readf_float(file_, channels[0], wanted);
        } else {
            // sf_readf_float counts frames, not samples, so the buffer needs one float per channel
            // for each frame.
            interleaved_.resize(std::size_t{wanted} * channelCount);
            got = libsndfile().sf_readf_float(file_, interleaved_.data(), wanted);
            for (sf_count_t i = 0; i < got; ++i) {
                for (std::uint32_t c = 0; c < channelCount; ++c) {
                    // In stereo, frame 3 of channel 1 comes from index 3 * 2 + 1 = 7.
                    channels[c][i] = interleaved_[static_cast<std::size_t>(i) * channelCount + c];
                }
            }
        }
        got = std::max<sf_count_t>(got, 0);
        position_ += got;
        // wanted was already cut to what remains, so a short count here is a failure and never the
        // normal end.
        if (static_cast<std::uint32_t>(got) < wanted) {
            // Frames that did decode are delivered; the failure surfaces on the next read.
            failed_ = true;
            const bool decodeError = libsndfile().sf_error(file_) != SF_ERR_NO_ERROR;
            failureCode_ = decodeError ? AudioError::Code::corruptFile : AudioError::Code::truncatedFile;
            failure_ = decodeError ? libsndfile().sf_strerror(file_) : "the data ends early";
            // Returning 0 would look like the end of the file, so with nothing to deliver the
            // error is thrown at once.
            if (got == 0) {
                throwDecodeError();
            }
        }
        return static_cast<std::uint32_t>(got);
    }

private:
    // Repeats the stored failure on each read until a seek succeeds. position_ stands just after
    // the last frame delivered.
    [[noreturn]] void throwDecodeError() const {
        throw AudioError(failureCode_,
                         fmt::format("Audio file {} cannot be decoded at frame {} of {}: {}", quoted(path_), position_,
                                     length_, failure_));
    }

    SNDFILE* file_;
    std::int64_t available_;  // frames libsndfile can deliver
    bool failed_ = false;
    AudioError::Code failureCode_ = AudioError::Code::corruptFile;
    std::string failure_;
    std::vector<float> interleaved_;
};

}  // namespace

// Reads the RIFF header itself, so it can disagree with libsndfile's own count. Returns -1 when
// there is no usable length, which includes containers that do not start with RIFF and WAVE.
std::int64_t declaredWaveFrames(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()) ||
        !std::equal(riff.begin(), riff.begin() + 4, "RIFF") || !std::equal(riff.begin() + 8, riff.end(), "WAVE")) {
        return -1;
    }
    std::uint32_t blockAlign = 0;
    // Chunks are walked in order; a data chunk before any fmt chunk is unusable.
    for (int chunk = 0; chunk < 64; ++chunk) {
        std::array<unsigned char, 8> header{};
        if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
            return -1;
        }
        const std::uint32_t size = littleEndian32(header.data() + 4);
        if (std::equal(header.begin(), header.begin() + 4, "fmt ")) {
            std::array<unsigned char, 16> fmtChunk{};
            if (size < fmtChunk.size() || !in.read(reinterpret_cast<char*>(fmtChunk.data()), fmtChunk.size())) {
                return -1;
            }
            // Bytes per frame over all channels: 4 for 16-bit stereo.
            blockAlign = std::uint32_t{fmtChunk[12]} | (std::uint32_t{fmtChunk[13]} << 8);
            // Chunks are padded to an even length, and the pad byte is not counted in size. The
            // check above guarantees at least 16, so the subtraction cannot wrap; a size of 18
            // skips 2 more bytes.
            in.seekg(static_cast<std::streamoff>(size - fmtChunk.size() + (size & 1u)), std::ios::cur);
        } else if (std::equal(header.begin(), header.begin() + 4, "data")) {
            if (blockAlign == 0 || size == 0 || size == 0xFFFFFFFFu) {
                return -1;
            }
            // A partial last frame is dropped: 176402 bytes at 4 per frame give 44100.
            return size / blockAlign;
        } else {
            // Widened before the pad is added, so a huge odd size cannot wrap to zero in 32 bits.
            in.seekg(static_cast<std::streamoff>(size) + (size & 1u), std::ios::cur);
        }
    }
    return -1;
}

// Null means libsndfile could not open the file or its container is not handled here; the
// exception is kept for the library itself being unavailable.
std::unique_ptr<AudioFile::Decoder> openSndfileDecoder(const std::filesystem::path& path) {
    try {
        libsndfile();
    } catch (const std::runtime_error& error) {
        throw AudioError(AudioError::Code::openFailed,
                         fmt::format("Audio file {} needs libsndfile: {}", quoted(path), error.what()));
    }
    SF_INFO info{};
    SNDFILE* file = libsndfile().sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return nullptr;
    }
    // No decoder owns the handle yet, so it is closed by hand.
    if (!ownsFormat(info.format) || info.channels <= 0 || info.samplerate <= 0) {
        libsndfile().sf_close(file);
        return nullptr;
    }
    return std::make_unique<SndfileDecoder>(path, file, info);
}

}  // namespace platform::audio::detail
