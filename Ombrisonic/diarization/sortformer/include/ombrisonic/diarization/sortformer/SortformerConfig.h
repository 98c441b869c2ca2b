/*
 * Carries the settings that the streaming diarizer, its feature loader, its models and its state
 * updater are built from, so that they share one geometry. Chunk and context lengths count model
 * frames, each covering subsamplingFactor mel frames. A chunk's output comes back as two flat
 * probability arrays, and the row width needed to read them travels in the same struct. Failures
 * pair a kind with readable text, and the offline diarizer throws the same error type.
 */
#pragma once
// Geometry of the streaming Sortformer (chunk, context, FIFO, speaker cache),
// its error type and the per-chunk result of a streaming update.

#include "ombrisonic/foundation/ModelNamesDiarization.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

// A plain value with public fields. The normalising is the long constructor's work, so a field
// assigned afterwards keeps exactly what it was given, in range or not.
struct SortformerConfig {
    using Variant = ModelNames::Sortformer::Variant;
    using ModelPrecision = ModelNames::Sortformer::ModelPrecision;

    // Empty in a default-constructed config, so readers must handle the absent case.
    std::optional<Variant> modelVariant;
    ModelPrecision precision = ModelPrecision::fp16;
    std::int64_t numSpeakers = 4;
    std::int64_t preEncoderDims = 512;
    // With the defaults a mel frame advances 160 / 16000 s = 10 ms, so eight of them make a model
    // frame of 80 ms.
    std::int64_t subsamplingFactor = 8;
    // With full context on both sides the default window is 1 + 6 + 7 = 14 model frames, or 14 × 8
    // = 112 mel frames, of which the 6 core frames (0.48 s) are new.
    std::int64_t chunkLen = 6;
    std::int64_t chunkLeftContext = 1;
    std::int64_t chunkRightContext = 7;
    // The model predicts rows for the cache, the FIFO and the window together: with everything
    // full at the defaults that is 188 + 40 + 14 = 242 rows of 4 speakers, 968 values.
    std::int64_t fifoLen = 40;
    std::int64_t spkcacheLen = 188;
    // The default sits inside the range the long constructor enforces, here [6, 40 + 6].
    std::int64_t spkcacheUpdatePeriod = 31;
    std::int64_t spkcacheSilFramesPerSpk = 3;
    bool debugMode = false;
    std::int64_t sampleRate = 16000;
    std::int64_t melWindow = 400;
    std::int64_t melStride = 160;
    std::int64_t melFeatures = 128;
    float silenceThreshold = 0.2F;
    float predScoreThreshold = 0.25F;
    float scoresBoostLatest = 0.05F;
    float strongBoostRate = 0.75F;
    float weakBoostRate = 1.5F;
    float minPosScoresRate = 0.5F;
    std::int64_t maxIndex = 99999;

    // The default preset's values.
    SortformerConfig() = default;
    // Normalises: chunkLen below 2 is 1, the cache holds at least the silence
    // rows of every slot plus one, the update period lies in [chunkLen, fifoLen + chunkLen].
    SortformerConfig(std::optional<Variant> modelVariant, ModelPrecision precision, std::int64_t chunkLen,
                     std::int64_t chunkLeftContext, std::int64_t chunkRightContext, std::int64_t fifoLen,
                     std::int64_t spkcacheLen, std::int64_t spkcacheUpdatePeriod, float silenceThreshold,
                     std::int64_t spkcacheSilFramesPerSpk, float predScoreThreshold, float scoresBoostLatest,
                     float strongBoostRate, float weakBoostRate, float minPosScoresRate, bool debugMode);

    // Presets, a fresh copy each time.
    static SortformerConfig defaultConfig();
    static SortformerConfig fastV2();
    static SortformerConfig fastV2_1();
    static SortformerConfig balancedV2();
    static SortformerConfig balancedV2_1();
    static SortformerConfig highContextV2();
    static SortformerConfig highContextV2_1();
    static SortformerConfig efficientV2_1();

    float frameDurationSeconds() const;
    std::int64_t chunkMelFrames() const;
    std::int64_t coreFrames() const;
    // Both can share one model: same window, FIFO and cache lengths.
    bool isCompatible(const SortformerConfig& other) const;
};

struct StreamingUpdateResult {
    // Frame-major, numSpeakers values per frame: frame f, speaker s is at f × numSpeakers + s.
    std::vector<float> confirmed;
    std::vector<float> tentative;
    std::int64_t numSpeakers = 4;

    // Whole rows are counted: 24 values for 4 speakers are 6 frames, and an empty array is 0. The
    // division needs a non-zero numSpeakers.
    std::int64_t confirmedFrameCount() const { return static_cast<std::int64_t>(confirmed.size()) / numSpeakers; }
    std::int64_t tentativeFrameCount() const { return static_cast<std::int64_t>(tentative.size()) / numSpeakers; }
};

// Built through the named factories, since the constructor is private; each one ties a kind to its
// message prefix. Callers can branch on kind() instead of parsing text, or catch it as
// std::runtime_error.
class SortformerError : public std::runtime_error {
public:
    enum class Kind {
        modelLoadFailed,
        preprocessorFailed,
        inferenceFailed,
        invalidState,
        configurationError,
        insufficientChunkLength,
        insufficientPredsLength,
        notInitialized,
        invalidAudioData,
    };

    // The braced return relies on the private constructor not being explicit; marking it explicit
    // would stop these factories from compiling.
    static SortformerError modelLoadFailed(const std::string& message) {
        return {Kind::modelLoadFailed, "Failed to load Sortformer model: " + message};
    }
    static SortformerError preprocessorFailed(const std::string& message) {
        return {Kind::preprocessorFailed, "Preprocessor failed: " + message};
    }
    static SortformerError inferenceFailed(const std::string& message) {
        return {Kind::inferenceFailed, "Inference failed: " + message};
    }
    static SortformerError invalidState(const std::string& message) {
        return {Kind::invalidState, "Invalid state: " + message};
    }
    static SortformerError configurationError(const std::string& message) {
        return {Kind::configurationError, "Configuration error: " + message};
    }
    static SortformerError insufficientChunkLength(const std::string& message) {
        return {Kind::insufficientChunkLength, "Insufficient chunk length: " + message};
    }
    static SortformerError insufficientPredsLength(const std::string& message) {
        return {Kind::insufficientPredsLength, "Insufficient preds length: " + message};
    }
    static SortformerError notInitialized() {
        return {Kind::notInitialized, "Sortformer diarizer not initialized. Call initialize() first."};
    }
    static SortformerError invalidAudioData() { return {Kind::invalidAudioData, "Invalid audio data provided."}; }

    Kind kind() const noexcept { return kind_; }
    // Returns an own copy of the text, which stays valid after the exception object is gone.
    std::string errorDescription() const { return what(); }

private:
    SortformerError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

}  // namespace ombrisonic
