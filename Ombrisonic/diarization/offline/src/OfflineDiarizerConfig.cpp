#include "ombrisonic/diarization/offline/OfflineDiarizerConfig.h"

#include "NumberText.h"
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"

#include <cmath>
#include <string>

namespace ombrisonic {

namespace {

using offline_text::shortestDecimal;

OfflineDiarizationError badConfiguration(const std::string& detail) {
    return OfflineDiarizationError::invalidConfiguration(detail);
}

// 2^63 as a double: the first value that no longer fits a signed 64-bit integer.
constexpr double configInt64Bound = 9223372036854775808.0;

}  // namespace

OfflineDiarizerConfig OfflineDiarizerConfig::flat(
    double clusteringThreshold, double Fa, double Fb, double windowDuration, std::int64_t sampleRate,
    double segmentationStepRatio, std::int64_t embeddingBatchSize, bool embeddingExcludeOverlap,
    EmbeddingSkipStrategy embeddingSkipStrategy, double minSegmentDuration, double minGapDuration,
    bool exclusiveSegments, float speechOnsetThreshold, float speechOffsetThreshold, double segmentationMinDurationOn,
    double segmentationMinDurationOff, std::int64_t maxVBxIterations, double convergenceTolerance,
    std::optional<std::string> embeddingExportPath) {
    OfflineDiarizerConfig config;
    config.clustering.threshold = clusteringThreshold;
    config.clustering.warmStartFa = Fa;
    config.clustering.warmStartFb = Fb;
    config.segmentation.windowDurationSeconds = windowDuration;
    config.segmentation.sampleRate = sampleRate;
    config.segmentation.stepRatio = segmentationStepRatio;
    config.embedding.batchSize = embeddingBatchSize;
    config.embedding.excludeOverlap = embeddingExcludeOverlap;
    config.embedding.skipStrategy = embeddingSkipStrategy;
    config.embedding.minSegmentDurationSeconds = minSegmentDuration;
    config.postProcessing.minGapDurationSeconds = minGapDuration;
    config.postProcessing.exclusiveSegments = exclusiveSegments;
    config.segmentation.speechOnsetThreshold = speechOnsetThreshold;
    config.segmentation.speechOffsetThreshold = speechOffsetThreshold;
    config.segmentation.minDurationOn = segmentationMinDurationOn;
    config.segmentation.minDurationOff = segmentationMinDurationOff;
    config.vbx.maxIterations = maxVBxIterations;
    config.vbx.convergenceTolerance = convergenceTolerance;
    config.exportSettings.embeddingsPath = std::move(embeddingExportPath);
    return config;
}

void OfflineDiarizerConfig::validate() const {
    const auto& seg = segmentation;
    if (!(clustering.threshold > 0 && clustering.threshold <= 2)) {
        throw badConfiguration("clustering.threshold must be within (0, 2], got " +
                               shortestDecimal(clustering.threshold));
    }
    if (!(clustering.warmStartFa > 0 && clustering.warmStartFb > 0)) {
        throw badConfiguration("clustering warm-start Fa/Fb must be positive (Fa=" +
                               shortestDecimal(clustering.warmStartFa) +
                               ", Fb=" + shortestDecimal(clustering.warmStartFb) + ")");
    }
    if (!(seg.windowDurationSeconds > 0)) {
        throw badConfiguration("segmentation.windowDurationSeconds must be positive, got " +
                               shortestDecimal(seg.windowDurationSeconds));
    }
    if (!(seg.sampleRate >= 1)) throw badConfiguration("sampleRate must be positive");
    if (!(seg.stepRatio > 0 && seg.stepRatio <= 1)) {
        throw badConfiguration("segmentation.stepRatio must be within (0, 1], got " + shortestDecimal(seg.stepRatio));
    }
    // Beyond the listed rules: the window's sample count must exist.
    const double windowSamples = static_cast<double>(seg.sampleRate) * seg.windowDurationSeconds;
    if (!std::isfinite(windowSamples) || windowSamples >= configInt64Bound) {
        throw badConfiguration("segmentation window of " + shortestDecimal(seg.windowDurationSeconds) + " s at " +
                               std::to_string(seg.sampleRate) + " Hz has no whole sample count");
    }
    if (!(seg.batchSize >= 1 && seg.batchSize <= 32)) {
        throw OfflineDiarizationError::invalidBatchSize(
            "segmentation.batchSize must be within 1...32 (the segmentation model's batch range), got " +
            std::to_string(seg.batchSize));
    }
    if (!(embedding.batchSize >= 1)) {
        throw OfflineDiarizationError::invalidBatchSize("embeddingBatchSize must be > 0");
    }
    if (!(embedding.batchSize <= 32)) {
        throw OfflineDiarizationError::invalidBatchSize("embeddingBatchSize must be <= 32 to fit PLDA batch limits");
    }
    if (!(vbx.maxIterations >= 1)) {
        throw badConfiguration("maxVBxIterations must be > 0, got " + std::to_string(vbx.maxIterations));
    }
    if (!(vbx.convergenceTolerance > 0)) throw badConfiguration("convergenceTolerance must be positive");
    if (!(embedding.minSegmentDurationSeconds >= 0)) {
        throw badConfiguration("embedding.minSegmentDuration must be >= 0");
    }
    if (!(postProcessing.minGapDurationSeconds >= 0)) throw badConfiguration("minGapDuration must be >= 0");
    if (!(zeroVoteReembed.minDurationSeconds >= 0)) {
        throw badConfiguration("zeroVoteReembed.minDurationSeconds must be >= 0, got " +
                               shortestDecimal(zeroVoteReembed.minDurationSeconds));
    }
    if (!(seg.minDurationOn >= 0)) throw badConfiguration("segmentation.minDurationOn must be >= 0");
    if (!(seg.minDurationOff >= 0)) throw badConfiguration("segmentation.minDurationOff must be >= 0");
    if (!(seg.speechOnsetThreshold >= 0 && seg.speechOnsetThreshold <= 1)) {
        throw badConfiguration("speechOnsetThreshold must be within [0, 1], got " +
                               shortestDecimal(seg.speechOnsetThreshold));
    }
    if (!(seg.speechOffsetThreshold >= 0 && seg.speechOffsetThreshold <= seg.speechOnsetThreshold)) {
        throw badConfiguration("speechOffsetThreshold must be within [0, speechOnsetThreshold], got " +
                               shortestDecimal(seg.speechOffsetThreshold));
    }
}

std::int64_t OfflineDiarizerConfig::samplesPerWindow() const {
    const double product = static_cast<double>(segmentation.sampleRate) * segmentation.windowDurationSeconds;
    // Keep the conversion defined for configurations validate() rejects.
    if (!(product > -configInt64Bound && product < configInt64Bound)) return 0;
    return static_cast<std::int64_t>(product);
}

std::int64_t OfflineDiarizerConfig::samplesPerStep() const {
    const double product = static_cast<double>(samplesPerWindow()) * segmentation.stepRatio;
    if (!(product >= 1)) return 1;
    if (product >= configInt64Bound) return samplesPerWindow();
    return static_cast<std::int64_t>(product);
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakers(std::optional<std::int64_t> min,
                                                          std::optional<std::int64_t> max) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.minSpeakers = min;
    copy.clustering.maxSpeakers = max;
    copy.clustering.numSpeakers.reset();
    return copy;
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakers(std::int64_t exactly) const {
    OfflineDiarizerConfig copy = *this;
    copy.clustering.minSpeakers.reset();
    copy.clustering.maxSpeakers.reset();
    copy.clustering.numSpeakers = exactly;
    return copy;
}

}  // namespace ombrisonic
