#include "ombrisonic/tts/luxtts/LuxTtsManager.h"

#include "LogCapture.h"
#include "LuxTtsFixtures.h"
#include "LuxTtsLexiconFixture.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"
#include "platform/audio/WAVWriter.h"
#include "platform/concurrency/CancellationError.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

constexpr std::int64_t kSpace = 1;  // " " in the fixture tokens.txt

// A 24 kHz float WAV of `frames` mel frames of a steady tone.
std::filesystem::path writePrompt(const tvtest::ScratchDir& dir, std::int64_t frames, const std::string& name = "prompt.wav") {
    const auto path = dir / name;
    std::vector<float> samples(static_cast<std::size_t>(frames * 256));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 27) % 2 == 0 ? 0.3F : -0.3F;
    platform::audio::WAVWriter writer(path, 24000, 1, platform::audio::WAVSampleFormat::float32);
    writer.write(samples.data(), samples.size());
    writer.close();
    return path;
}

std::vector<std::int64_t> words(std::int64_t count) {
    std::vector<std::int64_t> out(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = 2 + i % 10;  // ids 2..11
    return out;
}

// The fixture vocoder silences 100 ms when the noise of the first generated frame's value 99 is positive.
bool seedPauses(std::uint64_t seed, std::int64_t promptFrames) {
    return luxTtsNoise(seed, static_cast<std::size_t>(promptFrames * 100 + 100))[static_cast<std::size_t>(promptFrames * 100 + 99)] > 0.0F;
}


class LuxTtsManagerTest : public ::testing::Test {
protected:
    LuxTtsManager manager{luxtts_test::fixtureRepo().parent_path(), "gpu"};
    tvtest::ScratchDir scratch;
};

TEST_F(LuxTtsManagerTest, LifecycleAndChecksBeforeThePromptIsOpened) {
    EXPECT_FALSE(manager.isAvailable());
    // Not initialized: refused before the (missing) prompt file is read.
    EXPECT_EQ(luxtts_test::errorCode([&] { (void)manager.synthesizeTokens({2, 3}, scratch / "none.wav", {4}); }),
              LuxTtsError::Code::notInitialized);
    EXPECT_EQ(luxtts_test::errorCode([&] { (void)manager.synthesizePhonemes("h", scratch / "none.wav", "h"); }),
              LuxTtsError::Code::notInitialized);
    dltest::LogCapture logs;
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_TRUE(logs.contains("LuxTTS ready (variant: gpu)"));
    int progress = 0;
    manager.initialize([&](const DownloadProgress&) { ++progress; });
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(logs.countStartingWith("LuxTTS ready"), 1U);
    // A prompt that cannot be read.
    try {
        (void)manager.synthesizeTokens({2, 3}, scratch / "none.wav", {4});
        ADD_FAILURE();
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.payload().rfind("cannot load " + (scratch / "none.wav").string() + ": ", 0), 0U) << error.what();
    }
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(luxtts_test::errorCode([&] { (void)manager.synthesizeTokens({2, 3}, writePrompt(scratch, 20), {4}); }),
              LuxTtsError::Code::notInitialized);
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
}

TEST_F(LuxTtsManagerTest, EvenPausePositions) {
    EXPECT_EQ(LuxTtsManager::evenPausePositions(2), (std::vector<double>{0.25, 0.75}));
    EXPECT_TRUE(LuxTtsManager::evenPausePositions(0).empty());
    EXPECT_TRUE(LuxTtsManager::evenPausePositions(-3).empty());
}

TEST_F(LuxTtsManagerTest, OneSpanIsThePassItself) {
    manager.initialize();
    const auto prompt = writePrompt(scratch, 94);
    // A seed whose first pass has no spurious pause.
    std::uint64_t seed = 1;
    while (seedPauses(seed, 94)) ++seed;
    const auto result = manager.synthesizePhonemes("h\xC9\x99lo", prompt, "h\xC9\x99l", 1.0F, seed, 3);
    // P = 94, 3 prompt tokens, 4 text tokens: G = ceil(4 * 94 / 3) = 126.
    EXPECT_EQ(result.promptFrames, 94);
    EXPECT_EQ(result.generatedFrames, 126);
    EXPECT_EQ(result.samples.size(), 125U * 512U);
    EXPECT_EQ(result.redraws, 0);
    EXPECT_EQ(result.residualPauses, 0);
    // h is id 2: the first generated frames speak the first text token.
    EXPECT_NEAR(result.samples[0], 10.0F * 2.0F / 256.0F, 1e-5F);
}

