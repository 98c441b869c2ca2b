/*
 * Drives the model store, and the manager on top of it, through loading, downloading, unloading
 * and failure, with a test hub in place of the network. Copying the fixture set into `models`
 * fills the cache, publishing it makes a download possible, and doing neither makes loading fail.
 * Request counts and captured log lines then show which route a load took.
 */
#include "ombrisonic/tts/luxtts/LuxTtsModelStore.h"

#include "LogCapture.h"
#include "LuxTtsFixtures.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"
#include "ombrisonic/tts/luxtts/LuxTtsManager.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;

constexpr const char* kRepoId = "Glimmerstrands/luxtts-coreml";


class LuxTtsModelStoreTest : public dltest::HubTest {};

TEST_F(LuxTtsModelStoreTest, CompleteCacheLoadsWithoutTheNetwork) {
    luxtts_test::copyFixtureSet(models);
    dltest::LogCapture logs;
    LuxTtsModelStore store(models, "gpu");
    int progressCalls = 0;
    // Nothing is published here, so the load has to succeed from disk alone; with no download
    // there is no progress to report either.
    store.loadIfNeeded([&](const DownloadProgress&) { ++progressCalls; });
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_EQ(progressCalls, 0);
    EXPECT_TRUE(logs.contains("LuxTTS assets found in cache at " + (models / "luxtts").string()));
    EXPECT_TRUE(logs.contains("Loaded gpu/TextEncoder.onnx"));
    EXPECT_EQ(store.tokenizer()->padId(), 0);
    EXPECT_EQ(store.textEncoder()->configuration().computeUnits, ComputeUnits::cpuAndGPU);
    EXPECT_EQ(logs.countStartingWith("LuxTTS models loaded in "), 1U);
}

TEST_F(LuxTtsModelStoreTest, AMissingConfigFileDownloadsTheSet) {
    publish(kRepoId, "main", luxtts_test::fixtureFiles());
    // The cached set lacks config.json, and one absent file is enough to count the cache as
    // incomplete.
    luxtts_test::copyFixtureSet(models, "config.json");
    LuxTtsModelStore store(models, "gpu");
    dltest::LogCapture logs;
    store.loadIfNeeded();
    EXPECT_GT(fileRequests(), 0U);
    EXPECT_TRUE(fs::exists(models / "luxtts" / "config.json"));
    EXPECT_TRUE(logs.contains("Downloading LuxTTS CoreML assets (gpu/) from HuggingFace\u2026"));
}

TEST_F(LuxTtsModelStoreTest, DownloadFailuresAndMissingOrBrokenModels) {
    // Nothing published: the download's failure is reported as the store's.
    LuxTtsModelStore empty(models, "gpu");
    EXPECT_EQ(luxtts_test::errorCode([&] { empty.loadIfNeeded(); }), LuxTtsError::Code::downloadFailed);

    try {
        (void)LuxTtsModelStore::loadModel(scratch.path(), "gpu/TextEncoder.onnx", {});
        ADD_FAILURE();
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.errorDescription(), "LuxTTS model file not found: gpu/TextEncoder.onnx");
    }
    // This file exists but cannot be parsed, which must give `corruptedModel` with the relative
    // path as payload, distinct from the not-found message above.
    dltest::writeFile(scratch / "gpu/FmDecoder.onnx", "not a model");
    try {
        (void)LuxTtsModelStore::loadModel(scratch.path(), "gpu/FmDecoder.onnx", {});
        ADD_FAILURE();
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.code(), LuxTtsError::Code::corruptedModel);
        EXPECT_EQ(error.payload(), "gpu/FmDecoder.onnx");
        // `rfind(prefix, 0) == 0` is a starts-with test; the rest of the message is left open.
        EXPECT_EQ(std::string(error.what()).rfind("LuxTTS model gpu/FmDecoder.onnx failed to load: ", 0), 0U);
    }
}

