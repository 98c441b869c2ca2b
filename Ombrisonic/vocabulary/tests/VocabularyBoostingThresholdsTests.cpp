/*
 * Pins how optional user thresholds become concrete rescoring parameters, and how spotted keywords
 * become a list of term texts. Both are checked as plain functions, with no models or audio.
 */
#include "ombrisonic/vocabulary/VocabularyBoostingThresholds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrisonic {
namespace vocabulary_boosting_thresholds_tests {

TEST(VocabularyBoostingThresholds, Defaults) {
    const auto thresholds = VocabularyBoostingThresholds::defaultThresholds();
    // Unset is not the same as zero: the last check shows that thresholds with a cbw of 0 compare
    // unequal to the defaults.
    EXPECT_FALSE(thresholds.cbw);
    EXPECT_FALSE(thresholds.minSimilarity);
    EXPECT_EQ(thresholds.marginSeconds, 0.5);
    EXPECT_EQ(thresholds.detectionMinScore, -6.5f);
    EXPECT_EQ(VocabularyBoostingThresholds::defaultDetectionMinScore, -6.5f);
    EXPECT_NE(thresholds, (VocabularyBoostingThresholds{0.0f, std::nullopt, 0.5, -6.5f}));
}

TEST(VocabularyRescoreParameters, ResolutionTable) {
    namespace cbc = ContextBiasingConstants;
    // Expected values are cbw, minimum similarity and margin. Unset, cbw becomes 4.5 and the
    // similarity follows the term count: 0.5 up to 10, 0.55 up to 100, 0.6 above. The larger of
    // similarity and floor wins, so 0.4 with floor 0.52 gives 0.52, while 0.7 stays above 0.65.
    const struct {
        VocabularyBoostingThresholds thresholds;
        std::int64_t terms;
        float floor;
        VocabularyRescoreParameters expected;
    } cases[] = {
        {{std::nullopt, std::nullopt, 0.5, -6.5f}, 5, 0.3f, {4.5f, 0.5f, 0.5}},
        {{std::nullopt, 0.4f, 0.5, -6.5f}, 5, 0.52f, {4.5f, 0.52f, 0.5}},
        {{std::nullopt, std::nullopt, 0.5, -6.5f}, 10, 0.0f, {4.5f, 0.5f, 0.5}},
        {{std::nullopt, std::nullopt, 0.5, -6.5f}, 11, 0.0f, {4.5f, 0.55f, 0.5}},
        {{std::nullopt, std::nullopt, 0.5, -6.5f}, 100, 0.0f, {4.5f, 0.55f, 0.5}},
        {{std::nullopt, std::nullopt, 0.25, -6.5f}, 101, 0.0f, {4.5f, 0.6f, 0.25}},
        {{2.0f, 0.7f, 1.0, -6.5f}, 101, 0.65f, {2.0f, 0.7f, 1.0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vocabularyRescoreParameters(c.thresholds, cbc::rescorerConfig(c.terms), c.floor), c.expected)
            << c.terms << " terms, floor " << c.floor;
}

TEST(DetectedTermTexts, OrderThresholdAndFirstSpelling) {
    const auto detection = [](const char* text, float score, double start) {
        return KeywordDetection{CustomVocabularyTerm(text), score, 100, 0, 0, start, start + 0.3};
    };
    const std::vector<KeywordDetection> detections{
        detection("foo", -1.0f, 2.0),          // later than 'Foo'
        detection("Foo", -6.5f, 1.0),          // exactly the minimum: kept
        detection("Bar", -6.6f, 0.5),          // below
        detection("Baz", std::nanf(""), 0.1),  // NaN never passes
        detection("Qux", -2.0f, 1.0),          // same start as 'Foo', after it in the list
    };
    // Sorted by start time, with ties in list order. Spellings differing only in case count as one
    // term and the earliest is kept, so "Foo" at 1.0 s hides "foo" at 2.0 s.
    EXPECT_EQ(detectedTermTexts(detections, -6.5f), (std::vector<std::string>{"Foo", "Qux"}));
    EXPECT_TRUE(detectedTermTexts({}, -6.5f).empty());
}

}  // namespace vocabulary_boosting_thresholds_tests
}  // namespace ombrisonic
