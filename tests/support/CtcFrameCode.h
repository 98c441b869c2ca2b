#pragma once
// Writes CTC scores into 16 kHz audio for the CTC fixture sets
// (tests/fixtures/vocabulary/ctc, tools/make_ctc_fixture_sets.py): CTC frame f
// is samples 1280f ... 1280f + 1279, and its first three values are
//   e[0] = (token + 1) / 16384, 0 meaning no token;  e[1] = the token's logit;
//   e[2] = added to the blank's logit.
// Every other class scores -30, so a coded token's log-probability is exactly
// 0 (e[1] = e[2] = 0) and an uncoded frame is a certain blank.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ctctest {

inline constexpr std::size_t kSamplesPerFrame = 1280;  // 80 ms at 16 kHz
inline constexpr float kCodeScale = 16384.0f;
inline constexpr std::int64_t kBlankId = 32;  // the fixture vocabulary's entry count
inline constexpr double kFrameSeconds = 0.08;

// Writes `token` into frame `frame` at `offset` samples, growing the samples to hold it.
// With tokenLogit -19.5 and blankLift 30 the token's log-probability is exactly -19.5.
inline void codeFrame(std::vector<float>& samples, std::size_t frame, std::int64_t token, float tokenLogit = 0.0f,
                      float blankLift = 0.0f, std::size_t offset = 0) {
    const std::size_t start = offset + frame * kSamplesPerFrame;
    if (samples.size() < start + 3) samples.resize(start + 3, 0.0f);
    samples[start] = static_cast<float>(token + 1) / kCodeScale;
    samples[start + 1] = tokenLogit;
    samples[start + 2] = blankLift;
}

// `frames` frames of silence (certain blanks).
inline std::vector<float> silentFrames(std::size_t frames) { return std::vector<float>(frames * kSamplesPerFrame, 0.0f); }

}  // namespace ctctest
