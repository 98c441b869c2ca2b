/*
 * Checks the defaults chosen by vocabulary size and the settings that environment variables can
 * override. Each case sets its variable through a ScopedEnvironment that lives for one loop turn
 * or block, so the next one starts afresh. This works because the functions under test read the
 * environment on each call.
 */
#include "ombrisonic/vocabulary/ContextBiasingConstants.h"

#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace cbc = ContextBiasingConstants;

TEST(ContextBiasingConstants, SizeClasses) {
    // The pairs sit on both sides of the limits: 10 still belongs to the smallest class and 100 to
    // the middle one. A negative size is treated like 0.
    const std::pair<std::int64_t, float> cases[] = {{-3, 0.50f}, {0, 0.50f}, {10, 0.50f}, {11, 0.55f},
                                                    {100, 0.55f}, {101, 0.60f}, {10000, 0.60f}};
    for (const auto& [size, floor] : cases)
        EXPECT_EQ(cbc::rescorerConfig(size), (cbc::VocabSizeConfig{floor, 4.5f})) << size;
}

TEST(ContextBiasingConstants, TaperPivotReadsWholeSignedIntegers) {
    // The entire text must be an integer that fits 64 bits. A blank, a fraction, an exponent or
    // twenty digits that overflow give the default 1, while the lowest possible value is still
    // read.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"", 1}, {"4.0", 1}, {" 4", 1}, {"4 ", 1}, {"12345678901234567890", 1}, {"+", 1}, {"4e1", 1},
        {"4", 4}, {"+4", 4}, {"-2", -2}, {"-9223372036854775808", INT64_MIN}};
    for (const auto& [value, expected] : cases) {
        ScopedEnvironment env{{"OMBRI_CBW_TAPER_PIVOT", value}};
        EXPECT_EQ(cbc::defaultShortTermCbwTaperPivot(), expected) << '"' << value << '"';
    }
    ScopedEnvironment unset{};
    EXPECT_EQ(cbc::defaultShortTermCbwTaperPivot(), 1);
}

TEST(ContextBiasingConstants, TaperExponentReadsWholeFloats) {
    // No partial parse is accepted: "1,5" yields the default 2.0 and not 1.
    const std::pair<const char*, float> cases[] = {
        {"1.5", 1.5f}, {"1e1", 10.0f}, {"word", 2.0f}, {" 1.5", 2.0f}, {"1.5 ", 2.0f}, {"1,5", 2.0f}, {"", 2.0f}};
    for (const auto& [value, expected] : cases) {
        ScopedEnvironment env{{"OMBRI_CBW_TAPER_EXP", value}};
        EXPECT_EQ(cbc::defaultShortTermCbwTaperExponent(), expected) << '"' << value << '"';
    }
}

TEST(ContextBiasingConstants, RescueSwitchWords) {
    // Only a recognised "no" word, in upper or lower case, switches the rescue off. Other text
    // leaves it on, including "2" and the empty string.
    const std::pair<const char*, bool> cases[] = {{"YES", true},  {"On", true},   {"1", true},  {"FALSE", false},
                                                  {"off", false}, {"0", false},   {"2", true},  {"maybe", true},
                                                  {" true", true}, {"", true},    {"No", false}};
    for (const auto& [value, expected] : cases) {
        ScopedEnvironment env{{"OMBRI_SPOTTER_RESCUE", value}};
        EXPECT_EQ(cbc::defaultSpotterRescueEnabled(), expected) << '"' << value << '"';
    }
}

TEST(ContextBiasingConstants, RescueSimilaritiesAreReadOnEveryAccess) {
    {
        // A negative similarity is passed through as it stands, not clamped to 0.
        ScopedEnvironment env{{"OMBRI_SPOTTER_MIN_SIM", "0.45"}, {"OMBRI_SPOTTER_MIN_SIM_MULTI", "-1"}};
        EXPECT_FLOAT_EQ(cbc::defaultSpotterRescueMinSimilarity(), 0.45f);
        EXPECT_FLOAT_EQ(cbc::defaultSpotterRescueMultiWordMinSimilarity(), -1.0f);
    }
    ScopedEnvironment env{{"OMBRI_SPOTTER_MIN_SIM", "0.7"}};
    EXPECT_FLOAT_EQ(cbc::defaultSpotterRescueMinSimilarity(), 0.7f);
    // The -1 from the block above is gone with its scope, so the default 0.5 applies again.
    EXPECT_FLOAT_EQ(cbc::defaultSpotterRescueMultiWordMinSimilarity(), 0.5f);
}

}  // namespace
}  // namespace ombrisonic
