/*
 * Checks how the model store finds, downloads, places and releases the StyleTTS2 stage models, and
 * how the downloader beneath it fetches bucket files and front-end assets. The default stages load
 * together through loadIfNeeded, while larger token-axis variants of BERT and the sampler load
 * when a token count first needs them. Tests set up the local folder and the fake hub separately,
 * so an installed file, a published file and an absent file lead to different paths. Request
 * counts and log lines then show which path was taken.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "ombrisonic/tts/styletts2/StyleTTS2ModelStore.h"
#include "ombrisonic/tts/styletts2/StyleTTS2ResourceDownloader.h"
#include "platform/ml/Model.h"

#include "LogCapture.h"
#include "StyleTTS2Fixture.h"

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
namespace D = StyleTTS2ResourceDownloader;
using platform::ml::ComputeUnits;
using styletts2test::StyleTTS2HubTest;

// Installs the default stages without the bucket variants, which is enough for loadIfNeeded to
// stay off the network.
TEST_F(StyleTTS2HubTest, CachedModelsLoadWithTheirPlacements) {
    installStages(false);
    dltest::LogCapture logs;
    StyleTTS2ModelStore store(models, ComputeUnits::cpuAndGPU);
    store.loadIfNeeded();
    EXPECT_TRUE(logs.contains("StyleTTS2 default models found in cache at " + repoFolder().string()));
    EXPECT_TRUE(logs.contains("Loaded text_encoder_fp16.onnx"));
    EXPECT_TRUE(logs.contains("decoder_pre_fp16.onnx compute units: cpuAndNeuralEngine"));
    EXPECT_EQ(logs.countStartingWith("StyleTTS2 default models loaded in "), 1u);
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_EQ(store.repoDir(), repoFolder());

    // The store is asked for cpuAndGPU, yet just the reference encoder reports that value. The
    // other stages keep a placement of their own, such as cpuAndNeuralEngine for the decoder's
    // front part and cpuOnly for the text encoder.
    const std::pair<std::shared_ptr<platform::ml::Model>, ComputeUnits> rows[] = {
        {store.textEncoder(), ComputeUnits::cpuOnly},       {store.bert(), ComputeUnits::all},
        {store.refEncoder(), ComputeUnits::cpuAndGPU},      {store.fusedDiffusionSampler(), ComputeUnits::all},
        {store.durationPredictor(), ComputeUnits::cpuOnly}, {store.fusedF0nHarSource(), ComputeUnits::cpuOnly},
        {store.decoderPre(), ComputeUnits::cpuAndNeuralEngine}, {store.decoderUpsample(), ComputeUnits::cpuOnly},
    };
    for (const auto& [model, units] : rows) EXPECT_EQ(model->configuration().computeUnits, units) << model->name();

    // A second call touches nothing.
    const auto before = logs.messages().size();
    store.loadIfNeeded();
    EXPECT_EQ(logs.messages().size(), before);
}

// A cpuOnly request overrides the per-stage placements seen in the previous test, including for
// bucket variants loaded later.
TEST_F(StyleTTS2HubTest, CpuOnlyStoreLoadsEveryModelOnTheCpu) {
    installStages(true);
    StyleTTS2ModelStore store(models, ComputeUnits::cpuOnly);
    store.loadIfNeeded();
    for (const auto& entry : StyleTTS2ModelStore::stageFiles()) {
        EXPECT_EQ(store.model(entry.stage)->configuration().computeUnits, ComputeUnits::cpuOnly);
    }
    // 100 tokens exceed the default axis of 57 and the bucket of 64, so these two calls load the
    // 128 variants. They are already installed, and nothing is published in this test.
    EXPECT_EQ(store.bertModel(100)->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(store.samplerModel(100)->configuration().computeUnits, ComputeUnits::cpuOnly);
}

// The local folder starts without stages, so loadIfNeeded has to download the default set. Bucket
// files are published as well but must stay behind until a token count asks for them.
TEST_F(StyleTTS2HubTest, MissingModelsComeFromTheHub) {
    publishStages();
    dltest::LogCapture logs;
    StyleTTS2ModelStore store(models, ComputeUnits::all);
    store.loadIfNeeded();
    EXPECT_TRUE(logs.contains("Downloading StyleTTS2 LibriTTS models (iteration_3) from HuggingFace\u2026"));
    EXPECT_TRUE(fs::exists(repoFolder() / "decoder_upsample_fp16.onnx"));
    EXPECT_FALSE(fs::exists(repoFolder() / "bert_fp16_t64.onnx"));
    EXPECT_EQ(stageRequests("text_encoder_fp16.onnx"), 1u);
}

// Follows one bucket from its first use to its reuse, then walks the size limits. Up to 57 tokens
// the default model serves; above that the smallest of 64, 128 and 256 that fits is taken.
TEST_F(StyleTTS2HubTest, BucketsLoadOnFirstNeedAndStay) {
    installStages(false);
    publishStages();
    dltest::LogCapture logs;
    StyleTTS2ModelStore store(models, ComputeUnits::all);
    store.loadIfNeeded();
    // Pointer equality: at 57 tokens the very same model object comes back, not a second copy
    // loaded from disk.
    EXPECT_EQ(store.bertModel(57), store.bert());
    EXPECT_EQ(store.samplerModel(57), store.fusedDiffusionSampler());

    // 58 is the first count that no longer fits the default axis, so it triggers the download of
    // bucket 64.
    const auto bert64 = store.bertModel(58);
    EXPECT_EQ(bert64->name(), "bert_fp16_t64");
    EXPECT_TRUE(logs.contains("Fetching StyleTTS2 bucket T=64 (2 bundles)"));
    // The sampler's file came with the same bucket download.
    EXPECT_EQ(store.samplerModel(64)->name(), "fused_diffusion_sampler_fp16_t64");
    EXPECT_EQ(logs.countStartingWith("Fetching StyleTTS2 bucket"), 1u);
    // Variant "t64" fetched that bucket's two files and nothing else.
    EXPECT_EQ(stageRequests("bert_fp16_t64.onnx"), 1u);
    EXPECT_EQ(stageRequests("fused_diffusion_sampler_fp16_t64.onnx"), 1u);
    EXPECT_EQ(stageRequests("bert_fp16_t128.onnx"), 0u);

    const auto requests = hub.requests().size();
    // With the file gone, a store that looked at the disk again would have to download it. The
    // same pointer and an unchanged request count show that the loaded model is served from
    // memory.
    fs::remove(repoFolder() / "bert_fp16_t64.onnx");
    EXPECT_EQ(store.bertModel(60), bert64);  // held: no file test, no download
    EXPECT_EQ(hub.requests().size(), requests);

    // Each pair of rows sits on the two ends of a bucket: 65 and 128 share one model, 129 and 256
    // the next.
    const struct {
        int tokens;
        const char* name;
    } rows[] = {{65, "bert_fp16_t128"}, {128, "bert_fp16_t128"}, {129, "bert_fp16_t256"}, {256, "bert_fp16_t256"}};
    for (const auto& row : rows) EXPECT_EQ(store.bertModel(row.tokens)->name(), row.name) << row.tokens;
    try {
        store.bertModel(257);
        FAIL();
    } catch (const StyleTTS2Error& e) {
        EXPECT_STREQ(e.what(), "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");
    }
    // The two helpers differ for short input. resolveBucket considers the buckets alone and
    // answers 64 for 10 tokens, while tokenAxisLength also knows the default axis and answers 57.
    EXPECT_EQ(StyleTTS2ModelStore::resolveBucket(10), 64);
    EXPECT_EQ(StyleTTS2ModelStore::tokenAxisLength(10), 57);
}

// ensureBucket checks the bucket's two files one by one. With both present it neither logs nor
// sends a request; with one removed it fetches that one, as the "1 bundles" in the log shows.
TEST_F(StyleTTS2HubTest, BucketFilesAreFetchedOnlyWhenMissing) {
    installStages(true);
    publishStages();
    dltest::LogCapture logs;
    D::ensureBucket(128, repoFolder());
    EXPECT_EQ(logs.countStartingWith("Fetching StyleTTS2 bucket"), 0u);
    EXPECT_TRUE(hub.requests().empty());

    fs::remove(repoFolder() / "fused_diffusion_sampler_fp16_t128.onnx");
    D::ensureBucket(128, repoFolder());
    EXPECT_TRUE(logs.contains("Fetching StyleTTS2 bucket T=128 (1 bundles)"));
    EXPECT_TRUE(fs::exists(repoFolder() / "fused_diffusion_sampler_fp16_t128.onnx"));
    // The downloader takes an exact bucket size. Rounding 100 up to 128 is the store's job, so
    // here 100 is an error.
    EXPECT_EQ(styletts2test::errorCaseOf([&] { D::ensureBucket(100, repoFolder()); }), StyleTTS2Error::Case::noBucketAvailable);
}

// Goes through three failures in an order that matters, since each builds on the folder left by
// the one before: no models at all, default models without buckets, then one damaged default
// model.
TEST_F(StyleTTS2HubTest, FailuresNameTheirCause) {
    // Nothing published: the default download fails with the hub's description.
    try {
        StyleTTS2ModelStore(models, ComputeUnits::all).loadIfNeeded();
        FAIL();
    } catch (const StyleTTS2Error& e) {
        EXPECT_EQ(e.errorCase(), StyleTTS2Error::Case::downloadFailed);
        EXPECT_EQ(std::string(e.what()).rfind("StyleTTS2 download failed: ", 0), 0u);
    }

    installStages(false);
    try {
        StyleTTS2ModelStore store(models, ComputeUnits::all);
        store.loadIfNeeded();
        // 70 tokens need bucket 128, which is neither installed nor published. The message names
        // the bucket, not a single file.
        store.bertModel(70);
        FAIL();
    } catch (const StyleTTS2Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("StyleTTS2 download failed: bucket T=128 \u2014 ", 0), 0u) << e.what();
    }

    // Overwrites an installed stage. The file exists, so no download is attempted and the fault
    // first shows when the model is loaded.
    dltest::writeFile(repoFolder() / "ref_encoder_fp16.onnx", "not a model");
    // A new store is needed, because loaded models are held in memory and an older store would not
    // read the changed file.
    StyleTTS2ModelStore damaged(models, ComputeUnits::all);
    try {
        damaged.loadIfNeeded();
        FAIL();
    } catch (const StyleTTS2Error& e) {
        EXPECT_EQ(e.errorCase(), StyleTTS2Error::Case::corruptedModel);
        EXPECT_EQ(std::string(e.what()).rfind("StyleTTS2 model appears corrupted: ref_encoder_fp16.onnx (", 0), 0u);
    }
    // Stages before the damaged one stay; the text encoder marks the load done.
    EXPECT_NO_THROW(damaged.bert());
    EXPECT_EQ(styletts2test::errorCaseOf([&] { damaged.refEncoder(); }), StyleTTS2Error::Case::notInitialized);
    damaged.loadIfNeeded();
    EXPECT_EQ(styletts2test::errorCaseOf([&] { damaged.decoderPre(); }), StyleTTS2Error::Case::notInitialized);
}

// Unloading drops the models but not the resolved folder. Before the first load the folder is
// unknown, so repoDir and bertModel both throw notInitialized.
TEST_F(StyleTTS2HubTest, UnloadKeepsTheFolder) {
    installStages(true);
    StyleTTS2ModelStore store(models, ComputeUnits::all);
    EXPECT_EQ(styletts2test::errorCaseOf([&] { store.repoDir(); }), StyleTTS2Error::Case::notInitialized);
    EXPECT_EQ(styletts2test::errorCaseOf([&] { store.bertModel(100); }), StyleTTS2Error::Case::notInitialized);
    store.loadIfNeeded();
    store.unload();
    EXPECT_EQ(styletts2test::errorCaseOf([&] { store.textEncoder(); }), StyleTTS2Error::Case::notInitialized);
    EXPECT_EQ(store.repoDir(), repoFolder());
    // Bucket loading needs the folder alone, so it still works after unload while textEncoder()
    // throws. 100 tokens lead to the 128 file, read from disk without a request.
    EXPECT_EQ(store.bertModel(100)->name(), "bert_fp16_t128");
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(StyleTTS2HubTest, FrontEndAssets) {
    const std::string kokoroRepo = "Glimmerstrands/kokoro-82m-coreml";
    // The contents are placeholders such as "enc", which is enough because these functions move
    // bytes and do not load a model.
    publish(kokoroRepo, "main",
            {{"G2PEncoder.onnx", "enc"}, {"G2PDecoder.onnx", "dec"}, {"g2p_vocab.json", "{}"},
             {"us_lexicon_cache.json", R"({"hello": "həlˈO"})"}});
    dltest::LogCapture logs;
    D::ensureG2PAssets(models);
    EXPECT_TRUE(logs.contains("Downloading kokoro G2P CoreML assets (g2p-only variant) from HuggingFace\u2026"));
    EXPECT_TRUE(fs::exists(models / "kokoro/G2PDecoder.onnx"));
    // The return value is the folder that holds the lexicon, not the path of the lexicon file.
    EXPECT_EQ(D::ensureLexiconCache(models), models / "kokoro");
    EXPECT_EQ(dltest::readFile(models / "kokoro/us_lexicon_cache.json"), R"({"hello": "həlˈO"})");

    // Present files are not fetched again.
    const auto requests = hub.requests().size();
    D::ensureG2PAssets(models);
    D::ensureLexiconCache(models);
    EXPECT_EQ(hub.requests().size(), requests);

    // A missing lexicon on the hub names the file; the folder is made anyway.
    const auto other = scratch / "Other";
    try {
        // Succeeds, as the lexicon is still published at this point. The 404 is set up afterwards,
        // and the next call uses another empty folder because a lexicon already on disk would not
        // be requested again.
        D::ensureLexiconCache(other);
        hub.answer(dltest::FakeHub::resolveTarget(kokoroRepo, "main", "us_lexicon_cache.json"), {{404, {}, "gone"}});
        D::ensureLexiconCache(scratch / "Third");
        FAIL();
    } catch (const StyleTTS2Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("StyleTTS2 download failed: us_lexicon_cache.json: ", 0), 0u)
            << e.what();
    }
    EXPECT_TRUE(fs::is_directory(scratch / "Third" / "kokoro"));
}

}  // namespace
}  // namespace ombrisonic
