#pragma once
// The two models of the embedding stage: the filter-bank model turns one
// analysis window of audio into features, the embedding model turns features
// and per-frame weights into a speaker embedding. Built per stage; the models
// are shared read-only and the array pool locks itself, but one extractor
// serves one caller at a time.

#include "ombrisonic/diarization/offline/OfflineDiarizerConfig.h"
#include "ombrisonic/diarization/offline/OfflineRecords.h"
#include "ombrisonic/diarization/offline/SpanWindows.h"
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

namespace platform::ml {
class Model;
class MultiArray;
struct FeatureDescription;
}  // namespace platform::ml

namespace ombrisonic {

class AudioSampleSource;
class PLDATransform;

// Cosine similarity in single precision; 0 for empty or unequal lists.
float cosineSimilarity(std::span<const float> a, std::span<const float> b);

class OfflineEmbeddingExtractor {
public:
    using Array = std::shared_ptr<platform::ml::MultiArray>;

    // Throws OfflineDiarizationError::modelNotLoaded naming the missing
    // feature when a model lacks one it needs.
    OfflineEmbeddingExtractor(std::shared_ptr<const platform::ml::Model> fbankModel,
                              std::shared_ptr<const platform::ml::Model> embeddingModel,
                              std::shared_ptr<PLDATransform> pldaTransform, OfflineDiarizerConfig config);

    const std::vector<std::int64_t>& fbankInputShape() const { return fbankInputShape_; }
    const std::vector<std::int64_t>& weightInputShape() const { return weightInputShape_; }
    std::int64_t audioSampleCount() const { return audioSampleCount_; }
    std::int64_t weightFrameCount() const { return weightFrameCount_; }
    std::int64_t modelBatchLimit() const { return modelBatchLimit_; }

    Array makeAudioArray(std::span<const float> samples);
    Array makeWeightArray(std::span<const float> weights);
    // Features re-centred over the frames that carry signal.
    std::vector<Array> runFbankBatch(const std::vector<Array>& audio) const;
    std::vector<std::vector<float>> runEmbeddingBatch(const std::vector<Array>& features, const Array& weights) const;
    Array runFbank(const Array& audio) const;
    std::vector<float> runEmbedding(const Array& features, const Array& weights) const;
    void warmUp();

    // Spans in seconds; every frame weighs the same. A span longer than one
    // window is cut into equal pieces whose embeddings are averaged.
    std::vector<std::vector<float>> embedSpans(const AudioSampleSource& source,
                                               const std::vector<std::pair<double, double>>& spans,
                                               std::stop_token stop = {});
    // The span's first window only.
    std::vector<float> embedSpan(const AudioSampleSource& source, double start, double end,
                                 std::stop_token stop = {});
    // One averaged embedding per slot from (slot, sample range) items.
    std::vector<std::vector<float>> embedSampleRanges(const AudioSampleSource& source,
                                                      const std::vector<std::pair<std::int64_t, SampleRange>>& items,
                                                      std::int64_t slots, std::stop_token stop = {});

    // Pulls the next window of the segmentation; nothing at the end of the
    // stream. Errors of the producer are thrown through it.
    using ChunkSource = std::function<std::optional<SegmentationChunk>()>;

    // One embedding (with its PLDA vector) per usable speaker mask, in chunk
    // order then local speaker order. Throws modelNotLoaded("PLDA transform")
    // when a PLDA batch is due without a transform, processingFailed on
    // mismatched model outputs, platform::CancellationError, and source and
    // model errors unchanged.
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& source, const ChunkSource& chunks,
                                                  std::stop_token stop = {});
    // The same over a finished segmentation.
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& source,
                                                  const SegmentationOutput& segmentation, std::stop_token stop = {});
    // n weights to `count` by linear interpolation at frame centres.
    static std::vector<float> resampleMask(std::span<const float> mask, std::int64_t count);

    // Shape helpers of the constructor, exposed for their tables.
    static std::int64_t resolvedLastDimension(const platform::ml::FeatureDescription& description,
                                              std::int64_t fallback);
    static std::size_t constraintRank(const platform::ml::FeatureDescription& description);
    static std::vector<std::int64_t> chooseInputShape(const platform::ml::FeatureDescription& description,
                                                      const std::vector<std::int64_t>& desired);
    static std::vector<std::int64_t> fillShape(const std::vector<std::int64_t>& shapeTemplate,
                                               const std::vector<std::int64_t>& desired);
    // Frames [160 t, 160 t + 400) without a non-zero sample.
    static std::vector<bool> silentFrameFlags(std::span<const float> audio, std::int64_t frames);

private:
    std::shared_ptr<const platform::ml::Model> fbankModel_;
    std::shared_ptr<const platform::ml::Model> embeddingModel_;
    std::shared_ptr<PLDATransform> pldaTransform_;
    OfflineDiarizerConfig config_;
    AppLogger logger_{"OfflineEmbedding"};
    std::unique_ptr<ANEMemoryOptimizer> memoryOptimizer_ = std::make_unique<ANEMemoryOptimizer>();
    std::vector<std::int64_t> fbankInputShape_;
    std::vector<std::int64_t> weightInputShape_;
    std::int64_t audioSampleCount_ = 1;
    std::int64_t weightFrameCount_ = 1;
    std::int64_t modelBatchLimit_ = 1;
};

}  // namespace ombrisonic
