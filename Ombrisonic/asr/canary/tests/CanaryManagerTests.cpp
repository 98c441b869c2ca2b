/*
 * Runs the Canary manager end to end on fixture models whose output is dictated by the audio
 * itself. codedAudio plants token ids at the samples where a window is expected to start, so the
 * returned text shows which windows were cut, in what order, and where decoding stopped. The
 * parameterized suite repeats the decoding and windowing checks for fp16 and int8; the plain tests
 * cover logged warnings, a refused language pair, faulty decoder output and file input. Token 3
 * ends a list.
 */
#include "ombrisonic/asr/canary/CanaryManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "AudioTestSignals.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace canary_manager_tests {

using ombrisonic::ASRError;
using ombrisonic::CanaryLanguage;
using ombrisonic::CanaryManager;
using ombrisonic::CanaryModels;
using ombrisonic::CanaryPrecision;
using Ids = std::vector<std::int32_t>;

// The fixture decoder reads the window's token list from its first samples:
// sample k is token k / 16384 (tools/make_canary_fixture_sets.py).
void writeTokens(std::vector<float>& samples, std::size_t offset, const Ids& tokens) {
    // Audio grows when a list would run past its end, so a test that depends on an exact sample
    // count must keep its lists inside it.
    if (samples.size() < offset + tokens.size()) samples.resize(offset + tokens.size());
    for (std::size_t k = 0; k < tokens.size(); ++k) samples[offset + k] = static_cast<float>(tokens[k]) / 16384.0f;
}

std::vector<float> codedAudio(std::size_t sampleCount, const std::vector<std::pair<std::size_t, Ids>>& lists) {
    std::vector<float> samples(sampleCount, 0.0f);
    for (const auto& [offset, tokens] : lists) writeTokens(samples, offset, tokens);
    return samples;
}

// The precision's raw value doubles as the fixture folder name.
CanaryModels loadFixture(CanaryPrecision precision) {
    return CanaryModels::load(tvtest::fixturePath(std::string("asr/canary/") + std::string(ombrisonic::rawValue(precision))),
                              precision);
}

Ids defaultPrompt() {
    return Ids(ombrisonic::CanaryConfig::promptEnTranscribePnc.begin(),
               ombrisonic::CanaryConfig::promptEnTranscribePnc.end());
}

// GoogleTest builds a new fixture object for each test, so no manager state carries over;
// GetParam() is already set when the member initializer runs.
class CanaryManagerTest : public ::testing::TestWithParam<CanaryPrecision> {
protected:
    CanaryManager manager{loadFixture(GetParam()), defaultPrompt()};
};

TEST_P(CanaryManagerTest, OneWindowDecodesItsTokensUntilTheEndToken) {
    EXPECT_EQ(manager.decoderLength(), 24);
    // Token 64 adds no text, and 103 lies behind the end token, so "again" must not appear.
    EXPECT_EQ(manager.transcribe(codedAudio(32000, {{0, {64, 100, 102, 101, 3, 103}}})), "hello, world");
    EXPECT_EQ(manager.transcribeWindow(codedAudio(16000, {{0, {100, 101, 3}}})), (Ids{100, 101}));
    EXPECT_EQ(manager.transcribe(codedAudio(16000, {{0, {3, 100}}})), "");
}

TEST_P(CanaryManagerTest, DecodingStopsAtTheSequenceLength) {
    Ids long_list(30, 104);
    // 24 positions, 10 taken by the prompt: 14 tokens at most.
    EXPECT_EQ(manager.transcribeWindow(codedAudio(16000, {{0, long_list}})), Ids(14, 104));
    // A prompt of 24 tokens fills all positions and leaves no room for even the first decoded
    // token.
    CanaryManager full(loadFixture(GetParam()), Ids(24, 7));
    EXPECT_TRUE(full.transcribeWindow(codedAudio(16000, {{0, {100, 3}}})).empty());
}

TEST_P(CanaryManagerTest, LongAudioMergesOverlappingWindows) {
    // Windows start at 0, 192000 and 384000; neighbours share runs of four.
    const auto audio = codedAudio(500000, {{0, {104, 105, 106, 107, 108, 3}},
                                           {192000, {105, 106, 107, 108, 109, 3}},
                                           {384000, {106, 107, 108, 109, 110, 111, 3}}});
    // Merging 104-108 with 105-109 drops the repeated 105-108; merging the result with 106-111
    // drops 106-109. That leaves 104 to 111 once each, where plain joining would repeat words at
    // both seams.
    EXPECT_EQ(manager.transcribe(audio), "one two three four five six seven eight");
    // Exactly one window: the list at 192000 is never read.
    const auto single = codedAudio(240000, {{0, {104, 3}}, {192000, {105, 3}}});
    EXPECT_EQ(manager.transcribe(single), "one");
}

TEST_P(CanaryManagerTest, SpeechSegmentsAreGroupedIntoWindows) {
    const auto shortAudio = codedAudio(80000, {{0, {100, 3}}, {32000, {101, 3}}});
    // Both segments fit one window starting at 0, so the list at 32000 is not reached; a window
    // per segment would add a second word.
    EXPECT_EQ(manager.transcribe(shortAudio, std::vector<std::pair<double, double>>{{0.0, 1.0}, {2.0, 3.0}}),
              "hello");
    const auto longAudio = codedAudio(320000, {{0, {100, 3}}, {192000, {103, 3}}});
    // The segments arrive in reverse and still give text in time order. Together they span 320000
    // samples, more than the 240000 of a window, so the later one gets its own window at 12 s *
    // 16000 = 192000.
    EXPECT_EQ(manager.transcribe(longAudio, std::vector<std::pair<double, double>>{{12.0, 20.0}, {0.0, 10.0}}),
              "hello again");
    EXPECT_EQ(manager.transcribe(longAudio, std::vector<std::pair<double, double>>{{25.0, 26.0}}), "");
    // An empty list means no speech, not the whole recording, even though this audio holds coded
    // words.
    EXPECT_EQ(manager.transcribe(longAudio, std::vector<std::pair<double, double>>{}), "");
}

