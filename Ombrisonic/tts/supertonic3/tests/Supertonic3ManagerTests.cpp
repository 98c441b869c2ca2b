/*
 * Checks the manager against a small fixture repository: initialize loads the models and the
 * character indexer, synthesize splits a text into chunks, runs them and joins their audio, and
 * cleanup returns the manager to its uninitialized state. SetUp copies the repository to disk, so
 * tests start with a filled cache; the download test deletes that copy and works from the fake
 * hub. Expected audio for joined chunks comes from a synthesizer built apart from the manager.
 * Synthesis before initialize or after cleanup must throw.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3Manager.h"
#include "ombrisonic/tts/supertonic3/Supertonic3ModelStore.h"
#include "ombrisonic/tts/supertonic3/Supertonic3ResourceDownloader.h"
#include "ombrisonic/tts/supertonic3/Supertonic3Synthesizer.h"

#include "LogCapture.h"
#include "Supertonic3TestSupport.h"

namespace ombrisonic {
namespace {

using platform::ml::ComputeUnits;
using supertonic3test::errorOf;
using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;
using Case = Supertonic3Error::Case;

class Supertonic3ManagerTest : public supertonic3test::Supertonic3HubTest {
protected:
    void SetUp() override {
        Supertonic3HubTest::SetUp();
        install();
        style = Supertonic3VoiceStyle::load(repoFolder() / "voice_styles" / "F1.json");
    }

    // One chunk on its own, through a synthesizer of the same fixture.
    Supertonic3Synthesizer::ChunkResult alone(const std::string& chunk) {
        auto store = std::make_shared<Supertonic3ModelStore>(models, ComputeUnits::cpuOnly, VE::defaultValue());
        store->loadIfNeeded();
        // ASCII characters get their own code as id, so '<' is 60, and the other entries stay at
        // -1. The manager takes its table from unicode_indexer.json instead, so the two must agree
        // for the texts that are compared.
        std::vector<std::int64_t> indexer(882, -1);
        for (std::size_t k = 0; k < 128; ++k) indexer[k] = static_cast<std::int64_t>(k);
        return Supertonic3Synthesizer(store, Supertonic3UnicodeProcessor(indexer)).synthesizeChunk(chunk, "en", style, 8, 1.0f);
    }

    Supertonic3VoiceStyle style;
};

TEST_F(Supertonic3ManagerTest, LifecycleAndReadyLine) {
    dltest::LogCapture logs;
    Supertonic3Manager manager(models, ComputeUnits::all);
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(errorOf([&] { manager.synthesize("Hi", "en", style); }).errorCase(), Case::notInitialized);
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    // Repeating initialize on a ready manager loads nothing: the load message is still counted
    // once below.
    manager.initialize();
    EXPECT_EQ(logs.countStartingWith("Supertonic-3 models loaded in "), 1u);
    EXPECT_TRUE(logs.contains("Supertonic-3 ready (compute units: all)"));
    EXPECT_FALSE(manager.synthesize("Hi", "en", style).samples.empty());

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(errorOf([&] { manager.synthesize("Hi", "en", style); }).errorCase(), Case::notInitialized);
    // A second cleanup is harmless, and the manager can be initialized again afterwards. That
    // loads the models anew, which brings the count of load messages to 2.
    manager.cleanup();
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(logs.countStartingWith("Supertonic-3 models loaded in "), 2u);
}

TEST_F(Supertonic3ManagerTest, ChunksAreJoinedWithSilences) {
    Supertonic3Manager manager(models, ComputeUnits::cpuOnly);
    manager.initialize();
    // With the limit of 12 used below, the sentence splits into exactly these chunks: they have 8,
    // 11 and 9 characters, and the first two joined by a space would already need 20.
    const std::string chunks[] = {"One two.", "Three four.", "Five six."};
    std::vector<Supertonic3Synthesizer::ChunkResult> parts;
    for (const auto& chunk : chunks) parts.push_back(alone(chunk));
    const float summed = parts[0].duration + parts[1].duration + parts[2].duration;

    // At the fixture's 800 Hz a silence of 0.05 s is 40 zero samples per gap; zero and negative
    // silences insert none.
    const struct {
        float silence;
        std::size_t zeros;
    } rows[] = {{0.05f, 40}, {0.0f, 0}, {-0.5f, 0}};
    for (const auto& row : rows) {
        const auto result = manager.synthesize("One two. Three four. Five six.", "en", style, 8, 1.0f, row.silence, 12);
        std::vector<float> expected = parts[0].samples;
        for (std::size_t i = 1; i < 3; ++i) {
            expected.insert(expected.end(), row.zeros, 0.0f);
            expected.insert(expected.end(), parts[i].samples.begin(), parts[i].samples.end());
        }
        EXPECT_EQ(result.samples, expected) << row.silence;
        // Three chunks have two gaps. The duration adds the silence as it was passed, so -0.5
        // gives the sum less 1.0 s while the samples stay those of the plain chunks.
        EXPECT_NEAR(result.duration, summed + 2 * row.silence, 1e-5) << row.silence;
    }
}

TEST_F(Supertonic3ManagerTest, RequestFailures) {
    Supertonic3Manager manager(models, ComputeUnits::cpuOnly, VE::dynamic(Q::int4));
    manager.initialize();
    EXPECT_EQ(errorOf([&] { manager.synthesize(" \n\t ", "en", style); }).errorCase(), Case::emptyText);
    EXPECT_EQ(errorOf([&] { manager.synthesize("Hello", "xx", style); }).subject(), "xx");
    // A limit of 0 counts as 1: one chunk per word, so a silence between them.
    const auto split = manager.synthesize("ab cd", "en", style, 1, 1.0f, 0.05f, 0);
    const auto whole = manager.synthesize("ab cd", "en", style, 1, 1.0f, 0.05f, 20);
    EXPECT_NE(split.samples.size(), whole.samples.size());
    // 1.0e9 s at 800 Hz would be 8e11 samples. The request is refused even though a text of one
    // chunk has no gap to fill.
    EXPECT_EQ(errorOf([&] { manager.synthesize("Hi", "en", style, 1, 1.0f, 1.0e9f); }).errorCase(),
              Case::inferenceFailed);
}

TEST_F(Supertonic3ManagerTest, DamagedIndexerLeavesTheManagerCreated) {
    // In turn: not an array, a fraction, a string element, a cut-off array, an empty file, and
    // 2^64 - 1, which does not fit a signed 64-bit id.
    for (const char* text : {"{}", "[1, 2.5]", "[1, \"a\"]", "[1, 2", "", "[18446744073709551615]"}) {
        supertonic3test::writeText(repoFolder() / "unicode_indexer.json", text);
        Supertonic3Manager manager(models, ComputeUnits::cpuOnly);
        const auto error = errorOf([&] { manager.initialize(); });
        EXPECT_EQ(error.errorCase(), Case::unicodeIndexerLoadFailed) << text;
        EXPECT_FALSE(manager.isAvailable());
    }
    // Byte flips of the real file: a load or a clean error.
    const std::string good = dltest::readFile(supertonic3test::fixtureRepo() / "unicode_indexer.json");
    // The step is larger than a 23rd of the file, so at most 23 positions are tried whatever its
    // size.
    for (std::size_t at = 0; at < good.size(); at += good.size() / 23 + 1) {
        std::string flipped = good;
        // XOR with a nonzero value changes the byte for certain. The result may still parse: '3'
        // (0x33) becomes a space, while '1' (0x31) becomes a quote.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x13);
        supertonic3test::writeText(repoFolder() / "unicode_indexer.json", flipped);
        Supertonic3Manager manager(models, ComputeUnits::cpuOnly);
        // Both outcomes pass, but an exception of another type escapes the handler and fails the
        // test.
        try {
            manager.initialize();
        } catch (const Supertonic3Error& e) {
            EXPECT_EQ(e.errorCase(), Case::unicodeIndexerLoadFailed);
        }
    }
}

TEST_F(Supertonic3ManagerTest, DownloadAndCreateFromTheHub) {
    // SetUp installed the repository, so it has to go first or the cache would satisfy the call
    // without the hub.
    std::filesystem::remove_all(repoFolder());
    publishRepo();
    const auto manager = Supertonic3Manager::downloadAndCreate(models, ComputeUnits::cpuOnly, VE::dynamic(Q::int8));
    EXPECT_TRUE(manager->isAvailable());
    const auto voice = Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice::m5, models);
    const auto result = manager->synthesize("Bonjour", "fr", voice);
    ASSERT_GE(result.samples.size(), 8u);
    // The fixture's int8 estimator leaves an 8 in the last slot of a frame, which shows that the
    // requested form ran.
    EXPECT_EQ(result.samples[7], 8.0f);

    DownloadUtils::setOfflineMode(true);
    // An empty models folder forces a download, which offline mode refuses.
    EXPECT_EQ(errorOf([&] { Supertonic3Manager::downloadAndCreate(scratch / "empty", ComputeUnits::cpuOnly); })
                  .errorCase(),
              Case::downloadFailed);
}

}  // namespace
}  // namespace ombrisonic
