/*
 * Builds sample vectors with known content and reads audio files back into the same plain float
 * form, so a test can compare what went in with what came out. Tones of several channels are
 * interleaved, while a file read back gives channel 0 alone.
 */
#pragma once
// Signals and readers for the capture tests, written independently of the
// code under test.

#include "AudioTestSignals.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

namespace capturetest {

inline std::vector<float> tone(double frequency, double rate, std::size_t frames, float amplitude,
                               unsigned channels = 1) {
    std::vector<float> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        // The phase comes from the index, not a running sum, so long tones do not drift: at 1000
        // Hz and rate 16000, frame 4 is sin(pi/2), the full amplitude.
        const auto value = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
        for (unsigned c = 0; c < channels; ++c) samples[i * channels + c] = value;
    }
    return samples;
}

inline std::vector<float> constant(std::size_t count, float value) { return std::vector<float>(count, value); }

inline std::vector<float> readMono(const std::filesystem::path& file) {
    platform::audio::AudioFile audio(file);
    platform::audio::AudioPCMBuffer buffer(audio.processingFormat(), 65536);
    std::vector<float> samples;
    // A read of 0 frames ends the loop. The buffer is reused, so its samples are copied out before
    // the next read.
    while (const auto frames = audio.read(buffer)) {
        samples.insert(samples.end(), buffer.floatChannelData()[0], buffer.floatChannelData()[0] + frames);
    }
    return samples;
}

inline double fileRate(const std::filesystem::path& file) {
    return platform::audio::AudioFile(file).fileFormat().sampleRate;
}

using audiotest::tonePower;

// {0.2, -0.5} gives 0.5; no samples give 0.
inline float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    return peak;
}

}  // namespace capturetest
