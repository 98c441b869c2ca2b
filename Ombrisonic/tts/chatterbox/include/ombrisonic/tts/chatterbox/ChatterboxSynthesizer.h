#pragma once
// One multilingual synthesis pass: text and language in, 24 kHz mono samples
// out, through the prefill, the guided stateful decode with the alignment
// monitor, the flow and the vocoder. Each pass owns its state, arrays and
// generator; passes share only the read-only model set.

#include "ombrisonic/tts/chatterbox/ChatterboxModels.h"
#include "ombrisonic/tts/chatterbox/ChatterboxPassResult.h"
#include "ombrisonic/tts/frontend/SplitMix64.h"

#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>

namespace ombrisonic {

class ChatterboxSynthesizer {
public:
    using Result = ChatterboxPassResult;

    explicit ChatterboxSynthesizer(ChatterboxModels models) : models_(std::move(models)) {}

    // Throws ChatterboxError (unsupportedLanguage, textTooLong, generationTooLong,
    // processingFailed), the runtime's ModelError, or platform::CancellationError
    // when stop is requested between tokens.
    Result synthesize(std::string_view text, std::string_view language, std::uint64_t seed, float cfgWeight,
                      float temperature, float repetitionPenalty, float minP, float topP,
                      std::stop_token stop = {}) const;

    // Repetition penalty, temperature, softmax, min-p, top-p, then one draw.
    // Changes the logits in place.
    static std::int64_t sample(std::span<float> logits, std::span<const std::int64_t> history, SplitMix64& generator,
                               float temperature, float repetitionPenalty, float minP, float topP);

private:
    ChatterboxModels models_;
};

}  // namespace ombrisonic
