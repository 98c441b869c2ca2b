#pragma once
// Test audio for the Cohere fixtures (tools/make_cohere_fixtures.py): one shaped
// tone per 320 ms slot, 40 ms long from 140 ms into the slot, over a faint noise
// floor. Code c is decoder token 5 + c, the one-letter word 'a' + c.

#include "ToneCode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ombrisonic::cohere_test {

inline constexpr std::size_t kSlotSamples = 5120;
inline constexpr std::size_t kToneLead = 2240;
inline constexpr std::size_t kToneSamples = 640;
inline constexpr float kNoiseFloor = 0.003f;

// codes: one per slot, negative for a silent slot; at least minimumSamples long.
inline std::vector<float> toneSlots(const std::vector<int>& codes, std::size_t minimumSamples = 0, bool noise = true) {
    std::vector<float> samples(std::max(minimumSamples, codes.size() * kSlotSamples), 0.0f);
    for (std::size_t k = 0; k < codes.size(); ++k)
        if (codes[k] >= 0) asrtest::writeShapedTone(samples, k * kSlotSamples + kToneLead, kToneSamples, codes[k], 160);
    if (noise) asrtest::addNoiseFloor(samples, kNoiseFloor);
    return samples;
}

inline std::vector<int64_t> toneTokens(const std::vector<int>& codes) {
    std::vector<int64_t> tokens;
    for (int code : codes)
        if (code >= 0) tokens.push_back(5 + code);
    return tokens;
}

inline std::string toneText(const std::vector<int>& codes) {
    std::string text;
    for (int code : codes) {
        if (code < 0) continue;
        if (!text.empty()) text += ' ';
        text += static_cast<char>('a' + code);
    }
    return text;
}

// Start of slot k in seconds.
inline double slotSeconds(std::size_t slot) { return static_cast<double>(slot * kSlotSamples) / 16000.0; }

}  // namespace ombrisonic::cohere_test