TEST_F(LuxTtsManagerTest, SpuriousPausesAreRedrawnWithTheNextSeeds) {
    manager.initialize();
    const auto prompt = writePrompt(scratch, 94);
    const std::vector<std::int64_t> promptTokens = words(10);
    const std::vector<std::int64_t> text = words(8);  // G = ceil(8 * 9.4) = 76
    // A seed that pauses, then one that does not: one re-draw keeps the clean pass.
    std::uint64_t once = 1;
    while (!(seedPauses(once, 94) && !seedPauses(once + 1, 94))) ++once;
    dltest::LogCapture logs;
    const auto fixed = manager.synthesizeTokens(text, prompt, promptTokens, 1.0F, once, 3);
    EXPECT_EQ(fixed.redraws, 1);
    EXPECT_EQ(fixed.residualPauses, 0);
    EXPECT_TRUE(logs.contains("LuxTTS span 1/1: 1 spurious pause(s) beyond the 0 the text allows; re-drawing (attempt 1)"));
    EXPECT_NE(fixed.samples[6000], 0.0F);  // the kept pass has no hole at 5120..9920

    // Four pausing seeds in a row: three re-draws, the first pass kept.
    std::uint64_t stuck = 1;
    while (!(seedPauses(stuck, 94) && seedPauses(stuck + 1, 94) && seedPauses(stuck + 2, 94) &&
             seedPauses(stuck + 3, 94))) {
        ++stuck;
    }
    const auto kept = manager.synthesizeTokens(text, prompt, promptTokens, 1.0F, stuck, 3);
    EXPECT_EQ(kept.redraws, 3);
    EXPECT_EQ(kept.residualPauses, 1);
    EXPECT_EQ(kept.samples[6000], 0.0F);
    EXPECT_TRUE(logs.contains("LuxTTS span 1/1: 1 spurious pause(s) remain after 3 re-draws; keeping the cleanest pass"));

    // No re-draws asked: the count is reported; a pause the text allows is no spurious one.
    const auto asIs = manager.synthesizeTokens(text, prompt, promptTokens, 1.0F, stuck, 0);
    EXPECT_EQ(asIs.redraws, 0);
    EXPECT_EQ(asIs.residualPauses, 1);
    const auto allowed = manager.synthesizeTokens(text, prompt, promptTokens, 1.0F, stuck, 3, 1);
    EXPECT_EQ(allowed.redraws, 0);
    EXPECT_EQ(allowed.residualPauses, 0);
}

TEST_F(LuxTtsManagerTest, LongTextsRunAsSpansPromptedByThePreviousSpan) {
    manager.initialize();
    // 100 frames on 10 prompt tokens: 80 text tokens would need 800 frames, over 555.
    const auto prompt = writePrompt(scratch, 100);
    std::vector<std::int64_t> text = words(80);
    text[39] = kSpace;
    dltest::LogCapture logs;
    const auto result = manager.synthesizeTokens(text, prompt, words(10), 1.0F, 42, 0);
    EXPECT_TRUE(logs.contains("LuxTTS continuation synthesis: 80 target tokens in 2 balanced spans (\u2264 46 tokens each)"));
    // Span 1: G = 40 * 10 = 400. Span 2 is prompted by span 1's 400 frames and 40 tokens: G = 40 * 10 = 400.
    EXPECT_EQ(result.sampleRate, 48000);
    EXPECT_EQ(result.promptFrames, 100);
    EXPECT_EQ(result.generatedFrames, 800);
    EXPECT_EQ(result.featuresLength, 900);
    // Span 1 keeps its trailing audio up to its last speech plus 30 ms; span 2
    // starts 30 ms before its first speech; they overlap by 1,440 samples.
    EXPECT_GT(result.samples.size(), 700U * 512U);
    EXPECT_LT(result.samples.size(), 800U * 512U);
}

TEST_F(LuxTtsManagerTest, EachSpanDrawsWithItsOwnSeedStride) {
    manager.initialize();
    // 120 tokens on a 100-frame, 10-token prompt: three spans of 40 (at most 46 each),
    // each generating 400 frames; spans 2 and 3 are prompted by 400 frames.
    const auto prompt = writePrompt(scratch, 100);
    // Span k draws with seed + 64 k, re-draw a with seed + 64 k + a: find a seed whose
    // third span alone pauses on its first draw and not on its first re-draw.
    std::uint64_t seed = 1;
    while (!(!seedPauses(seed, 100) && !seedPauses(seed + 64, 400) && seedPauses(seed + 128, 400) &&
             !seedPauses(seed + 129, 400))) {
        ++seed;
    }
    dltest::LogCapture logs;
    const auto result = manager.synthesizeTokens(words(120), prompt, words(10), 1.0F, seed, 3);
    EXPECT_TRUE(logs.contains("LuxTTS continuation synthesis: 120 target tokens in 3 balanced spans (\u2264 46 tokens each)"));
    EXPECT_TRUE(logs.contains("LuxTTS span 3/3: 1 spurious pause(s) beyond the 0 the text allows; re-drawing (attempt 1)"));
    EXPECT_EQ(logs.countStartingWith("LuxTTS span 1/3"), 0U);
    EXPECT_EQ(logs.countStartingWith("LuxTTS span 2/3"), 0U);
    EXPECT_EQ(result.redraws, 1);
    EXPECT_EQ(result.residualPauses, 0);
    EXPECT_EQ(result.generatedFrames, 1200);
    EXPECT_EQ(result.sampleRate, 48000);
}

