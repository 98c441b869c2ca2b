#pragma once
// Turns files, PCM buffers and sample arrays into mono 32-bit float samples at
// one target rate (16 kHz unless asked otherwise).
// Thread-safe: one converter may serve several threads at once; each call uses
// its own buffers, and the cached buffer converter is only taken or put back
// under a lock.

#include "ombrisonic/foundation/AppLogger.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/PCMConverter.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace platform::audio {
class AudioFile;
class AudioPCMBuffer;
}  // namespace platform::audio

namespace ombrisonic {

class AudioConverter {
public:
    // fast: short filter; balanced: the default filter; best: the longest
    // (soxr when available). Applied to every converter made here.
    using ResamplerQuality = platform::audio::ResamplerQuality;

    // Output blocks of buffer conversions are capped at this many frames.
    static constexpr std::uint32_t kBlockCapacity = 1'048'576;

    // Receives each converted block: mono floats at the target rate, valid
    // only during the call. May throw to stop the conversion.
    using Sink = std::function<void(const float* samples, std::size_t count)>;

    // No target format means 32-bit float, 16,000 Hz, mono, not interleaved.
    // Throws std::invalid_argument for a format whose rate is not positive and
    // finite or that has no channels.
    explicit AudioConverter(std::optional<platform::audio::AudioFormat> targetFormat = std::nullopt,
                            ResamplerQuality resamplerQuality = ResamplerQuality::balanced, bool debug = false);
    // Target: 32-bit float, mono, not interleaved, at the given rate.
    explicit AudioConverter(double targetSampleRate, ResamplerQuality resamplerQuality = ResamplerQuality::balanced,
                            bool debug = false);
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    const platform::audio::AudioFormat& targetFormat() const noexcept { return targetFormat_; }
    ResamplerQuality resamplerQuality() const noexcept { return resamplerQuality_; }
    bool debug() const noexcept { return debug_; }

    // Mono samples at sourceRate -> mono samples at the target rate. Equal
    // rates return the input untouched. Reuses the cached converter. Throws
    // AudioConverterError. Thread-safe: concurrent calls each get a converter.
    std::vector<float> resample(std::span<const float> samples, double sourceRate) const;

    // A buffer of any layout: a copy of channel 0 when it is already in the
    // target format, else convertBuffer with the target format and kBlockCapacity.
    std::vector<float> resampleBuffer(const platform::audio::AudioPCMBuffer& buffer);

    // Converts the buffer to `format` and returns channel 0 as floats. More than
    // two channels are averaged and linearly resampled here (float channel data
    // only, else failedToCreateBuffer); others go through the cached converter.
    std::vector<float> convertBuffer(const platform::audio::AudioPCMBuffer& buffer,
                                     const platform::audio::AudioFormat& format, std::uint32_t blockCapacity);

    // The whole file as mono samples at the target rate. File errors are
    // platform::audio::AudioError; conversion errors AudioConverterError.
    std::vector<float> resampleAudioFile(const std::filesystem::path& path) const;

    // Converts an opened file from its current position block by block (one
    // second of source audio, at least 4,096 frames) into the sink. A read that
    // fails within the last block of the file's length, after some data was
    // read, ends the file with a warning; other read errors, and anything the
    // sink throws, stop the operation and are rethrown unchanged.
    void streamAudioFile(platform::audio::AudioFile& file, const Sink& sink) const;

    // The same, appending each block to the descriptor as native-endian 32-bit
    // floats and adding its sample count to `counter`. Write errors throw
    // std::system_error.
    void streamAudioFileToHandle(platform::audio::AudioFile& file, int fd, std::int64_t& counter) const;

    // Sample rate (exactly), channel count, sample type and layout all equal the target's.
    bool isTargetFormat(const platform::audio::AudioFormat& format) const noexcept;

    // A copy of channel 0's first frameLength floats; empty when the buffer is
    // not 32-bit float or has no frames.
    static std::vector<float> extractFloatSamples(const platform::audio::AudioPCMBuffer& buffer);

private:
    std::vector<float> downmixAndResample(const platform::audio::AudioPCMBuffer& buffer,
                                          const platform::audio::AudioFormat& format) const;
    // The cached converter when its formats match (reset), else a new one.
    std::unique_ptr<platform::audio::PCMConverter> takeConverter(const platform::audio::AudioFormat& input,
                                                                 const platform::audio::AudioFormat& output) const;
    void putBackConverter(std::unique_ptr<platform::audio::PCMConverter> converter) const;

    AppLogger logger_{"AudioConverter"};
    platform::audio::AudioFormat targetFormat_;
    ResamplerQuality resamplerQuality_;
    bool debug_;
    // One converter kept between calls; resample is const but reuses it too.
    mutable std::mutex cacheMutex_;
    mutable std::unique_ptr<platform::audio::PCMConverter> cachedConverter_;  // guarded by cacheMutex_
};

}  // namespace ombrisonic
