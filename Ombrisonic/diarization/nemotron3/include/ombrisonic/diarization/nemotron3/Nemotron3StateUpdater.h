#pragma once
// After each model call: the chunk's core frames join the FIFO, overflow moves into
// the speaker cache, an overflowing cache is compressed by score and select.

#include "ombrisonic/diarization/nemotron3/Nemotron3Config.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ombrisonic {

class Nemotron3StateUpdater {
public:
    // silenceEmbedding holds at least preEncoderDims values (the model's learnt silence row).
    Nemotron3StateUpdater(Nemotron3Config config, std::vector<float> silenceEmbedding);

    // lc and rc in encoder frames. Throws invalidState when an output is shorter
    // than the rows it must hold.
    Nemotron3ChunkResult update(Nemotron3StreamingState& state, std::span<const float> chunkEmbeddings,
                                std::int64_t chunkEncLength, std::span<const float> predictions,
                                std::span<const float> highResPredictions, std::int64_t lc, std::int64_t rc) const;

    // N rows in, spkcacheLen rows out (embeddings, predictions).
    std::pair<std::vector<float>, std::vector<float>> compressSpkcache(std::span<const float> embeddings,
                                                                       std::span<const float> predictions,
                                                                       std::int64_t rows) const;
    std::vector<float> getLogPredScores(std::span<const float> predictions, std::int64_t rows) const;

private:
    Nemotron3Config config_;
    std::vector<float> silenceEmbedding_;
};

}  // namespace ombrisonic
