/*
 * Tests the model store against a fake hub that serves small fixture models and counts requests,
 * so caching shows up as request counts. The first fixture publishes a whole English folder and
 * follows the store from loading through vocoder choice, repair of a damaged file, cleanup and
 * synthesis. The second serves just the lexicon and dictionary files that the language front ends
 * fetch, without loading stage models. loadIfNeeded() has to run before models, vocabulary or
 * voices are asked for, and cleanup() returns the store to that unloaded state.
 */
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

// Integer division gives each value its row number: elements 0 to 255 hold 0, elements 256 to 511
// hold 1. A test can then tell from one value which row a slice came from.
std::string rowMarkedPackBytes() {
    std::vector<float> values(KokoroAneVoicePack::elementCount);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i / 256);
    const auto bytes = KokoroAneVoicePack(values).binaryData();
    return std::string(bytes.begin(), bytes.end());
}

class KokoroAneModelStoreTest : public dltest::HubTest {
protected:
    // The base set-up runs first because publishing relies on the hub it prepares. The fixture
    // files are flat on disk and get the "ANE/" prefix that the repository layout uses.
    void SetUp() override {
        dltest::HubTest::SetUp();
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("tts/kokoro"))) {
            files["ANE/" + entry.path().filename().string()] = dltest::readFile(entry.path());
        }
        // Assigned after the loop, so the row-marked table wins over a fixture file of the same
        // name.
        files["ANE/af_heart.bin"] = rowMarkedPackBytes();
        publish(storeRepoId, "main", files);
    }
    // Counts hub requests for one file of the folder. A count of 1 after several calls proves that
    // the later ones were answered locally.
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

// Two threads race into loadIfNeeded(). Whichever arrives second must wait for the first one's
// work instead of repeating it, which the single fetch per file and the single log line show.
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
    // Slices count from one symbol, rows from zero: length 3 picks row 2, whose values are all 2.
    EXPECT_EQ(store->voicePack("af_heart").slice(3).styleS[0], 2.0f);
    // The request total is taken after the voice pack was read, so the comparison covers the
    // repeated load alone.
    const auto requests = hub.requests().size();
    store->loadIfNeeded();
    EXPECT_EQ(hub.requests().size(), requests);
}

// With automatic precision and the default units, 639 frames still use the float16 model and 640
// already use float32. The last precision is remembered per pass, so it changes once a long pass
// has run.
TEST_F(KokoroAneModelStoreTest, VocoderPerPass) {
    auto store = makeStore();
    store->loadIfNeeded();
    const auto fp16 = store->vocoderModel(639);
    EXPECT_EQ(store->lastVocoderPrecision(), KokoroAneVocoderPrecision(KokoroAneVocoderPrecision::Case::float16));
    EXPECT_EQ(fp16->path().filename(), "KokoroVocoder.onnx");

    // Two long passes at once: one float32 load, one model.
    std::shared_ptr<platform::ml::Model> a;
    std::shared_ptr<platform::ml::Model> b;
    // Both passes need the float32 model before it has been loaded. Comparing the pointers shows
    // that they received the same object, not two loads of one file.
    std::thread other([&] { a = store->vocoderModel(700); });
    b = store->vocoderModel(640);
    other.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->path().filename(), "KokoroVocoder_v2.onnx");
    EXPECT_EQ(store->lastVocoderPrecision(), KokoroAneVocoderPrecision(KokoroAneVocoderPrecision::Case::float32));

    // Without the Neural Engine the frame count makes no difference: even 5,000 frames stay on the
    // float16 model.
    auto gpuStore = makeStore(KokoroAneComputeUnits::cpuAndGpu());
    gpuStore->loadIfNeeded();
    EXPECT_EQ(gpuStore->vocoderModel(5000)->path().filename(), "KokoroVocoder.onnx");
}

TEST_F(KokoroAneModelStoreTest, DamagedFloat32VocoderIsFetchedAgainOnce) {
    dltest::LogCapture logs;
    auto store = makeStore();
    store->loadIfNeeded();
    // Overwriting the file after loadIfNeeded() still has an effect because the float32 vocoder is
    // loaded at the first long pass, not with the other stages.
    dltest::writeFile(repo() / "KokoroVocoder_v2.onnx", "damaged");
    const auto model = store->vocoderModel(700);
    EXPECT_EQ(model->path().filename(), "KokoroVocoder_v2.onnx");
    // One request comes from the initial download and one from the repair.
    EXPECT_EQ(fetched("KokoroVocoder_v2.onnx"), 2u);
    EXPECT_EQ(logs.countStartingWith("KokoroVocoder_v2.onnx failed to load ("), 1u);
}

