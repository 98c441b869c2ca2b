#pragma once
// One chunk of StyleTTS2 token ids plus a reference mel -> 24 kHz mono
// samples, through the eight stage models of the store and the plain-code
// steps between them (style blend, durations, alignment, one-frame shift,
// tail trim). Holds nothing per call; thread-safe.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::ml {
class Model;
class MultiArray;
class DictionaryFeatureProvider;
}  // namespace platform::ml

namespace ombrisonic {

class StyleTTS2ModelStore;

class StyleTTS2Synthesizer {
public:
    explicit StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store);

    // tokenIds: 1 to 256 ids; referenceMel: 80 x referenceMelFrames values,
    // band-major. Throws StyleTTS2Error: noBucketAvailable (more than 256
    // ids), notInitialized (a stage not loaded), inferenceFailed (a
    // prediction, a missing output, durations the decoder cannot take),
    // invalidTensorShape (arguments or stage outputs of the wrong size).
    std::vector<float> synthesize(std::span<const std::int32_t> tokenIds, std::span<const float> referenceMel,
                                  int referenceMelFrames, float alpha, float beta, std::uint64_t noiseSeed) const;

    // The noise inputs of the sampler: 256 values, then 1,024 more of one stream.
    struct SamplerNoise {
        std::vector<float> noiseInit;
        std::vector<float> noisesAux;
    };
    static SamplerNoise samplerNoise(std::uint64_t seed);

    // The model's output names, ascending.
    static std::vector<std::string> sortedOutputNames(const platform::ml::Model& model);

private:
    struct BertOutput {
        std::vector<float> hidden;      // L x H
        std::vector<float> projection;  // C x T
        int channels = 0;
        int hiddenSize = 0;
    };
    struct DurationOutput {
        std::vector<float> features;  // T x Cd
        std::shared_ptr<platform::ml::MultiArray> logits;
    };

    std::vector<float> runTextEncoder(std::span<const std::int32_t> ids) const;
    BertOutput runBert(std::span<const std::int32_t> ids, int length) const;
    std::vector<float> runRefEncoder(std::span<const float> mel, int frames) const;
    std::vector<float> runDiffusionSampler(const BertOutput& bert, int length, std::span<const float> refS,
                                           std::uint64_t seed, int tokenCount) const;
    DurationOutput runDurationPredictor(std::span<const float> projection, int channels, int tokenCount,
                                        std::span<const float> style) const;
    std::vector<std::vector<float>> runF0nHarSource(std::span<const float> en, int channels, int frames,
                                                    std::span<const float> style) const;
    std::vector<float> runDecoderPre(std::span<const float> asr, int channels, int frames, std::span<const float> f0,
                                     std::span<const float> noise, std::span<const float> ref) const;
    std::vector<float> runDecoderUpsample(std::span<const float> x, int channels, int frames2,
                                          std::span<const float> ref, std::span<const float> harmonic) const;

    std::shared_ptr<StyleTTS2ModelStore> store_;
};

}  // namespace ombrisonic