TEST_F(LuxTtsModelStoreTest, VocodersAreCachedByTheBucketAskedFor) {
    luxtts_test::copyFixtureSet(models);
    LuxTtsModelStore store(models, "gpu");
    // Vocoders load on demand, but only once the store itself has been loaded.
    EXPECT_EQ(luxtts_test::errorCode([&] { (void)store.vocoder(282); }), LuxTtsError::Code::notInitialized);
    store.loadIfNeeded();
    dltest::LogCapture logs;
    // 555 and 300 both resolve to Vocoder555.onnx, but the cache key is the number passed in, so
    // each gets its own model. Asking for 300 again returns the cached one, which is why the log
    // count below ends at 2, not 3.
    const auto v555 = store.vocoder(555);
    const auto v300 = store.vocoder(300);
    EXPECT_NE(v555, v300);  // two loads of one file
    EXPECT_EQ(v300->path().filename(), "Vocoder555.onnx");
    EXPECT_EQ(store.vocoder(300), v300);
    EXPECT_EQ(store.vocoder(282)->path().filename(), "Vocoder282.onnx");
    EXPECT_EQ(logs.countStartingWith("Loaded vocoder/Vocoder555.onnx"), 2U);
}

TEST_F(LuxTtsModelStoreTest, UnloadKeepsTheFolderAndTheNextLoadReadsTheCache) {
    luxtts_test::copyFixtureSet(models);
    LuxTtsModelStore store(models, "gpu");
    store.loadIfNeeded();
    store.unload();
    EXPECT_EQ(luxtts_test::errorCode([&] { (void)store.textEncoder(); }), LuxTtsError::Code::notInitialized);
    EXPECT_EQ(luxtts_test::errorCode([&] { (void)store.fmDecoder(); }), LuxTtsError::Code::notInitialized);
    EXPECT_EQ(luxtts_test::errorCode([&] { (void)store.tokenizer(); }), LuxTtsError::Code::notInitialized);
    // After `unload` the store still knows its folder, so a vocoder can be had without another
    // `loadIfNeeded`, unlike the encoder, decoder and tokenizer.
    EXPECT_NO_THROW((void)store.vocoder(282));
    store.loadIfNeeded();
    EXPECT_NO_THROW((void)store.textEncoder());
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(LuxTtsModelStoreTest, ComputeUnitsFollowTheVariantUnlessOverridden) {
    luxtts_test::copyFixtureSet(models);
    LuxTtsModelStore ane(models, "ane");
    ane.loadIfNeeded();
    // With "ane" the decoder is configured for the neural engine while the vocoder keeps
    // cpuAndGPU; an explicit override reaches the vocoder as well.
    EXPECT_EQ(ane.fmDecoder()->configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(ane.vocoder(282)->configuration().computeUnits, ComputeUnits::cpuAndGPU);
    LuxTtsModelStore forced(models, "ane", ComputeUnits::cpuOnly);
    forced.loadIfNeeded();
    EXPECT_EQ(forced.textEncoder()->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(forced.vocoder(555)->configuration().computeUnits, ComputeUnits::cpuOnly);
}

}  // namespace
}  // namespace ombrisonic

namespace ombrisonic {
namespace {

TEST_F(LuxTtsModelStoreTest, TheManagerDownloadsWhatIsMissingAndCleansUp) {
    publish(kRepoId, "main", luxtts_test::fixtureFiles());
    const auto manager = LuxTtsManager::downloadAndCreate(models, "ane");
    EXPECT_TRUE(manager->isAvailable());
    EXPECT_GT(fileRequests(), 0U);
    EXPECT_TRUE(fs::exists(models / "luxtts" / "ane" / "FmDecoder.onnx"));
    // The hub offers both variants, yet only the requested one is fetched.
    EXPECT_FALSE(fs::exists(models / "luxtts" / "gpu" / "FmDecoder.onnx"));
    // `cleanup` ends availability but leaves the files on disk, as the second manager's unchanged
    // request count shows.
    manager->cleanup();
    EXPECT_FALSE(manager->isAvailable());
    // A second manager on the same folder finds everything in the cache.
    const std::size_t requests = hub.requests().size();
    const auto again = LuxTtsManager::downloadAndCreate(models, "ane");
    EXPECT_EQ(hub.requests().size(), requests);
    EXPECT_TRUE(again->isAvailable());
}

TEST_F(LuxTtsModelStoreTest, AFailedDownloadLeavesTheManagerUnready) {
    LuxTtsManager manager(models, "gpu");
    // A failed `initialize` must leave the object usable: once the files are published, the same
    // manager succeeds on its second call.
    EXPECT_EQ(luxtts_test::errorCode([&] { manager.initialize(); }), LuxTtsError::Code::downloadFailed);
    EXPECT_FALSE(manager.isAvailable());
    publish(kRepoId, "main", luxtts_test::fixtureFiles());
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
}

}  // namespace
}  // namespace ombrisonic
