#pragma once
// One 256-value speaker embedding per frame mask of a 10 s window, from the
// speaker-embedding model ("waveform" [3, 160000], "mask" [3, frames] →
// "embedding" [3, 256], row 0 used). Calls come one after another from the
// diarizer's thread.

#include "ombrisonic/foundation/ANEMemoryOptimizer.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "platform/ml/Model.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ombrisonic {

class EmbeddingExtractor {
public:
    static constexpr std::int64_t windowSamples = 160000;
    static constexpr std::int64_t embeddingLength = 256;
    static constexpr std::int64_t batchSize = 3;

    explicit EmbeddingExtractor(std::shared_ptr<platform::ml::Model> embeddingModel);

    // One embedding per mask, as the model gives it. A mask whose sum is below
    // minActivityThreshold (frames), or a missing output, gives 256 zeros.
    // Throws the model's error, or DiarizerError::processingFailed for a model
    // without batch 3, masks of unequal length or an output other than float32 [≥ 1, 256].
    std::vector<std::vector<float>> getEmbeddings(std::span<const float> audio,
                                                  const std::vector<std::vector<float>>& masks,
                                                  float minActivityThreshold);

    const platform::ml::Model& model() const { return *wespeakerModel_; }

private:
    const std::shared_ptr<platform::ml::Model> wespeakerModel_;
    AppLogger logger_{"EmbeddingExtractor"};
    ANEMemoryOptimizer memoryOptimizer_;
};

}  // namespace ombrisonic
