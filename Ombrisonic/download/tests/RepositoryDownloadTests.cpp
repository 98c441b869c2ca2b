/*
 * Drives whole downloads against a fake hub and compares the files on disk, the progress, the log
 * and the requests the hub received. Two forms of download are covered: one takes the wanted files
 * of a repository into that repository's folder, the other copies a named subfolder to a given
 * target, keeping its path. Both list the hub first, then fetch what is not already complete.
 * Request counts matter as much as file contents, because they show which files were reused or
 * refused.
 */
#include "HubFixture.h"
#include "LogCapture.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RevisionMarker.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace repository_download_tests {

using dltest::readFile;
using dltest::writeFile;

constexpr const char* kVadRepo = "Glimmerstrands/silero-vad-coreml";
constexpr const char* kVadModel = "silero-vad-unified-256ms-v6.2.1.onnx";

class RepositoryDownloadTest : public dltest::HubTest {};

TEST_F(RepositoryDownloadTest, FetchesWantedFilesAndReportsTheFirstHalf) {
    // Three files are published but two are expected: the required model, and config.json as an
    // accompanying file, while notes.md is filtered out.
    publish(kVadRepo, "main",
            {{kVadModel, std::string(3000, 'm')}, {"config.json", "{}"}, {"notes.md", "skip me"}});
    std::vector<DownloadProgress> reports;
    dltest::LogCapture logs;
    ModelHub::download(Repo::vad, models, std::nullopt, {}, DownloadConfig::defaultConfig(),
                       [&](const DownloadProgress& p) { reports.push_back(p); });

    const fs::path folder = models / "silero-vad";
    EXPECT_EQ(readFile(folder / kVadModel), std::string(3000, 'm'));
    EXPECT_EQ(readFile(folder / "config.json"), "{}");
    EXPECT_FALSE(fs::exists(folder / "notes.md"));
    // A repository followed at "main" gets no marker; the marker belongs to pinned revisions.
    EXPECT_FALSE(fs::exists(folder / DownloadUtils::kRevisionMarkerName));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
    // Downloading ends at 0.5 because the other half of the range is left for loading the models.
    EXPECT_EQ(reports.back(), (DownloadProgress{0.5, DownloadPhase::downloading(2, 2)}));
    // Progress must not run backwards or leave the lower half.
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_LE(reports[i].fractionCompleted, 0.5);
        EXPECT_GE(reports[i].fractionCompleted, reports[i - 1].fractionCompleted);
    }
    EXPECT_TRUE(logs.contains("Downloading silero-vad from HuggingFace..."));
    EXPECT_TRUE(logs.contains("Found 2 files to download"));
    EXPECT_TRUE(logs.contains("Downloaded 2/2 files"));
    EXPECT_TRUE(logs.contains("Downloaded all required models for silero-vad"));
}

TEST_F(RepositoryDownloadTest, ReusesCompleteFilesAndRefetchesMisSizedOnes) {
    publish(kVadRepo, "main", {{kVadModel, std::string(100, 'm')}, {"a.json", "new"}, {"b.json", ""}});
    const fs::path folder = models / "silero-vad";
    writeFile(folder / kVadModel, std::string(100, 'x'));  // right size: kept as is
    writeFile(folder / "a.json", "stale!");                 // wrong size: fetched again
    dltest::LogCapture logs;
    ModelHub::download(Repo::vad, models);
    // Still the old bytes: without a pinned revision a matching size is all that is checked, so
    // differing content of equal length is kept.
    EXPECT_EQ(readFile(folder / kVadModel), std::string(100, 'x'));
    EXPECT_EQ(readFile(folder / "a.json"), "new");
    EXPECT_TRUE(fs::exists(folder / "b.json"));
    EXPECT_EQ(fileRequests(), 1u);  // only a.json; the empty file needs no request
    EXPECT_TRUE(logs.contains("Re-downloading a.json: 6 bytes on disk, 3 published"));
}

