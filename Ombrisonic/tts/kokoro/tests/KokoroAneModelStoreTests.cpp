#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneModelStore.h"

#include "HubFixture.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
constexpr const char* storeRepoId = "Glimmerstrands/kokoro-82m-coreml";

std::string rowMarkedPackBytes() {
    std::vector<float> values(KokoroAneVoicePack::elementCount);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i / 256);
    const auto bytes = KokoroAneVoicePack(values).binaryData();
    return std::string(bytes.begin(), bytes.end());
}

class KokoroAneModelStoreTest : public dltest::HubTest {
protected:
    void SetUp() override {
        dltest::HubTest::SetUp();
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("tts/kokoro"))) {
            files["ANE/" + entry.path().filename().string()] = dltest::readFile(entry.path());
        }
        files["ANE/af_heart.bin"] = rowMarkedPackBytes();
        publish(storeRepoId, "main", files);
    }
    std::size_t fetched(const std::string& name) {
        return hub.count(dltest::FakeHub::resolveTarget(storeRepoId, "main", "ANE/" + name));
    }
    std::unique_ptr<KokoroAneModelStore> makeStore(
        KokoroAneComputeUnits units = KokoroAneComputeUnits::aneTailGpu(),
        KokoroAneVocoderPrecision precision = KokoroAneVocoderPrecision::Case::automatic) {
        return std::make_unique<KokoroAneModelStore>(models, units, KokoroAneVariant::Case::english,
                                                     KokoroAneVersion::Case::legacy, precision);
    }
    fs::path repo() const { return models / "kokoro-82m-coreml/ANE"; }
};

TEST_F(KokoroAneModelStoreTest, ConcurrentLoadsShareOneDownloadAndLoad) {
    dltest::LogCapture logs;
    auto store = makeStore();
    std::thread other([&] { store->loadIfNeeded(); });
    store->loadIfNeeded();
    other.join();
    EXPECT_TRUE(store->isLoaded());
    EXPECT_EQ(fetched("KokoroAlbert.onnx"), 1u);
    EXPECT_EQ(fetched("KokoroVocoder_v2.onnx"), 1u);  // may be needed on the Neural Engine route
    EXPECT_EQ(logs.countStartingWith("Loading 7 KokoroAne CoreML models from "), 1u);
    EXPECT_EQ(store->vocabulary().map.size(), 14u);
    EXPECT_EQ(store->voicePack("af_heart").slice(3).styleS[0], 2.0f);
    const auto requests = hub.requests().size();
    store->loadIfNeeded();
    EXPECT_EQ(hub.requests().size(), requests);
}

TEST_F(KokoroAneModelStoreTest, VocoderPerPass) {
    auto store = makeStore();
    store->loadIfNeeded();
    const auto fp16 = store->vocoderModel(639);
    EXPECT_EQ(store->lastVocoderPrecision(), KokoroAneVocoderPrecision(KokoroAneVocoderPrecision::Case::float16));
    EXPECT_EQ(fp16->path().filename(), "KokoroVocoder.onnx");

    // Two long passes at once: one float32 load, one model.
    std::shared_ptr<platform::ml::Model> a;
    std::shared_ptr<platform::ml::Model> b;
    std::thread other([&] { a = store->vocoderModel(700); });
    b = store->vocoderModel(640);
    other.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->path().filename(), "KokoroVocoder_v2.onnx");
    EXPECT_EQ(store->lastVocoderPrecision(), KokoroAneVocoderPrecision(KokoroAneVocoderPrecision::Case::float32));

    auto gpuStore = makeStore(KokoroAneComputeUnits::cpuAndGpu());
    gpuStore->loadIfNeeded();
    EXPECT_EQ(gpuStore->vocoderModel(5000)->path().filename(), "KokoroVocoder.onnx");
}

TEST_F(KokoroAneModelStoreTest, DamagedFloat32VocoderIsFetchedAgainOnce) {
    dltest::LogCapture logs;
    auto store = makeStore();
    store->loadIfNeeded();
    dltest::writeFile(repo() / "KokoroVocoder_v2.onnx", "damaged");
    const auto model = store->vocoderModel(700);
    EXPECT_EQ(model->path().filename(), "KokoroVocoder_v2.onnx");
    EXPECT_EQ(fetched("KokoroVocoder_v2.onnx"), 2u);
    EXPECT_EQ(logs.countStartingWith("KokoroVocoder_v2.onnx failed to load ("), 1u);
}

TEST_F(KokoroAneModelStoreTest, CleanupDropsEverything) {
    auto store = makeStore();
    const auto expectNotLoaded = [](const std::function<void()>& action, const std::string& name) {
        try {
            action();
            ADD_FAILURE() << "no error for " << name;
        } catch (const KokoroAneError& e) {
            EXPECT_EQ(e.errorCase(), KokoroAneError::Case::modelNotLoaded);
            EXPECT_EQ(std::string(e.what()), "KokoroAne model '" + name + "' not loaded. Call initialize() first.");
        }
    };
    expectNotLoaded([&] { store->voicePack("af_heart"); }, "voice pack (repo not initialized)");
    expectNotLoaded([&] { store->vocoderModel(700); }, "KokoroVocoder_v2.onnx");
    expectNotLoaded([&] { store->vocabulary(); }, "vocab.json");
    store->loadIfNeeded();
    store->cleanup();
    EXPECT_FALSE(store->isLoaded());
    expectNotLoaded([&] { store->model(KokoroAneStage::Case::tail); }, "KokoroTail_v2.onnx");
    expectNotLoaded([&] { store->voicePack("af_heart"); }, "voice pack (repo not initialized)");
    store->loadIfNeeded();
    EXPECT_TRUE(store->isLoaded());
    expectNotLoaded([&] { KokoroAneModelStore::loadStageModel("Nothing.onnx", repo(), {}); }, "Nothing.onnx");
}

TEST_F(KokoroAneModelStoreTest, SynthesizesThroughTheStore) {
    auto store = makeStore();
    store->loadIfNeeded();
    const auto vocab = store->vocabulary();
    const auto ids = vocab.encode("ab");
    const auto style = store->voicePack("af_heart").slice(2);
    const auto result = KokoroAneSynthesizer::synthesize(ids, style.styleS, style.styleTimbre, 1.0f, *store);
    // Ids 0, 43, 44, 0: 1 + 4 + 1 + 1 frames.
    EXPECT_EQ(result.acousticFrames, 7);
    EXPECT_EQ(result.samples[600 * 1 + 2], 1.0f);  // voice row 1 for two symbols
    EXPECT_EQ(result.samples[600 * 5 + 1], 44.0f);
}

}  // namespace
}  // namespace ombrisonic
