#pragma once
// One vocabulary replacement decision taken on a transcript. Plain value.

#include <cstdint>
#include <optional>
#include <string>

namespace ombrisonic {

struct RescoringResult {
    // Half-open index range [lowerBound, upperBound).
    struct Range {
        std::int64_t lowerBound = 0;
        std::int64_t upperBound = 0;
        bool operator==(const Range&) const = default;
    };

    std::string originalWord;  // the transcript phrase that was replaced
    float originalScore = 0;   // CTC score of that phrase
    std::optional<std::string> replacementWord;
    std::optional<float> replacementScore;  // boosted CTC score of the vocabulary term
    bool shouldReplace = false;             // whether the replacement was applied
    std::string reason;
    std::optional<Range> wordRange;   // indices into the word list
    std::optional<Range> tokenRange;  // indices into the token timing list

    // JSON object keyed by the field names; optional keys only when present, a range
    // as [lower, upper].
    std::string toJson() const;
    // "originalWord", "originalScore", "shouldReplace" and "reason" required; the others
    // may be absent or null. Throws std::invalid_argument on a missing key, a wrong type
    // or a range whose lower bound exceeds its upper bound.
    static RescoringResult fromJson(const std::string& json);

    bool operator==(const RescoringResult&) const = default;
};

}  // namespace ombrisonic
