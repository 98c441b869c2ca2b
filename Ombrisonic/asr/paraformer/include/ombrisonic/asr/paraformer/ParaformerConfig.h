#pragma once
// Fixed values of the Paraformer models, the integrate-and-fire step and the text of token ids.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ombrisonic {

namespace ParaformerConfig {
inline constexpr std::int64_t sampleRate = 16000;
inline constexpr float waveformScale = 32768.0f;
inline constexpr std::int64_t featureDim = 560;
inline constexpr std::int64_t encoderDim = 512;
inline constexpr std::array<std::int64_t, 5> encoderBuckets{128, 256, 512, 1024, 1800};
inline constexpr std::int64_t decoderEncFrames = 512;
inline constexpr std::int64_t decoderMaxTokens = 128;
inline constexpr std::int32_t blankId = 0;
inline constexpr std::int32_t sosId = 1;
inline constexpr std::int32_t eosId = 2;
inline constexpr float cifThreshold = 1.0f;
inline constexpr float cifTailThreshold = 0.45f;

// The first bucket of at least n frames, else 1800.
std::int64_t pickEncoderBucket(std::int64_t frames) noexcept;
}  // namespace ParaformerConfig

namespace ParaformerCif {

struct Fired {
    std::vector<std::vector<float>> embeddings;
    std::vector<std::int64_t> positions;
};

// Continuous integrate-and-fire over the frames and their weights, then one tail step of
// weight 0.45 on a zero frame. A step fires at most once; the surplus carries on.
Fired integrateAndFire(const std::vector<std::vector<float>>& frames, const std::vector<float>& weights);

// Pieces of the ids (0-2 and unknown ids dropped) joined, "▁" as a space, spaces and tabs trimmed.
std::string decodeIds(const std::vector<std::int32_t>& ids, const std::map<std::int64_t, std::string>& vocabulary);

}  // namespace ParaformerCif
}  // namespace ombrisonic
