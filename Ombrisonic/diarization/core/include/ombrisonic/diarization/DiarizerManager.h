#pragma once
// The chunked online diarizer: cuts 16 kHz mono audio into chunks, finds up to
// three local speakers per chunk, embeds them, labels them against a speaker
// database that persists across chunks and calls, and returns timed segments.
// Not synchronised: one call at a time; the owner serialises access.

#include "ombrisonic/diarization/DiarizerModels.h"
#include "ombrisonic/diarization/DiarizerTypes.h"
#include "ombrisonic/diarization/EmbeddingExtractor.h"
#include "ombrisonic/diarization/SegmentationProcessor.h"
#include "ombrisonic/diarization/SpeakerManager.h"
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

class DiarizerManager {
public:
    static constexpr std::int64_t modelWindowSamples = 160000;
    static constexpr double frameStepSeconds = 0.016875;  // 270 samples
    static constexpr float singleEmbeddingActivityThreshold = 10.0F;

    // Called after each chunk with the fraction done, and with 1.0 at the end.
    using ProgressCallback = std::function<void(double fraction)>;

    explicit DiarizerManager(DiarizerConfig config = DiarizerConfig::defaultConfig());

    bool isAvailable() const { return models_.has_value(); }
    std::shared_ptr<platform::ml::Model> segmentationModel() const;
    const DiarizerConfig& config() const { return config_; }

    // Installs (or replaces) the models and a new embedding extractor.
    void initialize(DiarizerModels models);
    // Drops the models; the extractor and the speaker database stay.
    void cleanup();

    bool validateEmbedding(std::span<const float> embedding) const;
    AudioValidationResult validateAudio(std::span<const float> samples) const;
    // Seeds the database: existing speakers are kept, permanent ones protected.
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers);

    // One embedding of the whole recording. Throws DiarizerError: notInitialized,
    // processingFailed (no frame count in the segmentation model's description),
    // embeddingExtractionFailed.
    std::vector<float> extractSpeakerEmbedding(std::span<const float> samples);

    // Speaker turns of the samples, times offset by atTime seconds. Throws
    // DiarizerError::notInitialized without models, DiarizerError::processingFailed
    // for chunk settings that give no usable chunking (before any work), and any
    // model error (earlier chunks' database changes remain).
    DiarizationResult performCompleteDiarization(std::span<const float> samples, std::int64_t sampleRate = 16000,
                                                 double atTime = 0.0, const ProgressCallback& progressHandler = {});

    const SegmentationProcessor& segmentationProcessor() const { return segmentationProcessor_; }
    std::shared_ptr<EmbeddingExtractor> embeddingExtractor;
    SpeakerManager speakerManager;

private:
    struct ChunkResult {
        std::vector<TimedSpeakerSegment> segments;
        std::vector<ChunkEmbedding> chunkEmbeddings;
        double segmentationSeconds = 0.0;
        double embeddingSeconds = 0.0;
        double clusteringSeconds = 0.0;
    };

    ChunkResult processChunk(std::span<const float> chunk, std::int64_t chunkIndex, const DiarizerModels& models,
                             std::int64_t chunkSize, std::vector<float>& buffer, double offset);
    std::vector<TimedSpeakerSegment> chunkSegments(const std::vector<std::vector<float>>& frames,
                                                   const std::vector<std::vector<float>>& embeddings,
                                                   const std::vector<std::string>& ids,
                                                   const std::vector<float>& activities, double offset) const;

    AppLogger logger_{"Diarizer"};
    const DiarizerConfig config_;
    std::optional<DiarizerModels> models_;
    SegmentationProcessor segmentationProcessor_;
    AudioValidation audioValidation_;
    ANEMemoryOptimizer memoryOptimizer_;
};

}  // namespace ombrisonic
