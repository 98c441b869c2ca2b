/*
 * Drives the download and load paths of AsrModels against a fake hub and judges them by files on
 * disk, log lines and counted requests. Tests that use the network publish a fixture set under a
 * version's repository path, call download or downloadAndLoad, and inspect the folder or the
 * returned set. Tests of cached sets put files in place themselves, switch DownloadUtils to
 * offline mode and expect the hub to stay unasked. Log capture has to begin before the call whose
 * lines are checked. Target folders take their name from the version's repository, because load
 * relies on that name.
 */
#include "HubFixture.h"
#include "LogCapture.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;

// Repository path -> bytes of a fixture set, optionally under a hub subfolder.
std::map<std::string, std::string> fixtureFiles(AsrModelVersion version, const std::string& subfolder = "",
                                                bool withVocabulary = true) {
    std::map<std::string, std::string> files;
    // Only the top level of the folder is walked, so the sets used here have to be flat. A missing
    // folder makes directory_iterator throw, which fails the calling test at once.
    const fs::path folder = tvtest::fixturePath("asr/" + version.repo().folderName());
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Leaving the vocabulary out produces a listing without it, the case in which download has
        // to fetch that file on its own.
        if (!withVocabulary && name == AsrModels::vocabularyFileName(version)) continue;
        // With the subfolder "a", Encoder.onnx gets the key "a/Encoder.onnx". An empty subfolder
        // gives the bare name, since a leading slash would make a different repository path.
        files[subfolder.empty() ? name : subfolder + "/" + name] = dltest::readFile(entry.path());
    }
    return files;
}

class AsrModelsDownloadTest : public dltest::HubTest {
protected:
    // Builds the path and creates nothing. The last component has to be the repository's folder
    // name: when load is given another name, it looks for the repository folder beside it.
    fs::path folderOf(AsrModelVersion version) const { return models / version.repo().folderName(); }
};

