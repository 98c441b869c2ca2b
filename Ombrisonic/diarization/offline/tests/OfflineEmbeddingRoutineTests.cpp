/*
 * Feeds a two-level synthetic recording and a hand-made segmentation through extractEmbeddings, so
 * the expected embeddings can be worked out by hand. The first embedding value is 998 times the
 * sample level for a full window, 99.8 at 0.1 and 299.4 at 0.3, which ties a result to its window.
 * Models come from one cache, while the extractors are built per test, with or without a PLDA
 * transform. The last test calls only resampleMask, which needs no model.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/OfflineEmbeddingExtractor.h"
#include "ombrisonic/diarization/offline/clustering/PLDATransform.h"

#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"
#include "platform/ml/Model.h"

#include <gtest/gtest.h>

using ombrisonic::OfflineDiarizerConfig;
using ombrisonic::OfflineEmbeddingExtractor;
using ombrisonic::SegmentationOutput;

namespace {

std::shared_ptr<platform::ml::Model> routineFixture(const std::string& name) {
    static std::map<std::string, std::shared_ptr<platform::ml::Model>> models;
    // The reference points into the map, so the load below fills the cached entry. If loading
    // throws, the entry stays null and the next call tries again.
    auto& model = models[name];
    if (!model) model = platform::ml::Model::load(tvtest::fixturePath("diarization/offline/" + name));
    return model;
}

OfflineEmbeddingExtractor routineExtractor(bool withPlda, OfflineDiarizerConfig config = OfflineDiarizerConfig::defaultConfig()) {
    auto plda = withPlda ? std::make_shared<ombrisonic::PLDATransform>(routineFixture("PldaRho.onnx"), std::vector<double>{})
                         : nullptr;
    return OfflineEmbeddingExtractor(routineFixture("FBank.onnx"), routineFixture("Embedding.onnx"), plda, config);
}

// 20 s: level 0.1 then 0.3.
ombrisonic::ArrayAudioSampleSource routineRecording() {
    std::vector<float> samples(320000, 0.1F);
    // Sample 160000 is 10 s at 16 kHz, where the second window starts, so neither window mixes the
    // two levels.
    std::fill(samples.begin() + 160000, samples.end(), 0.3F);
    return ombrisonic::ArrayAudioSampleSource(std::move(samples));
}

// Two windows at 0 and 10 s: speaker 0 throughout the first; speakers 1 and 2
// share the second, one half each.
SegmentationOutput routineSegmentation() {
    SegmentationOutput output;
    output.numChunks = 2;
    output.numFrames = 589;
    output.numSpeakers = 3;
    output.chunkOffsets = {0.0, 10.0};
    output.frameDuration = 10.0 / 589.0;
    output.speakerWeights.assign(2 * 589 * 3, 0.0F);
    for (std::size_t f = 0; f < 589; ++f) {
        output.speakerWeights[f * 3] = 1.0F;
        // Weights lie flat by window, frame, speaker: frame 293 of the second window sets (589 +
        // 293) * 3 + 1 = 2647, and frame 294 sets 2651 for speaker 2.
        output.speakerWeights[(589 + f) * 3 + (f < 294 ? 1 : 2)] = 1.0F;
    }
    return output;
}

}  // namespace

TEST(OfflineEmbeddingRoutineTest, OneEmbeddingPerUsableMask) {
    auto extractor = routineExtractor(true);
    const auto source = routineRecording();
    const auto results = extractor.extractEmbeddings(source, routineSegmentation());
    // Six masks go in, three speakers in two windows; the three that are all zero give no result.
    ASSERT_EQ(results.size(), 3U);
    EXPECT_EQ(results[0].chunkIndex, 0);
    EXPECT_EQ(results[0].speakerIndex, 0);
    EXPECT_NEAR(results[0].embedding256.at(0), 99.8, 1e-2);
    EXPECT_EQ(results[0].rho128.size(), 128U);
    EXPECT_NEAR(results[0].rho128[0], 99.8, 1e-2);
    EXPECT_EQ(results[0].startFrame, 0);
    // endFrame is inclusive, 588 being the last of 589 frames, while endTime is where that frame
    // ends: 589 * 10 / 589 = 10 s.
    EXPECT_EQ(results[0].endFrame, 588);
    EXPECT_DOUBLE_EQ(results[0].endTime, 10.0);
    EXPECT_EQ(results[1].speakerIndex, 1);
    EXPECT_EQ(results[1].endFrame, 293);
    EXPECT_DOUBLE_EQ(results[1].startTime, 10.0);
    EXPECT_DOUBLE_EQ(results[1].endTime, 10.0 + 294.0 * 10.0 / 589.0);
    EXPECT_EQ(results[2].speakerIndex, 2);
    EXPECT_EQ(results[2].startFrame, 294);
    // Half of the 0.3-level frames each.
    EXPECT_NEAR(results[1].embedding256[0] + results[2].embedding256[0], 299.4, 1.0);
}

TEST(OfflineEmbeddingRoutineTest, OverlappedFramesLeaveNoCleanMask) {
    auto segmentation = routineSegmentation();
    for (std::size_t f = 0; f < 589; ++f) segmentation.speakerWeights[f * 3 + 1] = 1.0F;  // 0 and 1 overlap
    const auto source = routineRecording();
    // Speakers 0 and 1 lose every frame of the first window, which leaves the two masks of the
    // second. With overlap kept below, all four count.
    EXPECT_EQ(routineExtractor(true).extractEmbeddings(source, segmentation).size(), 2U);
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.embedding.excludeOverlap = false;
    EXPECT_EQ(routineExtractor(true, config).extractEmbeddings(source, segmentation).size(), 4U);
}

TEST(OfflineEmbeddingRoutineTest, APldaBatchDueWithoutTheTransformFails) {
    auto extractor = routineExtractor(false);
    const auto source = routineRecording();
    try {
        extractor.extractEmbeddings(source, routineSegmentation());
        FAIL();
    } catch (const ombrisonic::OfflineDiarizationError& error) {
        EXPECT_STREQ(error.what(), "Model not loaded: PLDA transform");
    }
    dltest::LogCapture capture;
    // With no mask there is nothing to transform, so the same extractor returns an empty result
    // and logs instead of throwing.
    EXPECT_TRUE(extractor.extractEmbeddings(source, SegmentationOutput{}).empty());
    EXPECT_TRUE(capture.contains("Embedding extractor produced no valid speaker masks"));
}

TEST(OfflineEmbeddingRoutineTest, LinearMaskResampling) {
    const std::vector<float> mask = {0.0F, 1.0F};
    // Output positions map to (i + 0.5) * 2 / 4 - 0.5 = -0.25, 0.25, 0.75 and 1.25; the outer two
    // clamp to the ends of the mask.
    EXPECT_EQ(OfflineEmbeddingExtractor::resampleMask(mask, 4), (std::vector<float>{0.0F, 0.25F, 0.75F, 1.0F}));
    EXPECT_EQ(OfflineEmbeddingExtractor::resampleMask(mask, 2), mask);
    EXPECT_TRUE(OfflineEmbeddingExtractor::resampleMask({}, 4).empty());
}
