#pragma once
// Writes tokens as tones for the fixture encoders that read log-mel features
// (tools/asr_fixture_nets.py, tone_code_nodes): a token is a pure tone at the
// centre of one of 16 code mel bands (128 Slaney bands, 0-8,000 Hz) for one
// encoder frame; silence is the blank. The tone keeps 200 samples away from
// both ends of its frame, so no 400-sample analysis window of a neighbouring
// frame hears it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace asrtest {

inline constexpr int kToneCodeBands = 16;
inline constexpr std::size_t kToneMargin = 200;

// Mel band of code band `code`, as TONE_BANDS in tools/asr_fixture_nets.py.
inline int toneMelBand(int code) {
    if (code < 0 || code >= kToneCodeBands) throw std::out_of_range("no such code band");
    return 50 + 5 * code;
}

// Centre of a band of the 128-band Slaney filterbank from 0 to 8,000 Hz.
inline double toneBandCentreHz(int melBand) {
    const double hzPerMel = 200.0 / 3.0;
    const double minLogMel = 15.0;
    const double logStep = std::log(6.4) / 27.0;
    const auto toMel = [&](double hz) { return hz < 1000.0 ? hz / hzPerMel : minLogMel + std::log(hz / 1000.0) / logStep; };
    const auto toHz = [&](double mel) { return mel < minLogMel ? mel * hzPerMel : 1000.0 * std::exp((mel - minLogMel) * logStep); };
    const double top = toMel(8000.0);
    return toHz(top * (melBand + 1) / 129.0);
}

// Writes a tone for code band `code` over encoder frame `frame` (frames of
// `frameSamples` samples from the start of `samples`), growing the samples.
inline void writeTone(std::vector<float>& samples, std::size_t frame, int code, std::size_t frameSamples,
                      float amplitude = 0.5f) {
    if (frameSamples <= 2 * kToneMargin) throw std::invalid_argument("frame too short for a tone");
    const std::size_t start = frame * frameSamples;
    if (samples.size() < start + frameSamples) samples.resize(start + frameSamples, 0.0f);
    const double hz = toneBandCentreHz(toneMelBand(code));
    for (std::size_t i = kToneMargin; i + kToneMargin < frameSamples; ++i) {
        samples[start + i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 16000.0));
    }
}

// A tone for code band `code` over samples [start, start + length) with raised-cosine
// edges of `ramp` samples. For features normalised per band: the click of an abrupt
// tone lights every band, and normalisation makes any lit band look loud.
inline void writeShapedTone(std::vector<float>& samples, std::size_t start, std::size_t length, int code,
                            std::size_t ramp, float amplitude = 0.5f) {
    if (2 * ramp > length) throw std::invalid_argument("ramps longer than the tone");
    if (samples.size() < start + length) samples.resize(start + length, 0.0f);
    const double hz = toneBandCentreHz(toneMelBand(code));
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t edge = std::min(i, length - 1 - i);
        const double gain = edge < ramp ? 0.5 * (1.0 - std::cos(M_PI * static_cast<double>(edge) / static_cast<double>(ramp))) : 1.0;
        samples[start + i] += amplitude * static_cast<float>(gain * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 16000.0));
    }
}

// Adds a deterministic uniform noise floor in [-amplitude, amplitude], so that under
// per-band normalisation a band without tones is not lit by rounding noise alone.
inline void addNoiseFloor(std::vector<float>& samples, float amplitude, std::uint32_t seed = 1) {
    std::uint32_t state = seed;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample += amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
}

// One code per encoder frame (negative: silence), at least `minimumSamples` long.
inline std::vector<float> toneFrames(const std::vector<int>& codes, std::size_t frameSamples,
                                     std::size_t minimumSamples = 0) {
    std::vector<float> samples(std::max(minimumSamples, codes.size() * frameSamples), 0.0f);
    for (std::size_t f = 0; f < codes.size(); ++f) {
        if (codes[f] >= 0) writeTone(samples, f, codes[f], frameSamples);
    }
    return samples;
}

}  // namespace asrtest
