#pragma once
// The streaming Sortformer's memories (a FIFO of recent frame embeddings and a
// compressed per-speaker cache) and the update that applies one chunk's model output.

#include "ombrisonic/diarization/sortformer/SortformerConfig.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

// Natural logarithm of every element; the two spans have equal sizes.
void vectorLog(std::span<const float> input, std::span<float> output);
// log(1 + x) of every element.
void vectorLog1p(std::span<const float> input, std::span<float> output);

// A plain value, mutated by one caller at a time (the diarizer's lock).
struct SortformerStreamingState {
    std::vector<float> spkcache;  // rows of preEncoderDims
    std::int64_t spkcacheLength = 0;
    std::optional<std::vector<float>> spkcachePreds;  // rows of numSpeakers; absent until the first compression
    std::vector<float> fifo;
    std::int64_t fifoLength = 0;
    std::optional<std::vector<float>> fifoPreds;
    std::vector<float> meanSilenceEmbedding;
    std::int64_t silenceFrameCount = 0;

    SortformerStreamingState() = default;
    explicit SortformerStreamingState(const SortformerConfig& config);
    // Empties everything; replace with a fresh state before further use.
    void cleanup();
};

class SortformerStateUpdater {
public:
    explicit SortformerStateUpdater(SortformerConfig config);

    const SortformerConfig& config() const { return config_; }

    // Applies one chunk window's embeddings and the model's predictions (cache rows,
    // FIFO rows, window rows). Throws insufficientPredsLength / insufficientChunkLength.
    StreamingUpdateResult streamingUpdate(SortformerStreamingState& state, std::span<const float> chunk,
                                          std::span<const float> preds, std::int64_t leftContext,
                                          std::int64_t rightContext) const;

    static std::vector<float> applySigmoid(std::span<const float> values);

    // The steps of the cache compression, public for their tests.
    void updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embeddings,
                              std::span<const float> preds, std::int64_t frames) const;
    void compressSpeakerCache(SortformerStreamingState& state) const;
    std::vector<float> logPredictionScores(std::span<const float> preds, std::int64_t frames) const;
    void disableLowScores(std::span<const float> preds, std::vector<float>& scores, std::int64_t frames,
                          std::int64_t minPositiveCount) const;
    void boostTopKScores(std::vector<float>& scores, std::int64_t frames, std::int64_t k, float boost) const;
    // Positions of the new cache: frame numbers, or nothing for a silence row.
    std::vector<std::optional<std::int64_t>> topKIndices(const std::vector<float>& scores, std::int64_t frames,
                                                         std::int64_t validFrames) const;

private:
    AppLogger logger_{"SortformerStateUpdater"};
    SortformerConfig config_;
};

}  // namespace ombrisonic
