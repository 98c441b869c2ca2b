#pragma once
// One synthesis over a loaded set: the speaker's sample and the text become a
// prompt, the prefill fills the decode state once, speech tokens are drawn
// one per step by top-k sampling, and their codes are decoded to 24 kHz audio.

#include "ombrisonic/tts/neutts/NeuTtsModels.h"
#include "ombrisonic/tts/neutts/NeuTtsSynthesisError.h"

#include "platform/ml/ML.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace ombrisonic {

class NeuTtsSynthesizer {
public:
    using SynthesisError = NeuTtsSynthesisError;

    struct Result {
        std::vector<float> samples;
        std::int64_t codeCount = 0;  // before the decoder's cap
        double prefillSeconds = 0;
        double decodeSeconds = 0;
        std::int64_t tokenCount = 0;  // the end token included when drawn
        double codecSeconds = 0;
    };

    explicit NeuTtsSynthesizer(NeuTtsModels models) : models_(std::move(models)) {}

    // Throws the prompt's, the sample's, the models' or SynthesisError errors;
    // CancellationError when stop is requested between tokens.
    Result synthesize(std::string_view text, std::string_view speaker, std::string_view emotion, float temperature,
                      std::int64_t topK, std::uint64_t seed, std::stop_token stop = {}) const;

    // Top-k over unsorted slots, then one SplitMix64 draw (advancing state).
    // topK is clamped to 1...logits.size().
    static std::int64_t sampleToken(std::span<const float> logits, std::int64_t topK,
                                    std::optional<std::int64_t> suppressed, std::uint64_t& state, float temperature);
    // float16 or float32 values; other types: missingOutput "unexpected dataType <code>".
    static std::vector<float> floatValues(const platform::ml::MultiArray& array);
    // Layer n of keys and values into states "kv_k_<n>" and "kv_v_<n>" as half
    // floats; refuses short caches and states of the wrong type or size.
    static void copyPrefillCache(platform::ml::ModelState& state, const platform::ml::MultiArray& keys,
                                 const platform::ml::MultiArray& values, const NeuTtsGeometry& geometry);
    // The first 2000 codes through the codec.
    std::vector<float> decodeAudio(std::span<const std::int64_t> codes) const;

    const NeuTtsModels& models() const noexcept { return models_; }

private:
    NeuTtsModels models_;
};

}  // namespace ombrisonic
