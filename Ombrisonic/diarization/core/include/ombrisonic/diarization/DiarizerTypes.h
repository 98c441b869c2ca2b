#pragma once
// Values at the boundary of the chunked online diarizer: settings, results,
// stage timings, audio checks, model locations and errors.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

struct DiarizerConfig {
    // The speaker database uses 1.2 × this to assign and 0.8 × this to refine.
    float clusteringThreshold = 0.7F;
    float minSpeechDuration = 1.0F;           // seconds; also the least speech that creates a speaker
    float minEmbeddingUpdateDuration = 2.0F;  // seconds; kept for the database's owner
    float minSilenceGap = 0.5F;               // seconds; carried for callers
    std::int64_t numClusters = -1;            // carried for callers
    float minActiveFramesCount = 10.0F;       // frames a local speaker needs to be used
    bool debugMode = false;                   // results carry the database and the timings
    float chunkDuration = 10.0F;              // seconds, rounded to whole seconds
    float chunkOverlap = 0.0F;                // seconds, rounded to whole seconds
    bool exposeChunkEmbeddings = false;

    static DiarizerConfig defaultConfig() { return {}; }
};

struct TimedSpeakerSegment {
    std::string id;  // fresh upper-case UUID text per segment
    std::string speakerId;
    std::vector<float> embedding;
    float startTimeSeconds = 0.0F;
    float endTimeSeconds = 0.0F;
    float qualityScore = 0.0F;

    TimedSpeakerSegment(std::string speakerId, std::vector<float> embedding, float startTimeSeconds,
                        float endTimeSeconds, float qualityScore);
    float durationSeconds() const { return endTimeSeconds - startTimeSeconds; }
};

struct ChunkEmbedding {
    std::string speakerId;
    std::int64_t chunkIndex = 0;
    std::int64_t speakerIndex = 0;  // local slot 0, 1 or 2
    double startTimeSeconds = 0.0;
    double endTimeSeconds = 0.0;
    std::vector<float> embedding256;
    std::vector<double> rho128;  // empty from the online diarizer

    // JSON with every key required; decoding throws nlohmann::json::exception.
    std::string toJSON() const;
    static ChunkEmbedding fromJSON(const std::string& text);
};

struct PipelineTimings {
    double modelCompilationSeconds = 0.0;
    double audioLoadingSeconds = 0.0;
    double segmentationSeconds = 0.0;
    double embeddingExtractionSeconds = 0.0;
    double speakerClusteringSeconds = 0.0;
    double postProcessingSeconds = 0.0;
    double totalInferenceSeconds = 0.0;
    double totalProcessingSeconds = 0.0;

    PipelineTimings() = default;
    // Computes both totals from the six stages.
    PipelineTimings(double modelCompilationSeconds, double audioLoadingSeconds, double segmentationSeconds,
                    double embeddingExtractionSeconds, double speakerClusteringSeconds, double postProcessingSeconds);

    // Stage name → percent of the total; empty when the total is not above 0.
    std::map<std::string, double> stagePercentages() const;
    // The largest stage; ties go to the earlier one.
    std::string bottleneckStage() const;

    // Decoding keeps the stored totals.
    std::string toJSON() const;
    static PipelineTimings fromJSON(const std::string& text);
};

struct DiarizationResult {
    std::vector<TimedSpeakerSegment> segments;
    std::optional<std::map<std::string, std::vector<float>>> speakerDatabase;  // debug mode only
    std::optional<std::vector<ChunkEmbedding>> chunkEmbeddings;
    std::optional<PipelineTimings> timings;  // debug mode only
};

struct AudioValidationResult {
    bool isValid = false;
    float durationSeconds = 0.0F;
    std::vector<std::string> issues;
};

struct ModelPaths {
    std::filesystem::path segmentationPath;
    std::filesystem::path embeddingPath;
};

class DiarizerError : public std::runtime_error {
public:
    enum class Kind {
        processingFailed,
        notInitialized,
        modelDownloadFailed,
        modelCompilationFailed,
        embeddingExtractionFailed,
        invalidAudioData,
        memoryAllocationFailed,
        invalidArrayBounds,
    };

    static DiarizerError processingFailed(const std::string& message) {
        return {Kind::processingFailed, "Processing failed: " + message};
    }
    static DiarizerError notInitialized() {
        return {Kind::notInitialized, "Diarization system not initialized. Call initialize() first."};
    }
    static DiarizerError modelDownloadFailed() {
        return {Kind::modelDownloadFailed, "Failed to download required models."};
    }
    static DiarizerError modelCompilationFailed() {
        return {Kind::modelCompilationFailed, "Failed to compile CoreML models."};
    }
    static DiarizerError embeddingExtractionFailed() {
        return {Kind::embeddingExtractionFailed, "Failed to extract speaker embedding from audio."};
    }
    static DiarizerError invalidAudioData() { return {Kind::invalidAudioData, "Invalid audio data provided."}; }
    static DiarizerError memoryAllocationFailed() {
        return {Kind::memoryAllocationFailed, "Failed to allocate ANE-aligned memory."};
    }
    static DiarizerError invalidArrayBounds() {
        return {Kind::invalidArrayBounds, "Array bounds exceeded for zero-copy view."};
    }

    Kind kind() const noexcept { return kind_; }

private:
    DiarizerError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind_;
};

}  // namespace ombrisonic
