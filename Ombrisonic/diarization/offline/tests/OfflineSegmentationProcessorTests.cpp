/*
 * Runs the segmentation processor over a ten-second synthetic recording and compares windows,
 * speaker masks, callbacks, failures and log lines with known values. The recording and a fixture
 * model go into process, and maskOf reads single frames out of the result. Each test that runs
 * audio builds its own processor, so the loaded model is the one object they share.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/OfflineSegmentationProcessor.h"

#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Model.h"

#include <gtest/gtest.h>

#include <cmath>

using ombrisonic::OfflineDiarizerConfig;
using ombrisonic::OfflineSegmentationProcessor;
using ombrisonic::SegmentationChunk;

namespace {

std::shared_ptr<platform::ml::Model> segmentationFixture() {
    // A function-local static loads the model on the first call; later calls return another
    // shared_ptr to the same instance, which saves a load per test.
    static const auto model =
        platform::ml::Model::load(tvtest::fixturePath("diarization/offline/Segmentation.onnx"));
    return model;
}

// 10 s at 16 kHz: 0-2 s level 0.1 (speaker 0), 2-4 s level 0.4 (speakers 0
// and 1), then silence. The fixture model decodes level 0.1·c as class c.
ombrisonic::ArrayAudioSampleSource segmentationRecording() {
    std::vector<float> samples(160000, 0.0F);
    // At 16 kHz, 32000 samples are 2 s. Level 0.1 is class 1 and level 0.4 is class 4, so the two
    // stretches decode to different speaker sets.
    std::fill(samples.begin(), samples.begin() + 32000, 0.1F);
    std::fill(samples.begin() + 32000, samples.begin() + 64000, 0.4F);
    return ombrisonic::ArrayAudioSampleSource(std::move(samples));
}

// Reads exactly three speaker slots, which matches the numSpeakers value of 3 checked below.
std::vector<float> maskOf(const ombrisonic::SegmentationOutput& output, std::int64_t chunk, std::int64_t frame) {
    return {output.speakerWeight(chunk, frame, 0), output.speakerWeight(chunk, frame, 1),
            output.speakerWeight(chunk, frame, 2)};
}

}  // namespace

TEST(OfflineSegmentationTest, LogSumExp) {
    // An empty sum is log(0), so negative infinity is the exact answer and EXPECT_EQ can compare
    // it.
    EXPECT_EQ(ombrisonic::logSumExp({}), -INFINITY);
    const std::vector<float> values = {1.0F, 2.0F, 3.0F};
    EXPECT_NEAR(ombrisonic::logSumExp(values), std::log(std::exp(1.0) + std::exp(2.0) + std::exp(3.0)), 1e-5);
}

TEST(OfflineSegmentationTest, WindowsOfAKnownRecording) {
    OfflineSegmentationProcessor processor;
    const auto source = segmentationRecording();
    const auto output = processor.process(source, *segmentationFixture(), OfflineDiarizerConfig::defaultConfig());
    // A 160000-sample recording stepped by 32000 gives starts at 0, 2, 4, 6 and 8 s. Every start
    // inside the audio gets a window, although the last four run past its end.
    EXPECT_EQ(output.numChunks, 5);
    EXPECT_EQ(output.numFrames, 589);
    EXPECT_EQ(output.numSpeakers, 3);
    EXPECT_EQ(output.chunkOffsets, (std::vector<double>{0, 2, 4, 6, 8}));
    EXPECT_DOUBLE_EQ(output.frameDuration, 10.0 / 589.0);
    EXPECT_EQ(maskOf(output, 0, 0), (std::vector<float>{1, 0, 0}));
    // Frame 200 starts at 200 * 10 / 589, about 3.4 s, inside the two-speaker stretch. Frame 400
    // starts at about 6.8 s, in the silence.
    EXPECT_EQ(maskOf(output, 0, 200), (std::vector<float>{1, 1, 0}));
    EXPECT_EQ(maskOf(output, 0, 400), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(maskOf(output, 1, 0), (std::vector<float>{1, 1, 0}));  // window 1 starts at 2 s
    EXPECT_EQ(maskOf(output, 4, 0), (std::vector<float>{0, 0, 0}));  // zero-filled tail
    // The last index is the class, not the speaker: level 0.1 decodes as class 1, so its log
    // probability at frame 0 must be close to 0.
    EXPECT_GT(std::exp(output.logProb(0, 0, 1)), 0.99F);
}

TEST(OfflineSegmentationTest, SmallBatchesSlideTheSameWindows) {
    auto config = OfflineDiarizerConfig::defaultConfig();
    const auto source = segmentationRecording();
    OfflineSegmentationProcessor processor;
    const auto whole = processor.process(source, *segmentationFixture(), config);
    // Five windows in batches of two leave a last batch that cannot be full. Weights and log
    // probabilities must still match the default run exactly, so batching may not change order or
    // values.
    config.segmentation.batchSize = 2;
    const auto batched = processor.process(source, *segmentationFixture(), config);
    EXPECT_EQ(batched.speakerWeights, whole.speakerWeights);
    EXPECT_EQ(batched.logProbs, whole.logProbs);
}

TEST(OfflineSegmentationTest, AHandlerReturningTrueHearsOneChunk) {
    OfflineSegmentationProcessor processor;
    const auto source = segmentationRecording();
    std::vector<std::int64_t> heard;
    const auto output = processor.process(source, *segmentationFixture(), OfflineDiarizerConfig::defaultConfig(),
                                          [&](const SegmentationChunk& chunk) {
                                              // Returning true ends the callbacks, not the
                                              // processing: only chunk 0 is heard, yet the output
                                              // still holds all 5 chunks.
                                              heard.push_back(chunk.chunkIndex);
                                              EXPECT_EQ(chunk.speakerWeights.rows, 589U);
                                              return true;
                                          });
    EXPECT_EQ(heard, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(output.numChunks, 5);
}

TEST(OfflineSegmentationTest, EdgesOfTheRecording) {
    OfflineSegmentationProcessor processor;
    const ombrisonic::ArrayAudioSampleSource empty(std::vector<float>{});
    try {
        processor.process(empty, *segmentationFixture(), OfflineDiarizerConfig::defaultConfig());
        // FAIL records the failure and returns from the test; the handler below is reached only
        // when process throws.
        FAIL();
    } catch (const ombrisonic::OfflineDiarizationError& error) {
        EXPECT_EQ(error.kind(), ombrisonic::OfflineDiarizationError::Kind::noSpeechDetected);
    }
    const ombrisonic::ArrayAudioSampleSource one(std::vector<float>{0.3F});
    // One sample is enough for a window; only a source with no samples at all counts as having no
    // speech.
    EXPECT_EQ(processor.process(one, *segmentationFixture(), OfflineDiarizerConfig::defaultConfig()).numChunks, 1);

    std::stop_source stop;
    // The stop is requested before process starts, so cancellation does not depend on timing. The
    // empty braces in the call stand for no chunk handler.
    stop.request_stop();
    const auto source = segmentationRecording();
    EXPECT_THROW(processor.process(source, *segmentationFixture(), OfflineDiarizerConfig::defaultConfig(), {},
                                   stop.get_token()),
                 platform::CancellationError);
}

TEST(OfflineSegmentationTest, DiagnosticsAreLogged) {
    // The capture has to exist before process runs, or the lines logged there would be missed.
    dltest::LogCapture capture;
    OfflineSegmentationProcessor processor;
    const auto source = segmentationRecording();
    processor.process(source, *segmentationFixture(), OfflineDiarizerConfig::defaultConfig());
    EXPECT_TRUE(capture.contains("Offline segmentation: chunkSize=160000, stepSize=32000, totalSamples=160000"));
    // Only the prefixes are matched, so the counts and timings that follow them can change. One
    // line each is expected for the whole run, not one per window.
    EXPECT_EQ(capture.countStartingWith("Chunk 0 speaker frame counts: ["), 1U);
    EXPECT_EQ(capture.countStartingWith("Segmentation timings: windows=5 "), 1U);
}