// Places cleanup() in the middle of a float32 repair. The pass waiting for that model must end
// with the not-loaded error rather than receive a model belonging to the discarded state.
TEST_F(KokoroAneModelStoreTest, CleanupDuringTheFloat32LoadFailsTheWaitingPass) {
    dltest::LogCapture logs;
    auto store = makeStore();
    store->loadIfNeeded();
    // A damaged file sends the loader to the hub, which answers slowly.
    auto slow = dltest::FakeFile::of(dltest::readFile(tvtest::fixturePath("tts/kokoro/KokoroVocoder_v2.onnx")));
    // Sending 64 bytes every 20 ms stretches the second download, leaving time for cleanup() to
    // arrive while it is under way. The slow file is served after the first load, so that load
    // stays quick.
    slow.chunkSize = 64;
    slow.chunkDelay = std::chrono::milliseconds(20);
    hub.serveFile(storeRepoId, "main", "ANE/KokoroVocoder_v2.onnx", slow);
    dltest::writeFile(repo() / "KokoroVocoder_v2.onnx", "damaged");
    std::string message;
    // The error is caught inside the thread, since an exception leaving a thread function would
    // end the process. The message is read after join(), so the two threads never touch it at
    // once; if the pass succeeded, it would stay empty and fail the comparison.
    std::thread pass([&] {
        try {
            store->vocoderModel(700);
        } catch (const KokoroAneError& e) {
            message = e.what();
        }
    });
    // The log line marks the moment when the damaged file has been rejected. Calling cleanup()
    // earlier could hit the store before the loader had started.
    while (logs.countStartingWith("KokoroVocoder_v2.onnx failed to load (") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    store->cleanup();
    pass.join();
    EXPECT_EQ(message, "KokoroAne model 'KokoroVocoder_v2.onnx' not loaded. Call initialize() first.");
    // A new load starts a fresh float32 loader.
    store->loadIfNeeded();
    EXPECT_EQ(store->vocoderModel(700)->path().filename(), "KokoroVocoder_v2.onnx");
}

// The not-loaded errors must be the same before the first load and after cleanup(), apart from the
// name of what was asked for. Loading again afterwards shows that cleanup is not final.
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
    // The static loader needs no store; a file absent from the repository folder gives the same
    // error as an unloaded model.
    expectNotLoaded([&] { KokoroAneModelStore::loadStageModel("Nothing.onnx", repo(), {}); }, "Nothing.onnx");
}

// Runs the real synthesizer on the store's own models, so vocabulary, voice slice and stage models
// have to fit together.
TEST_F(KokoroAneModelStoreTest, SynthesizesThroughTheStore) {
    auto store = makeStore();
    store->loadIfNeeded();
    const auto vocab = store->vocabulary();
    const auto ids = vocab.encode("ab");
    const auto style = store->voicePack("af_heart").slice(2);
    const auto result = KokoroAneSynthesizer::synthesize(ids, style.styleS, style.styleTimbre, 1.0f, *store);
    // Ids 0, 43, 44, 0: 1 + 4 + 1 + 1 frames.
    EXPECT_EQ(result.acousticFrames, 7);
    // Each frame spans 600 samples, and its first few carry codes: offset 2 is the voice value,
    // offset 1 the aligned id. Frame 0 is the pad, frames 1 to 4 belong to id 43 and frame 5 to id
    // 44.
    EXPECT_EQ(result.samples[600 * 1 + 2], 1.0f);  // voice row 1 for two symbols
    EXPECT_EQ(result.samples[600 * 5 + 1], 44.0f);
}

}  // namespace
}  // namespace ombrisonic

