/*
 * Runs voice detection on recorded and made-up audio and checks it from single chunks up to
 * segments in seconds. Audio is handled in chunks of 4,096 samples, and each result carries a
 * probability, a voice flag and an output state that the caller hands to the next call. The
 * recording tests expect batch segmentation and streaming to find the same two sentences. Small
 * fixture models give predictable numbers for output names, context and state, and the last tests
 * load a model by download.
 */
#include "ombrisonic/aux/VadManager.h"

#include "HubFixture.h"
#include "TestSupport.h"
#include "ombrisonic/foundation/ModelNamesAuxiliary.h"
#include "ombrisonic/foundation/Repo.h"
#include "platform/ml/Model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

using ombrisonic::VadConfig;
using ombrisonic::VadError;
using ombrisonic::VadManager;

constexpr std::int64_t kModelChunk = 4096;

// The static local loads the model once, on first use, and the tests that call this share that one
// instance. Speech state must therefore travel through the results and not live in the model.
std::shared_ptr<platform::ml::Model> sileroModel() {
    static const auto model = platform::ml::Model::load(TV_SILERO_MODEL);
    return model;
}

// Decoding and resampling happen once; each caller then gets its own copy of the samples.
std::vector<float> speechRecording() {
    static const auto samples = [] {
        ombrisonic::AudioConverter converter;
        return converter.resampleAudioFile(tvtest::fixturePath("aux/vad_speech.flac"));
    }();
    return samples;
}

TEST(VadManager, WithoutAModelNothingIsProcessed) {
    VadManager manager(VadConfig{}, nullptr);
    EXPECT_FALSE(manager.isAvailable());
    try {
        manager.processChunk(std::vector<float>(kModelChunk, 0.0F));
        FAIL() << "expected an error";
    } catch (const VadError& error) {
        EXPECT_EQ(error.kind(), VadError::Kind::notInitialized);
        EXPECT_STREQ(error.what(), "VAD system not initialized");
    }
}

TEST(VadManager, SilenceIsNotSpeechAndTheStateIsCarried) {
    VadManager manager(VadConfig{}, sileroModel());
    ASSERT_TRUE(manager.isAvailable());
    // One sample more than a chunk forces a second, almost empty chunk, which must still give a
    // full result with a state of normal size.
    const auto results = manager.processSamples(std::vector<float>(kModelChunk + 1, 0.0F));
    ASSERT_EQ(results.size(), 2U);
    for (const auto& result : results) {
        EXPECT_LE(result.probability, 0.02F);
        EXPECT_FALSE(result.isVoiceActive);
        EXPECT_EQ(result.outputState.hiddenState.size(), 128U);
        EXPECT_EQ(result.outputState.context.size(), 64U);
    }
    EXPECT_TRUE(manager.processSamples({}).empty());
}

TEST(VadManager, SpeechChunksAreSpeechAndSilentChunksAreNot) {
    VadManager manager(VadConfig{}, sileroModel());
    const auto samples = speechRecording();
    const auto results = manager.processSamples(samples);
    // Rounds up, so a partial last chunk counts as one: 4,097 samples would give (4,097 + 4,095) /
    // 4,096 = 2.
    ASSERT_EQ(results.size(), (samples.size() + kModelChunk - 1) / kModelChunk);
    // The first second is digital silence; the chunk at 2.0 s lies inside the first sentence.
    EXPECT_LE(results[1].probability, 0.02F);
    // Chunk 8 covers samples 32,768 to 36,863, which is 2.048 to 2.304 s at 16 kHz.
    EXPECT_GE(results[8].probability, 0.99F);
    // The last chunk is inside the closing silence.
    EXPECT_LE(results.back().probability, 0.02F);
}

TEST(VadManager, SegmentsTheTwoSentences) {
    VadManager manager(VadConfig{}, sileroModel());
    const auto samples = speechRecording();
    const auto segments = manager.segmentSpeech(samples);
    ASSERT_EQ(segments.size(), 2U);
    // Decisions are made per chunk, so a boundary may be off by one chunk length, 4,096 / 16,000 =
    // 0.256 s.
    const double chunk = static_cast<double>(kModelChunk) / 16000.0;
    // Measured on this recording: 0.92-5.22 s and 7.32-10.60 s.
    EXPECT_NEAR(segments[0].startTime, 0.92, chunk);
    EXPECT_NEAR(segments[0].endTime, 5.22, chunk);
    EXPECT_NEAR(segments[1].startTime, 7.32, chunk);
    EXPECT_NEAR(segments[1].endTime, 10.60, chunk);
    const auto pieces = manager.segmentSpeechAudio(samples);
    ASSERT_EQ(pieces.size(), 2U);
    EXPECT_EQ(static_cast<std::int64_t>(pieces[0].size()), segments[0].sampleCount(16000.0));
}

