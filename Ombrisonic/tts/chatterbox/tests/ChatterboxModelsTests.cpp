/*
 * Checks how the multilingual model set is found, downloaded, repaired and validated, using a
 * local hub in place of the real one. The helpers build a complete repository in memory as a map
 * from relative path to bytes. A test writes that map, or a damaged copy, into the local folder
 * and may publish the full one on the hub, then calls load and looks at the result, the requests
 * and the log. Publishing has to come before a load that is expected to download. All loads go
 * through one tiny geometry that matches the fixture models, except in the last test, which varies
 * it on purpose.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxModels.h"

#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/foundation/Repo.h"
#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include "HubFixture.h"
#include "LogCapture.h"
#include "SafetensorsWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace chatterbox_models_tests {

namespace fs = std::filesystem;
namespace CB = ombrisonic::ModelNames::Chatterbox;
using ombrisonic::ChatterboxError;
using ombrisonic::ChatterboxGeometry;
using ombrisonic::ChatterboxModels;
using ombrisonic::Repo;
using tvtest::SafetensorsWriter;

// Has to equal the width of the fixture models, whose prefill input is [2, 256, 8]. The small
// width also keeps the generated tables short.
constexpr std::int64_t kHidden = 8;

std::string asString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The output is the same on every call, so a test can compare a file on disk with a fresh result
// byte for byte.
std::string tablesBytes() {
    SafetensorsWriter writer;
    writer.f16("text_emb", {2454, kHidden}, std::vector<float>(2454 * kHidden, 0.25F))
        .f16("speech_emb", {8194, kHidden}, std::vector<float>(8194 * kHidden, 0.5F))
        .f16("text_pos_emb", {256, kHidden}, std::vector<float>(256 * kHidden, 1.0F))
        .f16("speech_pos_emb", {1024, kHidden}, std::vector<float>(1024 * kHidden, 2.0F));
    return asString(writer.bytes());
}

// The prompt parts agree with each other: 100 feature rows of 80 values make the 8000 floats, two
// rows for each of the 50 tokens.
std::string voiceBytes() {
    SafetensorsWriter writer;
    writer.f32("t3_cond_emb", {1, 34, kHidden}, std::vector<float>(34 * kHidden, 0.1F))
        .f32("prompt_feat", {1, 100, 80}, std::vector<float>(8000, 0.2F))
        .i32("prompt_token", {1, 50}, std::vector<std::int32_t>(50, 7))
        .f32("embedding", {1, 192}, std::vector<float>(192, 0.3F));
    return asString(writer.bytes());
}

// There are no merges, so "ab" stays two ids. With the language "en" the added token comes first,
// which gives 5, 3, 4.
std::string tokenizerBytes() {
    return R"({"model":{"vocab":{"[UNK]":1,"a":3,"b":4},"merges":[]},"added_tokens":[{"id":5,"content":"[en]"}]})";
}

std::string fixtureModel(const std::string& name) {
    return dltest::readFile(tvtest::fixturePath("tts/chatterbox/multilingual/" + name));
}

// The keys are paths relative to the repository root, so the same map serves for the hub and for
// the local folder.
std::map<std::string, std::string> repositoryFiles() {
    return {{CB::prefillFile, fixtureModel(CB::prefillFile)},
            {CB::decodeFile, fixtureModel(CB::decodeFile)},
            {CB::flowFile, fixtureModel(CB::flowFile)},
            {CB::vocoderFile, fixtureModel(CB::vocoderFile)},
            {CB::tablesFile, tablesBytes()},
            {CB::defaultVoiceFile, voiceBytes()},
            {CB::tokenizerFile, tokenizerBytes()}};
}

class ChatterboxModelsHubTest : public dltest::HubTest {
protected:
    fs::path folder() const { return models / "chatterbox-multilingual"; }
    void writeLocal(const std::map<std::string, std::string>& files) {
        for (const auto& [name, bytes] : files) dltest::writeFile(folder() / name, bytes);
    }
    // The last three numbers have to match the cache shapes in the fixture models. Prefill returns
    // kv_k as [2, 2, 1, 1024, 2], and 2 * 2 * 1 * 1024 * 2 = 8192 values is what {kHidden, 2, 1,
    // 2} asks for.
    ChatterboxModels load() { return ChatterboxModels::load(models, {}, {}, ChatterboxGeometry{kHidden, 2, 1, 2}); }
};

TEST_F(ChatterboxModelsHubTest, CompleteFolderLoadsWithoutTheNetwork) {
    writeLocal(repositoryFiles());
    dltest::LogCapture logs;
    const auto loaded = load();
    // No hub request at all is allowed when every file is present, not even one to look for
    // changes.
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_EQ(logs.countStartingWith("Chatterbox assets found in cache at " + folder().string()), 1U);
    EXPECT_EQ(loaded.repoDir, folder());
    EXPECT_EQ(loaded.assets.tables->textEmb.rows, 2454);
    EXPECT_EQ(loaded.assets.voice->promptTokens.size(), 50U);
    EXPECT_EQ(loaded.assets.tokenizer->encode("ab", "en"), (std::vector<std::int64_t>{5, 3, 4}));
    EXPECT_EQ(loaded.prefill->configuration().computeUnits, platform::ml::ComputeUnits::cpuAndGPU);
}

TEST_F(ChatterboxModelsHubTest, MissingVoiceRunsTheDownloadThenFetchesIt) {
    publish(Repo::chatterbox.remotePath(), "main", repositoryFiles());
    auto local = repositoryFiles();
    // One missing file is enough to make the folder incomplete and start the download.
    local.erase(CB::defaultVoiceFile);
    writeLocal(local);
    dltest::LogCapture logs;
    const auto loaded = load();
    EXPECT_TRUE(logs.contains("Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026"));
    EXPECT_TRUE(fs::exists(folder() / CB::defaultVoiceFile));
    EXPECT_EQ(loaded.assets.voice->embedding.size(), 192U);
}

TEST_F(ChatterboxModelsHubTest, TruncatedTablesAreFetchedAgain) {
    publish(Repo::chatterbox.remotePath(), "main", repositoryFiles());
    auto local = repositoryFiles();
    // Five bytes are fewer than the eight-byte header length that opens a safetensors file, so
    // parsing fails at once. The file still exists, so a check for presence alone would accept it.
    local[CB::tablesFile] = local[CB::tablesFile].substr(0, 5);
    writeLocal(local);
    dltest::LogCapture logs;
    const auto loaded = load();
    EXPECT_EQ(logs.countStartingWith("Aux assets failed to load ("), 1U);
    EXPECT_EQ(loaded.assets.tables->speechPos.rows, 1024);
    // Reading the file back shows that the good copy replaced the damaged one on disk, not just in
    // memory.
    EXPECT_EQ(dltest::readFile(folder() / CB::tablesFile), tablesBytes());
}

TEST_F(ChatterboxModelsHubTest, OfflineModeRefusesTheRefetch) {
    auto local = repositoryFiles();
    local[CB::tablesFile] = local[CB::tablesFile].substr(0, 5);
    writeLocal(local);
    ombrisonic::DownloadUtils::setOfflineMode(true);
    dltest::LogCapture logs;
    try {
        load();
        FAIL() << "loaded";
    } catch (const ChatterboxError& error) {
        // The payload is the cause alone. The log line below puts the description of the error in
        // front of it.
        EXPECT_EQ(error.payload(), "tables.safetensors: truncated header");
    }
    EXPECT_EQ(logs.countStartingWith("Offline mode: aux assets failed to load and re-fetch blocked. Chatterbox asset "
                                     "is malformed: tables.safetensors: truncated header"),
              1U);
    EXPECT_TRUE(hub.requests().empty());
}

// Nothing is published here, so the first auxiliary request fails. The error names the tables
// file, which shows that it is asked for first.
TEST_F(ChatterboxModelsHubTest, AuxFileMissingOnTheHubIsA404) {
    try {
        ChatterboxModels::fetchAuxFiles(folder());
        FAIL() << "fetched";
    } catch (const ombrisonic::AssetDownloader::Error& error) {
        EXPECT_EQ(error.description(), "chatterbox tables/tables.safetensors");
        EXPECT_EQ(error.statusCode(), 404);
    }
}

// Models of another geometry are refused by name before any asset is read.
TEST_F(ChatterboxModelsHubTest, ModelsOfAnotherGeometryAreRefused) {
    writeLocal(repositoryFiles());
    // Each case after the first changes one number of the matching geometry. Prefill must hold 2 *
    // second * third * 1024 * fourth values: a second number of 3 needs 12288 and a third number
    // of 2 needs 16384, but the model has 8192. A second number of 1 passes prefill, since 4096
    // values fit, and then fails at decode, where the state kv_k_1 is one too many. A fourth
    // number of 1 also passes prefill and fails at decode, because the state size must match
    // exactly: 2 * 1 * 1024 * 1 = 2048.
    const struct {
        ChatterboxGeometry geometry;
        std::string message;
    } cases[] = {
        {ChatterboxGeometry{}, "T3-Prefill-T256-M1024-fp16.onnx: input inputs_embeds is float32 [2, 256, 8], "
                               "expected float32 [2, 256, 1024]"},
        {ChatterboxGeometry{kHidden, 3, 1, 2}, "T3-Prefill-T256-M1024-fp16.onnx: output kv_k is float16 "
                                               "[2, 2, 1, 1024, 2], expected at least 12288 values"},
        {ChatterboxGeometry{kHidden, 2, 2, 2}, "T3-Prefill-T256-M1024-fp16.onnx: output kv_k is float16 "
                                               "[2, 2, 1, 1024, 2], expected at least 16384 values"},
        {ChatterboxGeometry{kHidden, 1, 1, 2}, "T3-Decode-M1024-fp16-stateful.onnx: unexpected state kv_k_1"},
        {ChatterboxGeometry{kHidden, 2, 1, 1}, "T3-Decode-M1024-fp16-stateful.onnx: state kv_k_0 is float16 "
                                               "[2, 1, 1024, 2], expected float16 of 2048 values"},
    };
    for (const auto& [geometry, message] : cases) {
        try {
            ChatterboxModels::load(models, {}, {}, geometry);
            // ADD_FAILURE does not leave the test as FAIL would, so the remaining cases still run.
            ADD_FAILURE() << "loaded: " << message;
        } catch (const ChatterboxError& error) {
            EXPECT_EQ(error.code(), ChatterboxError::Code::malformedAsset);
            EXPECT_EQ(error.payload(), message);
        }
    }
}

}  // namespace chatterbox_models_tests
