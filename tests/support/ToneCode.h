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
