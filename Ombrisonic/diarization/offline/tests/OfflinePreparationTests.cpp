/*
 * Runs prepareDiarization on a short synthetic recording and checks the segmentation, timed
 * embeddings, progress reports and timings it returns. One test swaps in a model that cannot run,
 * to see which error comes out of the two workers. The last passes the prepared result on to
 * OfflineClusteringStage, which turns it into speaker segments.
 */
#include "ombrisonic/diarization/offline/OfflineClusteringStage.h"
#include "ombrisonic/diarization/offline/OfflinePreparation.h"

#include "TestSupport.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelError.h"

#include <gtest/gtest.h>

using ombrisonic::OfflineDiarizerConfig;

namespace {

std::shared_ptr<platform::ml::Model> preparationFixture(const std::string& name) {
    return platform::ml::Model::load(tvtest::fixturePath("diarization/offline/" + name));
}

ombrisonic::OfflineDiarizerModels preparationModels() {
    ombrisonic::OfflineDiarizerModels models;
    models.segmentationModel = preparationFixture("Segmentation.onnx");
    models.fbankModel = preparationFixture("FBank.onnx");
    models.embeddingModel = preparationFixture("Embedding.onnx");
    models.pldaRhoModel = preparationFixture("PldaRho.onnx");
    // One psi value for each of the 128 values of a rho vector.
    models.pldaPsi.assign(128, 1.0);
    return models;
}

// 10 s: speaker 0 (level 0.1) for the first 4 s, then silence.
std::shared_ptr<const ombrisonic::AudioSampleSource> preparationRecording() {
    std::vector<float> samples(160000, 0.0F);
    // 64000 samples are 4 s at 16 kHz, the end time that the embedding and the final segment must
    // show.
    std::fill(samples.begin(), samples.begin() + 64000, 0.1F);
    return std::make_shared<ombrisonic::ArrayAudioSampleSource>(std::move(samples));
}

}  // namespace

TEST(OfflinePreparationTest, SegmentationStreamsIntoEmbedding) {
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    const auto prepared = ombrisonic::prepareDiarization(
        preparationModels(), OfflineDiarizerConfig::defaultConfig(), preparationRecording(), 0.75,
        [&](std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); });
    EXPECT_EQ(prepared.segmentation.numChunks, 5);
    // Progress is reported once per window, and the last report has done equal to total.
    EXPECT_EQ(reports.size(), 5U);
    EXPECT_EQ(reports.back(), (std::pair<std::int64_t, std::int64_t>{5, 5}));
    ASSERT_GE(prepared.embeddingCount(), 1);
    const auto& first = prepared.timedEmbeddings.front();
    EXPECT_EQ(first.chunkIndex, 0);
    EXPECT_EQ(first.speakerIndex, 0);
    EXPECT_NEAR(first.startTime, 0.0, 0.05);
    // Edges fall on segmentation frames and not on samples, hence the tolerance.
    EXPECT_NEAR(first.endTime, 4.0, 0.05);
    EXPECT_EQ(first.rho128.size(), 128U);
    // The loading time is the 0.75 passed in, handed through unchanged, so an exact comparison
    // holds.
    EXPECT_EQ(prepared.audioLoadingSeconds, 0.75);
    // Segmentation runs within the preparation, so its time cannot exceed the wall time, even with
    // embedding running alongside.
    EXPECT_GE(prepared.prepareWallSeconds, prepared.segmentationSeconds);
    EXPECT_TRUE(prepared.audioSource);
}

TEST(OfflinePreparationTest, AFailingSegmentationModelEndsBothWorkers) {
    auto models = preparationModels();
    // The swapped model loads normally and fails only when segmentation runs it, at which point
    // the embedding worker may be waiting for windows. If that worker were not ended too, this
    // test would hang and not just fail.
    models.segmentationModel = models.pldaRhoModel;  // takes no "audio"
    // The model's own error, not a cancellation of the embedding worker.
    EXPECT_THROW(ombrisonic::prepareDiarization(models, OfflineDiarizerConfig::defaultConfig(),
                                                preparationRecording(), 0.0),
                 platform::ml::ModelError);
}

TEST(OfflinePreparationTest, PreparedRecordingClustersIntoOneSpeaker) {
    const auto models = preparationModels();
    const auto config = OfflineDiarizerConfig::defaultConfig();
    const auto prepared = ombrisonic::prepareDiarization(models, config, preparationRecording(), 0.0);
    ombrisonic::OfflineClusteringStage stage;
    stage.config = config;
    // The stage takes its psi separately, since it is not passed along in the prepared result
    // here; it must belong to the models that made the embeddings.
    stage.psi = models.pldaPsi;
    const auto result = stage.run(prepared);
    ASSERT_EQ(result.segments.size(), 1U);
    EXPECT_EQ(result.segments[0].speakerId, "S1");
    EXPECT_NEAR(result.segments[0].startTimeSeconds, 0.0, 0.05);
    EXPECT_NEAR(result.segments[0].endTimeSeconds, 4.0, 0.05);
}
