/*
 * Tests the lookups, limits and error texts that need no model files. Variant names must match
 * exactly, frame counts map to the smallest bucket that holds them, and each error's message is
 * compared in full, because callers and logs show it as it is.
 */
#include "ombrisonic/tts/cobrant/CobrantModelStore.h"
#include "ombrisonic/tts/cobrant/CobrantTypes.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

TEST(CobrantTypesTest, VariantsAndConstants) {
    EXPECT_EQ(CobrantVariants::rawValue(CobrantVariant::micro), "micro");
    EXPECT_EQ(CobrantVariants::fromRawValue("nano"), CobrantVariant::nano);
    // Matching is case-sensitive, and an unknown name gives nullopt instead of a default variant.
    EXPECT_EQ(CobrantVariants::fromRawValue("Micro"), std::nullopt);
    EXPECT_EQ(CobrantVariants::fromRawValue(""), std::nullopt);
    EXPECT_EQ(CobrantVariants::repo(CobrantVariant::nano).folderName(), "cobrant-v2-coreml/nano");
    EXPECT_EQ(CobrantConstants::interChannels(CobrantVariant::micro), 192);
    EXPECT_EQ(CobrantConstants::interChannels(CobrantVariant::nano), 128);
    EXPECT_EQ(CobrantConstants::edgeFadeSamples, 120);

    // For 512 tokens the window allows (512 - 1) / 2 = 255, so a preferred 240 stands while 300 is
    // cut to 255. Two tokens, or a preferred 0, leave no room at all.
    const struct {
        int tokens, preferred, limit;
    } limits[] = {{512, 240, 240}, {512, 300, 255}, {2, 240, 0}, {512, 0, 0}};
    for (const auto& row : limits) EXPECT_EQ(CobrantConstants::phonemeLimit(row.tokens, row.preferred), row.limit);
}

TEST(CobrantTypesTest, FrameBuckets) {
    // Pairs on both sides of an edge, such as 256 and 257, show that a bucket includes its own
    // size. Zero and negative counts take the smallest bucket and are not refused.
    const std::pair<int, int> rows[] = {{1, 256},     {256, 256},   {257, 384},  {1024, 1024}, {1025, 2048},
                                        {2048, 2048}, {0, 256},     {-5, 256},   {640, 640},   {897, 1024}};
    for (const auto& [frames, bucket] : rows) EXPECT_EQ(CobrantModelStore::bucketFor(frames), bucket) << frames;
    try {
        // One frame past the largest bucket throws, and the message gives both numbers.
        CobrantModelStore::bucketFor(2049);
        FAIL();
    } catch (const CobrantError& e) {
        EXPECT_STREQ(e.what(), "Predicted duration 2049 frames exceeds the largest bucket (2048); shorten the input chunk.");
    }
}

TEST(CobrantTypesTest, ErrorMessages) {
    // durationOverflow is not in this table, as its text is checked with the buckets above.
    const std::pair<CobrantError, const char*> rows[] = {
        {CobrantError::downloadFailed("x"), "Cobrant model download failed: x"},
        {CobrantError::modelFileNotFound("encoder.onnx"), "Cobrant model file not found: encoder.onnx"},
        {CobrantError::corruptedModel("a", "b"), "Cobrant model a failed to load: b"},
        {CobrantError::phonemizationFailed("x"), "Cobrant phonemization failed: x"},
        {CobrantError::inputProcessingFailed("x"), "Cobrant input processing failed: x"},
        {CobrantError::predictionFailed("x"), "Cobrant CoreML prediction failed: x"},
        {CobrantError::notInitialized(), "Cobrant backend is not initialized; call initialize() first."},
    };
    for (const auto& [error, message] : rows) EXPECT_STREQ(error.what(), message);
}

}  // namespace
}  // namespace ombrisonic
