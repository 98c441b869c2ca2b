/*
 * Embeds time spans of an audio source through an extractor that the first call builds and later
 * calls reuse. One mutex covers both the construction and the whole embedding run, so concurrent
 * calls take turns.
 */
#include "ombrisonic/diarization/offline/OfflineSpanEmbedder.h"

#include "ombrisonic/diarization/offline/OfflineEmbeddingExtractor.h"

namespace ombrisonic {

OfflineSpanEmbedder::OfflineSpanEmbedder(OfflineDiarizerModels models, OfflineDiarizerConfig config)
    : models_(std::move(models)), config_(std::move(config)) {}

OfflineSpanEmbedder::~OfflineSpanEmbedder() = default;

std::vector<std::vector<float>> OfflineSpanEmbedder::embedSpans(const AudioSampleSource& source,
                                                                const std::vector<std::pair<double, double>>& spans,
                                                                std::stop_token stop) {
    const std::lock_guard lock(mutex_);
    if (!extractor_) {
        // No PLDA transform: span embeddings are the 256-value ones only.
        extractor_ = std::make_unique<OfflineEmbeddingExtractor>(models_.fbankModel, models_.embeddingModel, nullptr,
                                                                 config_);
    }
    return extractor_->embedSpans(source, spans, std::move(stop));
}

const OfflineEmbeddingExtractor* OfflineSpanEmbedder::extractor() const {
    const std::lock_guard lock(mutex_);
    // Null until embedSpans has run once. Ownership stays with this object, and the lock covers
    // reading the pointer, not the caller's later use of it.
    return extractor_.get();
}

}  // namespace ombrisonic
