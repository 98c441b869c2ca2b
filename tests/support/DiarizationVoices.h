#pragma once
// Test voices for the diarizers: tones at fixed frequencies that the fixture
// models of tools/make_diarization_fixtures.py tell apart, and a recording
// written from a list of turns together with its reference.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace dltest {

// Voice v sounds at DFT bin diarizationVoiceBins[v] of a 270-sample frame.
inline constexpr std::int64_t diarizationFrameSamples = 270;
inline constexpr int diarizationVoiceBins[4] = {5, 9, 13, 17};
inline constexpr float diarizationVoiceAmplitude = 0.3F;

struct VoiceTurn {
    int voice = 0;             // 0 ... 3
    std::int64_t start = 0;    // samples, inclusive
    std::int64_t end = 0;      // samples, exclusive
    std::string label() const { return "voice" + std::to_string(voice); }
};

// 16 kHz samples: silence with every turn's tone (phase counted from sample 0,
// so a turn starting on a frame boundary fills its frames whole).
inline std::vector<float> voiceRecording(const std::vector<VoiceTurn>& turns, std::int64_t totalSamples) {
    std::vector<float> samples(static_cast<std::size_t>(totalSamples), 0.0F);
    for (const auto& turn : turns) {
        const double step = 2.0 * std::numbers::pi * diarizationVoiceBins[turn.voice] /
                            static_cast<double>(diarizationFrameSamples);
        for (auto n = std::max<std::int64_t>(turn.start, 0); n < std::min(turn.end, totalSamples); ++n) {
            samples[static_cast<std::size_t>(n)] +=
                diarizationVoiceAmplitude * static_cast<float>(std::cos(step * static_cast<double>(n)));
        }
    }
    return samples;
}

// Turns of one voice after another, each `turnSamples` long with `gapSamples`
// of silence between them, cycling through `voices`, until `totalSamples`.
inline std::vector<VoiceTurn> alternatingTurns(const std::vector<int>& voices, std::int64_t turnSamples,
                                               std::int64_t gapSamples, std::int64_t totalSamples) {
    std::vector<VoiceTurn> turns;
    std::int64_t at = 0;
    for (std::size_t i = 0; at + turnSamples <= totalSamples; ++i) {
        turns.push_back({voices[i % voices.size()], at, at + turnSamples});
        at += turnSamples + gapSamples;
    }
    return turns;
}

}  // namespace dltest
