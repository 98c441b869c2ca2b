#pragma once
// The harmonic source of the generator, computed on the CPU: an F0 curve
// becomes the excitation waveform (nine sinusoid harmonics merged by a linear
// layer and a tanh) and then its 22-row magnitude/phase frames ("har").
// Immutable; both computations are pure and may run on any thread.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ombrisonic {

class KokoroAneV3NativeSource {
public:
    struct Parameters {
        std::vector<float> linearWeights;  // 9, index h-1 for harmonic h
        float linearBias = 0;
        std::vector<float> realBasis;  // 11 rows (bins 0...10) of 20 taps, row-major
        std::vector<float> imagBasis;  // same layout
    };

    static constexpr int sampleRate = 24000;
    static constexpr int hop = 300;  // output samples per F0 frame
    static constexpr std::int64_t maxF0Frames = 4000;

    // Throws invalidInput("Invalid native source parameters") for wrong counts
    // or a non-finite value.
    explicit KokoroAneV3NativeSource(Parameters parameters);
    // Reads "native-source.json" (keys linear_weights, linear_bias, real_basis,
    // imag_basis). Read and JSON errors pass through unchanged.
    static KokoroAneV3NativeSource load(const std::filesystem::path& file);

    const Parameters& parameters() const noexcept { return parameters_; }

    // F0 in Hz, one value per 300 samples, 1...4000 finite frames; returns
    // 300 x frames samples at 24 kHz. Throws invalidInput.
    std::vector<float> sourceWaveform(const std::vector<float>& f0) const;
    // 22 rows of E = floor(n / 5) + 1 frames, row-major: magnitudes of bins
    // 0...10, then their phases in radians. Throws invalidInput for an empty
    // or non-finite waveform.
    std::vector<float> harmonicFeatures(const std::vector<float>& waveform) const;

private:
    Parameters parameters_;
};

}  // namespace ombrisonic
