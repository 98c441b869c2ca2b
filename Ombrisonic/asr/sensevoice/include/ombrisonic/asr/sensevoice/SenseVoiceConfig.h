#pragma once
// Fixed values of the SenseVoice models and the per-frame argmax over CTC logits.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/ml/ML.h"

namespace ombrisonic {

namespace SenseVoiceConfig {
inline constexpr std::int64_t featureDim = 560;
// Encoder frame counts when the model does not list its own.
inline constexpr std::array<std::int64_t, 5> buckets{128, 256, 512, 1024, 1800};
// Query frames before the audio frames: language, emotion, event and one unscored.
inline constexpr std::int64_t numQueryTokens = 4;
inline constexpr std::int64_t blankId = 0;
inline constexpr std::int32_t defaultLanguage = 0;
inline constexpr std::int32_t defaultTextNorm = 15;
inline constexpr std::int64_t sampleRate = 16000;
inline constexpr float waveformScale = 32768.0f;
inline constexpr std::int64_t maxFrames = 1800;

// The first bucket of at least n frames, else 1800.
std::int64_t pickBucket(std::int64_t frames) noexcept;
}  // namespace SenseVoiceConfig

// Token id of the largest logit in each of the first n frames of [1, T, V] logits (float32,
// or float16 widened first); the first maximum wins ties. Also serves other CTC engines.
std::vector<std::int32_t> argmaxPerFrame(const platform::ml::MultiArray& logits, std::int64_t frames);

// Up to k rows of V float logits from the first frames of [1, T, V] logits.
std::vector<std::vector<float>> frameLogitRows(const platform::ml::MultiArray& logits, std::int64_t rows);

}  // namespace ombrisonic