INSTANTIATE_TEST_SUITE_P(Precisions, CanaryManagerTest,
                         ::testing::Values(CanaryPrecision::fp16, CanaryPrecision::int8),
                         [](const auto& param) { return std::string(ombrisonic::rawValue(param.param)); });

TEST(CanaryManagerLog, TranslationOfLongAudioWarnsAboutSeams) {
    dltest::LogCapture logs;
    CanaryManager translate(loadFixture(CanaryPrecision::int8), CanaryLanguage::german, CanaryLanguage::english, true);
    // One sample over the window length forces a second window at 192000, whose list holds just
    // the end token and adds no text.
    EXPECT_EQ(translate.transcribe(codedAudio(240001, {{0, {100, 3}}, {192000, {3}}})), "hello");
    EXPECT_TRUE(logs.contains("Translating 240001 samples (> 15 s) via overlap chunking; seam merges are unreliable "
                              "for translation output. Use transcribe(audio:vad:) to split at pauses."));
    CanaryManager transcribe(loadFixture(CanaryPrecision::int8), defaultPrompt());
    EXPECT_EQ(transcribe.transcribe(codedAudio(240001, {{0, {100, 3}}, {192000, {3}}})), "hello");
    // The count covers both managers: plain transcription of the same audio must not add a second
    // warning.
    EXPECT_EQ(logs.countStartingWith("Translating"), 1u);
}

TEST(CanaryManagerLog, OverlongWindowIsTruncatedWithAWarning) {
    dltest::LogCapture logs;
    CanaryManager manager(loadFixture(CanaryPrecision::int8), defaultPrompt());
    EXPECT_EQ(manager.transcribeWindow(codedAudio(250000, {{0, {101, 3}}})), (Ids{101}));
    EXPECT_TRUE(logs.contains("Audio 250000 samples > 15 s window; truncating to 240000"));
}

TEST(CanaryManagerCreation, PairsWithoutEnglishAreRefused) {
    try {
        CanaryManager manager(loadFixture(CanaryPrecision::int8), CanaryLanguage::polish, CanaryLanguage::german, true);
        // Reached only if the constructor did not throw; without it an accepted pair would pass
        // unnoticed.
        ADD_FAILURE() << "pl to de was accepted";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
    }
}

}  // namespace canary_manager_tests

namespace canary_manager_tests {

// Replaces the decoder alone and keeps the other int8 models, so a failure can be traced to the
// decoder output.
CanaryManager withDecoder(const std::string& faultyDecoder) {
    CanaryModels models = loadFixture(CanaryPrecision::int8);
    models.decoder = platform::ml::Model::load(tvtest::fixturePath("asr/canary/faults/" + faultyDecoder + ".onnx"),
                                               CanaryModels::encoderDecoderConfiguration(CanaryPrecision::int8));
    return CanaryManager(std::move(models), defaultPrompt());
}

// Returns the error detail for comparison. If nothing is thrown, "no error" makes that comparison
// fail with readable text; other exception types pass through.
std::string processingFailure(CanaryManager& manager, const std::vector<float>& audio) {
    try {
        manager.transcribe(std::span<const float>(audio));
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        return error.detail().value_or("");
    }
    return "no error";
}

TEST(CanaryManagerFaults, MissingOrShortDecoderOutputIsRefused) {
    CanaryManager unnamed = withDecoder("DecoderUnnamed");
    EXPECT_EQ(processingFailure(unnamed, codedAudio(16000, {{0, {100, 3}}})), "Canary decoder produced no `decoder`");

    // 11 positions: two steps fit, the third would read past the output.
    CanaryManager shortOutput = withDecoder("DecoderShort");
    // After the ten-token prompt the first step needs 10 positions and each later step one more:
    // 100 and the end token need 11, while 100, 101 and the end token need 12.
    EXPECT_EQ(shortOutput.transcribe(codedAudio(16000, {{0, {100, 3}}})), "hello");
    EXPECT_EQ(processingFailure(shortOutput, codedAudio(16000, {{0, {100, 101, 3}}})),
              "Canary decoder produced `decoder` of shape [1, 11, 1024], expected at least [1, 12, 1024]");
    // The manager stays usable after a failure.
    EXPECT_EQ(shortOutput.transcribe(codedAudio(16000, {{0, {103, 3}}})), "again");
}

}  // namespace canary_manager_tests


namespace canary_manager_tests {

TEST(CanaryManagerFile, AFileIsReadAtSixteenKilohertz) {
    tvtest::ScratchDir dir;
    const auto path = dir / "coded.wav";
    // Written at 16000 Hz because resampling would blend neighbouring samples and destroy the
    // coded tokens.
    audiotest::writeWav(path, 16000, {codedAudio(16000, {{0, {100, 102, 101, 3}}})},
                        platform::audio::WAVSampleFormat::float32);
    CanaryManager manager(loadFixture(CanaryPrecision::int8), defaultPrompt());
    EXPECT_EQ(manager.transcribe(path), "hello, world");
    EXPECT_ANY_THROW(manager.transcribe(dir / "missing.wav"));
}

}  // namespace canary_manager_tests
