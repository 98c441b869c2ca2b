/*
 * Checks that the streaming engine can fetch its model set into a folder, bind the encoder file
 * that matches the precision, and then decode. The fixture's publishSet makes the set available,
 * so a test that leaves it out sees a failing download. Decoding a little silence after each load
 * shows which encoder was bound.
 */
#include "ombrisonic/asr/unified/StreamingUnifiedAsrManager.h"

#include "UnifiedDownloadFixture.h"
#include "ombrisonic/asr/ASRError.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace unified_streaming_download_tests {

namespace fs = std::filesystem;

class UnifiedStreamingDownloadTest : public unifiedtest::UnifiedDownloadTest {};

TEST_F(UnifiedStreamingDownloadTest, Int8LoadFetchesTheStreamingEncoderAndDecodes) {
    publishSet();
    StreamingUnifiedAsrManager engine(std::nullopt, UnifiedConfig::standard(2, 2), UnifiedEncoderPrecision::int8);
    engine.loadModels(models);
    // The int8 encoder is named for its 70, 2, 2 geometry, matching the 2 and 2 given to the
    // configuration; the other files carry neither geometry nor precision in their names.
    for (const char* file : {"parakeet_unified_encoder_streaming_70_2_2_int8.onnx", "parakeet_unified_decoder.onnx",
                             "parakeet_unified_joint_decision_single_step.onnx", "vocab.json"}) {
        EXPECT_TRUE(fs::exists(repositoryFolder() / file)) << file;
    }
    // Exactly one first window. As finish makes it the last one too, no look-ahead is held back
    // and all four frames are decoded.
    engine.appendSamples(std::vector<float>(5'120, 0.0f));
    EXPECT_EQ(engine.finish(), "w1 w2 w3 w4");

    // A second load finds the files in place.
    StreamingUnifiedAsrManager again(std::nullopt, UnifiedConfig::standard(2, 2), UnifiedEncoderPrecision::int8);
    again.loadModels(models);
    again.appendSamples(std::vector<float>(5'120, 0.0f));
    EXPECT_EQ(again.finish(), "w1 w2 w3 w4");
}

TEST_F(UnifiedStreamingDownloadTest, Fp16LoadBindsTheEncoderWithoutSuffix) {
    publishSet();
    StreamingUnifiedAsrManager engine(std::nullopt, UnifiedConfig::standard(2, 2), UnifiedEncoderPrecision::fp16);
    engine.loadModels(models);
    EXPECT_TRUE(fs::exists(repositoryFolder() / "parakeet_unified_encoder_streaming_70_2_2.onnx"));
    // The fixture fp16 encoder reports a negative length.
    engine.appendSamples(std::vector<float>(8'000, 0.0f));
    // The error is the sign that the fp16 file was bound, since the int8 encoder decodes the same
    // kind of input.
    EXPECT_THROW(engine.processBufferedAudio(), ASRError);
}

TEST_F(UnifiedStreamingDownloadTest, MissingRepositoryFailsTheLoad) {
    // Nothing was published here, so the load has no files to fetch.
    StreamingUnifiedAsrManager engine(std::nullopt, UnifiedConfig::standard(2, 2), UnifiedEncoderPrecision::int8);
    EXPECT_ANY_THROW(engine.loadModels(models));
    // Buffering still works after the failed load, but the engine counts as unloaded and refuses
    // to decode.
    engine.appendSamples(std::vector<float>(5'120, 0.0f));
    EXPECT_THROW(engine.processBufferedAudio(), ASRError);
}

}  // namespace unified_streaming_download_tests
}  // namespace ombrisonic
