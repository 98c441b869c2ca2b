#pragma once
// One chunk of Cobrant token ids -> 24 kHz mono samples: the encoder, whole
// frames from the log-durations, a seeded latent from the prior expanded along
// them, the synthesizer of the fitting frame bucket, then trim, edge fades and
// clamp. A value without mutable state; thread-safe.

#include "ombrisonic/tts/cobrant/CobrantTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::ml {
class DictionaryFeatureProvider;
}

namespace ombrisonic {

class CobrantModelStore;

class CobrantSynthesizer {
public:
    CobrantSynthesizer(std::shared_ptr<CobrantModelStore> store, CobrantVariant variant);

    // 1 to 512 tokens. Throws CobrantError: inputProcessingFailed (token
    // count, zero total duration, durations not finite or too large),
    // durationOverflow (more than 2048 frames), predictionFailed (a model run,
    // a missing or short output), notInitialized (store unloaded).
    std::vector<float> synthesize(std::span<const std::int32_t> tokens, std::uint64_t seed, float noiseScale,
                                  float speed) const;

    // One named output as floats (float16, float32 or float64 elements).
    static std::vector<float> readFloats(const platform::ml::DictionaryFeatureProvider& outputs,
                                         const std::string& name);
    // Linear fades of min(count / 2, 120) samples at both ends, then clamp to [-1, 1].
    static void finishEdges(std::vector<float>& samples);

private:
    std::shared_ptr<CobrantModelStore> store_;
    CobrantVariant variant_;
};

}  // namespace ombrisonic