TEST_F(LuxTtsManagerTest, PromptsThatAreTooDenseForTheTextAreRefused) {
    manager.initialize();
    // 200 frames on 10 tokens: 20 frames per token.
    const auto prompt = writePrompt(scratch, 200);
    try {
        (void)manager.synthesizeTokens(words(200), prompt, words(10), 1.0F, 42, 0);
        ADD_FAILURE();
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "LuxTTS input exceeds the fixed CoreML shape bucket: prompt yields 20.0 mel frames per token "
                  "(plausible \u2264 12) at speed 1.0, leaving spans of 23 tokens (minimum 8); trim prompt silence or "
                  "check that the transcript matches the clip");
    }
}

TEST_F(LuxTtsManagerTest, LongPromptsWarnAndStillSynthesize) {
    manager.initialize();
    const auto prompt = writePrompt(scratch, 685);  // 175,360 samples: 7.3 s
    dltest::LogCapture logs;
    const auto result = manager.synthesizeTokens(words(5), prompt, words(60), 1.0F, 42, 0);
    EXPECT_TRUE(logs.contains("LuxTTS prompt is 7.3 s; only the first 5.0 s condition the model while the whole "
                              "transcript sets the duration ratio \u2014 trim the clip and transcript to match"));
    EXPECT_EQ(result.promptFrames, 469);
}

TEST_F(LuxTtsManagerTest, AStopEndsTheCallAndACleanupFailsTheNextPass) {
    manager.initialize();
    const auto prompt = writePrompt(scratch, 94);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW((void)manager.synthesizeTokens(words(5), prompt, words(10), 1.0F, 42, 0, 0, stop.get_token()),
                 platform::CancellationError);
    manager.cleanup();
    EXPECT_EQ(luxtts_test::errorCode([&] { (void)manager.synthesizeTokens(words(5), prompt, words(10)); }),
              LuxTtsError::Code::notInitialized);
}

}  // namespace
}  // namespace ombrisonic

namespace ombrisonic {
namespace {

TEST(LuxTtsManagerTextTest, TextNeedsTheLexiconData) {
    tvtest::ScratchDir scratch;
    // The installed folder has no data: text fails plainly, phonemes work.
    LuxTtsManager plain(luxtts_test::fixtureRepo().parent_path(), "gpu");
    plain.initialize();
    const auto prompt = writePrompt(scratch, 94);
    try {
        (void)plain.synthesize("Hello.", prompt, "Hi.");
        ADD_FAILURE();
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.errorDescription(), "LuxTTS tokenizer failure: bundled G2P resources missing");
    }
    EXPECT_NO_THROW((void)plain.synthesizePhonemes("h\xC9\x99lo", prompt, "h\xC9\x99l", 1.0F, 42, 0));
}

TEST(LuxTtsManagerTextTest, TextRunsThroughTheConverterAndTheTokenizer) {
    tvtest::ScratchDir scratch;
    tvtest::ScratchDir lexicon;
    luxtts_test::writeLexiconFiles(lexicon.path(), "hello\th\xC9\x99l\xCB\x88o\xCA\x8A\nworld\tw\xCB\x88\xC9\x9C\xC9\xB9l\x64\n",
                                   luxtts_test::lexiconAux());
    LuxTtsManager manager(luxtts_test::fixtureRepo().parent_path(), "gpu", std::nullopt, lexicon.path());
    // The converter loads before initialization and is reused afterwards.
    EXPECT_EQ(manager.englishG2p().phonemize("Hello, world."), "h\xC9\x99l\xCB\x88o\xCA\x8A, w\xCB\x88\xC9\x9C\xC9\xB9l\x64.");
    EXPECT_EQ(luxtts_test::errorCode([&] { (void)manager.synthesize("Hello.", scratch / "none.wav", "Hi."); }),
              LuxTtsError::Code::notInitialized);
    manager.initialize();
    const auto prompt = writePrompt(scratch, 94);
    // 15 text symbols ("həlˈoʊ, wˈɜɹld.") on 6 prompt symbols over 94 frames: G = ceil(15 * 94 / 6) = 235.
    const auto result = manager.synthesize("Hello, world.", prompt, "hello", 1.0F, 42, 0);
    EXPECT_EQ(result.generatedFrames, 235);
    EXPECT_EQ(result.promptFrames, 94);
    // h is id 2: the audio opens on it.
    EXPECT_NEAR(result.samples.front(), 10.0F * 2.0F / 256.0F, 1e-5F);
}

}  // namespace
}  // namespace ombrisonic
