/*
 * Tests the streaming diarizer from feature windows and single model runs up to whole sessions
 * with enrolled speakers. The audio consists of generated voices with known turns, and
 * readyDiarizer gives each test that uses it a session of its own. Audio goes in through process
 * or addAudio, and finalizeSession turns the remaining tentative frames into final ones, so
 * results are compared only after it. processComplete does the whole run in one call and serves as
 * the reference for streaming in pieces. Log messages are part of the expected behaviour and are
 * captured where a refusal or a mismatch is reported.
 */
#include "ombrisonic/diarization/DiarizationDER.h"
#include "ombrisonic/diarization/sortformer/SortformerDiarizer.h"

#include "platform/concurrency/CancellationError.h"

#include "DiarizationVoices.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ombrisonic::DERSpeakerSegment;
using ombrisonic::DiarizationDER;
using ombrisonic::DiarizerTimeline;
using ombrisonic::SortformerConfig;
using ombrisonic::SortformerDiarizer;
using ombrisonic::SortformerError;
using ombrisonic::SortformerFeatureLoader;
using ombrisonic::SortformerModels;
namespace ml = platform::ml;

// One 80 ms model frame at 16 kHz.
constexpr std::int64_t kStreamFrame = 1280;

std::filesystem::path streamingModelPath(const std::string& name = "v3/fp16/Sortformer_v2.1.onnx") {
    return tvtest::fixturePath("diarization/streaming/" + name);
}

std::unique_ptr<SortformerDiarizer> readyDiarizer() {
    auto diarizer = std::make_unique<SortformerDiarizer>();
    diarizer->initialize(streamingModelPath(), ml::ComputeUnits::cpuOnly);
    return diarizer;
}

// Labels a slot by its number in the reference's style, so that a test can ask for slot and voice
// to agree and not merely for a consistent mapping.
std::vector<DERSpeakerSegment> streamingHypothesis(const DiarizerTimeline& timeline) {
    std::vector<DERSpeakerSegment> segments;
    for (const auto& [index, speaker] : timeline.speakers()) {
        for (const auto& segment : speaker->finalizedSegments()) {
            segments.push_back({"voice" + std::to_string(index), segment.startTime(), segment.endTime()});
        }
    }
    return segments;
}

std::vector<DERSpeakerSegment> streamingReference(const std::vector<dltest::VoiceTurn>& turns) {
    std::vector<DERSpeakerSegment> segments;
    for (const auto& turn : turns) {
        segments.push_back({turn.label(), static_cast<double>(turn.start) / 16000.0,
                            static_cast<double>(turn.end) / 16000.0});
    }
    return segments;
}

// A single turn from the first sample to the last, so the recording has no pause.
std::vector<float> tone(int voice, std::int64_t samples) {
    return dltest::voiceRecording({{voice, 0, samples}}, samples);
}

// Compares the whole message, so a changed number or name in the text counts as not logged.
bool logged(const dltest::LogCapture& log, const std::string& text) {
    const auto records = log.records();
    return std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.message == text; });
}

TEST(SortformerFeatureLoader, OneSecondWindows) {
    SortformerFeatureLoader loader(SortformerConfig::defaultConfig(), std::vector<float>(16000, 0.01F));
    EXPECT_EQ(loader.featLength(), 101);
    EXPECT_EQ(loader.numChunks(), 3);
    std::vector<std::array<std::int64_t, 3>> windows;
    while (auto window = loader.next()) {
        // What remains after both contexts is the core, the part by which the windows advance.
        windows.push_back({window->chunkLength - window->leftOffset - window->rightOffset, window->leftOffset,
                           window->rightOffset});
        EXPECT_EQ(static_cast<std::int64_t>(window->features.size()), window->chunkLength * 128);
    }
    // The cores add up to 48 + 48 + 5 = 101 mel frames. The left context is one model frame of 8,
    // absent at the start. The right context would be 56 but ends with the audio: 101 - 48 = 53,
    // then 101 - 96 = 5, then 0.
    const std::vector<std::array<std::int64_t, 3>> expected{{48, 0, 53}, {48, 8, 5}, {5, 8, 0}};
    EXPECT_EQ(windows, expected);
    SortformerFeatureLoader empty(SortformerConfig::defaultConfig(), {});
    EXPECT_FALSE(empty.next().has_value());
}

