#pragma once
// Keyword scoring over CTC log-probabilities: a dynamic programme with a free
// start, so a term may begin in any frame, and peak picking over end frames.

#include "ombrisonic/vocabulary/CtcDecoding.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace ombrisonic::CtcDPAlgorithm {

struct TokenSymbol {
    std::int64_t id;
    bool operator==(const TokenSymbol&) const = default;
};
struct BlankSymbol {
    bool operator==(const BlankSymbol&) const = default;
};
struct WildcardSymbol {
    bool operator==(const WildcardSymbol&) const = default;
};
using ExpandedSymbol = std::variant<TokenSymbol, BlankSymbol, WildcardSymbol>;

// Blank, token, blank, ..., token, blank; the wildcard id (-1) becomes a wildcard.
std::vector<ExpandedSymbol> expandedSymbols(const std::vector<std::int64_t>& keywordTokens);

struct KeywordScores {
    std::vector<float> scores;  // by end frame 0 ... T
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> ends;
};
KeywordScores keywordScores(const CtcLogProbs& logProbs, const std::vector<std::int64_t>& keywordTokens,
                            std::int64_t blankId);

// Keyword ids other than the wildcard.
std::int64_t scoredTokenCount(const std::vector<std::int64_t>& keywordTokens);

struct Detection {
    float score = 0;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    bool operator==(const Detection&) const = default;
};
// Peaks of the length-normalised score at or above the threshold.
std::vector<Detection> detectKeyword(const CtcLogProbs& logProbs, const std::vector<std::int64_t>& keywordTokens,
                                     bool mergeOverlaps, std::int64_t blankId, float threshold);

}  // namespace ombrisonic::CtcDPAlgorithm