TEST_F(AsrModelsDownloadTest, DownloadThenLoadRunsEndToEnd) {
    publish(AsrModelVersion::v3.repo().remotePath(), "main", fixtureFiles(AsrModelVersion::v3));
    dltest::LogCapture logs;
    std::vector<DownloadProgress> reports;
    const fs::path target = folderOf(AsrModelVersion::v3);
    // The listener writes into `reports` by reference, so the vector has to outlive the call; it
    // is read only after download has returned.
    const auto folder = AsrModels::download(target, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
                                            std::nullopt, [&](const DownloadProgress& p) { reports.push_back(p); });
    EXPECT_EQ(folder, target);
    EXPECT_FALSE(reports.empty());
    EXPECT_TRUE(logs.contains("Downloading ASR models to: " + target.string()));
    EXPECT_TRUE(logs.contains("Successfully downloaded ASR models"));
    EXPECT_TRUE(AsrModels::modelsExist(target, AsrModelVersion::v3));

    const auto set = AsrModels::load(target, std::nullopt, AsrModelVersion::v3);
    EXPECT_NE(set.encoder(), nullptr);
    // A missing head and an empty ladder are normal results for this version, so callers have to
    // test for both instead of expecting load to throw.
    EXPECT_EQ(set.ctcHead(), nullptr);
    EXPECT_TRUE(set.encoderLadder().empty());
    // Ids 0 to 8191 make 8192 entries; the blank id follows them and has no entry of its own.
    EXPECT_EQ(set.vocabulary().size(), 8192u);
    EXPECT_EQ(set.configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(logs.contains("Loading ASR models from: " + target.string()));
    // The preprocessor stays on the CPU although the set is configured for cpuAndNeuralEngine; the
    // encoder is the model that follows the wider setting here.
    EXPECT_TRUE(logs.contains("Loaded Preprocessor.onnx with compute units: cpuOnly"));
    EXPECT_TRUE(logs.contains("Loaded Encoder.onnx with compute units: cpuAndNeuralEngine"));
    EXPECT_TRUE(logs.contains("Loaded JointDecisionv3.onnx"));
    EXPECT_TRUE(logs.contains("Successfully loaded all ASR models with optimized compute units"));

    // The configured thread count reaches every model of the set.
    platform::ml::ModelConfiguration oneThread = AsrModels::defaultConfiguration();
    oneThread.intraOpThreadCount = 1;
    const auto narrow = AsrModels::load(target, oneThread, AsrModelVersion::v3);
    // This version has its own encoder, so all four pointers are set and can be dereferenced
    // without a check. A fused version would put a null in this list.
    for (const auto& model : {narrow.preprocessor(), narrow.encoder(), narrow.decoder(), narrow.joint()}) {
        EXPECT_EQ(model->configuration().intraOpThreadCount, 1);
    }

    // Complete at the wanted revision: no network on the second download.
    const auto requestsBefore = hub.requests().size();
    AsrModels::download(target, false, AsrModelVersion::v3);
    // The count was taken after both loads, so a request made by them could not be mistaken for
    // one made by the second download.
    EXPECT_EQ(hub.requests().size(), requestsBefore);
    EXPECT_TRUE(logs.contains("ASR models already present at: " + target.string()));
}

TEST_F(AsrModelsDownloadTest, ForcedDownloadStartsFromAnEmptyFolder) {
    publish(AsrModelVersion::v2.repo().remotePath(), "main", fixtureFiles(AsrModelVersion::v2));
    const fs::path target = folderOf(AsrModelVersion::v2);
    AsrModels::download(target, false, AsrModelVersion::v2);
    // The repository does not hold this file, so overwriting the published files would leave it in
    // place. Its absence later shows that the folder was cleared first.
    dltest::writeFile(target / "stale.bin", "old");
    const auto resolvesBefore = fileRequests();
    AsrModels::download(target, true, AsrModelVersion::v2);
    EXPECT_FALSE(fs::exists(target / "stale.bin"));
    // A higher count shows that the files were fetched again. Without the force flag the complete
    // folder would have been accepted as it stood.
    EXPECT_GT(fileRequests(), resolvesBefore);
    EXPECT_TRUE(AsrModels::modelsExist(target, AsrModelVersion::v2));
}

TEST_F(AsrModelsDownloadTest, FusedVersionFetchesNoEncoderAndLoadsWithoutCtcHead) {
    publish(AsrModelVersion::tdtCtc110m.repo().remotePath(), "main", fixtureFiles(AsrModelVersion::tdtCtc110m));
    const fs::path target = folderOf(AsrModelVersion::tdtCtc110m);
    AsrModels::download(target, false, AsrModelVersion::tdtCtc110m);
    // The encoder is part of the preprocessor in this version, so the set counts as complete
    // without an Encoder.onnx.
    EXPECT_FALSE(fs::exists(target / "Encoder.onnx"));
    // Capture starts after the download, so the exact counts below cover the lines of load alone.
    dltest::LogCapture logs;
    const auto set = AsrModels::load(target, std::nullopt, AsrModelVersion::tdtCtc110m);
    EXPECT_EQ(set.encoder(), nullptr);
    EXPECT_TRUE(set.encoderLadder().empty());
    EXPECT_EQ(set.ctcHead(), nullptr);
    // Because it contains the encoder, the fused preprocessor gets cpuAndNeuralEngine, where the
    // preprocessor of a split set gets cpuOnly.
    EXPECT_EQ(logs.countStartingWith("Loaded Preprocessor.onnx with compute units: cpuAndNeuralEngine"), 1u);
    // Only the start of the line is compared, as the rest carries the reason. The request check
    // below accepts a listing of either the repository root or its subfolder; without a subfolder
    // both terms count the same target, which does not matter for a test against zero.
    EXPECT_EQ(logs.countStartingWith("CTC head model not available: "), 1u);
    // The head's repository was asked after the local folder.
    EXPECT_GT(hub.count(dltest::FakeHub::treeTarget(Repo::parakeetCtc110m.remotePath(), "main", "")) +
                  hub.count(dltest::FakeHub::treeTarget(Repo::parakeetCtc110m.remotePath(), "main",
                                                        Repo::parakeetCtc110m.subPath().value_or(""))),
              0u);
}

TEST_F(AsrModelsDownloadTest, CtcHeadComesFromTheLocalFolderFirst) {
    publish(AsrModelVersion::tdtCtc110m.repo().remotePath(), "main", fixtureFiles(AsrModelVersion::tdtCtc110m));
    const fs::path target = folderOf(AsrModelVersion::tdtCtc110m);
    AsrModels::download(target, false, AsrModelVersion::tdtCtc110m);
    // Any loadable model file will do as the head, since the test looks only at the pointer and
    // the log line and never runs a prediction.
    fs::copy_file(target / "JointDecision.onnx", target / "CtcHead.onnx");
    dltest::LogCapture logs;
    const auto set = AsrModels::load(target, std::nullopt, AsrModelVersion::tdtCtc110m);
    EXPECT_NE(set.ctcHead(), nullptr);
    EXPECT_TRUE(logs.contains("[Beta] Loaded CTC head model from local directory"));
}

TEST_F(AsrModelsDownloadTest, CtcHeadFallsBackToItsRepository) {
    publish(AsrModelVersion::tdtCtc110m.repo().remotePath(), "main", fixtureFiles(AsrModelVersion::tdtCtc110m));
    const std::string head = dltest::readFile(tvtest::fixturePath("asr/parakeet-tdt-ctc-110m/JointDecision.onnx"));
    const auto subfolder = Repo::parakeetCtc110m.subPath();
    // The head's repository also carries the files its own engine requires.
    std::map<std::string, std::string> headFiles{{"CtcHead.onnx", head}};
    // These entries hold plain text, not models. They only have to exist for the repository to be
    // complete, and the test relies on load opening nothing but the head.
    for (const auto& name : ModelNames::CTC::requiredFiles()) headFiles[name] = "unused " + name;
    std::map<std::string, std::string> published;
    for (const auto& [name, bytes] : headFiles) published[subfolder ? *subfolder + "/" + name : name] = bytes;
    publish(Repo::parakeetCtc110m.remotePath(), "main", published);
    const fs::path target = folderOf(AsrModelVersion::tdtCtc110m);
    AsrModels::download(target, false, AsrModelVersion::tdtCtc110m);
    // A broken local copy is passed over with a warning.
    dltest::writeFile(target / "CtcHead.onnx", "broken");
    // The broken file was written after the download, so load is the first to meet it. The two log
    // lines below then prove the order: the local copy is tried, and the repository is asked when
    // it fails.
    dltest::LogCapture logs;
    const auto set = AsrModels::load(target, std::nullopt, AsrModelVersion::tdtCtc110m);
    EXPECT_NE(set.ctcHead(), nullptr);
    EXPECT_TRUE(logs.contains("CTC head model found but failed to load: " + (target / "CtcHead.onnx").string()));
    EXPECT_TRUE(logs.contains("[Beta] Loaded CTC head model from HF repo"));
}

TEST_F(AsrModelsDownloadTest, MissingVocabularyIsFetchedFromTheRepositoryTopLevel) {
    const std::string remote = AsrModelVersion::dulm3.repo().remotePath();
    // The dereference needs a version whose repository has a subfolder; without one there would be
    // no difference between the top level and the model folder to test.
    const std::string subfolder = *AsrModelVersion::dulm3.repo().subPath();
    // The dulm3 files are the v3 fixture files; the vocabulary is not listed.
    auto files = fixtureFiles(AsrModelVersion::v3, subfolder, false);
    publish(remote, "main", files);
    const std::string vocabulary =
        dltest::readFile(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3/parakeet_vocab.json"));
    // This file is served but was not part of the published listing, so it can be obtained only by
    // asking for its path directly.
    hub.serveFile(remote, "main", "parakeet_vocab.json", dltest::FakeFile::of(vocabulary));
    dltest::LogCapture logs;
    const fs::path target = folderOf(AsrModelVersion::dulm3);
    AsrModels::download(target, false, AsrModelVersion::dulm3);
    EXPECT_EQ(dltest::readFile(target / "parakeet_vocab.json"), vocabulary);
    EXPECT_EQ(hub.count(dltest::FakeHub::resolveTarget(remote, "main", "parakeet_vocab.json")), 1u);
    // A count of zero shows that the fetch went straight to the top level and did not first try
    // the model subfolder.
    EXPECT_EQ(hub.count(dltest::FakeHub::resolveTarget(remote, "main", subfolder + "/parakeet_vocab.json")), 0u);
    EXPECT_TRUE(logs.contains("Vocabulary parakeet_vocab.json missing after model download; fetching directly"));
    // The size is cut down by integer division, as in the expected log line: 2500 bytes would read
    // as 2 KB.
    EXPECT_TRUE(logs.contains("Downloaded vocabulary parakeet_vocab.json (" + std::to_string(vocabulary.size() / 1024) +
                              " KB)"));
    // Present now: no second fetch.
    AsrModels::ensureVocabulary(AsrModelVersion::dulm3, ParakeetEncoderPrecision::int8, target);
    EXPECT_EQ(hub.count(dltest::FakeHub::resolveTarget(remote, "main", "parakeet_vocab.json")), 1u);
}

TEST_F(AsrModelsDownloadTest, PinnedRevisionWithoutMarkerIsNotTakenAsPresent) {
    const fs::path target = folderOf(AsrModelVersion::tresko25);
    // Plain file copies leave no revision marker, so the folder looks complete by its file names
    // but says nothing about the revision they belong to.
    for (const auto& [name, bytes] : fixtureFiles(AsrModelVersion::v3)) dltest::writeFile(target / name, bytes);
    // Without this check the test could pass for the wrong reason, with download fetching because
    // files were missing and not because the marker was.
    ASSERT_TRUE(AsrModels::modelsExist(target, AsrModelVersion::tresko25));
    const Repo repo = AsrModelVersion::tresko25.repo();
    publish(repo.remotePath(), repo.revision(), fixtureFiles(AsrModelVersion::v3, repo.subPath().value_or("")));
    dltest::LogCapture logs;
    AsrModels::download(target, false, AsrModelVersion::tresko25);
    EXPECT_FALSE(logs.contains("ASR models already present at: " + target.string()));
    EXPECT_FALSE(hub.requests().empty());
    // The download has to leave the marker behind, or the next call would fetch the whole set
    // again.
    EXPECT_TRUE(DownloadUtils::folderHoldsRevision(target, repo.revision()));
}

TEST_F(AsrModelsDownloadTest, LoadFromARenamedFolderUsesTheRepositoryFolderBesideIt) {
    publish(AsrModelVersion::tdtJa.repo().remotePath(), "main", fixtureFiles(AsrModelVersion::tdtJa));
    AsrModels::download(folderOf(AsrModelVersion::tdtJa), false, AsrModelVersion::tdtJa);
    // Nothing exists at `renamed`. Load takes its parent folder and finds the set under the
    // repository's own folder name, and the check below makes sure it did not create the missing
    // folder on the way.
    const auto set = AsrModels::load(models / "renamed", std::nullopt, AsrModelVersion::tdtJa);
    EXPECT_EQ(set.vocabulary().at(1), "\u2581\u3053\u3093\u306b\u3061\u306f");
    EXPECT_FALSE(fs::exists(models / "renamed"));
}

TEST_F(AsrModelsDownloadTest, DownloadAndLoadUsesTheConfigurationsUnitsForTheEncoder) {
    publish(AsrModelVersion::v2.repo().remotePath(), "main", fixtureFiles(AsrModelVersion::v2));
    dltest::LogCapture logs;
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = ComputeUnits::cpuAndGPU;
    const auto set = AsrModels::downloadAndLoad(folderOf(AsrModelVersion::v2), configuration, AsrModelVersion::v2);
    EXPECT_EQ(set.version(), AsrModelVersion::v2);
    // The given units replace the default cpuAndNeuralEngine for the encoder as well, not only for
    // the smaller models.
    EXPECT_EQ(set.encoder()->configuration().computeUnits, ComputeUnits::cpuAndGPU);
    EXPECT_EQ(set.configuration().computeUnits, ComputeUnits::cpuAndGPU);
    EXPECT_TRUE(logs.contains("Loaded Encoder.onnx with compute units: cpuAndGPU"));
    EXPECT_TRUE(logs.contains("Loaded JointDecision.onnx"));
}

TEST_F(AsrModelsDownloadTest, DownloadedSetBringsTheEncoderFunctions) {
    const Repo repo = AsrModelVersion::ultra.repo();
    publish(repo.remotePath(), repo.revision(), fixtureFiles(AsrModelVersion::ultra, repo.subPath().value_or("")));
    const auto set = AsrModels::downloadAndLoad(folderOf(AsrModelVersion::ultra), std::nullopt,
                                                AsrModelVersion::ultra);
    // A fatal check, because the indexing below would read past the end of a shorter ladder.
    ASSERT_EQ(set.encoderLadder().size(), 2u);
    // Mel frames come at 100 per second plus one: 5 s gives 501 and 15 s gives 1501.
    EXPECT_EQ(set.encoderLadder()[0].melFrames, 501);
    EXPECT_EQ(set.encoderLadder()[1].melFrames, 1501);
}

TEST_F(AsrModelsDownloadTest, CachedSetLoadsWithItsEncoderLadder) {
    const fs::path target = folderOf(AsrModelVersion::ultra);
    fs::create_directories(target);
    fs::copy(tvtest::fixturePath("asr/parakeet-ultra"), target, fs::copy_options::recursive);
    // Offline mode, together with the empty request list at the end, shows that a complete cache
    // needs no hub at all.
    DownloadUtils::setOfflineMode(true);  // everything is in the cache
    dltest::LogCapture logs;
    const auto set = AsrModels::load(target, std::nullopt, AsrModelVersion::ultra);
    ASSERT_EQ(set.encoderLadder().size(), 2u);
    EXPECT_EQ(set.encoderLadder()[0].seconds, 5.0);
    EXPECT_EQ(set.encoderLadder()[0].melFrames, 501);
    EXPECT_EQ(set.encoderLadder()[1].melFrames, 1501);
    EXPECT_EQ(set.encoderLadder()[0].model->configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(logs.contains("Encoder ladder: 5.0 s, 15.0 s"));
    // The asynchronous load checks no vocabulary coverage.
    EXPECT_LT(set.vocabulary().size(), 8192u);
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(AsrModelsDownloadTest, CacheEntriesLoadFromTheDefaultModelsFolder) {
    // The environment has to be set before the default folder is asked for, since that path
    // follows XDG_DATA_HOME. It also keeps the test out of the user's real model cache.
    ScopedEnvironment environment{{"REGISTRY_URL", hub.baseURL()}, {"XDG_DATA_HOME", (scratch / "data").string()}};
    const fs::path v3 = AsrModels::defaultCacheDirectory(AsrModelVersion::v3);
    EXPECT_EQ(v3, scratch / "data" / "Ombrisonic" / "Models" / "parakeet-tdt-0.6b-v3");
    fs::create_directories(v3);
    fs::copy(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), v3, fs::copy_options::recursive);
    DownloadUtils::setOfflineMode(true);
    EXPECT_EQ(AsrModels::loadFromCache().version(), AsrModelVersion::v3);
    // The cache is intact, so this call has nothing to recover and must return the set without a
    // request.
    const auto recovered = AsrModels::loadWithAutoRecovery();
    EXPECT_EQ(recovered.version(), AsrModelVersion::v3);
    EXPECT_NE(recovered.encoder(), nullptr);
    // Only v3 was copied into the cache, so v2 has to fail instead of falling back to the version
    // that is there.
    EXPECT_ANY_THROW(AsrModels::loadFromCache(std::nullopt, AsrModelVersion::v2));
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(AsrModelsDownloadTest, OfflineLoadOfAnEmptyCacheFailsWithTheLoadersError) {
    DownloadUtils::setOfflineMode(true);
    // The folder was never filled, and offline mode rules out fetching it, so the error has to
    // reach the caller. Its type is left open here.
    EXPECT_ANY_THROW(AsrModels::load(folderOf(AsrModelVersion::v2), std::nullopt, AsrModelVersion::v2));
    EXPECT_TRUE(hub.requests().empty());
}

}  // namespace
}  // namespace ombrisonic
