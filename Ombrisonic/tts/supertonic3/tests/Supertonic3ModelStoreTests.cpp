/*
 * Tests how models and voices get from the hub or the disk into memory. The downloader checks
 * whether the files a variant needs are present and fetches them if not; the store builds on that,
 * loads the fixed models in loadIfNeeded and opens bucketed estimators when a length first asks
 * for one. Tests call install to start with a filled cache or publishRepo to start with a filled
 * hub, and count requests and log messages to tell a cache hit from real work.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3ModelStore.h"
#include "ombrisonic/tts/supertonic3/Supertonic3ResourceDownloader.h"
#include "platform/ml/Model.h"

#include "LogCapture.h"
#include "Supertonic3TestSupport.h"

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;
using supertonic3test::errorOf;
using supertonic3test::Supertonic3HubTest;
using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;
using Case = Supertonic3Error::Case;

TEST_F(Supertonic3HubTest, CachedBucketedStoreLoadsBucketsOnDemand) {
    install();
    dltest::LogCapture logs;
    Supertonic3ModelStore store(models, ComputeUnits::all, VE::defaultValue());
    // Accessors throw until loadIfNeeded has run, including repoDir, which needs no model.
    EXPECT_EQ(errorOf([&] { store.textEncoder(); }).errorCase(), Case::notInitialized);
    EXPECT_EQ(errorOf([&] { store.repoDir(); }).errorCase(), Case::notInitialized);
    EXPECT_EQ(errorOf([&] { store.vectorEstimator(10); }).errorCase(), Case::notInitialized);
    store.loadIfNeeded();
    // No request at all: a complete folder is used without asking the hub.
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_TRUE(logs.contains("Supertonic-3 assets found in cache at " + repoFolder().string()));
    EXPECT_TRUE(logs.contains("Loading Supertonic-3 CoreML models from " + repoFolder().string() + "\u2026"));
    EXPECT_EQ(logs.countStartingWith("Supertonic-3 models loaded in "), 1u);
    EXPECT_EQ(store.config().ae.sampleRate, 800);
    EXPECT_EQ(store.config().ttl.latentDim, 2);
    EXPECT_EQ(store.unicodeIndexerURL(), repoFolder() / "unicode_indexer.json");
    EXPECT_EQ(store.textEncoder()->configuration().computeUnits, ComputeUnits::all);
    // The prefix also matches the bucket files' messages, so a count of 0 shows that loading
    // opened no estimator yet.
    EXPECT_EQ(logs.countStartingWith("Loaded VectorEstimator"), 0u);

    // The smallest bucket that holds the length is chosen: 128 still fits L128, 129 moves on to
    // L256. Zero and negative lengths take the smallest bucket instead of failing.
    const struct {
        std::int64_t length, bucket;
    } rows[] = {{1, 128}, {128, 128}, {129, 256}, {512, 512}, {0, 128}, {-4, 128}, {256, 256}};
    for (const auto& row : rows) {
        const auto estimator = store.vectorEstimator(row.length);
        EXPECT_EQ(estimator.paddedLength, row.bucket) << row.length;
        EXPECT_EQ(estimator.model->name(), "VectorEstimator_v2_L" + std::to_string(row.bucket) + "_int6");
        // The store was created with all units, yet buckets are configured for the CPU and the
        // Neural Engine, unlike the text encoder above.
        EXPECT_EQ(estimator.model->configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    }
    EXPECT_EQ(logs.countStartingWith("Loaded VectorEstimatorVariants/"), 3u);  // each bucket once
    // One frame past the largest bucket there is nothing to pad to, so the call throws instead of
    // cutting the latent.
    const auto tooLong = errorOf([&] { store.vectorEstimator(513); });
    EXPECT_EQ(tooLong.errorDescription(),
              "Supertonic3 vector_estimator inference failed: latent length 513 exceeds largest ANE bucket 512; use a "
              "dynamic VectorEstimator");

    // An unchanged message count shows that a repeated load returns before it checks the cache or
    // reads a file.
    const auto before = logs.messages().size();
    store.loadIfNeeded();
    EXPECT_EQ(logs.messages().size(), before);

    store.unload();
    EXPECT_EQ(errorOf([&] { store.vocoder(); }).errorCase(), Case::notInitialized);
    EXPECT_EQ(errorOf([&] { store.durationPredictor(); }).errorCase(), Case::notInitialized);
    // unload drops the models but keeps the folder, so repoDir still answers, unlike before the
    // first load.
    EXPECT_EQ(store.repoDir(), repoFolder());
}

TEST_F(Supertonic3HubTest, EstimatorFormsAndComputeUnits) {
    install();
    // The estimator's units can differ from those of the other models: int8 asked to use the
    // Neural Engine is moved to CPU and GPU, while fp16 keeps the request and int4 on the CPU
    // alone stays there.
    const struct {
        VE option;
        ComputeUnits units;
        const char* name;
        ComputeUnits estimatorUnits;
    } rows[] = {
        {VE::dynamic(Q::int8), ComputeUnits::cpuAndNeuralEngine, "VectorEstimator_v2_int8", ComputeUnits::cpuAndGPU},
        {VE::dynamic(Q::int4), ComputeUnits::cpuOnly, "VectorEstimator_v2_int4", ComputeUnits::cpuOnly},
        {VE::fp16Dynamic(), ComputeUnits::cpuAndNeuralEngine, "VectorEstimator_v2", ComputeUnits::cpuAndNeuralEngine},
    };
    for (const auto& row : rows) {
        Supertonic3ModelStore store(models, row.units, row.option);
        store.loadIfNeeded();
        // 700 is beyond the largest bucket of 512. Dynamic estimators take it unpadded, so
        // paddedLength equals the length asked for.
        const auto estimator = store.vectorEstimator(700);
        EXPECT_EQ(estimator.model->name(), row.name);
        EXPECT_EQ(estimator.model->configuration().computeUnits, row.estimatorUnits) << row.name;
        EXPECT_EQ(estimator.paddedLength, 700);
        // The vocoder keeps the units passed to the store, which shows that the switch for int8
        // concerns the estimator alone.
        EXPECT_EQ(store.vocoder()->configuration().computeUnits, row.units);
    }
    Supertonic3ModelStore bucketed(models, ComputeUnits::cpuOnly, VE::defaultValue());
    bucketed.loadIfNeeded();
    // An explicit CPU-only request is respected for buckets too; the Neural Engine is not added to
    // it.
    EXPECT_EQ(bucketed.vectorEstimator(5).model->configuration().computeUnits, ComputeUnits::cpuOnly);
}

TEST_F(Supertonic3HubTest, BadConfigWarnsAndKeepsDefaults) {
    install();
    // Valid JSON that lacks fields, JSON that is cut off, and an empty file. Each counts as a
    // failed decode, and the whole default config is used rather than a mix of read and default
    // values.
    const std::pair<std::string, bool> rows[] = {{R"({"ae":{"sample_rate":800}})", true},
                                                 {"{\"ae\":", true},
                                                 {"", true}};
    for (const auto& [text, warns] : rows) {
        supertonic3test::writeText(repoFolder() / "tts.json", text);
        dltest::LogCapture logs;
        Supertonic3ModelStore store(models, ComputeUnits::cpuOnly, VE::fp16Dynamic());
        // A config that cannot be decoded must not stop the load: the file is present, so the
        // cache check passes, and the failure is only logged.
        store.loadIfNeeded();
        EXPECT_EQ(store.config(), Supertonic3Config::defaults());
        EXPECT_EQ(logs.countStartingWith("Failed to decode tts.json ("), warns ? 1u : 0u);
    }
}

TEST_F(Supertonic3HubTest, MissingAndDamagedModels) {
    install();
    // One missing bucket makes the default variant incomplete, even if no text would ever need
    // that length.
    fs::remove(repoFolder() / "VectorEstimatorVariants/VectorEstimator_v2_L256_int6.onnx");
    // The variant is incomplete, so the store asks the hub; nothing is published.
    publish(supertonic3test::repoId, "main", {{"tts.json", "{}"}});
    Supertonic3ModelStore failing(models, ComputeUnits::cpuOnly, VE::defaultValue());
    EXPECT_EQ(errorOf([&] { failing.loadIfNeeded(); }).errorCase(), Case::downloadFailed);

    // Complete for dyn-int8: the bucket is not needed.
    Supertonic3ModelStore dynamic(models, ComputeUnits::cpuOnly, VE::dynamic(Q::int8));
    dynamic.loadIfNeeded();

    // A bucket file gone after the check fails only when a length first needs it.
    supertonic3test::writeText(repoFolder() / "VectorEstimatorVariants/VectorEstimator_v2_L256_int6.onnx", "junk");
    Supertonic3ModelStore store(models, ComputeUnits::cpuOnly, VE::defaultValue());
    store.loadIfNeeded();
    fs::remove(repoFolder() / "VectorEstimatorVariants/VectorEstimator_v2_L256_int6.onnx");
    // Length 100 uses the intact L128 bucket; 200 is the first to need L256 and so the first to
    // notice the missing file.
    store.vectorEstimator(100);
    const auto missing = errorOf([&] { store.vectorEstimator(200); });
    EXPECT_EQ(missing.errorDescription(),
              "Supertonic3 model file not found: VectorEstimatorVariants/VectorEstimator_v2_L256_int6.onnx");

    // A damaged fixed model: corruptedModel, and no model of that load is kept.
    supertonic3test::writeText(repoFolder() / "Vocoder.onnx", "not a model");
    Supertonic3ModelStore damaged(models, ComputeUnits::cpuOnly, VE::fp16Dynamic());
    const auto corrupted = errorOf([&] { damaged.loadIfNeeded(); });
    EXPECT_EQ(corrupted.errorCase(), Case::corruptedModel);
    // Comparing rfind(prefix, 0) with 0 tests that the message starts with the prefix; the text
    // after the bracket comes from the model loader and is left open.
    EXPECT_EQ(std::string(corrupted.what()).rfind("Supertonic3 model appears corrupted: Vocoder.onnx (", 0), 0u);
    // The encoder file itself is sound, so this error shows that a failed load leaves none of its
    // models behind.
    EXPECT_EQ(errorOf([&] { damaged.textEncoder(); }).errorCase(), Case::notInitialized);
    fs::remove(repoFolder() / "Vocoder.onnx");
    // A directory passes a mere existence check, so the failure comes from opening it and is
    // reported as corruption, not as a missing file. The same store is used again, which shows
    // that a load can be retried after a failure.
    fs::create_directories(repoFolder() / "Vocoder.onnx");  // present for the cache test, not a file
    EXPECT_EQ(errorOf([&] { damaged.loadIfNeeded(); }).errorCase(), Case::corruptedModel);
}

TEST_F(Supertonic3HubTest, DownloadsTheVariantSet) {
    publishRepo();
    dltest::LogCapture logs;
    const auto folder = Supertonic3ResourceDownloader::ensureModels(models, std::string("ane-int6"));
    EXPECT_EQ(folder, repoFolder());
    EXPECT_TRUE(logs.contains("Downloading Supertonic-3 CoreML assets from HuggingFace\u2026"));
    for (const char* name : {"TextEncoder_v2.onnx", "DurationPredictor_v2.onnx", "Vocoder.onnx", "tts.json",
                             "unicode_indexer.json", "VectorEstimatorVariants/VectorEstimator_v2_L512_int6.onnx"}) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    }
    // Files of other variants and the voices are left out of the download; voices are fetched
    // singly on request.
    EXPECT_FALSE(fs::exists(folder / "VectorEstimator_v2.onnx"));
    EXPECT_FALSE(fs::exists(folder / "VectorEstimatorVariants/VectorEstimator_v2_int8.onnx"));
    EXPECT_FALSE(fs::exists(folder / "voice_styles"));

    // Now complete for the variant: no request.
    const auto requests = hub.requests().size();
    Supertonic3ResourceDownloader::ensureModels(models, std::string("ane-int6"));
    EXPECT_EQ(hub.requests().size(), requests);
    // No variant, and an unknown one, want the default estimator.
    for (const std::optional<std::string>& variant : {std::optional<std::string>{}, std::optional<std::string>{"foo"}}) {
        // Deleting the file first makes its presence afterwards proof of a new download. In the
        // first round it is not there yet, and remove then just returns false.
        fs::remove(folder / "VectorEstimator_v2.onnx");
        Supertonic3ResourceDownloader::ensureModels(models, variant);
        EXPECT_TRUE(fs::exists(folder / "VectorEstimator_v2.onnx"));
        EXPECT_FALSE(fs::exists(folder / "VectorEstimatorVariants/VectorEstimator_v2_int8.onnx"));
    }
    Supertonic3ResourceDownloader::ensureModels(models, std::string("dyn-int8"));
    EXPECT_TRUE(fs::exists(folder / "VectorEstimatorVariants/VectorEstimator_v2_int8.onnx"));

    // Offline: downloadFailed wrapping the layer's text.
    fs::remove(folder / "VectorEstimatorVariants/VectorEstimator_v2_int8.onnx");
    DownloadUtils::setOfflineMode(true);
    const auto offline = errorOf([&] { Supertonic3ResourceDownloader::ensureModels(models, std::string("dyn-int8")); });
    EXPECT_EQ(offline.errorCase(), Case::downloadFailed);
    EXPECT_EQ(std::string(offline.what()).rfind("Supertonic3 download failed: ", 0), 0u);
}

TEST_F(Supertonic3HubTest, VoiceStylesComeOneAtATime) {
    publishRepo();
    dltest::LogCapture logs;
    const auto style = Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice::f2, models);
    EXPECT_EQ(style.name, "F2");
    EXPECT_EQ(style.ttlValues.front(), 1.0f);  // the fixture voice's index
    EXPECT_TRUE(logs.contains("Downloading Supertonic-3 voice F2 from HuggingFace\u2026"));
    EXPECT_EQ(requestsFor("voice_styles/F2.json"), 1u);
    // Together with the count above, this shows that F2.json was the sole file fetched, without
    // models or other voices.
    EXPECT_EQ(fileRequests(), 1u);
    EXPECT_FALSE(fs::exists(repoFolder() / "voice_styles/M1.json"));

    const auto again = Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::f2, models);
    EXPECT_EQ(again, repoFolder() / "voice_styles/F2.json");
    EXPECT_TRUE(logs.contains("Supertonic-3 voice F2 found in cache"));
    // The count is still 1, so the second call was answered from disk.
    EXPECT_EQ(fileRequests(), 1u);
}

TEST_F(Supertonic3HubTest, VoiceStyleMissingAfterDownload) {
    auto files = supertonic3test::fixtureFiles();
    // The hub has the repository but not this voice. The download itself reports nothing, so the
    // downloader has to look for the file afterwards and raise the error itself.
    files.erase("voice_styles/F2.json");
    publish(supertonic3test::repoId, "main", files);
    const auto missing = errorOf([&] { Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::f2, models); });
    EXPECT_EQ(missing.errorDescription(), "Supertonic3 download failed: voice F2 missing after download");
    DownloadUtils::setOfflineMode(true);
    // M3 was not fetched before, so this call needs the network. The message names the voice ahead
    // of the underlying reason.
    const auto offline = errorOf([&] { Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::m3, models); });
    EXPECT_EQ(std::string(offline.what()).rfind("Supertonic3 download failed: voice M3: ", 0), 0u);
}

TEST_F(Supertonic3HubTest, DefaultModelsFolderIsMadeUnderTheCache) {
    const auto folder = Supertonic3ResourceDownloader::modelsDirectory();
    // SetUp points XDG_CACHE_HOME at scratch/cache, so the default folder lands in the scratch
    // area and not in the user's cache. The call also creates the folder, as the next check shows.
    EXPECT_EQ(folder, scratch / "cache" / "ombrisonic" / "Models");
    EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace ombrisonic
