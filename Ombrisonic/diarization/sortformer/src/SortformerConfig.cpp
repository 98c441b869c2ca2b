/*
 * Builds streaming configurations and derives frame counts and durations from them. The
 * constructor forces some lengths into workable ranges, while the named presets overwrite fields
 * of a default config and so have to bring consistent values themselves. Chunk and context lengths
 * are in output frames; multiplying by subsamplingFactor turns them into mel frames.
 */
#include "ombrisonic/diarization/sortformer/SortformerConfig.h"

#include <algorithm>

namespace ombrisonic {

namespace {
// The assignments come after construction, so the constructor's limits do not apply to them. A new
// preset must keep period between chunkLen and fifoLen + chunkLen, as 31 lies between 6 and 46.
SortformerConfig sortformerPreset(SortformerConfig::Variant variant, std::int64_t chunkLen, std::int64_t right,
                                  std::int64_t fifoLen, std::int64_t period) {
    SortformerConfig config;
    config.modelVariant = variant;
    config.chunkLen = chunkLen;
    config.chunkRightContext = right;
    config.fifoLen = fifoLen;
    config.spkcacheUpdatePeriod = period;
    return config;
}
}  // namespace

SortformerConfig::SortformerConfig(std::optional<Variant> variant, ModelPrecision weights, std::int64_t chunk,
                                   std::int64_t left, std::int64_t right, std::int64_t fifo, std::int64_t cache,
                                   std::int64_t period, float silence, std::int64_t silenceFramesPerSpeaker,
                                   float scoreThreshold, float boostLatest, float strongRate, float weakRate,
                                   float minPositiveRate, bool debug)
    : modelVariant(variant),
      precision(weights),
      chunkLen(chunk < 2 ? 1 : chunk),
      chunkLeftContext(left),
      chunkRightContext(right),
      fifoLen(fifo),
      spkcacheSilFramesPerSpk(silenceFramesPerSpeaker),
      debugMode(debug),
      silenceThreshold(silence),
      predScoreThreshold(scoreThreshold),
      scoresBoostLatest(boostLatest),
      strongBoostRate(strongRate),
      weakBoostRate(weakRate),
      minPosScoresRate(minPositiveRate) {
    // Leaves room for the silence frames plus one more per speaker: 4 speakers with 3 silence
    // frames need 4 * (3 + 1) = 16, and a smaller request is raised to that.
    spkcacheLen = std::max(cache, numSpeakers * (spkcacheSilFramesPerSpk + 1));
    // With a fifo of 40 and a chunk of 6, a period of 500 is cut to 46 and one of 2 is raised to
    // 6.
    spkcacheUpdatePeriod = std::max(std::min(period, fifoLen + chunkLen), chunkLen);
}

SortformerConfig SortformerConfig::defaultConfig() { return fastV2_1(); }
SortformerConfig SortformerConfig::fastV2() { return sortformerPreset(Variant::fastV2, 6, 7, 40, 31); }
SortformerConfig SortformerConfig::fastV2_1() { return sortformerPreset(Variant::fastV2_1, 6, 7, 40, 31); }
SortformerConfig SortformerConfig::balancedV2() { return sortformerPreset(Variant::balancedV2, 6, 7, 188, 144); }
SortformerConfig SortformerConfig::balancedV2_1() {
    return sortformerPreset(Variant::balancedV2_1, 6, 7, 188, 144);
}
SortformerConfig SortformerConfig::highContextV2() {
    return sortformerPreset(Variant::highContextV2, 340, 40, 40, 340);
}
SortformerConfig SortformerConfig::highContextV2_1() {
    return sortformerPreset(Variant::highContextV2_1, 340, 40, 40, 340);
}
SortformerConfig SortformerConfig::efficientV2_1() {
    return sortformerPreset(Variant::efficientV2_1, 25, 7, 40, 31);
}

float SortformerConfig::frameDurationSeconds() const {
    return static_cast<float>(melStride) * static_cast<float>(subsamplingFactor) / static_cast<float>(sampleRate);
}

std::int64_t SortformerConfig::chunkMelFrames() const {
    return (chunkLen + chunkLeftContext + chunkRightContext) * subsamplingFactor;
}

std::int64_t SortformerConfig::coreFrames() const { return chunkLen * subsamplingFactor; }

// Compares the total window, not its split into chunk and contexts; the update period and score
// settings play no part.
bool SortformerConfig::isCompatible(const SortformerConfig& other) const {
    return chunkMelFrames() == other.chunkMelFrames() && fifoLen == other.fifoLen && spkcacheLen == other.spkcacheLen;
}

}  // namespace ombrisonic