namespace ombrisonic {
namespace {

// Nothing is published up front. Each test serves the files it needs, so a request for anything
// else would not find a file.
class KokoroAneFrontEndLoaderTest : public dltest::HubTest {
protected:
    std::unique_ptr<KokoroAneModelStore> storeFor(KokoroAneVariant variant) {
        return std::make_unique<KokoroAneModelStore>(models, KokoroAneComputeUnits::cpuOnly(), variant);
    }
    std::string lexiconTarget(const std::string& name) {
        return dltest::FakeHub::resolveTarget("Glimmerstrands/kokoro-82m-coreml", "main", name);
    }
};

TEST_F(KokoroAneFrontEndLoaderTest, SpanishLexiconRetriesAfterFiveMinutes) {
    dltest::LogCapture logs;
    auto store = storeFor(KokoroAneVariant::Case::english);  // not limited to the Spanish variant
    // The lambda captures now by reference, so adding to it moves the store's clock without any
    // real waiting.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    store->setRetryClock([&] { return now; });
    // Answers are used in order: the first request gets the 404, the second the lexicon. A failure
    // yields an empty lexicon instead of an exception, and that result holds for 300 seconds: at
    // 299 there is still one request, at 300 the second goes out.
    hub.answer(lexiconTarget("es_lexicon_cache.json"),
               {dltest::HubAnswer{404, {}, "missing"}, dltest::HubAnswer{200, {}, R"({"lower": {"yo": ["ʝo"]}})"}});
    EXPECT_TRUE(store->spanishLexicon().lower.empty());
    EXPECT_EQ(logs.countStartingWith("Spanish lexicon unavailable ("), 1u);
    now += std::chrono::seconds(299);
    EXPECT_TRUE(store->spanishLexicon().lower.empty());
    EXPECT_EQ(hub.count(lexiconTarget("es_lexicon_cache.json")), 1u);
    now += std::chrono::seconds(1);
    EXPECT_EQ(store->spanishLexicon().lower.size(), 1u);
    EXPECT_TRUE(logs.contains("Loaded Spanish lexicon (1 exceptions)"));
    EXPECT_EQ(hub.count(lexiconTarget("es_lexicon_cache.json")), 2u);
}

TEST_F(KokoroAneFrontEndLoaderTest, JapaneseAndFrenchFrontEnds) {
    // The hub keeps these files under "assets", while the store writes them to "g2p", as the path
    // check further down shows.
    for (const std::string name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin", "ja_words.txt"}) {
        hub.serveFile("Glimmerstrands/kokoro-82m-coreml", "main", "ANE-ja/assets/" + name,
                      dltest::FakeFile::of(dltest::readFile(tvtest::fixturePath("g2p/japanese/" + name))));
    }
    auto japanese = storeFor(KokoroAneVariant::Case::japanese);
    // Before any model load: the default repository folder under the models directory.
    const auto g2p = japanese->ensureJapaneseG2P();
    ASSERT_TRUE(g2p);
    EXPECT_EQ(japanese->ensureJapaneseG2P(), g2p);
    EXPECT_TRUE(fs::exists(models / "kokoro-82m-coreml/ANE-ja/g2p/sys.dic"));
    // Repeated calls return the same front end until cleanup() drops it; the next call then builds
    // another object.
    japanese->cleanup();
    EXPECT_NE(japanese->ensureJapaneseG2P(), g2p);

    hub.serveFile("Glimmerstrands/kokoro-82m-coreml", "main", "fr_lexicon_cache.json",
                  dltest::FakeFile::of(R"({"lower": {"chat": ["ʃa"], "eau": ["o"]}})"));
    dltest::LogCapture logs;
    EXPECT_TRUE(storeFor(KokoroAneVariant::Case::french)->ensureFrenchG2P());
    EXPECT_TRUE(logs.contains("Loaded French G2P (2 lexicon entries)"));
    // Each language front end checks the store's variant and refuses a mismatch. This is unlike
    // the Spanish lexicon, which an English store may load.
    const std::pair<std::function<void()>, std::string> refusals[] = {
        {[&] { storeFor(KokoroAneVariant::Case::english)->ensureFrenchG2P(); },
         "KokoroAne input processing failed: French G2P requested on a non-french store"},
        {[&] { storeFor(KokoroAneVariant::Case::french)->ensureJapaneseG2P(); },
         "KokoroAne input processing failed: Japanese G2P requested on a non-japanese store"},
    };
    for (const auto& [action, message] : refusals) {
        try {
            action();
            ADD_FAILURE() << message;
        } catch (const KokoroAneError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
}  // namespace ombrisonic
