/*
 * Gathers compile-time defaults and a few settings that are read at run time. Changing a constant
 * needs a rebuild of the code that includes it, whereas the functions at the end can give new
 * values through the environment.
 */
#pragma once
// The numeric settings of context biasing: vocabulary defaults, spotter and
// rescorer thresholds, the size-class table and five environment overrides.

#include <cstdint>
#include <optional>
#include <string>

namespace ombrisonic::ContextBiasingConstants {

// Negative, so it can't index a frame's values and has to be recognised before any lookup.
inline constexpr std::int64_t wildcardTokenId = -1;
inline constexpr std::int64_t defaultBlankId = 1024;
// Of the two floors, the one nearer 0 is stricter: -12 admits less than -15.
inline constexpr float defaultMinSpotterScore = -15.0f;
inline constexpr float defaultMinVocabCtcScore = -12.0f;
// A temperature of 1 and a bias of 0 are neutral: dividing by one and adding the other change
// nothing.
inline constexpr float ctcTemperature = 1.0f;
inline constexpr float blankBias = 0.0f;
inline constexpr float minSimilarityFloor = 0.5f;
inline constexpr float defaultMinSimilarity = 0.52f;
inline constexpr float defaultMinCombinedConfidence = 0.54f;
inline constexpr float lengthRatioThreshold = 0.75f;
inline constexpr float shortWordSimilarity = 0.8f;
inline constexpr float stopwordSpanSimilarity = 0.85f;
inline constexpr float confidentWordMinConfidence = 0.99f;
inline constexpr float closeSpellingSimilarity = 0.8f;
inline constexpr float defaultCbw = 3.0f;
inline constexpr float defaultAlpha = 0.5f;
inline constexpr double defaultMarginSeconds = 0.1;
inline constexpr std::int64_t largeVocabThreshold = 10;
inline constexpr std::int64_t extraLargeVocabThreshold = 100;
inline constexpr std::int64_t baselineTokenCountForThreshold = 3;
inline constexpr float thresholdRelaxationPerToken = 1.0f;
inline constexpr std::int64_t defaultReferenceTokenCount = 3;
inline constexpr bool defaultUseAdaptiveThresholds = true;
inline constexpr std::int64_t shortWordMaxLength = 4;
inline constexpr bool useBkTree = false;
inline constexpr std::int64_t bkTreeMaxDistance = 3;
inline constexpr std::int64_t defaultMinTermLength = 3;

struct VocabSizeConfig {
    float minSimilarity = 0;
    float cbw = 0;
    bool operator==(const VocabSizeConfig&) const = default;
};

VocabSizeConfig rescorerConfig(std::int64_t vocabSize);

// Absent when the variable is unset or does not parse; never logs.
std::optional<std::int64_t> environmentInt(const std::string& name);
std::optional<float> environmentFloat(const std::string& name);
// An optional holding false still tests as true, so check for presence first and then read the
// value.
std::optional<bool> environmentBool(const std::string& name);

// Each read consults the environment again.
std::int64_t defaultShortTermCbwTaperPivot();
// Two calls may differ if the environment changes between them; keep the result where one run
// needs a single value.
float defaultShortTermCbwTaperExponent();
float defaultSpotterRescueMinSimilarity();
float defaultSpotterRescueMultiWordMinSimilarity();
bool defaultSpotterRescueEnabled();

}  // namespace ombrisonic::ContextBiasingConstants
