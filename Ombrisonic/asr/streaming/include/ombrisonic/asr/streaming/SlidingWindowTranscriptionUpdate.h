#pragma once
// What the sliding-window recognizer publishes after each window. Plain value.

#include "ombrisonic/asr/RescoringResult.h"
#include "ombrisonic/asr/TokenTiming.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

struct SlidingWindowTranscriptionUpdate {
    std::string text;  // the window's own text, after rescoring, before joining
    bool isConfirmed = false;
    float confidence = 0;
    std::chrono::system_clock::time_point timestamp;
    std::vector<std::int64_t> tokenIds;     // as decoded, "<unk>" included
    std::vector<TokenTiming> tokenTimings;  // without "<unk>", seconds from the stream's start
    std::optional<std::vector<std::string>> ctcDetectedTerms;  // absent without boosting
    std::optional<std::vector<std::string>> ctcAppliedTerms;   // absent when none
    std::optional<std::vector<RescoringResult>> ctcReplacements;
    std::string confirmedTranscript;
    std::string volatileTranscript;

    // The token text of each timing, in order.
    std::vector<std::string> tokens() const;

    bool operator==(const SlidingWindowTranscriptionUpdate&) const = default;
};

}  // namespace ombrisonic
