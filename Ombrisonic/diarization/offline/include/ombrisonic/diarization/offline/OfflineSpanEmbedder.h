#pragma once
// Embeds caller-chosen time spans with the offline filter-bank and embedding
// models, without segmentation or clustering. Requests run one at a time; the
// extractor is built by the first one and kept.

#include "ombrisonic/diarization/offline/OfflineDiarizerConfig.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerModels.h"

#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>
#include <vector>

namespace ombrisonic {

class AudioSampleSource;
class OfflineEmbeddingExtractor;

class OfflineSpanEmbedder {
public:
    OfflineSpanEmbedder(OfflineDiarizerModels models, OfflineDiarizerConfig config);
    ~OfflineSpanEmbedder();

    OfflineSpanEmbedder(const OfflineSpanEmbedder&) = delete;
    OfflineSpanEmbedder& operator=(const OfflineSpanEmbedder&) = delete;

    // One 256-value embedding per span (seconds, start inclusive, end
    // exclusive), in order. The extractor's span and model errors pass
    // through; an extractor that was built stays.
    std::vector<std::vector<float>> embedSpans(const AudioSampleSource& source,
                                               const std::vector<std::pair<double, double>>& spans,
                                               std::stop_token stop = {});

    // The extractor the first request built; null before it.
    const OfflineEmbeddingExtractor* extractor() const;

private:
    mutable std::mutex mutex_;
    OfflineDiarizerModels models_;
    OfflineDiarizerConfig config_;
    std::unique_ptr<OfflineEmbeddingExtractor> extractor_;
};

}  // namespace ombrisonic