TEST(SortformerModels, RunsTheFixtureAndReadsItsMetadata) {
    const auto config = SortformerConfig::defaultConfig();
    const auto models = SortformerModels::load(config, streamingModelPath(), ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(models.chunkArray->shape(), (std::vector<std::int64_t>{1, 112, 128}));
    EXPECT_EQ(models.spkcacheArray->shape(), (std::vector<std::int64_t>{1, 188, 512}));
    ASSERT_TRUE(models.embeddedConfig().has_value());
    // The same chunk, context, FIFO and cache lengths as the default config, read from the model
    // file itself.
    EXPECT_EQ(*models.embeddedConfig(), (SortformerModels::EmbeddedConfig{6, 1, 7, 40, 188}));
    const auto other = SortformerModels::load(config, streamingModelPath("Sortformer_fifo188.onnx"),
                                              ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(other.embeddedConfig()->fifoLen, 188);

    // Two cache rows and no FIFO: the cache rows come first, then the window's 14 rows.
    std::vector<float> cache(2 * 512, 0.0F);
    // Marks speaker 1 in the first cache row. It comes back as predictions[1], which shows that
    // the cache rows lead the output.
    cache[1] = 0.75F;
    // Leaves stale values in the FIFO input, so the zero found after the run shows that the run
    // cleared it.
    std::fill(models.fifoArray->data<float>(), models.fifoArray->data<float>() + 10, 9.0F);
    const auto output = models.runMainModel(std::vector<float>(112 * 128, -16.0F), 100, cache, 2, {}, 0, config);
    // 100 mel frames round up to 13 model frames, while the embeddings below keep all 14 rows of
    // the fixed window.
    EXPECT_EQ(output.chunkLength, 13);
    // The output has room for the full cache, FIFO and window, 188 + 40 + 14 = 242 rows, however
    // few of them are in use.
    EXPECT_EQ(output.predictions.size(), 242U * 4U);
    EXPECT_FLOAT_EQ(output.predictions[1], 0.75F);
    EXPECT_FLOAT_EQ(models.fifoArray->data<float>()[0], 0.0F);  // an empty FIFO is all zeros
    EXPECT_EQ(models.fifoLengthArray->data<std::int32_t>()[0], 0);
    EXPECT_EQ(output.chunkEmbeddings.size(), 14U * 512U);
}

TEST(SortformerModels, ComputeUnitsFollowMemory) {
    dltest::LogCapture log;
    const auto gib = [](double g) {
        return [g]() -> std::optional<std::uint64_t> { return static_cast<std::uint64_t>(g * 1073741824.0); };
    };
    const auto high = SortformerConfig::highContextV2_1();
    EXPECT_EQ(SortformerModels::recommendedComputeUnits(high, gib(16)), ml::ComputeUnits::all);
    EXPECT_TRUE(log.records().empty());
    // Too little memory for the large fp16 model moves it to the CPU and logs one warning; with 16
    // GiB above, nothing was logged.
    EXPECT_EQ(SortformerModels::recommendedComputeUnits(high, gib(7.5)), ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(log.records().size(), 1U);
    EXPECT_NE(log.records()[0].message.find("Loading large fp16 highContextV2_1 head on a 7.5GB device"),
              std::string::npos);
    auto palettized = high;
    palettized.precision = SortformerConfig::ModelPrecision::palettized;
    // Neither the palettized large model nor the smaller fast one is moved to the CPU, even with 4
    // GiB.
    EXPECT_EQ(SortformerModels::recommendedComputeUnits(palettized, gib(4)), ml::ComputeUnits::all);
    EXPECT_EQ(SortformerModels::recommendedComputeUnits(SortformerConfig::fastV2_1(), gib(4)), ml::ComputeUnits::all);

    auto custom = SortformerConfig::defaultConfig();
    // Without a variant the config does not say which published model to fetch, so loading is
    // refused.
    custom.modelVariant.reset();
    EXPECT_THROW(SortformerModels::loadFromHuggingFace(custom, std::filesystem::path("/nonexistent")),
                 SortformerError);
}

TEST(SortformerDiarizer, StreamingLifecycle) {
    SortformerDiarizer bare;
    EXPECT_FALSE(bare.isAvailable());
    EXPECT_THROW(bare.process(), SortformerError);
    EXPECT_NEAR(bare.modelFrameHz(), 12.5F, 1e-4);

    auto diarizer = readyDiarizer();
    // One sample short of the first chunk, so there is no result yet; the single sample added next
    // completes it.
    EXPECT_FALSE(diarizer->process(std::vector<float>(16679, 0.0F), std::nullopt).has_value());
    const auto first = diarizer->process(std::vector<float>(1, 0.0F), std::nullopt);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->chunkResult.startFrame, 0);
    // The 6 core frames are final, and the 7 frames of right context are tentative until more
    // audio arrives.
    EXPECT_EQ(first->chunkResult.finalizedFrameCount, 6);
    EXPECT_EQ(first->chunkResult.tentativeFrameCount, 7);
    // The chunk has been used up, so asking again without new audio gives nothing.
    EXPECT_FALSE(diarizer->process().has_value());

    dltest::LogCapture log;
    EXPECT_TRUE(diarizer->finalizeSession().has_value());
    // The first call has already flushed the session, so a second one has nothing left to return.
    EXPECT_FALSE(diarizer->finalizeSession().has_value());
    diarizer->addAudio(std::vector<float>(100, 0.0F));
    // Added twice to show that the warning is logged once and not for each call.
    diarizer->addAudio(std::vector<float>(100, 0.0F));
    const auto records = log.records();
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const auto& r) { return r.message.starts_with("Audio added after finalizeSession"); }),
              1);
    // 16,680 samples: 106 mel frames, 14 model frames, every one final.
    EXPECT_EQ(diarizer->numFramesProcessed(), 14);
    EXPECT_EQ(diarizer->timeline()->numFinalizedFrames(), 14);

    diarizer->reset();
    EXPECT_FALSE(diarizer->finalizeSession().has_value());  // nothing streamed: still finalized
    diarizer->cleanup();
    // After cleanup the diarizer is back to being uninitialized, while reset above still allowed
    // calls.
    EXPECT_THROW(diarizer->process(), SortformerError);
}

