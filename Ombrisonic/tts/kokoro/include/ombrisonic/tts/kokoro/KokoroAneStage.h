#pragma once
// The seven stages of the acoustic model, their per-stage milliseconds, and
// what one synthesis pass (or a join of several) hands back. Plain values.

#include "ombrisonic/tts/kokoro/KokoroAneVocoderPrecision.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

class KokoroAneStage {
public:
    enum class Case { albert, postAlbert, alignment, prosody, noise, vocoder, tail };

    constexpr KokoroAneStage(Case value) : case_(value) {}  // NOLINT(google-explicit-constructor)

    static std::array<KokoroAneStage, 7> allCases();
    static std::optional<KokoroAneStage> fromRawValue(std::string_view rawValue);

    constexpr Case value() const noexcept { return case_; }
    std::string_view rawValue() const noexcept;
    // The stage's model file; the vocoder's is the float16 one.
    std::string bundleName() const;
    // As bundleName, with the vocoder's file following the precision.
    std::string fileName(KokoroAneVocoderPrecision precision) const;

    constexpr bool operator==(const KokoroAneStage&) const = default;

private:
    Case case_;
};

// Wall-clock milliseconds per stage.
struct KokoroAneStageTimings {
    double albert = 0;
    double postAlbert = 0;
    double alignment = 0;
    double prosody = 0;
    double noise = 0;
    double vocoder = 0;  // prediction plus obtaining the model for the pass
    double tail = 0;
    double nativeSource = 0;  // v3 only
    double decoder = 0;       // v3 only
    double generator = 0;     // v3 only

    double totalMs() const noexcept;
    KokoroAneStageTimings& operator+=(const KokoroAneStageTimings& other) noexcept;
    bool operator==(const KokoroAneStageTimings&) const = default;
};

struct KokoroAneSynthesisResult {
    std::vector<float> samples;  // mono, sampleRate Hz
    int sampleRate = 24000;
    std::int64_t encoderTokens = 0;   // input ids of the pass, pads included
    std::int64_t acousticFrames = 0;  // sum of predictedDurations
    KokoroAneStageTimings timings;
    std::vector<std::int32_t> inputIds;
    std::vector<std::int32_t> predictedDurations;  // frames per input id, after pauses
    std::optional<std::string> normalizedText;      // set by the manager
    std::string phonemes;                           // set by the manager
    bool usedFastVocoder = false;

    double durationSeconds() const noexcept;

    // Drops a silent or near-silent opening inside the first id's frames.
    KokoroAneSynthesisResult trimmingLeadingSilence(float silenceThreshold, float onsetThreshold) const;

    // Samples, ids and durations joined in order; counts and timings summed;
    // the first result's rate; text and phonemes left for the caller.
    static KokoroAneSynthesisResult concatenate(const std::vector<KokoroAneSynthesisResult>& results);
};

}  // namespace ombrisonic
