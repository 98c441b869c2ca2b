#pragma once
// One chunk of text -> samples through Supertonic-3's chain: durations, text
// embedding, a latent denoised from unseeded Gaussian noise by the vector
// estimator (padded to its bucket), and the vocoder. Also cuts a request into
// chunks whose tagged form fits the 128-id window. A value without mutable
// state: each model is fetched from the store just before its stage, so an
// unload between stages ends the chunk with notInitialized. Thread-safe.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/supertonic3/Supertonic3Types.h"
#include "ombrisonic/tts/supertonic3/Supertonic3UnicodeProcessor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ml {
class MultiArray;
}

namespace ombrisonic {

class Supertonic3ModelStore;

class Supertonic3Synthesizer {
public:
    struct ChunkResult {
        std::vector<float> samples;
        // Seconds: the first predicted duration after the speed step.
        float duration = 0.0f;
    };

    struct NoisyLatent {
        std::vector<float> noise;  // batch x C x L, zero past each item's length
        std::vector<float> mask;   // batch x L
        std::int64_t batch = 0;
        std::int64_t channels = 0;
        std::int64_t latentLength = 0;
    };

    Supertonic3Synthesizer(std::shared_ptr<Supertonic3ModelStore> store, Supertonic3UnicodeProcessor processor);

    // Raw chunk texts, none for blank text. A chunk whose tagged form exceeds
    // 128 scalars is cut again at a smaller limit, each limit below the last;
    // one that cannot be cut stays whole (the encoder keeps its first 128).
    std::vector<std::string> prepareChunks(std::string_view text, std::string_view language,
                                           std::int64_t maxChunkLength) const;

    // Throws Supertonic3Error: unsupportedLanguage, invalidTensorShape,
    // notInitialized, inferenceFailed (also for a negative totalSteps, and for
    // durations that are not finite, negative, or too long to allocate).
    ChunkResult synthesizeChunk(std::string_view text, std::string_view language, const Supertonic3VoiceStyle& style,
                                std::int64_t totalSteps, float speed) const;

    // Gaussian noise from a generator seeded by the system's random device.
    // Throws inferenceFailed ("duration_predictor") when C x L would exceed
    // 2^31 - 1 elements.
    static NoisyLatent sampleNoisyLatent(const std::vector<float>& durations, std::int64_t sampleRate,
                                         std::int64_t baseChunkSize, std::int64_t chunkCompressFactor,
                                         std::int64_t latentDim);
    static std::vector<float> flatLengthMask(const std::vector<std::int64_t>& lengths, std::int64_t latentLength);
    // The tensor itself when it already is dense float32 of that shape;
    // invalidTensorShape ("vector_estimator") when its count differs.
    static std::shared_ptr<platform::ml::MultiArray> conformLatent(const std::shared_ptr<platform::ml::MultiArray>& tensor,
                                                                   const std::vector<std::int64_t>& shape);

private:
    void appendPrepared(const std::string& chunk, std::string_view language, std::int64_t parentLimit,
                        std::vector<std::string>& out) const;

    const AppLogger logger_{"Supertonic3Synthesizer"};
    std::shared_ptr<Supertonic3ModelStore> store_;
    Supertonic3UnicodeProcessor processor_;
};

}  // namespace ombrisonic
