#pragma once
// Sample formats and the description of a PCM stream (rate, channels, layout).

#include <cstddef>
#include <cstdint>

namespace platform::audio {

// Sample types a PCM buffer can hold. Float samples are nominally in [-1, 1].
enum class CommonFormat { float32, int16, int32, float64 };

// Size in bytes of one sample of the given type.
std::size_t bytesPerSample(CommonFormat format) noexcept;

// A PCM stream description. A value type; equality compares every field
// (sample rates exactly).
struct AudioFormat {
    double sampleRate = 16000.0;  // frames per second
    std::uint32_t channelCount = 1;
    CommonFormat commonFormat = CommonFormat::float32;
    bool interleaved = false;  // one buffer of frames (true) or one buffer per channel (false)

    // Mono, non-interleaved 32-bit float at the given rate.
    static AudioFormat monoFloat(double sampleRate) noexcept {
        return AudioFormat{sampleRate, 1, CommonFormat::float32, false};
    }

    // True when the rate is finite and positive and there is at least one channel.
    bool isValid() const noexcept;

    // Bytes of one frame in one channel buffer: the sample size, times the
    // channel count when interleaved.
    std::size_t bytesPerFrame() const noexcept;

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

}  // namespace platform::audio