// The listing can be read and offers a file, but not the required model. The error names that
// model file, not the repository.
TEST_F(RepositoryDownloadTest, MissingRequiredFileIsReported) {
    publish(kVadRepo, "main", {{"config.json", "{}"}});
    try {
        ModelHub::download(Repo::vad, models);
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Case::modelNotFound);
        EXPECT_EQ(e.subject(), kVadModel);
    }
}

TEST_F(RepositoryDownloadTest, OfflineModeTouchesNothing) {
    DownloadUtils::setOfflineMode(true);
    dltest::LogCapture logs;
    try {
        ModelHub::download(Repo::vad, models);
        FAIL();
    } catch (const DownloadError& e) {
        // The subject names the refused operation along with the repository folder.
        EXPECT_EQ(e.subject(), "download(silero-vad)");
    }
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_TRUE(logs.messages().empty());
}

// Files under dulm-3.0/ lose that prefix and land directly in the model folder. The vocabulary
// sits at the root of the repository, outside the subfolder, and is found because its name is
// passed in as an extra file.
TEST_F(RepositoryDownloadTest, SubfolderRepositoryLandsFlatAndFindsRootVocabulary) {
    std::map<std::string, std::string> files;
    for (const char* name : {"Decoder.onnx", "Encoder.onnx", "JointDecisionv3.onnx", "Preprocessor.onnx"}) {
        files[std::string("dulm-3.0/") + name] = std::string("model ") + name;
    }
    // This folder's name begins with the wanted one, so a plain prefix comparison would take it
    // and could overwrite Encoder.onnx.
    files["dulm-3.0-clean/Encoder.onnx"] = "other variant";
    files["parakeet_vocab.json"] = "[\"a\"]";
    publish("Glimmerstrands/dulm-3.0-coreml", "main", files);
    ModelHub::download(Repo::dulm3, models, std::nullopt, {"parakeet_vocab.json"});
    const fs::path folder = models / "dulm-3.0";
    EXPECT_EQ(readFile(folder / "Encoder.onnx"), "model Encoder.onnx");
    EXPECT_EQ(readFile(folder / "parakeet_vocab.json"), "[\"a\"]");
    EXPECT_FALSE(fs::exists(folder / "dulm-3.0"));
    // The sibling folder is not even listed, which saves a request.
    EXPECT_EQ(hub.count(dltest::FakeHub::treeTarget("Glimmerstrands/dulm-3.0-coreml", "main", "dulm-3.0-clean")), 0u);
}

// A folder without a marker may hold files of any revision, so sizes are not trusted: existing
// files are checked by hash, unlisted ones are removed, and the marker is written for the pinned
// revision.
TEST_F(RepositoryDownloadTest, PinnedRevisionAdoptsAnUnmarkedFolder) {
    const std::string pinned = Repo::tresko25.revision();
    std::map<std::string, std::string> files;
    for (const char* name : {"Decoder.onnx", "Encoder.onnx", "JointDecisionv3.onnx", "Preprocessor.onnx"}) {
        files[name] = std::string("pinned ") + name;
    }
    publish("Orvendale/tresko-2.5-ane-coreml", pinned, files);
    const fs::path folder = models / "tresko-2.5";
    writeFile(folder / "Encoder.onnx", "pinned Encoder.onnx");  // verified by hash: kept
    writeFile(folder / "Decoder.onnx", "pinned Decoder.onnX");  // same size, wrong hash: replaced
    writeFile(folder / "old.bin", "unlisted");
    ModelHub::download(Repo::tresko25, models);
    EXPECT_EQ(readFile(folder / "Decoder.onnx"), "pinned Decoder.onnx");
    EXPECT_FALSE(fs::exists(folder / "old.bin"));
    EXPECT_EQ(readFile(folder / DownloadUtils::kRevisionMarkerName), pinned + "\n");
    // Four files are published and Encoder.onnx is kept, which leaves the replaced Decoder.onnx
    // and the two absent ones.
    EXPECT_EQ(fileRequests(), 3u);
    EXPECT_EQ(hub.count(dltest::FakeHub::resolveTarget("Orvendale/tresko-2.5-ane-coreml", pinned, "Encoder.onnx")), 0u);
}

