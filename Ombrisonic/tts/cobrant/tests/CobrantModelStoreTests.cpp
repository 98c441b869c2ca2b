/*
 * Tests how a variant's files are found or downloaded and how the store loads them. loadIfNeeded()
 * makes sure the files are there and loads the encoder; each synthesizer bucket is loaded when a
 * frame count first asks for it and kept until unload(). Log lines and the fake hub's request list
 * serve as evidence of what was loaded or fetched. Failures on the way must surface as
 * CobrantError with a fitting case.
 */
#include "ombrisonic/tts/cobrant/CobrantModelStore.h"
#include "platform/ml/Model.h"

#include "CobrantFixture.h"
#include "LogCapture.h"

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using cobranttest::CobrantHubTest;
using platform::ml::ComputeUnits;

TEST_F(CobrantHubTest, CachedVariantLoadsTheEncoderOnly) {
    install("nano", "nano");
    dltest::LogCapture logs;
    const auto folder = CobrantResourceDownloader::ensureModels(CobrantVariant::nano, models);
    EXPECT_EQ(folder, variantFolder("nano"));
    EXPECT_TRUE(logs.contains("Cobrant nano models found in cache at " + folder.string()));

    CobrantModelStore store(CobrantVariant::nano, models, ComputeUnits::cpuOnly);
    // Before the first load the store has no folder to take a bucket from.
    EXPECT_EQ(cobranttest::errorCaseOf([&] { store.synthesizer(10); }), CobrantError::Case::notInitialized);
    store.loadIfNeeded();
    EXPECT_TRUE(logs.contains("Cobrant nano encoder loaded from " + folder.string()));
    EXPECT_EQ(store.encoder()->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(logs.countStartingWith("Cobrant nano synthesizer bucket"), 0u);

    // 300 frames round up to the 384 bucket. Asking for 384 then returns the very same model
    // object, and the log still shows a single load.
    const auto first = store.synthesizer(300);
    EXPECT_EQ(first.bucket, 384);
    EXPECT_EQ(first.model->name(), "synthesizer_f384");
    EXPECT_TRUE(logs.contains("Cobrant nano synthesizer bucket f384 loaded"));
    EXPECT_EQ(store.synthesizer(384).model, first.model);
    EXPECT_EQ(logs.countStartingWith("Cobrant nano synthesizer bucket"), 1u);

    // A second load touches neither disk nor network.
    const auto before = logs.messages().size();
    store.loadIfNeeded();
    EXPECT_EQ(logs.messages().size(), before);
    // An empty request list shows that a complete cached variant never reaches the hub.
    EXPECT_TRUE(hub.requests().empty());

    store.unload();
    // unload() drops the encoder, and only loadIfNeeded() brings it back; buckets still load on
    // demand.
    EXPECT_EQ(cobranttest::errorCaseOf([&] { store.encoder(); }), CobrantError::Case::notInitialized);
    EXPECT_EQ(store.synthesizer(1).bucket, 256);  // loads again from the recorded folder
    // A bucket file gone after the check.
    fs::remove(variantFolder("nano") / "synthesizer_f2048.onnx");
    // 1500 frames need the 2048 bucket, which was not loaded earlier, so the store has to go to
    // disk and finds no file.
    EXPECT_EQ(cobranttest::errorCaseOf([&] { store.synthesizer(1500); }), CobrantError::Case::modelFileNotFound);
}

TEST_F(CobrantHubTest, OneMissingFileBringsTheWholeVariant) {
    install("micro", "micro");
    // A single absent bucket is enough to count the variant as not cached.
    fs::remove(variantFolder("micro") / "synthesizer_f640.onnx");
    publishVariant("micro");
    dltest::LogCapture logs;
    CobrantModelStore store(CobrantVariant::micro, models, ComputeUnits::all);
    store.loadIfNeeded();
    EXPECT_TRUE(logs.contains("Downloading Cobrant micro CoreML models from HuggingFace\u2026"));
    EXPECT_TRUE(fs::exists(variantFolder("micro") / "synthesizer_f640.onnx"));
}

TEST_F(CobrantHubTest, FailuresAreCobrantErrors) {
    try {
        // Nothing is cached or published, so the download must fail. rfind(prefix, 0) == 0 tests
        // only the start of the message, as the rest is the underlying detail.
        CobrantModelStore(CobrantVariant::micro, models, ComputeUnits::all).loadIfNeeded();
        FAIL();
    } catch (const CobrantError& e) {
        EXPECT_EQ(e.errorCase(), CobrantError::Case::downloadFailed);
        EXPECT_EQ(std::string(e.what()).rfind("Cobrant model download failed: ", 0), 0u);
    }
    // Without a directory the cache's "Models" folder is made first.
    const auto defaultModels = scratch / "cache" / "ombrisonic" / "Models";
    // With no directory given, the folder comes from the XDG_CACHE_HOME the fixture set, and it is
    // created even though the download then fails.
    EXPECT_EQ(cobranttest::errorCaseOf([] { CobrantResourceDownloader::ensureModels(CobrantVariant::nano, std::nullopt); }),
              CobrantError::Case::downloadFailed);
    EXPECT_TRUE(fs::is_directory(defaultModels));

    install("micro", "micro");
    // The file exists, so the presence check passes and the damage only shows when the encoder is
    // loaded. The message must name the file.
    dltest::writeFile(variantFolder("micro") / "encoder.onnx", "garbage");
    try {
        CobrantModelStore(CobrantVariant::micro, models, ComputeUnits::all).loadIfNeeded();
        FAIL();
    } catch (const CobrantError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cobrant model encoder.onnx failed to load: ", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace ombrisonic
