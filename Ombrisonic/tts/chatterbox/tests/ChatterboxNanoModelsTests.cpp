/*
 * Checks loading of the nano model set for both output capacities, along with the size checks on
 * its tables, voice and vocabulary. The helpers generate a full set of files with adjustable
 * sizes, so a test can go one step past a limit and read the resulting message through
 * loadFailure. Tests write files locally, publish them on the local hub or do both, and then load.
 * Offline mode is used to make a bad file fatal, since an online load would fetch it again.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxNanoModels.h"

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

namespace chatterbox_nano_models_tests {

namespace fs = std::filesystem;
namespace CN = ombrisonic::ModelNames::ChatterboxNano;
using ombrisonic::ChatterboxError;
using ombrisonic::ChatterboxGeometry;
using ombrisonic::ChatterboxNanoModels;
using ombrisonic::ChatterboxNanoOutputCapacity;
using ombrisonic::Repo;
using tvtest::SafetensorsWriter;

constexpr std::int64_t kHidden = 8;

std::string asString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// 50276 rows is the size the loader accepts. Passing 50275 gives a well-formed file that fails
// only the dimension check.
std::string nanoTables(std::int64_t textRows = 50276) {
    SafetensorsWriter writer;
    writer.f16("text_emb", {textRows, kHidden}, std::vector<float>(static_cast<std::size_t>(textRows * kHidden), 0.5F))
        .f16("speech_emb", {6563, kHidden}, std::vector<float>(6563 * kHidden, 0.25F));
    return asString(writer.bytes());
}

// tokens and rows are separate arguments, so the caller has to keep two rows for each token, as in
// 500 and 1000.
std::string nanoVoice(std::int64_t tokens, std::int64_t rows) {
    SafetensorsWriter writer;
    writer.f32("t3_cond_emb", {1, 10, kHidden}, std::vector<float>(10 * kHidden, 0.1F))
        .f32("prompt_feat", {1, rows, 80}, std::vector<float>(static_cast<std::size_t>(rows * 80), 0.2F))
        .i32("prompt_token", {1, tokens}, std::vector<std::int32_t>(static_cast<std::size_t>(tokens), 7))
        .f32("embedding", {192}, std::vector<float>(192, 0.3F));
    return asString(writer.bytes());
}

std::string fixtureModel(const std::string& name) {
    return dltest::readFile(tvtest::fixturePath("tts/chatterbox/nano/" + name));
}

// The merge "a b" joins the two letters into "ab", id 5, and "[x]" is an added token with id 6, so
// "ab[x]" encodes to 5, 6. The vocabulary can be replaced to test its id range.
std::map<std::string, std::string> nanoFiles(const std::string& vocab = R"({"a":3,"b":4,"ab":5})") {
    return {{CN::prefillFile, fixtureModel(CN::prefillFile)},
            {CN::decodeFile, fixtureModel(CN::decodeFile)},
            {CN::flowFile, fixtureModel(CN::flowFile)},
            {CN::vocoderFile, fixtureModel(CN::vocoderFile)},
            {CN::flowFileExtended, fixtureModel(CN::flowFileExtended)},
            {CN::vocoderFileExtended, fixtureModel(CN::vocoderFileExtended)},
            {CN::tablesFile, nanoTables()},
            {CN::defaultVoiceFile, nanoVoice(500, 1000)},
            {CN::vocabFile, vocab},
            {CN::mergesFile, "#version: 0.2\na b\n"},
            {CN::addedTokensFile, R"({"[x]":6})"}};
}

class ChatterboxNanoModelsHubTest : public dltest::HubTest {
protected:
    fs::path folder() const { return models / "chatterbox-nano"; }
    // The map is taken by value, so erasing names leaves the caller's map whole. Names in without
    // are just not written: a copy already in the folder stays there.
    void writeLocal(std::map<std::string, std::string> files, const std::vector<std::string>& without = {}) {
        for (const auto& name : without) files.erase(name);
        for (const auto& [name, bytes] : files) dltest::writeFile(folder() / name, bytes);
    }
    ChatterboxNanoModels load(ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard) {
        return ChatterboxNanoModels::load(models, capacity, {}, {}, ChatterboxGeometry{kHidden, 2, 1, 2});
    }
    // Turns a load into one string that a test can compare: the payload of a ChatterboxError, or
    // "loaded". Another kind of exception passes through and fails the test.
    std::string loadFailure() {
        try {
            load();
        } catch (const ChatterboxError& error) {
            return error.payload();
        }
        return "loaded";
    }
};

TEST_F(ChatterboxNanoModelsHubTest, StandardLoadsFromCacheExtendedNeedsItsBundles) {
    // Standard capacity must load without the two extended files, so their absence may not count
    // as an incomplete cache.
    writeLocal(nanoFiles(), {CN::flowFileExtended, CN::vocoderFileExtended});
    dltest::LogCapture logs;
    const auto loaded = load();
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_TRUE(logs.contains("Chatterbox Nano assets found in cache at " + folder().string()));
    EXPECT_EQ(loaded.capacity, ChatterboxNanoOutputCapacity::standard);
    EXPECT_EQ(loaded.assets.tokenizer->encode("ab[x]"), (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(loaded.assets.tables->speechEmb.rows, 6563);

    // The folder still lacks the extended files, so the same cache that was complete for standard
    // now leads to a download.
    publish(Repo::chatterboxNano.remotePath(), "main", nanoFiles());
    const auto extended = load(ChatterboxNanoOutputCapacity::extended);
    EXPECT_TRUE(logs.contains("Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026"));
    EXPECT_TRUE(fs::exists(folder() / CN::flowFileExtended));
    EXPECT_EQ(extended.capacity, ChatterboxNanoOutputCapacity::extended);
}

TEST_F(ChatterboxNanoModelsHubTest, MissingMergesIsFetchedAlone) {
    publish(Repo::chatterboxNano.remotePath(), "main", nanoFiles());
    writeLocal(nanoFiles(), {CN::mergesFile});
    const auto loaded = load();
    EXPECT_TRUE(fs::exists(folder() / CN::mergesFile));
    // Each comparison adds 0 or 1. The vocabulary is already on disk, so a request for it would
    // mean that the whole auxiliary set was fetched instead of the one missing file.
    std::size_t auxFetches = 0;
    for (const auto& request : hub.requests()) auxFetches += request.target.find("/tokenizer/vocab.json") != std::string::npos;
    EXPECT_EQ(auxFetches, 0U);
}

TEST_F(ChatterboxNanoModelsHubTest, ShortTextTableIsRefetchedOnlineAndFatalOffline) {
    auto local = nanoFiles();
    local[CN::tablesFile] = nanoTables(50275);
    writeLocal(local);
    // The offline load runs first, while the short table is on disk. An online load would replace
    // it and leave nothing to refuse.
    ombrisonic::DownloadUtils::setOfflineMode(true);
    dltest::LogCapture logs;
    EXPECT_EQ(loadFailure(), "tables dimensions mismatch");
    EXPECT_TRUE(logs.contains("Offline mode: aux assets failed to load and re-fetch blocked. Chatterbox asset is "
                              "malformed: tables dimensions mismatch"));
    ombrisonic::DownloadUtils::setOfflineMode(false);

    // The short table is still in the folder, so this load has to notice it, fetch the published
    // one and succeed.
    publish(Repo::chatterboxNano.remotePath(), "main", nanoFiles());
    EXPECT_EQ(loadFailure(), "loaded");
    // The capture covers both loads, but the offline one logs a different line, so just the online
    // refetch is counted.
    EXPECT_EQ(logs.countStartingWith("Aux assets failed to load ("), 1U);
    EXPECT_EQ(dltest::readFile(folder() / CN::tablesFile), nanoTables());
}

TEST_F(ChatterboxNanoModelsHubTest, VoiceAndVocabularyChecks) {
    auto local = nanoFiles();
    // Still two rows per token, so it is the size that is refused: 501 tokens is one more than the
    // 500 that load.
    local[CN::defaultVoiceFile] = nanoVoice(501, 1002);
    writeLocal(local);
    ombrisonic::DownloadUtils::setOfflineMode(true);
    EXPECT_EQ(loadFailure(), "voice dimensions mismatch");
    // This rewrites every file, including a valid voice, so the vocabulary is the only fault left.
    // Id 50276 is one past the last row of the text table, 50275.
    writeLocal(nanoFiles(R"({"a":50276})"));
    EXPECT_EQ(loadFailure(), "vocab id 50276 for 'a' outside 0..<50276");
}

TEST_F(ChatterboxNanoModelsHubTest, NotFoundAuxFileWritesNothing) {
    try {
        ChatterboxNanoModels::fetchAuxFiles(folder());
        FAIL() << "fetched";
    } catch (const ombrisonic::AssetDownloader::Error& error) {
        EXPECT_STREQ(error.what(), "Unexpected response (status 404) while downloading chatterbox-nano "
                                   "tables/tables.safetensors");
    }
    // The failed response must not leave a file behind, because a later load could take it for a
    // cached asset.
    EXPECT_FALSE(fs::exists(folder() / CN::tablesFile));
}

}  // namespace chatterbox_nano_models_tests
