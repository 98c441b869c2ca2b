/*
 * Checks how the model set is found, completed and opened, against a local cache folder and a test
 * hub. writeLocal fills the cache, leaving out chosen files, publish sets what the hub offers, and
 * load then runs with the small geometry of the fixture. The recorded requests show which files
 * were fetched, and the error cases check the type or text of the exception.
 */
#include "ombrisonic/tts/neutts/NeuTtsModels.h"

#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/foundation/ModelRegistry.h"
#include "ombrisonic/foundation/Repo.h"

#include "HubFixture.h"
#include "LogCapture.h"
#include "NeuTtsFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace neutts_models_tests {

namespace fs = std::filesystem;
namespace NN = ombrisonic::ModelNames::NeuTts;
using ombrisonic::NeuTtsGeometry;
using ombrisonic::NeuTtsModels;
using ombrisonic::Repo;

// The keys are paths relative to the repository, so the same map serves for publishing on the hub
// and for filling the cache.
std::map<std::string, std::string> repoFiles() {
    std::map<std::string, std::string> files;
    for (const char* name : {NN::prefillFile, NN::decodeFile, NN::codecFile, NN::tokenizerFile, "samples/emily.json",
                             "samples/paul.json", "samples/sophie.json", "samples/steven.json"}) {
        files[name] = dltest::readFile(ombrisonic::neutts_test::repoFixture() / name);
    }
    return files;
}

class NeuTtsModelsHubTest : public dltest::HubTest {
protected:
    fs::path folder() const { return models / "neutts-2e"; }
    // Names in without must equal the map's keys, folder included; erase ignores a name it does
    // not find, and the cache would then be complete.
    void writeLocal(const std::vector<std::string>& without = {}) {
        auto files = repoFiles();
        for (const auto& name : without) files.erase(name);
        for (const auto& [name, bytes] : files) dltest::writeFile(folder() / name, bytes);
    }
    NeuTtsModels load(const ombrisonic::ProgressHandler& progress = {}) {
        return NeuTtsModels::load(models, progress, {}, NeuTtsGeometry{2, 1, 2});
    }
    std::size_t sampleRequests(const std::string& name) const {
        std::size_t count = 0;
        // The comparison adds 1 for each request whose target contains the sample's path, so
        // requests for model files or listings are not counted.
        for (const auto& r : hub.requests()) count += r.target.find("/resolve/main/samples/" + name) != std::string::npos;
        return count;
    }
};

// Nothing is published here, so the load can only succeed from the local folder.
TEST_F(NeuTtsModelsHubTest, ACompleteCacheLoadsWithoutRequests) {
    writeLocal();
    dltest::LogCapture logs;
    bool progressCalled = false;
    const auto loaded = load([&](const auto&) { progressCalled = true; });
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_FALSE(progressCalled);
    EXPECT_TRUE(logs.contains("NeuTTS-2E assets found in cache at " + folder().string()));
    EXPECT_EQ(loaded.repoDir, folder());
    EXPECT_EQ(loaded.tokenizer->tokenId("<|speech_0|>"), 400);
}

// The hub offers every file and only one is missing locally, so a request for another sample would
// mean that cached files are fetched again.
TEST_F(NeuTtsModelsHubTest, OnlyTheMissingSampleIsFetched) {
    publish(Repo::neuTts.remotePath(), "main", repoFiles());
    writeLocal({"samples/paul.json"});
    dltest::LogCapture logs;
    load();
    EXPECT_TRUE(logs.contains("Downloading NeuTTS-2E CoreML assets from HuggingFace\u2026"));
    EXPECT_EQ(dltest::readFile(folder() / "samples/paul.json"), repoFiles()["samples/paul.json"]);
    EXPECT_EQ(sampleRequests("paul.json"), 1U);
    EXPECT_EQ(sampleRequests("emily.json") + sampleRequests("sophie.json") + sampleRequests("steven.json"), 0U);
}

// The sample is missing both locally and on the hub. The error has to name the file along with the
// status.
TEST_F(NeuTtsModelsHubTest, AMissingSampleOnTheHubFailsWithItsStatus) {
    auto files = repoFiles();
    files.erase("samples/paul.json");
    publish(Repo::neuTts.remotePath(), "main", files);
    writeLocal({"samples/paul.json"});
    try {
        load();
        ADD_FAILURE();
    } catch (const ombrisonic::AssetDownloader::Error& error) {
        EXPECT_STREQ(error.what(), "Unexpected response (status 404) while downloading neutts samples/paul.json");
    }
}

// The space makes the host invalid. Nothing was written to the folder, so the samples have to be
// fetched and the bad address is used; the message must show it in full.
TEST_F(NeuTtsModelsHubTest, AnUnusableBaseUrlFailsWithTheWholeText) {
    ombrisonic::ScopedEnvironment bad{{{"REGISTRY_URL", "http://bad host"}}};
    try {
        NeuTtsModels::ensureSpeakerSamples(folder());
        ADD_FAILURE();
    } catch (const ombrisonic::ModelRegistry::Error& error) {
        EXPECT_NE(std::string(error.what()).find("http://bad host/"), std::string::npos) << error.what();
    }
}

// "[1]" is valid JSON with the wrong root, so the error comes from the tokenizer's own check and
// not from the parser. The file exists, so the cache still counts as complete.
TEST_F(NeuTtsModelsHubTest, ACorruptTokenizerFailsWithTheTokenizersError) {
    writeLocal();
    dltest::writeFile(folder() / NN::tokenizerFile, "[1]");
    EXPECT_THROW(load(), ombrisonic::NeuTtsBpeTokenizer::TokenizerError);
}

}  // namespace neutts_models_tests
