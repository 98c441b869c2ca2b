#pragma once
// Signals and measurements for the audio tests: written here, independent of
// the code under test.

#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/WAVWriter.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <vector>

namespace audiotest {

inline std::vector<float> sine(double frequency, double rate, std::size_t frames, float amplitude = 0.5f) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    }
    return samples;
}

// Power of one frequency over the whole signal (Goertzel), normalised by length.
inline double tonePower(const std::vector<float>& samples, double frequency, double rate) {
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (float x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return power / (static_cast<double>(samples.size()) * static_cast<double>(samples.size()));
}

// Sign changes from negative to non-negative: one per period of a clean tone.
inline std::size_t risingZeroCrossings(const std::vector<float>& samples, std::size_t from = 0) {
    std::size_t count = 0;
    for (std::size_t i = from + 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            ++count;
        }
    }
    return count;
}

// Channel-major frames ([channel][frame]) written as a WAV file.
inline void writeWav(const std::filesystem::path& path, std::uint32_t rate,
                     const std::vector<std::vector<float>>& channels,
                     platform::audio::WAVSampleFormat format = platform::audio::WAVSampleFormat::pcm16) {
    const std::size_t count = channels.size();
    const std::size_t frames = channels[0].size();
    std::vector<float> interleaved(frames * count);
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < count; ++c) {
            interleaved[i * count + c] = channels[c][i];
        }
    }
    platform::audio::WAVWriter writer(path, rate, static_cast<std::uint32_t>(count), format);
    writer.write(interleaved.data(), frames);
    writer.close();
}

// Every frame of channel 0 from the current position to the end.
inline std::vector<float> readChannel0(platform::audio::AudioFile& file, std::uint32_t block = 1000) {
    platform::audio::AudioPCMBuffer buffer(file.processingFormat(), block);
    std::vector<float> out;
    while (file.read(buffer) > 0) {
        const float* data = buffer.floatChannelData()[0];
        out.insert(out.end(), data, data + buffer.frameLength());
    }
    return out;
}

}  // namespace audiotest