TEST(SortformerDiarizer, PiecesOfAnySizeMatchTheWholeRecording) {
    // The odd 123 samples keep the length from being a multiple of a mel step or a model frame, so
    // the end of the recording is tested too.
    const std::int64_t total = 5 * 16000 + 123;
    const auto turns = dltest::alternatingTurns({1, 2}, 10 * kStreamFrame, 3 * kStreamFrame, total);
    const auto samples = dltest::voiceRecording(turns, total);
    auto whole = readyDiarizer();
    std::vector<std::int64_t> progress;
    whole->processComplete(samples, std::nullopt, std::nullopt, true,
                           [&](std::int64_t done, std::int64_t, std::int64_t) { progress.push_back(done); });
    const auto expected = whole->timeline()->finalizedPredictions();
    // One report per chunk of 7680 samples: 80123 samples hold 10 whole chunks and a rest, which
    // makes 11.
    EXPECT_EQ(progress.size(), 11U);
    EXPECT_EQ(progress.back(), total);

    // Single samples, a size that does not divide the chunk, and one larger than a chunk of 7680,
    // so a call may complete no chunk or at least one.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{10000}}) {
        auto streaming = readyDiarizer();
        for (std::size_t at = 0; at < samples.size(); at += piece) {
            const auto n = std::min(piece, samples.size() - at);
            streaming->process(std::span(samples).subspan(at, n), std::nullopt);
        }
        // The end of the recording becomes final only here; compared earlier, the streamed result
        // would be shorter than the expected one.
        streaming->finalizeSession();
        EXPECT_EQ(streaming->timeline()->finalizedPredictions(), expected) << "pieces of " << piece;
    }
}

