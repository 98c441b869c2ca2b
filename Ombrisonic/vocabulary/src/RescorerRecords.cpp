/*
 * Supplies the small value rules that rescoring rests on: the default settings, a boost that
 * depends on token count, text names for two enums, the ranking of queued replacements and a hash
 * for term forms. The ranking is what selection sorts by, so a change to it alters which of two
 * competing replacements survives.
 */
#include "ombrisonic/vocabulary/VocabularyRescorerRecords.h"

#include "ombrisonic/vocabulary/ContextBiasingConstants.h"

#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace ombrisonic::rescoring {

const Config& Config::defaultConfig() {
    // Built on the first call and shared afterwards; initialization of a function-local static is
    // thread-safe.
    static const Config config = [] {
        namespace cbc = ContextBiasingConstants;
        Config made;
        made.useAdaptiveThresholds = cbc::defaultUseAdaptiveThresholds;
        made.referenceTokenCount = cbc::defaultReferenceTokenCount;
        made.shortTermCbwTaperPivot = cbc::defaultShortTermCbwTaperPivot();
        made.shortTermCbwTaperExponent = cbc::defaultShortTermCbwTaperExponent();
        made.spotterRescueMinSimilarity = cbc::defaultSpotterRescueMinSimilarity();
        made.spotterRescueMultiWordMinSimilarity = cbc::defaultSpotterRescueMultiWordMinSimilarity();
        made.spotterRescueEnabled = cbc::defaultSpotterRescueEnabled();
        made.confidentWordBiasGate = true;
        return made;
    }();
    return config;
}

// Scales the base weight by the term's token count. With adaptive thresholds on, a pivot of 4 and
// an exponent of 1, a 2-token term gets half the base weight.
float Config::adaptiveCbw(float baseCbw, std::int64_t tokenCount) const {
    if (!useAdaptiveThresholds) return baseCbw;
    // Tested before the reference count, so the taper wins wherever both could apply. A pivot
    // below 2 turns it off. The count is raised to at least 1 so that pow never sees a zero or
    // negative ratio.
    if (shortTermCbwTaperPivot >= 2 && tokenCount < shortTermCbwTaperPivot) {
        const float ratio = static_cast<float>(std::max<std::int64_t>(tokenCount, 1)) /
                            static_cast<float>(shortTermCbwTaperPivot);
        return baseCbw * std::pow(ratio, shortTermCbwTaperExponent);
    }
    if (tokenCount <= referenceTokenCount) return baseCbw;
    // A reference below 1 is treated as 1 so the logarithm stays finite.
    const float reference = static_cast<float>(std::max<std::int64_t>(referenceTokenCount, 1));
    // Each doubling over the reference adds 30% of the base: with a reference of 3, 6 tokens give
    // 1.3 times the base and 12 give 1.6.
    return baseCbw * (1.0f + 0.3f * std::log2(static_cast<float>(tokenCount) / reference));
}

namespace {
// One table serves both directions, so a name written by toString parses back to the same value.
constexpr std::array<std::pair<CandidateOrigin, std::string_view>, 4> originNames{{
    {CandidateOrigin::wordCentric, "wordCentric"},
    {CandidateOrigin::termCentricSingleWord, "termCentricSingleWord"},
    {CandidateOrigin::termCentricMultiWord, "termCentricMultiWord"},
    {CandidateOrigin::spotterRescue, "spotterRescue"},
}};
constexpr std::array<std::pair<LegacyApplicationOutcome, std::string_view>, 4> outcomeNames{{
    {LegacyApplicationOutcome::applied, "applied"},
    {LegacyApplicationOutcome::rejectedByComparison, "rejectedByComparison"},
    {LegacyApplicationOutcome::unavailableEvidence, "unavailableEvidence"},
    {LegacyApplicationOutcome::supersededByOverlap, "supersededByOverlap"},
}};
}  // namespace

// A value that is not in the table gives an empty view.
std::string_view toString(CandidateOrigin origin) {
    for (const auto& [value, name] : originNames)
        if (value == origin) return name;
    return {};
}

std::optional<CandidateOrigin> candidateOriginFromString(std::string_view value) {
    for (const auto& [origin, name] : originNames)
        if (name == value) return origin;
    return std::nullopt;
}

std::string_view toString(LegacyApplicationOutcome outcome) {
    for (const auto& [value, name] : outcomeNames)
        if (value == outcome) return name;
    return {};
}

std::optional<LegacyApplicationOutcome> legacyApplicationOutcomeFromString(std::string_view value) {
    for (const auto& [outcome, name] : outcomeNames)
        if (name == value) return outcome;
    return std::nullopt;
}

// Orders by similarity in steps of 0.05, then by shorter span, then by exact similarity.
// Similarities 0.91 and 0.89 both round to step 18, so a one-word span at 0.89 goes ahead of a
// two-word span at 0.91.
bool PendingReplacement::precedes(const PendingReplacement& a, const PendingReplacement& b) {
    // NaN similarities have no bucket; they order after every number.
    const bool aNaN = std::isnan(a.similarity);
    const bool bNaN = std::isnan(b.similarity);
    // Two NaNs compare as equivalent, which keeps this a valid ordering for sorting.
    if (aNaN || bNaN) return !aNaN && bNaN;
    // Comparing rounded steps keeps the order transitive; testing whether two values differ by
    // less than 0.05 would not.
    const float aBucket = std::round(a.similarity / 0.05f);
    const float bBucket = std::round(b.similarity / 0.05f);
    if (aBucket != bBucket) return aBucket > bBucket;
    if (a.candidate.spanLength != b.candidate.spanLength) return a.candidate.spanLength < b.candidate.spanLength;
    return a.similarity > b.similarity;
}

// Folds in the text, the alias count and then the aliases in sequence, so the result depends on
// alias order.
std::size_t TermFormKeyHash::operator()(const TermFormKey& key) const noexcept {
    std::size_t seed = std::hash<std::string>{}(key.text);
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(key.aliases.size());
    for (const auto& alias : key.aliases) mix(std::hash<std::string>{}(alias));
    return seed;
}

}  // namespace ombrisonic::rescoring