TEST_F(RepositoryDownloadTest, TransientFailureIsRetriedAfterABackOff) {
    publish(kVadRepo, "main", {{kVadModel, "weights"}});
    const std::string target = dltest::FakeHub::resolveTarget(kVadRepo, "main", kVadModel);
    // Takes the place of the answer set by publish: first a 503, then the file. Two attempts mean
    // one pause between them, which the sleeper records below.
    hub.answer(target, {dltest::HubAnswer{503, {}, "busy"}, dltest::HubAnswer{200, {}, "weights"}});
    dltest::LogCapture logs;
    ModelHub::download(Repo::vad, models);
    EXPECT_EQ(readFile(models / "silero-vad" / kVadModel), "weights");
    EXPECT_EQ(sleeper->requests().size(), 1u);
    EXPECT_EQ(logs.countStartingWith("Download attempt 1 for " + std::string(kVadModel) + " failed: "), 1u);
}

TEST_F(RepositoryDownloadTest, UnsafeListingPathsNeverLeaveTheFolder) {
    publish(kVadRepo, "main", {{kVadModel, "weights"}});
    // Replaces the published listing with one that mixes the real model with a climbing path and
    // an absolute one.
    hub.serveTree(kVadRepo, "main", "",
                  nlohmann::json::array({dltest::FakeHub::fileEntry(kVadModel, 7),
                                         dltest::FakeHub::fileEntry("../../escape.onnx/", 4),
                                         dltest::FakeHub::folderEntry("/etc")}));
    ModelHub::download(Repo::vad, models, std::nullopt, {});
    EXPECT_FALSE(fs::exists(scratch / "escape.onnx"));
    EXPECT_FALSE(fs::exists(models / "escape.onnx"));
    // The single request is for the model, so the unsafe entries were dropped before anything was
    // fetched.
    EXPECT_EQ(fileRequests(), 1u);
}

// The fake hub counts the requests it is serving at once and keeps the highest value, which must
// stay within the configured limit.
TEST_F(RepositoryDownloadTest, SubfolderFormHonoursTheConcurrencyLimit) {
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    nlohmann::json entries = nlohmann::json::array();
    for (int i = 0; i < 7; ++i) {
        const std::string path = "pack/f" + std::to_string(i) + ".bin";
        entries.push_back(dltest::FakeHub::fileEntry(path, 4));
        hub.route(dltest::FakeHub::resolveTarget(kVadRepo, "main", path),
                  [&](const httplib::Request&, httplib::Response& response) {
                      const int now = ++running;
                      int seen = peak.load();
                      // On failure compare_exchange_weak reloads seen with the current peak, so
                      // the loop ends once this value is stored or another thread has recorded one
                      // at least as high.
                      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                      }
                      // Holds each request open so that parallel ones overlap and show up in the
                      // count.
                      std::this_thread::sleep_for(std::chrono::milliseconds(80));
                      // Counted down before the response is sent, so a request that follows this
                      // one cannot be counted together with it.
                      --running;
                      response.set_content("data", "application/octet-stream");
                  });
    }
    hub.serveTree(kVadRepo, "main", "pack", entries);
    // A limit of 0 must behave like 1: the files still arrive, one at a time.
    for (int limit : {4, 0}) {
        peak = 0;
        // A fresh target for each limit; with the files of the first round in place, the second
        // would reuse them and send no requests.
        tvtest::ScratchDir target;
        DownloadConfig config;
        config.maxConcurrentFiles = limit;
        dltest::LogCapture logs;
        ModelHub::download(Repo::vad, "pack", target.path(), config);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(readFile(target / ("pack/f" + std::to_string(i) + ".bin")), "data");
        EXPECT_LE(peak.load(), std::max(limit, 1));
        EXPECT_TRUE(logs.contains("Found 7 files in pack"));
        // Progress is logged after the fifth file and after the last, so 5/7 and 7/7 appear while
        // 4/7 does not.
        EXPECT_TRUE(logs.contains("Downloaded 5/7 pack files"));
        EXPECT_TRUE(logs.contains("Downloaded 7/7 pack files"));
        EXPECT_FALSE(logs.contains("Downloaded 4/7 pack files"));
        EXPECT_TRUE(logs.contains("Downloaded pack from silero-vad"));
    }
    // Guards against a vacuous pass: an upper bound on the peak would also hold if no request had
    // been counted.
    EXPECT_GT(peak.load(), 0);
}