TEST(SortformerDiarizer, ProgressOfOneSecond) {
    auto diarizer = readyDiarizer();
    std::vector<std::array<std::int64_t, 3>> calls;
    diarizer->processComplete(std::vector<float>(16000, 0.0F), std::nullopt, std::nullopt, true,
                              [&](std::int64_t a, std::int64_t b, std::int64_t c) { calls.push_back({a, b, c}); });
    // A chunk covers 48 mel frames of 160 samples, or 7680. Three chunks would be 23040, so the
    // last report is cut to the 16000 samples that exist.
    const std::vector<std::array<std::int64_t, 3>> expected{{7680, 16000, 1}, {15360, 16000, 2}, {16000, 16000, 3}};
    EXPECT_EQ(calls, expected);
    // 101 mel frames round up to 13 model frames.
    EXPECT_EQ(diarizer->numFramesProcessed(), 13);
}

TEST(SortformerDiarizer, MismatchedModelIsLoggedAndStillRuns) {
    // Has to exist before initialize, which is where the mismatch is logged.
    dltest::LogCapture log;
    SortformerDiarizer diarizer;
    // This model was built for a FIFO of 188 frames, while the default config has 40. That is only
    // a warning, so the run below must still work.
    diarizer.initialize(streamingModelPath("Sortformer_fifo188.onnx"), ml::ComputeUnits::cpuOnly);
    const auto records = log.records();
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const auto& r) { return r.message.starts_with("Sortformer config mismatch"); }),
              1);
    EXPECT_NO_THROW(diarizer.processComplete(std::vector<float>(20000, 0.0F)));
}

// Three voices over three minutes: the cache is compressed many times over and
// every turn still lands in its voice's slot.
TEST(SortformerDiarizer, KnownAnswerThreeVoicesStreamed) {
    const std::int64_t total = 180 * 16000;
    const auto turns = dltest::alternatingTurns({0, 1, 2}, 40 * kStreamFrame, 10 * kStreamFrame, total);
    const auto samples = dltest::voiceRecording(turns, total);
    auto diarizer = readyDiarizer();
    for (std::size_t at = 0; at < samples.size(); at += 10000) {
        diarizer->process(std::span(samples).subspan(at, std::min<std::size_t>(10000, samples.size() - at)),
                          std::nullopt);
    }
    diarizer->finalizeSession();
    // The pauses between turns have to be recognized as silence for this count to rise.
    EXPECT_GT(diarizer->state().silenceFrameCount, 0);
    // The cache is full at its configured length, so the result below was reached with older
    // frames being dropped.
    EXPECT_EQ(diarizer->state().spkcacheLength, 188);
    const auto hyp = streamingHypothesis(*diarizer->timeline());
    EXPECT_EQ(hyp.size(), turns.size());
    const auto score = DiarizationDER::compute(streamingReference(turns), hyp, 0.01, 0.1);
    EXPECT_DOUBLE_EQ(score.der, 0.0);
    // Stricter than the zero error, which would also accept voices in swapped slots: here voice 0
    // has to be in slot 0, and so on.
    for (const auto& [hypothesis, reference] : score.mapping) EXPECT_EQ(hypothesis, reference);
}

