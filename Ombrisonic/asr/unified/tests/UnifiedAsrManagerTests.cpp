/*
 * Drives the offline engine from creation through loading, transcription, buffering, cleanup and
 * reload, against fixture models whose output can be predicted from the input tones. One helper
 * builds audio from cycling codes and another builds the words expected for the same frame count,
 * so a lost, repeated or shifted frame shows up as a text difference. Buffered audio goes in
 * through appendSamples and comes out through finish, while the transcribe calls take their
 * samples directly. The last two tests call static helpers with hand-made tokens and replacements
 * and need no models.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestSupport.h"
#include "ToneCode.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/unified/UnifiedAsrManager.h"

namespace ombrisonic {
namespace {

// The fixture offline encoder reads the tone code: code band c is token c + 1 ("w<c+1>").
std::unique_ptr<UnifiedAsrManager> loadedOfflineEngine(
    UnifiedEncoderPrecision precision = UnifiedEncoderPrecision::int8) {
    // Precision decides which fixture encoder is loaded: int8 transcribes the tones, while fp16 is
    // used to provoke a failed window.
    auto engine = std::make_unique<UnifiedAsrManager>(std::nullopt, UnifiedConfig::standard(13, 13), precision);
    engine->loadModelsFrom(tvtest::fixturePath("asr/unified/parakeet"));
    return engine;
}

// Frame f sounds code f % 16, so neighbouring tokens always differ. The features are
// normalised per bin, so a recording sounds every code band at least once (a band
// that only hears its neighbours' leakage would look loud).
std::vector<float> offlineCyclingTones(std::size_t frames, std::size_t totalSamples) {
    std::vector<int> codes(frames);
    for (std::size_t f = 0; f < frames; ++f) codes[f] = static_cast<int>(f % 16);
    return asrtest::toneFrames(codes, 1280, totalSamples);
}

std::string offlineCyclingText(std::size_t frames) {
    std::string text;
    // The modulo matches the tone helper, so 17 frames end in "w16 w1". Only the first word goes
    // without a leading space.
    for (std::size_t f = 0; f < frames; ++f) text += (text.empty() ? "w" : " w") + std::to_string(f % 16 + 1);
    return text;
}

// True only for an ASRError with the notInitialized code. A normal return or another ASRError code
// gives false, and an exception of another type escapes to the test framework, which fails the
// test.
bool offlineIsNotInitialized(const std::function<void()>& call) {
    try {
        call();
    } catch (const ASRError& error) {
        return error.code() == ASRError::Code::notInitialized;
    }
    return false;
}

TEST(UnifiedAsrManagerTest, CreatedState) {
    UnifiedAsrManager engine(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::int8);
    EXPECT_EQ(engine.displayName(), "Parakeet Unified 0.6B (offline 15s batch)");
    EXPECT_EQ(engine.mlConfiguration().computeUnits, platform::ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(offlineIsNotInitialized([&] { engine.transcribe(std::vector<float>(100, 0.0f)); }));
    // The buffer is empty here and finish still throws, whereas a loaded engine answers an empty
    // buffer with empty text. Missing models are thus reported whatever the buffer holds.
    EXPECT_TRUE(offlineIsNotInitialized([&] { engine.finish(); }));
}

TEST(UnifiedAsrManagerTest, TwoWindowsMergeWithoutDuplicatedWord) {
    auto engine = loadedOfflineEngine();
    // 187 toned frames fill the first window; the second covers the last 25 frames again.
    const std::vector<float> samples = offlineCyclingTones(187, 240'000);
    // 187 frames of 1280 samples are 239,360, exactly one window. The extra 640 samples force a
    // second window at sample 207,360, which is frame 162, so frames 162 to 186 are decoded twice.
    ASSERT_EQ(samples.size(), 240'000u);
    // Without seam frames handed to the merge the words still join once.
    UnifiedConfig plain = UnifiedConfig::standard(13, 13);
    plain.seamTimingRealignment = false;
    UnifiedAsrManager unaligned(std::nullopt, plain, UnifiedEncoderPrecision::int8);
    unaligned.loadModelsFrom(tvtest::fixturePath("asr/unified/parakeet"));
    EXPECT_EQ(unaligned.transcribe(samples), offlineCyclingText(187));

    const auto result = engine->transcribeWithTimings(samples);
    EXPECT_EQ(result.text, offlineCyclingText(187));
    ASSERT_EQ(result.tokenTimings.size(), 187u);
    for (std::size_t i = 0; i < result.tokenTimings.size(); ++i) {
        // A frame lasts 1280 / 16,000 = 0.08 s. Tokens from the second window must be timed from
        // the start of the recording, not of their window: token 186 starts at 14.88 s.
        EXPECT_NEAR(result.tokenTimings[i].startTime, 0.08 * static_cast<double>(i), 1e-9);
    }
    // A second run on the same engine must give the same text, so nothing decoded in the earlier
    // call may carry over.
    EXPECT_EQ(engine->transcribe(samples), offlineCyclingText(187));
}

TEST(UnifiedAsrManagerTest, ShortRecordingIsOnePaddedWindow) {
    auto engine = loadedOfflineEngine();
    // 12 frames take 15,360 of the 16,000 samples. The duration checked below is that of the given
    // samples, 16,000 / 16,000 = 1 s, not that of the padded window.
    const ASRResult result = engine->transcribeDetailed(offlineCyclingTones(12, 16'000));
    EXPECT_EQ(result.text, offlineCyclingText(12));
    EXPECT_DOUBLE_EQ(result.duration, 1.0);
    // Token k (1..12) comes with probability k / 100.
    EXPECT_NEAR(result.confidence, 0.1f, 1e-6);
    ASSERT_TRUE(result.tokenTimings.has_value());
    EXPECT_EQ(result.tokenTimings->size(), 12u);
    EXPECT_FALSE(result.ctcDetectedTerms.has_value());
}

TEST(UnifiedAsrManagerTest, EmptyInputRunsNoWindow) {
    // Models are loaded so that the empty results come from the empty input and not from the load
    // check, which would throw.
    auto engine = loadedOfflineEngine();
    EXPECT_EQ(engine->transcribe(std::vector<float>{}), "");
    const auto timed = engine->transcribeWithTimings(std::vector<float>{});
    EXPECT_EQ(timed.text, "");
    EXPECT_TRUE(timed.tokenTimings.empty());
    const ASRResult detailed = engine->transcribeDetailed(std::vector<float>{});
    // With no tokens to average, the confidence is still 0.1 and not zero or NaN. The short
    // recording above reports the same value, although its probabilities 0.01 to 0.12 average only
    // 0.065.
    EXPECT_FLOAT_EQ(detailed.confidence, 0.1f);
    EXPECT_DOUBLE_EQ(detailed.duration, 0.0);
    // The timings are present but empty, so a caller can tell "no tokens" from "no timings given".
    ASSERT_TRUE(detailed.tokenTimings.has_value());
    EXPECT_TRUE(detailed.tokenTimings->empty());
}

TEST(UnifiedAsrManagerTest, NegativeEncoderLengthIsAFailedWindow) {
    // The fp16 fixture encoder reports a length of -1.
    auto engine = loadedOfflineEngine(UnifiedEncoderPrecision::fp16);
    try {
        engine->transcribe(offlineCyclingTones(16, 32'000));
        // Reached only if no exception came. FAIL records the failure and returns instead of
        // throwing, so the handler below does not see it.
        FAIL() << "expected processingFailed";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        EXPECT_NE(std::string(error.what()).find("Unified encoder failed to produce output"), std::string::npos);
    }
}

TEST(UnifiedAsrManagerTest, FinishTranscribesTheBufferOnceAndReportsIt) {
    auto engine = loadedOfflineEngine();
    std::vector<std::string> reported;
    engine->setPartialTranscriptCallback([&](const std::string& text) { reported.push_back(text); });
    // Finishing an empty buffer still calls the callback, which is why the reported list below
    // starts with an empty string.
    EXPECT_EQ(engine->finish(), "");
    engine->appendSamples(offlineCyclingTones(16, 32'000));
    EXPECT_EQ(engine->finish(), offlineCyclingText(16));
    EXPECT_EQ(engine->getPartialTranscript(), offlineCyclingText(16));
    // The earlier 16 frames must be gone by now: the next finish yields 32 words, not 48, because
    // a successful finish empties the buffer.
    engine->appendSamples(offlineCyclingTones(32, 48'000));
    EXPECT_EQ(engine->finish(), offlineCyclingText(32));
    EXPECT_EQ(reported, (std::vector<std::string>{"", offlineCyclingText(16), offlineCyclingText(32)}));
    engine->reset();
    EXPECT_EQ(engine->getPartialTranscript(), "");
}

TEST(UnifiedAsrManagerTest, FailedFinishKeepsTheBufferAndReloadRecovers) {
    auto engine = loadedOfflineEngine();
    engine->appendSamples(offlineCyclingTones(16, 32'000));
    // Cleanup drops the buffered audio along with the models. Were it kept, the final finish would
    // find two recordings and return more than 16 words.
    engine->cleanup();
    EXPECT_EQ(engine->getPartialTranscript(), "");
    // Samples can be appended without models; only finish needs them. Its failure leaves this
    // audio in place, and the reload does not clear it either, so the last finish can still
    // transcribe it.
    engine->appendSamples(offlineCyclingTones(16, 32'000));
    EXPECT_TRUE(offlineIsNotInitialized([&] { engine->finish(); }));
    engine->loadModelsFrom(tvtest::fixturePath("asr/unified/parakeet"));
    EXPECT_EQ(engine->finish(), offlineCyclingText(16));
}

TEST(UnifiedAsrManagerTest, Int8EncoderLoadFailureIsLoggedAndRethrown) {
    // The capture must exist before the load, since the record it looks for is written while the
    // load fails.
    dltest::LogCapture logs;
    UnifiedAsrManager engine(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::int8);
    EXPECT_ANY_THROW(engine.loadModelsFrom(tvtest::fixturePath("asr/unified/nemotron")));
    const auto record = logs.find("int8 unified encoder failed to load");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->level, AppLogger::Level::error);
    // A failed load must leave the engine in the not-loaded state, not half ready with some of its
    // models.
    EXPECT_TRUE(offlineIsNotInitialized([&] { engine.transcribe(std::vector<float>(10, 0.0f)); }));
}

TEST(UnifiedAsrManagerTest, TokenTimings) {
    const std::map<std::int64_t, std::string> pieces{{1, "\u2581a"}, {2, "b"}, {3, "\u2581c"}};
    using T = UnifiedAsrManager::Token;
    // Same frame: the first ends where it starts; an unknown id is skipped.
    const auto timings = UnifiedAsrManager::makeTokenTimings(
        {T{1, 2, 0.5f, 0}, T{2, 2, 0.25f, 0}, T{9, 3, 1.0f, 0}, T{3, 4, 0.75f, 0}}, pieces, 0.35, 0.08);
    ASSERT_EQ(timings.size(), 3u);
    // The word marker U+2581 in a piece turns into a space; a piece without it, such as "b",
    // continues the word.
    EXPECT_EQ(timings[0].token, " a");
    EXPECT_NEAR(timings[0].startTime, 0.16, 1e-9);
    EXPECT_NEAR(timings[0].endTime, 0.16, 1e-9);
    EXPECT_EQ(timings[1].token, "b");
    // The second token ends at 0.24, not at 0.32 where the next kept token starts, so skipping the
    // unknown id does not stretch its neighbour.
    EXPECT_NEAR(timings[1].endTime, 0.24, 1e-9);
    // The last end is clipped to the audio, never below its start.
    EXPECT_NEAR(timings[2].startTime, 0.32, 1e-9);
    EXPECT_NEAR(timings[2].endTime, 0.35, 1e-9);
    EXPECT_FLOAT_EQ(timings[2].confidence, 0.75f);
    const auto clipped = UnifiedAsrManager::makeTokenTimings({T{3, 10, 1.0f, 0}}, pieces, 0.5, 0.08);
    // Frame 10 starts at 0.8, beyond the 0.5 s of audio. Clipping alone would put the end before
    // the start, so the end stays at 0.8.
    EXPECT_NEAR(clipped[0].endTime, 0.8, 1e-9);
}

TEST(UnifiedAsrManagerTest, RescoredResultKeepsOnlyAppliedReplacements) {
    VocabularyRescorer::RescoreOutput output;
    output.text = "new";
    RescoringResult applied;
    applied.shouldReplace = true;
    applied.replacementWord = "term";
    RescoringResult skipped;
    skipped.shouldReplace = false;
    // The skipped entry comes first, so the result must be filtered by the shouldReplace flag and
    // not by position.
    output.replacements = {skipped, applied};
    ASRResult base;
    base.text = "old";
    base.confidence = 0.5f;
    const ASRResult result = UnifiedAsrManager::makeRescoredResult(output, base);
    EXPECT_EQ(result.text, "new");
    // The text comes from the rescorer, but the confidence is carried over from the base result.
    EXPECT_FLOAT_EQ(result.confidence, 0.5f);
    ASSERT_TRUE(result.ctcDetectedTerms.has_value());
    EXPECT_TRUE(result.ctcDetectedTerms->empty());
    EXPECT_EQ(result.ctcAppliedTerms, (std::vector<std::string>{"term"}));
    ASSERT_TRUE(result.ctcReplacements.has_value());
    EXPECT_EQ(result.ctcReplacements->size(), 1u);

    output.replacements = {skipped};
    const ASRResult none = UnifiedAsrManager::makeRescoredResult(output, base);
    // With nothing applied, both fields are absent rather than empty lists, so has_value alone
    // tells whether a word was replaced.
    EXPECT_FALSE(none.ctcAppliedTerms.has_value());
    EXPECT_FALSE(none.ctcReplacements.has_value());
}

}  // namespace
}  // namespace ombrisonic
