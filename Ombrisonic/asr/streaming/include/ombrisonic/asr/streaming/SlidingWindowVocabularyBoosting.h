#pragma once
// What the sliding-window recognizer asks of a configured vocabulary
// boosting: rescoring one window's text against the custom vocabulary.
// The recognizer's own boosting is a VocabularyBoostingSession behind this;
// the interface lets a caller (or a test) put its own in. Implementations
// must be thread-safe; the recognizer calls rescore without holding its lock.

#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

class SlidingWindowVocabularyBoosting {
public:
    virtual ~SlidingWindowVocabularyBoosting() = default;
    // Number of vocabulary terms, for the log line.
    virtual std::int64_t termCount() const = 0;
    // Nothing when there is nothing to rescore or rescoring failed. Never throws.
    virtual std::optional<VocabularyRescorer::RescoreOutput> rescore(const std::string& text,
                                                                     const std::vector<TokenTiming>& tokenTimings,
                                                                     std::span<const float> samples) = 0;
};

}  // namespace ombrisonic
