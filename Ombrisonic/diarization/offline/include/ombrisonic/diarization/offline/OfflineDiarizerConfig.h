#pragma once
// Every setting of the whole-recording diarizer, grouped by stage. A plain
// value: copies may be shared between threads. Nothing is validated until
// validate() is called.

#include <cstdint>
#include <optional>
#include <string>

namespace ombrisonic {

struct OfflineDiarizerConfig {
    struct Segmentation {
        double windowDurationSeconds = 10.0;
        std::int64_t sampleRate = 16000;  // Hz
        double minDurationOn = 0.0;       // seconds
        double minDurationOff = 0.0;      // seconds
        double stepRatio = 0.2;           // hop as a fraction of the window
        float speechOnsetThreshold = 0.5F;
        float speechOffsetThreshold = 0.5F;
        std::int64_t batchSize = 32;  // windows per model call

        static Segmentation community() { return {}; }
    };

    // Whether a mask similar to one already embedded may skip the model.
    struct EmbeddingSkipStrategy {
        enum class Kind { maskSimilarity, none };
        Kind kind = Kind::none;
        float threshold = 0.0F;  // of maskSimilarity

        static EmbeddingSkipStrategy maskSimilarity(float threshold) { return {Kind::maskSimilarity, threshold}; }
        static EmbeddingSkipStrategy none() { return {}; }
        bool operator==(const EmbeddingSkipStrategy&) const = default;
    };

    struct Embedding {
        std::int64_t batchSize = 32;
        bool excludeOverlap = true;
        double minSegmentDurationSeconds = 1.0;
        EmbeddingSkipStrategy skipStrategy = EmbeddingSkipStrategy::none();

        static Embedding community() { return {}; }
    };

    struct Clustering {
        double threshold = 0.6;  // agglomerative cut, within (0, 2]
        double warmStartFa = 0.07;
        double warmStartFb = 0.8;
        std::optional<std::int64_t> minSpeakers;
        std::optional<std::int64_t> maxSpeakers;
        std::optional<std::int64_t> numSpeakers;
        bool constrainedAssignment = true;

        static Clustering community() { return {}; }
    };

    struct VBx {
        std::int64_t maxIterations = 20;
        double convergenceTolerance = 1e-4;

        static VBx community() { return {}; }
    };

    struct PostProcessing {
        double minGapDurationSeconds = 0.1;
        bool exclusiveSegments = false;

        static PostProcessing community() { return {}; }
    };

    struct ZeroVoteReembed {
        bool enabled = false;
        double minDurationSeconds = 0.4;

        static ZeroVoteReembed disabled() { return {}; }
    };

    struct Export {
        std::optional<std::string> embeddingsPath;

        static Export none() { return {}; }
    };

    Segmentation segmentation = Segmentation::community();
    Embedding embedding = Embedding::community();
    Clustering clustering = Clustering::community();
    VBx vbx = VBx::community();
    PostProcessing postProcessing = PostProcessing::community();
    ZeroVoteReembed zeroVoteReembed = ZeroVoteReembed::disabled();
    Export exportSettings = Export::none();  // "export" is a keyword
    bool exposeChunkEmbeddings = false;

    static OfflineDiarizerConfig defaultConfig() { return {}; }

    // The flat form: the fields it does not take keep their fixed values
    // (segmentation batch 32, no speaker counts, constrained assignment,
    // re-embedding off, no chunk embeddings).
    static OfflineDiarizerConfig flat(double clusteringThreshold, double Fa, double Fb, double windowDuration,
                                      std::int64_t sampleRate, double segmentationStepRatio,
                                      std::int64_t embeddingBatchSize, bool embeddingExcludeOverlap,
                                      EmbeddingSkipStrategy embeddingSkipStrategy, double minSegmentDuration,
                                      double minGapDuration, bool exclusiveSegments, float speechOnsetThreshold,
                                      float speechOffsetThreshold, double segmentationMinDurationOn,
                                      double segmentationMinDurationOff, std::int64_t maxVBxIterations,
                                      double convergenceTolerance, std::optional<std::string> embeddingExportPath);

    // Throws OfflineDiarizationError for the first broken rule; a window whose
    // sample count is no finite 64-bit integer is an invalid configuration.
    void validate() const;

    // sampleRate × windowDurationSeconds, truncated; undefined for
    // configurations validate() rejects.
    std::int64_t samplesPerWindow() const;
    // samplesPerWindow × stepRatio, truncated, at least 1.
    std::int64_t samplesPerStep() const;

    // Copies with the speaker counts replaced; nothing is validated.
    OfflineDiarizerConfig withSpeakers(std::optional<std::int64_t> min, std::optional<std::int64_t> max) const;
    OfflineDiarizerConfig withSpeakers(std::int64_t exactly) const;
};

}  // namespace ombrisonic
