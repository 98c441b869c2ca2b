/*
 * Exercises the store that finds, downloads, loads and releases the model set, its vocabulary and
 * the separate G2P. Sets are either installed in the models folder or published on the test hub,
 * and the request list and captured log then show which way a load went. The accessors for models
 * and vocabulary throw until a load has succeeded for that part, and unload returns them to that
 * state.
 */
#include "ombrisonic/tts/morvane/MorvaneModelStore.h"

#include "platform/ml/Model.h"

#include "LogCapture.h"
#include "MorvaneFixture.h"

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;

// Adds nothing to the hub fixture; the separate type gives these tests their own suite name.
class MorvaneModelStoreTest : public morvanetest::MorvaneHubTest {};

TEST_F(MorvaneModelStoreTest, GpuComputeUnitsAreRefusedBeforeAnyFileButTheG2PStillLoadsOnTheCpu) {
    // Only the G2P is installed. A store that looked for the int8 set before checking its compute
    // units would leave a request or a folder behind, and the last two checks look for both.
    install("v1.3/g2p");
    for (const auto units : {ComputeUnits::all, ComputeUnits::cpuAndGPU}) {
        MorvaneModelStore store(MorvaneVersion::v13, MorvaneVariant::int8, models, units);
        const auto text = morvanetest::errorTextOf([&] { store.loadIfNeeded(); });
        EXPECT_NE(text.find("compute units " + std::string(platform::ml::computeUnitsName(units)) + ":"),
                  std::string::npos)
            << text;
        // The same store is used after its refusal: the G2P does not depend on the refused setting
        // and is pinned to the CPU whatever units the store was given.
        store.loadG2PIfNeeded();
        ASSERT_TRUE(store.g2p());
        EXPECT_EQ(store.g2p()->model()->configuration().computeUnits, ComputeUnits::cpuOnly);
    }
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_FALSE(fs::exists(folder("v1.3/int8")));
}

