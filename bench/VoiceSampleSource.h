#pragma once
// The tone-voice recording of a list of turns, made on demand for each read,
// so hours of audio cost no memory. Every sample equals the one
// dltest::voiceRecording writes.

#include "DiarizationVoices.h"
#include "ombrisonic/foundation/AudioSampleSource.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace benchsets {

class VoiceSampleSource final : public ombrisonic::AudioSampleSource {
public:
    // Turns in order of start, each ending no earlier than the one before.
    VoiceSampleSource(std::vector<dltest::VoiceTurn> turns, std::int64_t totalSamples)
        : turns_(std::move(turns)), total_(totalSamples) {}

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
            const double step = 2.0 * std::numbers::pi * dltest::diarizationVoiceBins[turn->voice] /
                                static_cast<double>(dltest::diarizationFrameSamples);
            for (auto n = std::max(turn->start, from); n < std::min(turn->end, to); ++n) {
                out[n - from] += dltest::diarizationVoiceAmplitude * static_cast<float>(std::cos(step * static_cast<double>(n)));
            }
        }
    }

private:
    std::vector<dltest::VoiceTurn> turns_;
    std::int64_t total_;
};

}  // namespace benchsets
