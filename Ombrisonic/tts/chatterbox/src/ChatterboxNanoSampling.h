#pragma once
// The Nano engine's sampler and limits.

#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"
#include "ombrisonic/tts/frontend/SplitMix64.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ombrisonic {

// Temperature, top-k, top-p, then the repetition penalty on the surviving
// scores (changed in place), then one draw. Gives a token index.
std::int64_t chatterboxNanoSample(std::span<float> scores, std::span<const std::int64_t> history, std::int64_t topK,
                                  SplitMix64& generator, float temperature, float topP, float repetitionPenalty);

// Zeroes the first 480 samples and raises the next 480 along a raised cosine.
void chatterboxFadeIn(std::vector<float>& samples);

}  // namespace ombrisonic