TEST_F(MorvaneModelStoreTest, CompleteFolderLoadsWithoutDownloadAndReloadsAfterUnload) {
    install("v1.2/fp32");
    MorvaneModelStore store(MorvaneVersion::v12, MorvaneVariant::fp32, models, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(morvanetest::errorCaseOf([&] { store.models(); }), MorvaneError::Case::notInitialized);
    // Capture has to begin before the load, or the message naming folder and compute units would
    // be missed.
    dltest::LogCapture logs;
    store.loadIfNeeded();
    EXPECT_EQ(logs.countStartingWith("Downloading "), 0U);
    EXPECT_TRUE(logs.contains("Morvane 1.2 fp32 loaded from " + folder("v1.2/fp32").string() +
                              " (cpuAndNeuralEngine)"));
    // Kept for two comparisons: a second loadIfNeeded must return the same model, while a load
    // after unload must create a new one.
    const auto first = store.models().text;
    store.loadIfNeeded();
    EXPECT_EQ(store.models().text, first);
    EXPECT_EQ(store.vocabulary()->map.at("a"), 1);
    store.unload();
    EXPECT_EQ(morvanetest::errorCaseOf([&] { store.vocabulary(); }), MorvaneError::Case::notInitialized);
    store.loadIfNeeded();
    EXPECT_NE(store.models().text, first);
    EXPECT_TRUE(hub.requests().empty());
    // With an explicit models folder the default cache location is never created.
    EXPECT_FALSE(fs::exists(scratch / "cache"));
}

TEST_F(MorvaneModelStoreTest, MissingVocabularyFetchesTheRepositorySubfolder) {
    install("v1.3/int8");
    // One absent file is enough to make the folder incomplete and start a download of that set.
    fs::remove(folder("v1.3/int8") / "vocab.json");
    publishSets({"v1.3/int8", "v1.3/g2p"});
    MorvaneModelStore store(MorvaneVersion::v13, MorvaneVariant::int8, models, ComputeUnits::cpuOnly);
    dltest::LogCapture logs;
    store.loadIfNeeded();
    EXPECT_TRUE(logs.contains("Downloading morvane-8m-coreml/v1.3/int8 from HuggingFace\u2026"));
    EXPECT_TRUE(fs::exists(folder("v1.3/int8") / "vocab.json"));
    EXPECT_GT(fileRequests(), 0U);
    // The G2P was published but not installed, so this call fetches it on its own; loading the
    // int8 set did not need it.
    store.loadG2PIfNeeded();
    EXPECT_TRUE(fs::exists(folder("v1.3/g2p") / "morvane_g2p.json"));
    EXPECT_EQ(store.g2p()->phonemize("la casa", MorvaneLanguage::spanish), "la \u02C8kaza");
}

TEST_F(MorvaneModelStoreTest, FailuresNameTheirFiles) {
    MorvaneModelStore store(MorvaneVersion::v10, MorvaneVariant::int8, models, ComputeUnits::cpuOnly);
    // Nothing is installed or published at this point, so the load can only end as a failed
    // download.
    EXPECT_EQ(morvanetest::errorCaseOf([&] { store.loadIfNeeded(); }), MorvaneError::Case::downloadFailed);

    install("int8");
    // Valid JSON of the wrong kind: an array where a symbol map is needed. rfind with position 0
    // tests for a prefix, which leaves the detail after it free.
    dltest::writeFile(folder("int8") / "vocab.json", "[1, 2]");
    EXPECT_EQ(morvanetest::errorTextOf([&] { store.loadIfNeeded(); }).rfind("Morvane model file not found: vocab.json: ", 0),
              0U);
    // The models loaded before the failure stay.
    EXPECT_NO_THROW(store.models());
    EXPECT_EQ(morvanetest::errorCaseOf([&] { store.vocabulary(); }), MorvaneError::Case::notInitialized);

    dltest::writeFile(folder("int8") / "MorvaneText.onnx", "not a model");
    // The models from the previous attempt are still held, so they must be dropped for the damaged
    // file to be read.
    store.unload();
    EXPECT_EQ(morvanetest::errorTextOf([&] { store.loadIfNeeded(); }).rfind("Morvane model MorvaneText.onnx failed to load: ", 0),
              0U);

    install("v1.3/g2p");
    // JSON that breaks off counts as a corrupted model here, unlike the vocabulary, and leaves no
    // G2P behind.
    dltest::writeFile(folder("v1.3/g2p") / "morvane_g2p.json", "{\"vocab\": ");
    EXPECT_EQ(morvanetest::errorCaseOf([&] { store.loadG2PIfNeeded(); }), MorvaneError::Case::corruptedModel);
    EXPECT_FALSE(store.g2p());
}

// Truncated and byte-flipped vocabularies load or fail as a missing vocabulary.
TEST_F(MorvaneModelStoreTest, DamagedVocabularyNeverCrashes) {
    install("int8");
    const auto bytes = dltest::readFile(folder("int8") / "vocab.json");
    MorvaneModelStore store(MorvaneVersion::v10, MorvaneVariant::int8, models, ComputeUnits::cpuOnly);
    // Each attempt unloads first so that the new bytes are really read. Loading may succeed, since
    // some changes leave a usable vocabulary, but an exception of another type escapes and fails
    // the test.
    const auto attempt = [&](const std::string& damaged) {
        dltest::writeFile(folder("int8") / "vocab.json", damaged);
        store.unload();
        try {
            store.loadIfNeeded();
        } catch (const MorvaneError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Morvane model file not found: vocab.json: ", 0), 0U) << e.what();
        }
    };
    // Steps of 41 and 37 bytes sample the file instead of trying each position. The first cut, at
    // 0, leaves an empty file.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 41) attempt(bytes.substr(0, cut));
    for (std::size_t i = 0; i < bytes.size(); i += 37) {
        auto flipped = bytes;
        // XOR with a non-zero mask changes the byte whatever its value was.
        flipped[i] = static_cast<char>(flipped[i] ^ 0xA5);
        attempt(flipped);
    }
    // A damaged vocabulary is still a present file, so it must not start a download.
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(MorvaneModelStoreTest, DefaultDirectoryIsTheCacheModelsFolder) {
    // The folder must exist once this call returns, so the check for it has to follow.
    EXPECT_EQ(MorvaneModelStore::defaultModelsDirectory(), scratch / "cache" / "ombrisonic" / "Models");
    EXPECT_TRUE(fs::is_directory(scratch / "cache" / "ombrisonic" / "Models"));
}

}  // namespace
}  // namespace ombrisonic
