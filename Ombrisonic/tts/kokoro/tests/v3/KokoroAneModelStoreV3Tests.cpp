/*
 * Exercises the store that downloads the v3 release, builds a pipeline from it and hands out
 * voices and decoded audio. Most calls need loadIfNeeded() first and throw modelNotLoaded without
 * it. The base Albert is loaded apart from the rest, started in the background and awaited by
 * ensureBaseAlbert(). cleanup() ends the pipeline's life, and a later load builds a new one that
 * starts cold.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneModelStore.h"

#include "KokoroV3HubRelease.h"
#include "KokoroV3TestRelease.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;

class KokoroAneModelStoreV3Test : public dltest::HubTest {
protected:
    // Defaults to allAne, which keeps Prosody off the GPU; a v3 store set to cpuAndGpu refuses to
    // load.
    std::unique_ptr<KokoroAneModelStore> makeStore(KokoroAneComputeUnits units = KokoroAneComputeUnits::allAne(),
                                                   KokoroAneVersion version = KokoroAneVersion::Case::v3) {
        return std::make_unique<KokoroAneModelStore>(models, units, KokoroAneVariant::Case::english, version);
    }
    fs::path releaseDir() const {
        return KokoroAneV3Assets::releaseDirectory(KokoroAneVariant::Case::english, models);
    }
    // Passes only if the call throws a KokoroAneError with the modelNotLoaded case and a text
    // naming ANE-v3. The explicit failure after the call catches the case where nothing is thrown.
    static void expectNotLoadedV3(const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const KokoroAneError& e) {
            EXPECT_EQ(e.errorCase(), KokoroAneError::Case::modelNotLoaded);
            EXPECT_NE(std::string(e.what()).find("ANE-v3"), std::string::npos) << e.what();
        }
    }

    kokorov3test::HubRelease release{hub};
};

TEST_F(KokoroAneModelStoreV3Test, LoadsThePinnedReleaseIntoAPipeline) {
    dltest::LogCapture log;
    auto store = makeStore();
    store->loadIfNeeded();
    EXPECT_TRUE(store->isLoaded());
    const auto pipeline = store->v3Pipeline();
    // An ASSERT, since the pointer is dereferenced right after.
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->albertBuckets(), (std::vector<std::int64_t>{16, 32, 64, 128}));
    EXPECT_EQ(pipeline->foldDirectory(), releaseDir() / "fold");
    EXPECT_TRUE(log.contains("ANE-v3 folded generator on: buckets [100, 120, 140, 160, 180, 200, 240] from " +
                             (releaseDir() / "fold").string() + ", loaded on first use"));
    // Duration checks elsewhere build on this id: 43 / 10 gives 4 frames for an "a" in an all-zero
    // voice.
    EXPECT_EQ(store->vocabulary().map.at("a"), 43);
    // Row r of the default voice holds r.
    EXPECT_EQ(store->voicePack("af_heart").slice(31).styleS.front(), 30.0f);
    // Another voice comes from the JSON rows.
    EXPECT_EQ(store->voicePack("af_bella").slice(5).styleTimbre.front(), 4.0f);
    // The voice read from JSON is also kept on disk in the raw format.
    EXPECT_TRUE(fs::exists(releaseDir() / "voices/af_bella.bin"));
}

TEST_F(KokoroAneModelStoreV3Test, ProsodyOnTheGpuIsRefused) {
    // This preset puts Prosody on cpuAndGPU. The refusal has to come as an exception during
    // loading, because an abort inside the GPU framework would end the whole process and could not
    // be caught.
    auto store = makeStore(KokoroAneComputeUnits::cpuAndGpu());
    try {
        store->loadIfNeeded();
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_EQ(e.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        EXPECT_NE(std::string(e.what()).find(
                      "ANE-v3 cannot run Prosody on the GPU: its RNN aborts the process in MPSGraph"),
                  std::string::npos);
    }
    // A refused load leaves the store unloaded, not half set up.
    EXPECT_FALSE(store->isLoaded());
}

TEST_F(KokoroAneModelStoreV3Test, StageTimingsSumTheirKeys) {
    // Keys are grouped by stage, whatever the bucket size, and load time counts toward the stage
    // it serves. Albert is 2 + 3 = 5, Vocoder 1 + 4 = 5, and Decoder 5 + 1 = 6 because BucketLoad
    // goes there. FoldedTail lands in generator.
    const auto t = KokoroAneModelStore::stageTimings({{"Albert_64", 2}, {"Albert_128", 3}, {"Vocoder", 1},
                                                      {"VocoderLoad", 4}, {"Decoder_300", 5}, {"BucketLoad", 1},
                                                      {"FoldedTail", 2}});
    KokoroAneStageTimings want;
    want.albert = 5;
    want.vocoder = 5;
    want.decoder = 6;
    want.generator = 2;
    EXPECT_EQ(t, want);
}

TEST_F(KokoroAneModelStoreV3Test, DecodesAnEncodedChunk) {
    auto store = makeStore();
    store->loadIfNeeded();
    const auto pipeline = store->v3Pipeline();
    // encode() takes the ids as given and adds no pads, so two ids stay two tokens. Each id of 50
    // lasts 5 frames, which makes 10 frames and 10 * 600 = 6000 samples.
    const auto encoded = pipeline->encode({50, 50}, kokorov3test::testStyle(), {}, 1.0f);
    const auto result = store->decodeV3(encoded);
    EXPECT_EQ(result.samples.size(), 6000u);
    EXPECT_EQ(result.sampleRate, 24000);
    EXPECT_EQ(result.encoderTokens, 2);
    EXPECT_EQ(result.acousticFrames, 10);
    EXPECT_EQ(result.predictedDurations, (std::vector<std::int32_t>{5, 5}));
    EXPECT_TRUE(result.usedFastVocoder);
    // Measured times vary from run to run, so the check asks only that they were recorded.
    EXPECT_GT(result.timings.decoder, 0);
    EXPECT_GT(result.timings.generator, 0);
    // Decoding a v3 chunk leaves no vocoder precision behind.
    EXPECT_EQ(store->lastVocoderPrecision(), std::nullopt);
}

TEST_F(KokoroAneModelStoreV3Test, PrewarmsOncePerPipeline) {
    auto legacy = makeStore(KokoroAneComputeUnits::allAne(), KokoroAneVersion::Case::legacy);
    // A legacy store has nothing to prewarm and returns an empty map without being loaded, whereas
    // a v3 store throws until it is loaded.
    EXPECT_TRUE(legacy->prewarmV3().empty());
    expectNotLoadedV3([&] { legacy->ensureBaseAlbert(); });
    auto store = makeStore();
    expectNotLoadedV3([&] { store->prewarmV3(); });
    store->loadIfNeeded();
    const auto first = store->prewarmV3();
    EXPECT_TRUE(first.contains("Albert_128"));
    EXPECT_TRUE(first.contains("Decoder_100"));
    // An empty map means that no stage had to be warmed again.
    EXPECT_TRUE(store->prewarmV3().empty());
    // The warm state belongs to the pipeline and not to the store: after cleanup and a new load,
    // prewarming does its work again.
    store->cleanup();
    store->loadIfNeeded();
    EXPECT_FALSE(store->prewarmV3().empty());
}

TEST_F(KokoroAneModelStoreV3Test, BaseAlbertLoadsOnceInTheBackground) {
    dltest::LogCapture log;
    auto store = makeStore();
    store->loadIfNeeded();
    store->startBaseAlbertLoad();
    // The second start may arrive while the first load is still running and must not begin
    // another. The start further down covers the case where the load is already done.
    store->startBaseAlbertLoad();
    store->ensureBaseAlbert();
    EXPECT_NE(store->v3Pipeline()->baseAlbert(), nullptr);
    store->startBaseAlbertLoad();
    store->ensureBaseAlbert();
    EXPECT_EQ(log.countStartingWith("Loaded the v3 base Albert in "), 1u);
    // 65 ids now run the unbucketed Albert.
    EXPECT_EQ(store->v3Pipeline()->encode(std::vector<std::int32_t>(130, 20), kokorov3test::testStyle(), {}, 1.0f)
                  .noise.front(),
              1000);
}

TEST_F(KokoroAneModelStoreV3Test, DamagedBaseAlbertIsRepairedOnce) {
    dltest::LogCapture log;
    auto store = makeStore();
    store->loadIfNeeded();
    // The file is damaged after loadIfNeeded(), so the broken model is first met by
    // ensureBaseAlbert().
    dltest::writeFile(releaseDir() / "base/KokoroAlbert.onnx", "damaged");
    store->ensureBaseAlbert();
    EXPECT_NE(store->v3Pipeline()->baseAlbert(), nullptr);
    // One failure is logged, then the file is replaced and loaded. The byte comparison below
    // proves that the copy on disk was renewed too.
    EXPECT_EQ(log.countStartingWith("v3 base Albert failed to load ("), 1u);
    EXPECT_EQ(dltest::readFile(releaseDir() / "base/KokoroAlbert.onnx"),
              kokorov3test::fixtureBytes("base/KokoroAlbert.onnx"));
}

TEST_F(KokoroAneModelStoreV3Test, CleanupDropsThePipeline) {
    auto store = makeStore();
    store->loadIfNeeded();
    store->cleanup();
    // Asking for the pipeline after cleanup gives null, while the calls that need one throw.
    EXPECT_EQ(store->v3Pipeline(), nullptr);
    EXPECT_FALSE(store->isLoaded());
    expectNotLoadedV3([&] { store->ensureBaseAlbert(); });
    // The empty chunk is never decoded, as the missing pipeline is reported first.
    expectNotLoadedV3([&] { store->decodeV3({}); });
}

}  // namespace
}  // namespace ombrisonic
