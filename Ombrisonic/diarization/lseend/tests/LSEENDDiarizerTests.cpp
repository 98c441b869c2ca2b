#include "ombrisonic/diarization/lseend/LSEENDDiarizer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ombrisonic::LSEENDDiarizer;
using ombrisonic::LSEENDError;
using ombrisonic::LSEENDModel;
namespace ml = platform::ml;

std::shared_ptr<const LSEENDModel> diarizerModel() {
    static const auto model = std::make_shared<const LSEENDModel>(
        tvtest::fixturePath("diarization/streaming/lseend/state_step.onnx"), ml::ComputeUnits::cpuOnly);
    return model;
}

std::vector<float> diarizerSignal(std::size_t n) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) samples[i] = 0.2F * std::sin(0.3F * static_cast<float>(i));
    return samples;
}

TEST(LSEENDDiarizer, UnloadedAndLoaded) {
    LSEENDDiarizer bare;
    EXPECT_FALSE(bare.isAvailable());
    EXPECT_EQ(bare.timeline()->config().numSpeakers, 1);
    EXPECT_FLOAT_EQ(bare.timeline()->config().frameDurationSeconds, 0.1F);
    EXPECT_NO_THROW(bare.addAudio({}));
    EXPECT_THROW(bare.addAudio(std::vector<float>{0.1F}), LSEENDError);
    bare.initialize(diarizerModel());
    EXPECT_EQ(bare.timeline()->config().numSpeakers, 2);
    EXPECT_EQ(bare.targetSampleRate(), 8000);
    EXPECT_NEAR(bare.modelFrameHz(), 10.0F, 1e-4);

    bare.cleanup();
    EXPECT_FALSE(bare.isAvailable());
    EXPECT_EQ(bare.targetSampleRate(), 0);
    EXPECT_THROW(bare.process(), LSEENDError);
}

TEST(LSEENDDiarizer, WarmUpFramesAndFinalization) {
    LSEENDDiarizer diarizer(diarizerModel(), std::nullopt);
    EXPECT_FALSE(diarizer.process(diarizerSignal(100), std::nullopt).has_value());
    const auto first = diarizer.process(diarizerSignal(2 * 640 + 176), std::nullopt);
    ASSERT_TRUE(first.has_value());
    // Two chunks of four frames, the first losing its one warm-up frame.
    EXPECT_EQ(diarizer.numFramesProcessed(), 7);
    EXPECT_EQ(diarizer.framesFedToModel(), 8);
    diarizer.finalizeSession();
    const auto frames = diarizer.numFramesProcessed();
    EXPECT_FALSE(diarizer.finalizeSession().has_value());
    EXPECT_EQ(diarizer.numFramesProcessed(), frames);
}

TEST(LSEENDDiarizer, WholeRecordingWithProgress) {
    LSEENDDiarizer diarizer(diarizerModel(), std::nullopt);
    std::vector<std::int64_t> processed;
    std::int64_t expected = -1;
    const auto timeline = diarizer.processComplete(diarizerSignal(8000), std::nullopt, std::nullopt, true,
                                                   [&](std::int64_t done, std::int64_t total, std::int64_t) {
                                                       processed.push_back(done);
                                                       if (expected < 0) expected = total;
                                                       EXPECT_EQ(total, expected);
                                                   });
    ASSERT_FALSE(processed.empty());
    for (std::size_t i = 0; i < processed.size(); ++i) EXPECT_EQ(processed[i], static_cast<std::int64_t>(i + 1) * 640);
    // All audio reaches the timeline: 100 frames of 10 ms hops at 8 kHz, 50 output frames, and the flush.
    EXPECT_GE(timeline->numFinalizedFrames(), 50);
    EXPECT_EQ(timeline, diarizer.timeline());
}

TEST(LSEENDDiarizer, EnrollmentThatFindsNothingChangesNothing) {
    LSEENDDiarizer bare;
    EXPECT_THROW(bare.enrollSpeaker(diarizerSignal(10), std::nullopt, "A", false), LSEENDError);

    LSEENDDiarizer diarizer(diarizerModel(), std::nullopt);
    diarizer.process(diarizerSignal(2 * 640 + 500), std::nullopt);
    const auto frames = diarizer.numFramesProcessed();
    const auto fed = diarizer.framesFedToModel();
    const auto predictions = diarizer.timeline()->finalizedPredictions();
    // Silence activates no slot: no segment, so no speaker, and the stream is restored.
    EXPECT_EQ(diarizer.enrollSpeaker(std::vector<float>(4000, 0.0F), std::nullopt, "A", false), nullptr);
    EXPECT_EQ(diarizer.numFramesProcessed(), frames);
    EXPECT_EQ(diarizer.framesFedToModel(), fed);
    EXPECT_EQ(diarizer.timeline()->finalizedPredictions(), predictions);
    EXPECT_TRUE(diarizer.timeline()->speakers().empty());
    // The queued audio is still there and comes out as before.
    diarizer.finalizeSession();
    EXPECT_GT(diarizer.numFramesProcessed(), frames);
}

TEST(LSEENDDiarizer, EnrollmentOfAVoiceNamesItsSlotAndStartsOver) {
    LSEENDDiarizer diarizer(diarizerModel(), std::nullopt);
    // A second of silence in the session first: enrolling mid-session starts the timeline over.
    diarizer.process(std::vector<float>(8000, 0.0F), std::nullopt);
    EXPECT_GT(diarizer.framesFedToModel(), 0);
    const auto speaker = diarizer.enrollSpeaker(diarizerSignal(16000), std::nullopt, "A", false);
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->name(), "A");
    const auto namedSpeakers = [&] {
        std::vector<std::shared_ptr<ombrisonic::DiarizerSpeaker>> named;
        for (const auto& [index, s] : diarizer.timeline()->speakers()) {
            if (s->name()) named.push_back(s);
        }
        return named;
    };
    ASSERT_EQ(namedSpeakers().size(), 1U);
    EXPECT_EQ(namedSpeakers()[0], speaker);
    EXPECT_EQ(diarizer.timeline()->speakers().at(speaker->index()), speaker);
    // The enrollment audio is not part of the session: the timeline starts over and keeps the speaker.
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    EXPECT_EQ(diarizer.framesFedToModel(), 0);
    EXPECT_FALSE(speaker->hasSegments());
    // The tone lights both slots: a second name takes the free one, never the named one.
    const auto second = diarizer.enrollSpeaker(diarizerSignal(16000), std::nullopt, "B", false);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->index(), speaker->index());
    EXPECT_EQ(speaker->name(), "A");
    EXPECT_EQ(namedSpeakers().size(), 2U);
    // With both slots named, a third name is refused unless it may overwrite.
    EXPECT_EQ(diarizer.enrollSpeaker(diarizerSignal(16000), std::nullopt, "C", false), nullptr);
    EXPECT_EQ(namedSpeakers().size(), 2U);
}

}  // namespace
