/*
 * These are the values that link one inference step to the next: a VadState goes in with a chunk,
 * and the VadResult that comes back holds the state to hand in with the following chunk. Default
 * construction already gives a usable start, since the state vectors come up as zeros at their
 * full lengths. Segments hold seconds and turn them into sample positions on request, whereas the
 * stream records hold sample positions directly. Errors carry a kind to branch on beside their
 * text.
 */
#pragma once
// Values of the Silero voice activity engine: configuration, recurrent state,
// per-chunk results, errors, and the segmentation and streaming records.

#include "platform/ml/ComputeUnits.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

struct VadConfig {
    // The comparison in VadManager::processChunk is inclusive, so a probability of exactly 0.85
    // counts as active.
    float defaultThreshold = 0.85F;
    bool debugMode = false;
    platform::ml::ComputeUnits computeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine;

    static VadConfig defaultConfig() { return {}; }
};

// What the model remembers between chunks. The context is the last 64 samples of the previous
// chunk, which go in front of the next one, so chunks must be fed in order, each with the state
// its predecessor returned.
struct VadState {
    static constexpr std::size_t contextLength = 64;
    static constexpr std::size_t stateLength = 128;

    // The parentheses matter: with braces the initializer-list constructor would win and give two
    // floats, 128 and 0, instead of 128 zeros.
    std::vector<float> hiddenState = std::vector<float>(stateLength, 0.0F);
    std::vector<float> cellState = std::vector<float>(stateLength, 0.0F);
    std::vector<float> context = std::vector<float>(contextLength, 0.0F);

    static VadState initial() { return {}; }
};

struct VadResult {
    float probability = 0.0F;
    bool isVoiceActive = false;
    // Seconds of wall time spent on the chunk once the manager's lock is held; waiting for the
    // lock is not included.
    double processingTime = 0.0;
    VadState outputState;
};

// The constructor is private, so errors come from the factories below, which keep kind and text in
// step.
class VadError : public std::runtime_error {
public:
    enum class Kind { notInitialized, modelLoadingFailed, modelProcessingFailed };

    static VadError notInitialized() { return VadError(Kind::notInitialized, "VAD system not initialized"); }
    static VadError modelLoadingFailed() { return VadError(Kind::modelLoadingFailed, "Failed to load VAD model"); }
    static VadError modelProcessingFailed(const std::string& message) {
        return VadError(Kind::modelProcessingFailed, "Model processing failed: " + message);
    }

    Kind kind() const noexcept { return kind_; }

private:
    VadError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind_;
};

// Segmentation settings. The constructor refuses (std::invalid_argument with
// the reason) values outside their limits and durations whose sample counts
// are not finite 64-bit integers; maxSpeechDuration may be +infinity.
class VadSegmentationConfig {
public:
    VadSegmentationConfig(double minSpeechDuration = 0.15, double minSilenceDuration = 0.75,
                          double maxSpeechDuration = 14.0, double speechPadding = 0.1,
                          float silenceThresholdForSplit = 0.3F, std::optional<float> negativeThreshold = std::nullopt,
                          float negativeThresholdOffset = 0.15F, double minSilenceAtMaxSpeech = 0.098,
                          bool useMaxPossibleSilenceAtMaxSpeech = true);

    static VadSegmentationConfig defaultConfig() { return {}; }

    double minSpeechDuration() const noexcept { return minSpeechDuration_; }
    double minSilenceDuration() const noexcept { return minSilenceDuration_; }
    double maxSpeechDuration() const noexcept { return maxSpeechDuration_; }
    double speechPadding() const noexcept { return speechPadding_; }
    float silenceThresholdForSplit() const noexcept { return silenceThresholdForSplit_; }
    std::optional<float> negativeThreshold() const noexcept { return negativeThreshold_; }
    float negativeThresholdOffset() const noexcept { return negativeThresholdOffset_; }
    double minSilenceAtMaxSpeech() const noexcept { return minSilenceAtMaxSpeech_; }
    bool useMaxPossibleSilenceAtMaxSpeech() const noexcept { return useMaxPossibleSilenceAtMaxSpeech_; }

    float effectiveNegativeThreshold(float baseThreshold) const;

private:
    double minSpeechDuration_;
    double minSilenceDuration_;
    double maxSpeechDuration_;
    double speechPadding_;
    float silenceThresholdForSplit_;
    std::optional<float> negativeThreshold_;
    float negativeThresholdOffset_;
    double minSilenceAtMaxSpeech_;
    bool useMaxPossibleSilenceAtMaxSpeech_;
};

struct VadSegment {
    double startTime = 0.0;
    double endTime = 0.0;

    double duration() const { return endTime - startTime; }
    // The cast cuts towards zero: 1.00005 s at 16000 Hz is 16000.8 and gives sample 16000.
    std::int64_t startSample(double sampleRate) const { return static_cast<std::int64_t>(startTime * sampleRate); }
    std::int64_t endSample(double sampleRate) const { return static_cast<std::int64_t>(endTime * sampleRate); }
    // Subtracts the two cut positions instead of cutting the duration, so segments that touch in
    // time also touch in samples. From 0.00005 s to 0.00015 s at 16000 Hz the positions are 0 and
    // 2, giving 2 samples, where the duration alone (1.6) would give 1.
    std::int64_t sampleCount(double sampleRate) const { return endSample(sampleRate) - startSample(sampleRate); }
    bool operator==(const VadSegment&) const = default;
};

struct VadStreamState {
    VadState modelState;
    bool triggered = false;
    // Empty means that no position is held, which 0 could not express because it is a valid sample
    // index.
    std::optional<std::int64_t> tempEndSample;
    std::int64_t processedSamples = 0;

    static VadStreamState initial() { return {}; }
};

struct VadStreamEvent {
    enum class Kind { speechStart, speechEnd };
    Kind kind = Kind::speechStart;
    std::int64_t sampleIndex = 0;
    std::optional<double> time;

    bool isStart() const { return kind == Kind::speechStart; }
    bool isEnd() const { return kind == Kind::speechEnd; }
};

struct VadStreamResult {
    VadStreamState state;
    std::optional<VadStreamEvent> event;
    float probability = 0.0F;
};

}  // namespace ombrisonic