TEST(SortformerDiarizer, Enrollment) {
    auto diarizer = readyDiarizer();
    dltest::LogCapture log;
    // Half a second is below the minimum of 1.04 s, which is 13 model frames of 80 ms: 6 of core
    // and 7 of right context.
    EXPECT_EQ(diarizer->enrollSpeaker(tone(2, 8000), std::nullopt, "Ana", false), nullptr);
    EXPECT_TRUE(logged(log, "Failed to enroll speaker named 'Ana': not enough audio was provided. Please provide at "
                            "least 1.04 seconds of speech."));
    // Empty audio without a name takes another path than audio that is too short, with its own
    // message and the text for a lacking name.
    EXPECT_EQ(diarizer->enrollSpeaker({}, std::nullopt, std::nullopt, false), nullptr);
    EXPECT_TRUE(logged(log, "Failed to enroll speaker (no name) because no speech detected"));

    const auto ana = diarizer->enrollSpeaker(tone(2, 3 * 16000), std::nullopt, "Ana", false);
    ASSERT_NE(ana, nullptr);
    // The fixture model puts a voice in the slot of its own number, so the index shows that the
    // right speaker was named.
    EXPECT_EQ(ana->index(), 2);
    const auto ben = diarizer->enrollSpeaker(tone(0, 3 * 16000), std::nullopt, "Ben", false);
    ASSERT_NE(ben, nullptr);
    EXPECT_EQ(ben->index(), 0);
    EXPECT_EQ(diarizer->timeline()->speakers().size(), 2U);
    // Enrollment keeps the speakers but not their audio: the timeline has no segments and the
    // frame count is back at zero, so a recording starts at time 0.
    EXPECT_FALSE(diarizer->timeline()->hasSegments());
    EXPECT_EQ(diarizer->numFramesProcessed(), 0);

    // Voice 2 already belongs to Ana. Without permission to overwrite, the call returns null and
    // the old name stays.
    EXPECT_EQ(diarizer->enrollSpeaker(tone(2, 3 * 16000), std::nullopt, "Cy", false), nullptr);
    EXPECT_TRUE(logged(log, "Failed to enroll speaker named 'Cy': diarizer matched existing speaker 'Ana' at index 2 "
                            "and overwritingAssignedSpeakerName=false"));
    EXPECT_EQ(diarizer->timeline()->speakers().at(2)->name(), "Ana");
    const auto cy = diarizer->enrollSpeaker(tone(2, 3 * 16000), std::nullopt, "Cy", true);
    ASSERT_NE(cy, nullptr);
    EXPECT_EQ(diarizer->timeline()->speakers().at(2)->name(), "Cy");

    // Without an explicit choice a whole-recording run right after enrollment keeps the names.
    const auto timeline = diarizer->processComplete(tone(0, 2 * 16000));
    EXPECT_EQ(timeline->speakers().at(0)->name(), "Ben");
    EXPECT_FALSE(timeline->speakers().at(0)->finalizedSegments().empty());

    // After streaming, the same call starts afresh: the names are gone.
    diarizer->process(tone(1, 2 * 16000), std::nullopt);
    const auto fresh = diarizer->processComplete(tone(0, 2 * 16000));
    // Covers the slots in use, so neither Ben nor Cy may remain.
    for (const auto& [index, speaker] : fresh->speakers()) EXPECT_FALSE(speaker->name().has_value()) << index;
}

TEST(SortformerDiarizer, FailedEnrollmentRestoresTheSession) {
    auto diarizer = readyDiarizer();
    const auto recording = tone(1, 3 * 16000);
    // Gives the session frames and predictions of its own, so there is something that a failed
    // enrollment could damage.
    diarizer->process(recording, std::nullopt);
    const auto framesBefore = diarizer->numFramesProcessed();
    const auto predictionsBefore = diarizer->timeline()->finalizedPredictions();
    std::stop_source stop;
    // Requested before enrollment starts, so the cancellation does not depend on timing.
    stop.request_stop();
    diarizer->setStopToken(stop.get_token());
    EXPECT_THROW(diarizer->enrollSpeaker(tone(2, 3 * 16000), std::nullopt, "Ana", false), platform::CancellationError);
    // A requested stop cannot be withdrawn, so an empty token has to replace it before the stream
    // can go on.
    diarizer->setStopToken({});
    // Enrollment works on the same session, so the frame count and the predictions both have to be
    // put back after the exception.
    EXPECT_EQ(diarizer->numFramesProcessed(), framesBefore);
    EXPECT_EQ(diarizer->timeline()->finalizedPredictions(), predictionsBefore);
    // The stream goes on where it stopped.
    EXPECT_TRUE(diarizer->process(tone(1, 16000), std::nullopt).has_value());
}

}  // namespace
