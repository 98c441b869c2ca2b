/*
 * Pins the strings and numbers that the Chatterbox constants and errors expose: capacity names
 * with their buckets, full error descriptions, and the language sets. The tests are independent
 * and share no state.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"
#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

TEST(ChatterboxNanoOutputCapacityTest, RawValuesAndBuckets) {
    EXPECT_EQ(chatterboxNanoOutputCapacityFromRawValue("standard"), ChatterboxNanoOutputCapacity::standard);
    EXPECT_EQ(chatterboxNanoOutputCapacityFromRawValue("extended"), ChatterboxNanoOutputCapacity::extended);
    // Matching is exact: a different case or an empty name gives nullopt, not a default.
    EXPECT_EQ(chatterboxNanoOutputCapacityFromRawValue("Extended"), std::nullopt);
    EXPECT_EQ(chatterboxNanoOutputCapacityFromRawValue(""), std::nullopt);
    EXPECT_EQ(flowTokenBucket(ChatterboxNanoOutputCapacity::standard), ChatterboxNanoConstants::flowTokenBucket);
    EXPECT_EQ(melFrameBucket(ChatterboxNanoOutputCapacity::standard), ChatterboxNanoConstants::melFrameBucket);
    // The extended buckets are written as plain numbers, unlike the standard ones above, so a
    // change to them has to be made here too.
    EXPECT_EQ(flowTokenBucket(ChatterboxNanoOutputCapacity::extended), 1000);
    EXPECT_EQ(melFrameBucket(ChatterboxNanoOutputCapacity::extended), 2000);
}

TEST(ChatterboxErrorTest, Descriptions) {
    struct Row {
        ChatterboxError error;
        const char* description;
    };
    // The descriptions are compared whole, so a change of wording in an error has to be repeated
    // here. In the generationTooLong row, 466 tokens print as 18.6 s, which fits 25 tokens per
    // second (466 / 25 = 18.64).
    const Row rows[] = {
        {ChatterboxError::downloadFailed("x"), "Chatterbox download failed: x"},
        {ChatterboxError::modelNotFound("x"), "Chatterbox model not found: x"},
        {ChatterboxError::malformedAsset("tables.safetensors: bad JSON header"),
         "Chatterbox asset is malformed: tables.safetensors: bad JSON header"},
        {ChatterboxError::processingFailed("x"), "Chatterbox synthesis failed: x"},
        {ChatterboxError::textTooLong(300, 222),
         "Text tokenizes to 300 BPE tokens but the usable budget is 222 (the prefill window minus the voice's "
         "conditioning); split the text"},
        {ChatterboxError::generationTooLong(500, 466),
         "Generated 500 speech tokens but the usable budget is 466 \u2248 18.6 s of audio (the flow bucket minus the "
         "voice's prompt tokens); split the text or load ChatterboxNanoOutputCapacity.extended (Nano only)"},
        {ChatterboxError::unsupportedLanguage("ja"),
         "Chatterbox language 'ja' is not supported by the grapheme frontend yet (needs language-specific text "
         "preprocessing). Supported: ar, da, de, el, en, es, fi, fr, hi, it, ms, nl, no, pl, pt, sv, sw, tr"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.error.errorDescription(), row.description);
    // A budget of 0 still prints a duration with one decimal.
    EXPECT_NE(ChatterboxError::generationTooLong(1, 0).errorDescription().find("0 \u2248 0.0 s of audio"),
              std::string::npos);
    // The counts stay readable apart from the text: the first argument comes back as tokens(), the
    // second as max().
    const auto counted = ChatterboxError::textTooLong(3, 2);
    EXPECT_EQ(counted.code(), ChatterboxError::Code::textTooLong);
    EXPECT_EQ(counted.tokens(), 3);
    EXPECT_EQ(counted.max(), 2);
}

TEST(ChatterboxConstantsTest, LanguageSets) {
    EXPECT_EQ(ChatterboxConstants::supportedLanguages().size(), 18U);
    EXPECT_EQ(ChatterboxConstants::unsupportedLanguages().size(), 5U);
    // The size check alone wouldn't notice the default language being swapped for another one in
    // the set.
    EXPECT_TRUE(ChatterboxConstants::supportedLanguages().contains(std::string(ChatterboxConstants::defaultLanguage)));
}

}  // namespace
}  // namespace ombrisonic
