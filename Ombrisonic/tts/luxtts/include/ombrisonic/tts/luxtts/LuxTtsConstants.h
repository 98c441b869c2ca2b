#pragma once
// Fixed numbers of the LuxTTS engine. The widths must agree with the compiled
// models' fixed shapes.

#include <array>
#include <cstdint>

namespace ombrisonic::LuxTtsConstants {

inline constexpr std::int64_t melSampleRate = 24000;
inline constexpr std::int64_t outputSampleRate = 48000;
inline constexpr std::int64_t nFFT = 1024;
inline constexpr std::int64_t hopLength = 256;
inline constexpr std::int64_t nMels = 100;
inline constexpr float logMelFloor = 1e-7F;
inline constexpr float featScale = 0.1F;
// One slot is always left for the pad position: at most 255 real tokens.
inline constexpr std::int64_t maxTokens = 256;
inline constexpr std::int64_t maxFrames = 1024;
inline constexpr std::int64_t featDim = 100;
inline constexpr std::int64_t numSteps = 4;
inline constexpr double tShift = 0.5;
inline constexpr float guidanceScale = 3.0F;
inline constexpr float defaultSpeed = 1.0F;
inline constexpr float targetRms = 0.1F;
inline constexpr double maxPromptSeconds = 5.0;
inline constexpr std::int64_t maxPromptSamples = 120000;
// Ascending; the last is the most generated frames the engine accepts.
inline constexpr std::array<std::int64_t, 2> vocoderBuckets{282, 555};
inline constexpr std::int64_t hop48k = 512;
inline constexpr std::uint64_t defaultSeed = 42;
inline constexpr std::int64_t continuationSpanTokens = 102;
inline constexpr std::int64_t minimumSpanTokens = 8;
inline constexpr double maxPromptFramesPerToken = 12.0;
// For callers; the engine reads the re-draw limit from the synthesis call.
inline constexpr std::int64_t spuriousPauseRetries = 3;
inline constexpr float pauseFloorDb = -45.0F;
inline constexpr double pauseMinimumSeconds = 0.08;
inline constexpr std::uint64_t continuationSeedStride = 64;
inline constexpr std::int64_t continuationSpanFrameBudget = 468;
inline constexpr double continuationCrossfadeSeconds = 0.03;

static_assert(maxPromptSamples == static_cast<std::int64_t>(maxPromptSeconds) * melSampleRate);
static_assert(hop48k == hopLength * outputSampleRate / melSampleRate);
static_assert(featDim == nMels);
static_assert(vocoderBuckets[0] < vocoderBuckets[1]);

}  // namespace ombrisonic::LuxTtsConstants
