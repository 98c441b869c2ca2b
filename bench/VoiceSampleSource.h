#pragma once
// The tone-voice recording of a list of turns, made on demand for each read,
// so hours of audio cost no memory. Each voice's tone repeats every frame of
// 270 samples, so one tabulated frame per voice makes reads as cheap as a copy;
// the samples match dltest::voiceRecording's to float rounding.

#include "DiarizationVoices.h"
#include "ombrisonic/foundation/AudioSampleSource.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <vector>

namespace benchsets {

class VoiceSampleSource final : public ombrisonic::AudioSampleSource {
public:
    // Turns in order of start, each ending no earlier than the one before.
    VoiceSampleSource(std::vector<dltest::VoiceTurn> turns, std::int64_t totalSamples)
        : turns_(std::move(turns)), total_(totalSamples) {
        for (int v = 0; v < 4; ++v) {
            const double step = 2.0 * std::numbers::pi * dltest::diarizationVoiceBins[v] /
                                static_cast<double>(dltest::diarizationFrameSamples);
            for (std::int64_t n = 0; n < dltest::diarizationFrameSamples; ++n) {
                tones_[v][n] = dltest::diarizationVoiceAmplitude * static_cast<float>(std::cos(step * static_cast<double>(n)));
            }
        }
    }

    std::int64_t sampleCount() const override { return total_; }

    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override {
        const std::int64_t from = std::max<std::int64_t>(offset, 0);
        const std::int64_t to = std::min(offset + count, total_);
        if (to <= from) return;
        float* out = destination + (from - offset);
        std::fill(out, out + (to - from), 0.0F);
        auto turn = std::partition_point(turns_.begin(), turns_.end(),
                                         [&](const dltest::VoiceTurn& t) { return t.end <= from; });
        for (; turn != turns_.end() && turn->start < to; ++turn) {
            const auto& tone = tones_[turn->voice];
            for (auto n = std::max(turn->start, from); n < std::min(turn->end, to); ++n) {
                out[n - from] += tone[n % dltest::diarizationFrameSamples];
            }
        }
    }

private:
    std::vector<dltest::VoiceTurn> turns_;
    std::int64_t total_;
    float tones_[4][dltest::diarizationFrameSamples] = {};
};

}  // namespace benchsets
