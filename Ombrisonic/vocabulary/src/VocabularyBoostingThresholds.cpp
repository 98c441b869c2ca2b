/*
 * Settles the rescoring limits from caller settings and size-dependent defaults, and reduces
 * keyword detections to a list of distinct term texts in order of time.
 */
#include "ombrisonic/vocabulary/VocabularyBoostingThresholds.h"

#include "Utf8Text.h"

#include <algorithm>
#include <set>

namespace ombrisonic {

VocabularyRescoreParameters vocabularyRescoreParameters(const VocabularyBoostingThresholds& thresholds,
                                                        const ContextBiasingConstants::VocabSizeConfig& sizeConfig,
                                                        float vocabularyFloor) {
    const float minSimilarity = thresholds.minSimilarity.value_or(sizeConfig.minSimilarity);
    // The vocabulary's floor can only tighten the limit: with 0.5 chosen, a floor of 0.6 gives 0.6
    // and one of 0.4 leaves 0.5.
    return {thresholds.cbw.value_or(sizeConfig.cbw), vocabularyFloor > minSimilarity ? vocabularyFloor : minSimilarity,
            thresholds.marginSeconds};
}

std::vector<std::string> detectedTermTexts(const std::vector<KeywordDetection>& detections, float minScore) {
    std::vector<const KeywordDetection*> ordered;
    ordered.reserve(detections.size());
    for (const auto& detection : detections) ordered.push_back(&detection);
    // Stability keeps detections with equal start times in their input order, which decides whose
    // spelling survives below.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return a->startTime < b->startTime; });
    std::vector<std::string> texts;
    std::set<std::string> seen;
    for (const auto* detection : ordered) {
        // Must come before the insert, or a weak detection would block a later strong one of the
        // same term. NaN scores are dropped too.
        if (!(detection->score >= minScore)) continue;
        // Case is ignored for duplicates: "Redis" followed by "redis" yields just "Redis".
        if (seen.insert(vocabtext::lowercased(detection->term.text())).second) texts.push_back(detection->term.text());
    }
    return texts;
}

}  // namespace ombrisonic
