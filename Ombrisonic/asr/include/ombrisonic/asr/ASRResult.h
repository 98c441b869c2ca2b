#pragma once
// Result of one transcription. Plain value.

#include "ombrisonic/asr/RescoringResult.h"
#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/foundation/ASRPerformanceMetrics.h"

#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

struct ASRResult {
    std::string text;
    float confidence = 0;
    double duration = 0;        // seconds of audio
    double processingTime = 0;  // wall-clock seconds
    std::optional<std::vector<TokenTiming>> tokenTimings;
    std::optional<ASRPerformanceMetrics> performanceMetrics;
    std::optional<std::vector<std::string>> ctcDetectedTerms;
    std::optional<std::vector<std::string>> ctcAppliedTerms;
    std::optional<std::vector<RescoringResult>> ctcReplacements;

    // Seconds of audio per second of processing, in float. Unguarded: a zero
    // processingTime gives infinity (or NaN when duration is 0 too).
    float rtfx() const noexcept;

    // A copy with text and the three vocabulary fields replaced by these values.
    ASRResult withRescoring(std::string newText, std::optional<std::vector<std::string>> detectedTerms,
                            std::optional<std::vector<std::string>> appliedTerms,
                            std::optional<std::vector<RescoringResult>> replacements) const;

    // JSON object keyed by the field names; optional keys only when present.
    std::string toJson() const;
    // "text", "confidence", "duration", "processingTime" required; the optional keys
    // read as absent when missing or null; others ignored. Throws std::invalid_argument.
    static ASRResult fromJson(const std::string& json);

    bool operator==(const ASRResult&) const = default;
};

}  // namespace ombrisonic