TEST(VadManager, StreamingReportsOneStartAndOneEndPerSentence) {
    VadManager manager(VadConfig{}, sileroModel());
    const auto samples = speechRecording();
    auto state = VadManager::makeStreamState();
    int starts = 0;
    int ends = 0;
    for (std::size_t offset = 0; offset < samples.size(); offset += kModelChunk) {
        const auto length = std::min<std::size_t>(kModelChunk, samples.size() - offset);
        // The call returns the new state instead of changing the one passed in. Without the
        // assignment below, each chunk would be judged as if it were the first.
        const auto result = manager.processStreamingChunk(std::span(samples).subspan(offset, length), state);
        if (result.event) (result.event->isStart() ? starts : ends) += 1;
        state = result.state;
    }
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(ends, 2);
    // Counts the samples really passed in, so a short last chunk adds its own length and not
    // 4,096.
    EXPECT_EQ(state.processedSamples, static_cast<std::int64_t>(samples.size()));
}

}  // namespace

namespace {

// The fixture models report the largest input sample as the probability, so top is the probability
// to expect. Index 100 lies well before the last 64 samples, which keeps the peak out of the
// context handed to the next chunk.
std::vector<float> rampChunk(float top) {
    std::vector<float> chunk(kModelChunk, 0.0F);
    chunk[100] = top;
    return chunk;
}

TEST(VadManagerOutputs, NamesDifferingInCaseOrWithAffixesAreStillRead) {
    VadManager manager(VadConfig{}, platform::ml::Model::load(tvtest::fixturePath("aux/silero_renamed.onnx")));
    const auto first = manager.processChunk(rampChunk(0.85F));
    EXPECT_FLOAT_EQ(first.probability, 0.85F);
    // Exactly at the threshold counts as voice.
    EXPECT_TRUE(first.isVoiceActive);
    EXPECT_EQ(first.outputState.hiddenState, std::vector<float>(128, 1.0F));
    EXPECT_EQ(first.outputState.cellState, std::vector<float>(128, 2.0F));
    // The fixture adds one to the hidden state per call, so the 2.0 below appears only if the
    // first result's state was really fed in; a fresh state would give 1.0 again.
    const auto second = manager.processChunk(rampChunk(0.5F), first.outputState);
    EXPECT_FALSE(second.isVoiceActive);
    EXPECT_EQ(second.outputState.hiddenState, std::vector<float>(128, 2.0F));
}

TEST(VadManagerOutputs, TheContextIsTheChunksLastSamplesAndFeedsTheNextChunk) {
    VadManager manager(VadConfig{}, platform::ml::Model::load(tvtest::fixturePath("aux/silero_renamed.onnx")));
    // Longer than a chunk on purpose: the context must come from samples 4,032 to 4,095, the end
    // of the part that is used, and not from the zeros at the end of the 5,000.
    std::vector<float> chunk(5000, 0.0F);
    for (std::size_t i = 4032; i < 4096; ++i) chunk[i] = static_cast<float>(i) / 8192.0F;
    const auto first = manager.processChunk(chunk);
    ASSERT_EQ(first.outputState.context.size(), 64U);
    EXPECT_FLOAT_EQ(first.outputState.context.front(), 4032.0F / 8192.0F);
    EXPECT_FLOAT_EQ(first.outputState.context.back(), 4095.0F / 8192.0F);
    // The next chunk is silent: only its context can give the maximum.
    const auto second = manager.processChunk(std::vector<float>(kModelChunk, 0.0F), first.outputState);
    EXPECT_FLOAT_EQ(second.probability, 4095.0F / 8192.0F);
}

TEST(VadManagerOutputs, AMissingOutputIsAProcessingFailure) {
    // The model loads without complaint; the missing output is noticed only when a chunk is
    // processed.
    VadManager manager(VadConfig{}, platform::ml::Model::load(tvtest::fixturePath("aux/silero_no_cell.onnx")));
    try {
        manager.processChunk(rampChunk(0.5F));
        FAIL() << "expected an error";
    } catch (const VadError& error) {
        EXPECT_EQ(error.kind(), VadError::Kind::modelProcessingFailed);
        EXPECT_STREQ(error.what(), "Model processing failed: No new cell state output");
    }
}

class VadManagerLoading : public dltest::HubTest {};

TEST_F(VadManagerLoading, LoadsFromTheModelsFolderOfTheGivenDirectory) {
    // The file has to be published before the manager is built, because the constructor does the
    // download.
    publish(ombrisonic::Repo::vad.remotePath(), "main",
            {{ombrisonic::ModelNames::VAD::sileroVadFile, dltest::readFile(tvtest::fixturePath("aux/silero_exact.onnx"))}});
    VadManager manager(VadConfig{}, scratch.path());
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "Models" / "silero-vad" / ombrisonic::ModelNames::VAD::sileroVadFile));
    EXPECT_FLOAT_EQ(manager.processChunk(rampChunk(0.25F)).probability, 0.25F);
}

// Nothing is published here, so the download has no file to fetch. Construction throws, unlike
// with a null model, which gives a manager that reports itself unavailable.
TEST_F(VadManagerLoading, AFailedDownloadFailsConstruction) {
    EXPECT_ANY_THROW(VadManager(VadConfig{}, scratch.path()));
}

}  // namespace