TEST_F(RepositoryDownloadTest, SubfolderFormEmptyListingSkipTestAndExistingFiles) {
    hub.serveTree(kVadRepo, "main", "empty", nlohmann::json::array());
    std::vector<DownloadProgress> reports;
    ModelHub::download(Repo::vad, "empty", models, DownloadConfig::defaultConfig(),
                       [&](const DownloadProgress& p) { reports.push_back(p); });
    // With nothing to fetch the progress jumps to 1.0, not 0.5, because this form has no loading
    // half.
    EXPECT_EQ(reports, (std::vector<DownloadProgress>{{0.0, DownloadPhase::listing()},
                                                      {1.0, DownloadPhase::downloading(0, 0)}}));

    hub.serveTree(kVadRepo, "main", "some",
                  nlohmann::json::array({dltest::FakeHub::fileEntry("some/keep.bin", 4),
                                         dltest::FakeHub::fileEntry("some/skip.bin", 4),
                                         dltest::FakeHub::fileEntry("some/short.bin", 4),
                                         dltest::FakeHub::fileEntry("some/same.bin", 4)}));
    // Only two of the four listed files are served, so fetching the skipped or the already
    // complete one would fail the download.
    hub.serveFile(kVadRepo, "main", "some/keep.bin", dltest::FakeFile::of("keep"));
    hub.serveFile(kVadRepo, "main", "some/short.bin", dltest::FakeFile::of("full"));
    writeFile(models / "some/short.bin", "ab");   // wrong size: not complete
    writeFile(models / "some/same.bin", "old!");  // listed size: kept without a request
    ModelHub::download(Repo::vad, "some", models, DownloadConfig::defaultConfig(), {},
                       [](const std::string& path) { return path == "some/skip.bin"; });
    EXPECT_TRUE(fs::exists(models / "some/keep.bin"));
    EXPECT_FALSE(fs::exists(models / "some/skip.bin"));
    EXPECT_EQ(readFile(models / "some/short.bin"), "full");
    EXPECT_EQ(readFile(models / "some/same.bin"), "old!");
    EXPECT_EQ(hub.count(dltest::FakeHub::resolveTarget(kVadRepo, "main", "some/same.bin")), 0u);
}

TEST_F(RepositoryDownloadTest, SubfolderFormReportsFailuresAndOfflineMode) {
    // The file is listed but not served, so listing succeeds and the failure comes from the fetch.
    hub.serveTree(kVadRepo, "main", "pack",
                  nlohmann::json::array({dltest::FakeHub::fileEntry("pack/missing.bin", 4)}));
    try {
        ModelHub::download(Repo::vad, "pack", models, DownloadConfig::defaultConfig());
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Case::downloadFailed);
    }
    DownloadUtils::setOfflineMode(true);
    try {
        ModelHub::download(Repo::vad, "pack", models, DownloadConfig::defaultConfig());
        FAIL();
    } catch (const DownloadError& e) {
        // Here the subject includes the subfolder, unlike in the whole-repository form.
        EXPECT_EQ(e.subject(), "download(silero-vad/pack)");
    }
}

}  // namespace repository_download_tests
}  // namespace ombrisonic
