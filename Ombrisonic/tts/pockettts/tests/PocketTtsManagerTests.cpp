/*
 * Runs PocketTtsManager end to end on a fixture pack: synthesis to memory, to a file and as a
 * stream, plus voice cloning. Synthesis needs initialize first and is refused after cleanup, while
 * cloning and the voice file helpers work without it. Several tests compare the routes with each
 * other, so detailed results, streams and explicitly named voices must agree on the same text.
 */
#include "ombrisonic/tts/pockettts/PocketTtsManager.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

// The locator ignores the requested language and returns the English folder under the base
// directory. It dereferences base, so the manager must be given one, as it is here with the
// fixture path.
PocketTtsManager fixtureManager(PocketTtsLanguage language = PocketTtsLanguage::english) {
    // The German manager reads the English fixture pack through its locator.
    return PocketTtsManager("alba", language, tvtest::fixturePath("tts/pockettts"), PocketTtsPrecision::fp16,
                            PocketTtsModelPlacement::gpu, {},
                            [](PocketTtsLanguage, const std::optional<std::filesystem::path>& base, PocketTtsPrecision,
                               PocketTtsModelPlacement) { return *base / "pocket-tts/v2.1/english_2026-10"; });
}

// Only PocketTTSError becomes text; another exception type escapes and fails the calling test. The
// result "passed" means that nothing was thrown.
std::string managerFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const PocketTTSError& error) {
        return error.what();
    }
    return "passed";
}

TEST(PocketTtsManagerTest, GeneratesOnlyWhileInitialized) {
    auto manager = fixtureManager();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(managerFailure([&] { manager.synthesize("Hi", std::nullopt, std::nullopt, false, 512); }),
              "Model PocketTTS model not initialized not found");
    // loaded() can be dereferenced before initialize; it is the model inside that is still empty.
    EXPECT_FALSE(manager.modelStore().loaded()->condStepModel);
    dltest::LogCapture logs;
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_TRUE(logs.contains("PocketTtsManager initialized"));
    const auto wav = manager.synthesize("Hi", std::nullopt, 0.0f, false, 512);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    manager.cleanup();
    EXPECT_NE(managerFailure([&] { manager.synthesizeStreaming("Hi", std::nullopt, std::nullopt, 512); }), "passed");
    manager.initialize();  // already loaded
    // The capture began before the first initialize, so a count of one shows that the call after
    // cleanup did not load the models again.
    EXPECT_EQ(logs.countStartingWith("All PocketTTS models loaded in "), 1u);
}

TEST(PocketTtsManagerTest, DefaultVoiceAndDetailedResults) {
    auto manager = fixtureManager();
    manager.initialize();
    const auto detailed = manager.synthesizeDetailed("Hi", std::nullopt, 0.0f, false, 512);
    // A frame is 1920 samples, so 10 frames would be 19200.
    EXPECT_EQ(detailed.frameCount * 1920, static_cast<std::int64_t>(detailed.samples.size()));
    EXPECT_FALSE(detailed.eosStep.has_value());
    // The name is accepted here even though the voice cannot be loaded; the failure shows up at
    // the next synthesis that relies on the default. Naming alba explicitly bypasses the default
    // and gives the earlier samples again.
    manager.setDefaultVoice("marius");
    EXPECT_THROW(manager.synthesizeDetailed("Hi", std::nullopt, 0.0f, false, 512), std::exception);
    EXPECT_EQ(manager.synthesizeDetailed("Hi", std::string("alba"), 0.0f, false, 512).samples, detailed.samples);
    auto stream = manager.synthesizeStreaming("Hi", std::string("alba"), 0.0f, 512);
    std::int64_t frames = 0;
    while (stream->next()) ++frames;
    EXPECT_EQ(frames, detailed.frameCount);
}

TEST(PocketTtsManagerTest, FilesAreReplacedOnlyAfterSynthesis) {
    tvtest::ScratchDir scratch;
    const auto output = scratch / "out.wav";
    std::ofstream(output) << "old";
    auto manager = fixtureManager();
    // Without initialize the synthesis fails before the output is opened; opening it first would
    // truncate the old content.
    EXPECT_THROW(manager.synthesizeToFile("Hi", output, std::nullopt, 0.0f, false, 512), PocketTTSError);
    std::ifstream kept(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    manager.initialize();
    dltest::LogCapture logs;
    manager.synthesizeToFile("Hi", output, std::nullopt, 0.0f, false, 512);
    std::ifstream written(output, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}).substr(0, 4), "RIFF");
    EXPECT_TRUE(logs.contains("Saved synthesized audio to: out.wav"));
}

}  // namespace
}  // namespace ombrisonic

namespace ombrisonic {
namespace {

TEST(PocketTtsManagerTest, ClonedVoicesWithoutInitializing) {
    tvtest::ScratchDir scratch;
    auto manager = fixtureManager();
    EXPECT_FALSE(manager.isVoiceCloningAvailable());  // the pack folder is not known yet
    EXPECT_NE(managerFailure([&] { manager.cloneVoiceToFile(scratch / "missing.wav", scratch / "voice.bin"); }),
              "passed");
    EXPECT_FALSE(std::filesystem::exists(scratch / "voice.bin"));

    // Before the pack folder is known there is no projection: the encoder's rows.
    const auto cloned = manager.cloneVoice(std::vector<float>(48000, 0.25f));
    // 48000 samples at 1920 per row make 25 rows.
    EXPECT_EQ(cloned.promptLength, 25);
    // The constant input value comes through unprojected; after initialize the zero projection
    // turns it into 0.
    EXPECT_EQ(cloned.audioPrompt.back(), 0.25f);
    EXPECT_FALSE(manager.isAvailable());

    // Both helpers are static, so a voice can be saved and reloaded without an initialized
    // manager. The reloaded voice feeds the stream at the end.
    PocketTtsManager::saveClonedVoice(cloned, scratch / "voice.bin");
    const auto loaded = PocketTtsManager::loadClonedVoice(scratch / "voice.bin");
    EXPECT_EQ(loaded.audioPrompt, cloned.audioPrompt);

    manager.initialize();
    EXPECT_TRUE(manager.isVoiceCloningAvailable());
    // The shared encoder with the pack's (zero) projection.
    const auto projected = manager.cloneVoice(std::vector<float>(48000, 0.25f));
    EXPECT_EQ(*std::max_element(projected.audioPrompt.begin(), projected.audioPrompt.end()), 0.0f);
    auto stream = manager.synthesizeStreaming("Hi", loaded, 0.0f, 512);
    std::int64_t frames = 0;
    while (stream->next()) ++frames;
    EXPECT_GT(frames, 0);
}

}  // namespace
}  // namespace ombrisonic
