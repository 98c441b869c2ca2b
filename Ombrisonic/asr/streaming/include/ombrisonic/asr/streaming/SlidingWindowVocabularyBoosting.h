#pragma once
// What the sliding-window recognizer asks of a configured vocabulary
// boosting: rescoring one window's text against the custom vocabulary.
// Implementations must be thread-safe; the recognizer calls rescore without
// holding its own lock.

#include "ombrisonic/asr/RescoringResult.h"
#include "ombrisonic/asr/TokenTiming.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

struct SlidingWindowRescore {
    std::string text;                           // the rescored text
    std::vector<RescoringResult> replacements;  // considered; shouldReplace marks the applied ones
    std::vector<std::string> detectedTerms;
};

class SlidingWindowVocabularyBoosting {
public:
    virtual ~SlidingWindowVocabularyBoosting() = default;
    // Number of vocabulary terms, for the log line.
    virtual std::int64_t termCount() const = 0;
    // Nothing when there is nothing to rescore or rescoring failed. Never throws.
    virtual std::optional<SlidingWindowRescore> rescore(const std::string& text,
                                                        const std::vector<TokenTiming>& tokenTimings,
                                                        std::span<const float> samples) = 0;
};

}  // namespace ombrisonic
