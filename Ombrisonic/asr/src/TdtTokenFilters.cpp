/*
 * Swaps a decoded token that does not suit the language for a better top-K candidate. Both filters
 * rewrite token and confidence in place and as a pair, and leave both untouched when the token is
 * blank, a needed input is missing or no candidate qualifies. The script filter delegates the
 * search to bestScriptMatchingToken, while the French one searches and computes the softmax share
 * itself.
 */
#include "TdtTokenFilters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ombrisonic/asr/TdtDecoderV3.h"
#include "ombrisonic/foundation/ScriptDetection.h"

namespace ombrisonic::tdt {

namespace {

const std::string kFilterWordMarker = "\u2581";

std::string withoutWordMarkers(std::string text) {
    // The search resumes at the same offset because the erase moved the following text there, so
    // adjacent markers are all removed.
    for (auto at = text.find(kFilterWordMarker); at != std::string::npos; at = text.find(kFilterWordMarker, at)) {
        text.erase(at, kFilterWordMarker.size());
    }
    return text;
}

}  // namespace

float clampedConfidence(float probability) {
    if (!std::isfinite(probability)) return 0;
    return std::clamp(probability, 0.0f, 1.0f);
}

void applyLanguageScriptFilter(int& token, float& confidence, const std::optional<std::vector<int>>& topKIds,
                               const std::optional<std::vector<float>>& topKLogits, std::optional<Language> language,
                               const AsrVocabulary* vocabulary, int blankId) {
    if (token == blankId || !language || vocabulary == nullptr || vocabulary->empty() || !topKIds || !topKLogits ||
        topKIds->empty()) {
        return;
    }
    const auto text = vocabulary->find(token);
    // A token without vocabulary text cannot be judged, so it is kept.
    if (text == vocabulary->end()) return;
    if (tokenMatchesLanguageScript(text->second, *language)) return;
    if (const auto best = bestScriptMatchingToken(*topKIds, *topKLogits, *vocabulary, *language)) {
        token = best->tokenId;
        confidence = clampedConfidence(best->probability);
    }
}

void applyFrenchTokenSuppression(int& token, float& confidence, const std::optional<std::vector<int>>& topKIds,
                                 const std::optional<std::vector<float>>& topKLogits, const AsrVocabulary* vocabulary,
                                 int blankId) {
    if (vocabulary == nullptr || !topKIds || !topKLogits) return;
    const auto& suppressed = TdtDecoderV3::frenchSuppressedTokenIds();
    if (token == blankId || !suppressed.contains(token)) return;

    const auto& ids = *topKIds;
    const auto& logits = *topKLogits;
    const std::size_t n = std::min(ids.size(), logits.size());
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < n; ++i) {
        const int id = ids[i];
        if (id == blankId || suppressed.contains(id)) continue;
        const auto text = vocabulary->find(id);
        if (text == vocabulary->end()) continue;
        const auto bare = withoutWordMarkers(text->second);
        // A candidate made only of word markers has no script and stays eligible.
        if (!bare.empty() && containsNonLatinScalar(bare)) continue;
        // Strictly greater, so the earlier candidate wins a tie.
        if (!best || logits[i] > logits[*best]) best = i;
    }
    if (!best) return;

    token = ids[*best];
    // Subtracting the maximum keeps every exponent at or below zero, so exp cannot overflow. The
    // sum includes the rejected candidates too: for logits 2 and 1, choosing the second gives
    // 0.368 / 1.368, about 0.27.
    const float maximum = *std::max_element(logits.begin(), logits.end());
    double sum = 0;
    for (const float logit : logits) sum += std::exp(static_cast<double>(logit) - maximum);
    // Also catches a NaN sum from non-finite logits.
    if (!(sum > 0)) {
        confidence = 0;
        return;
    }
    confidence = static_cast<float>(std::exp(static_cast<double>(logits[*best]) - maximum) / sum);
}

}  // namespace ombrisonic::tdt
