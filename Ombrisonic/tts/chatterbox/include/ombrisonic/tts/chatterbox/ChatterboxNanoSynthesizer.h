#pragma once
// One Nano synthesis pass: text in, 24 kHz mono samples out, through the
// prefill, the stateful decode with the Nano sampler, three silence tokens,
// the flow and the vocoder at the loaded capacity. Each pass owns its state,
// arrays and generator; passes share only the read-only model set.

#include "ombrisonic/tts/chatterbox/ChatterboxNanoModels.h"
#include "ombrisonic/tts/chatterbox/ChatterboxPassResult.h"

#include <cstdint>
#include <stop_token>
#include <string_view>

namespace ombrisonic {

class ChatterboxNanoSynthesizer {
public:
    using Result = ChatterboxPassResult;

    explicit ChatterboxNanoSynthesizer(ChatterboxNanoModels models) : models_(std::move(models)) {}

    // Throws ChatterboxError (textTooLong, generationTooLong, processingFailed),
    // the runtime's ModelError, or platform::CancellationError when stop is
    // requested between tokens.
    Result synthesize(std::string_view text, std::int64_t topK, std::uint64_t seed, float temperature, float topP,
                      float repetitionPenalty, std::stop_token stop = {}) const;

private:
    ChatterboxNanoModels models_;
};

}  // namespace ombrisonic
