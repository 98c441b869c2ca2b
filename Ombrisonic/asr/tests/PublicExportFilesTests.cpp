// The public exports' files: registry entries, pinned checks, the "piece id"
// vocabulary, and download through the fake hub at the pinned revision.

#include "HubFixture.h"
#include "InstalledExports.h"
#include "FrameCode.h"
#include "ManagerFixtureSets.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/PublicExportSet.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/foundation/ModelNames.h"
#include "ombrisonic/foundation/ModelRegistry.h"
#include "ombrisonic/foundation/PublicModelExports.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
namespace exports = PublicModelExports;
using tvtest::InstalledExports;

// These literals are written out here and not read from the exports, so the registry test compares
// the installed entries with independent values. The download tests also publish under them.
const char* const kV3Repository = "istupakov/parakeet-tdt-0.6b-v3-onnx";
const char* const kV3Revision = "8f23f0c03c8761650bdb5b40aaf3e40d2c15f1ce";

fs::path exportFixture() { return tvtest::fixturePath("asr/export-v3"); }

// Maps each file name of the fixture folder to its bytes, the form in which the tests hand a file
// set to the fake hub. A test may change an entry before publishing, as the one with a wrong
// configuration does.
std::map<std::string, std::string> exportFiles() { return dltest::readFolderFiles(exportFixture()); }

// The registry is shared by the whole test program, so its entries are saved first and put back at
// the end. The checks in between are all EXPECT, which lets a failing one still reach the restore.
// The first two checks need a registry in which no earlier test left the exports installed.
TEST(PublicModelExportsTest, RegistryEntriesMapTheCatalogueIdsToThePinnedExports) {
    const auto aliases = ModelRegistry::repoAliases();
    const auto revisions = ModelRegistry::revisionOverrides();
    // An unrelated alias is set before the installation, so that a later check can tell merging
    // from replacing the table.
    ModelRegistry::setRepoAliases({{"Other/model", "Else/model"}});
    EXPECT_FALSE(exports::isInstalled(Repo::parakeetV3));
    EXPECT_EQ(ModelNames::requiredModelNames(Repo::parakeetV3).count(exports::preprocessorFile), 0u);

    exports::installRegistryEntries();
    exports::installRegistryEntries();  // idempotent
    EXPECT_TRUE(exports::isInstalled(Repo::parakeetV3));
    EXPECT_TRUE(exports::isInstalled(Repo::parakeetV2));
    EXPECT_FALSE(exports::isInstalled(Repo::parakeetRedux));
    EXPECT_EQ(ModelRegistry::resolveRepoPath(Repo::parakeetV3.remotePath()), kV3Repository);
    // Asking for "main" must give the pinned commit: the override wins over the branch name that
    // the caller passes.
    EXPECT_EQ(ModelRegistry::resolveRevision(Repo::parakeetV3.remotePath(), "main"), kV3Revision);
    EXPECT_EQ(ModelRegistry::resolveRepoPath(Repo::parakeetV2.remotePath()), "istupakov/parakeet-tdt-0.6b-v2-onnx");
    EXPECT_EQ(ModelRegistry::resolveRevision(Repo::parakeetV2.remotePath(), "main"),
              "0bbb45a3365852604aef28b538a8f066f4ccaa85");
    EXPECT_EQ(ModelRegistry::resolveRepoPath("Other/model"), "Else/model");  // other entries kept
    // Local folders keep the catalogue's names; the export's files are required.
    EXPECT_EQ(Repo::parakeetV3.folderName(), "parakeet-tdt-0.6b-v3");
    EXPECT_EQ(ModelNames::requiredModelNames(Repo::parakeetV3), exports::requiredFiles());
    EXPECT_EQ(ModelNames::requiredModelNames(Repo::parakeetV2), exports::requiredFiles());
    EXPECT_EQ(AsrModels::vocabularyFileName(AsrModelVersion::v3), "vocab.txt");
    EXPECT_EQ(AsrModels::encoderFileName(AsrModelVersion::v3, ParakeetEncoderPrecision::int8),
              "encoder-model.int8.onnx");
    EXPECT_EQ(AsrModels::jointFileName(AsrModelVersion::v2), "decoder_joint-model.int8.onnx");
    // Four names, while the pins list five: the vocabulary is not among the required models and is
    // asked for through vocabularyFileName.
    EXPECT_EQ(AsrModels::requiredModels(AsrModelVersion::v3),
              (ModelNameSet{"config.json", "decoder_joint-model.int8.onnx", "encoder-model.int8.onnx", "nemo128.onnx"}));
    ModelRegistry::setRepoAliases(aliases);
    ModelRegistry::setRevisionOverrides(revisions);
}

// The pins are compared by index here, so their order is part of what the test holds: the
// preprocessor at 0 and the encoder at 1. The names are compared as a set at the end, where a pin
// listed twice would leave fewer names than required.
TEST(PublicModelExportsTest, BuiltInPinsAreTheExportsFiles) {
    const auto v3 = exports::pinnedFiles(Repo::parakeetV3);
    ASSERT_EQ(v3.size(), 5u);
    EXPECT_EQ(v3[1], (exports::PinnedFile{"encoder-model.int8.onnx", 652183999,
                                          "6139d2fa7e1b086097b277c7149725edbab89cc7c7ae64b23c741be4055aff09"}));
    const auto v2 = exports::pinnedFiles(Repo::parakeetV2);
    ASSERT_EQ(v2.size(), 5u);
    EXPECT_EQ(v2[0], v3[0]);  // the same preprocessor file
    EXPECT_EQ(v2[3].size, 9384);
    EXPECT_TRUE(exports::pinnedFiles(Repo::parakeetRedux).empty());
    ModelNameSet names;
    for (const auto& pin : v3) names.insert(pin.name);
    EXPECT_EQ(names, exports::requiredFiles());
}

TEST(PublicExportVocabularyTest, PieceIdLinesWithTheBlankLast) {
    // The blank's id equals the number of pieces: ids 0 to 8191 are pieces and 8192 is the blank,
    // which is not counted as a piece.
    const auto vocabulary = PublicExportSet::parseVocabulary(exportFixture() / "vocab.txt");
    EXPECT_EQ(vocabulary.blankId, 8192);
    EXPECT_EQ(vocabulary.pieces.size(), 8192u);
    EXPECT_EQ(vocabulary.pieces.at(1), "\u2581the");
    EXPECT_EQ(vocabulary.pieces.at(7883), ".");

    tvtest::ScratchDir scratch;
    const struct {
        const char* text;
        bool valid;
    } cases[]{
        {"<unk> 0\n\u2581a 1\n<blk> 2\n", true},
        {"<unk> 0\n\u2581a 1\n<blk> 2", true},  // no final newline
        {"<unk> 0\n\u2581a 1\n", false},         // no blank
        {"<unk> 0\n<blk> 1\n\u2581a 2\n", false},  // a piece after the blank
        {"<unk> 0\n\u2581a 2\n<blk> 3\n", false},  // an id skipped
        {"<unk>0\n<blk> 1\n", false},              // no separator
        {"<unk> x\n<blk> 1\n", false},             // no id
    };
    // Every case overwrites the same file, so no case sees another's text. The valid cases hold
    // the same three entries and differ only in the final newline, which is why one pair of
    // expected values (blank 2, piece 1) serves both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path file = scratch / "vocab.txt";
        dltest::writeFile(file, c.text);
        if (c.valid) {
            const auto parsed = PublicExportSet::parseVocabulary(file);
            EXPECT_EQ(parsed.blankId, 2);
            EXPECT_EQ(parsed.pieces.at(1), "\u2581a");
        } else {
            EXPECT_THROW(PublicExportSet::parseVocabulary(file), AsrModelsError);
        }
    }
}

// Other spacing and an extra key are accepted, while another model type or feature size is
// refused. JSON that is not an object and text that is not JSON must give false and not an
// exception, since the result is compared directly.
TEST(PublicExportFilesTest, ConfigIsCheckedByContent) {
    tvtest::ScratchDir scratch;
    const fs::path file = scratch / "config.json";
    const struct {
        const char* text;
        bool valid;
    } cases[]{
        {R"({"model_type":"nemo-conformer-tdt","features_size":128,"subsampling_factor":8})", true},
        {R"({"model_type": "nemo-conformer-tdt", "features_size": 128, "subsampling_factor": 8, "max_tokens_per_step": 10})",
         true},
        {R"({"model_type":"nemo-conformer-rnnt","features_size":128,"subsampling_factor":8})", false},
        {R"({"model_type":"nemo-conformer-tdt","features_size":80,"subsampling_factor":8})", false},
        {R"([1, 2])", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        dltest::writeFile(file, c.text);
        EXPECT_EQ(PublicExportSet::configMatches(file), c.valid) << c.text;
    }
    EXPECT_TRUE(PublicExportSet::configMatches(exportFixture() / "config.json"));
}

class PublicExportDownloadTest : public dltest::HubTest {
protected:
    // The last path element is the catalogue's folder name, not the name of the repository the
    // files come from.
    fs::path target() const { return models / "parakeet-tdt-0.6b-v3"; }
};

TEST_F(PublicExportDownloadTest, DownloadsThroughTheAliasAtThePinnedRevisionAndTranscribes) {
    const InstalledExports installed(exportFixture());
    // The files are published under the export's repository and commit only. A download that
    // skipped the alias or the pinned revision would ask for paths where this test put nothing.
    publish(kV3Repository, kV3Revision, exportFiles());
    const fs::path folder = AsrModels::download(target(), false, AsrModelVersion::v3);
    EXPECT_EQ(folder, target());
    for (const auto& name : exports::requiredFiles()) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(AsrModels::modelsExist(folder, AsrModelVersion::v3));
    EXPECT_TRUE(DownloadUtils::folderHoldsRevision(folder, kV3Revision));
    // Keeps the loop below from passing emptily: without any file request, no prefix would be
    // compared at all.
    bool sawResolve = false;
    for (const auto& request : hub.requests()) {
        if (request.target.find("/resolve/") == std::string::npos) continue;
        sawResolve = true;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. Repository and revision must both come first in the path.
        EXPECT_EQ(request.target.rfind(std::string("/") + kV3Repository + "/resolve/" + kV3Revision + "/", 0), 0u)
            << request.target;
    }
    EXPECT_TRUE(sawResolve);

    // Loading and transcribing from the downloaded folder shows that the files work together,
    // beyond merely being there.
    const auto manager = managertest::makeManager(AsrModels::load(folder, std::nullopt, AsrModelVersion::v3));
    const auto samples = asrtest::helloWorldSamples();
    TdtDecoderState state(2);
    EXPECT_EQ(manager->transcribe(std::span<const float>(samples), state).text, "hello world");

    // Complete at the pinned revision: nothing fetched again.
    const auto before = fileRequests();
    // The second call has the same arguments and finds the folder complete, so the count of file
    // requests must not move.
    AsrModels::download(target(), false, AsrModelVersion::v3);
    EXPECT_EQ(fileRequests(), before);
}

TEST_F(PublicExportDownloadTest, AFileNotMatchingItsPinIsRemovedAndNamed) {
    const InstalledExports installed(exportFixture());
    auto pins = exports::pinnedFiles(Repo::parakeetV3);
    for (auto& pin : pins) {
        // Only the expected hash changes; the name, the size and the served bytes stay. The
        // replacement has the 64 digits of a SHA-256 in hex, so the refusal has to come from
        // comparing hashes.
        if (pin.name == exports::decoderJointFile) pin.sha256 = std::string(64, '0');
    }
    exports::setPinnedFiles(Repo::parakeetV3, pins);
    publish(kV3Repository, kV3Revision, exportFiles());
    try {
        AsrModels::download(target(), false, AsrModelVersion::v3);
        // Reached only when the download returns normally. Without it the checks in the handler
        // would be skipped silently.
        ADD_FAILURE() << "downloaded";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.code(), AsrModelsError::Code::downloadFailed);
        EXPECT_NE(std::string(error.what()).find("decoder_joint-model.int8.onnx"), std::string::npos)
            << error.what();
    }
    // Only the file that failed is removed. The encoder, which matched its pin, stays, and the
    // folder as a whole does not count as installed.
    EXPECT_FALSE(fs::exists(target() / exports::decoderJointFile));
    EXPECT_TRUE(fs::exists(target() / exports::encoderFile));
    EXPECT_FALSE(AsrModels::modelsExist(target(), AsrModelVersion::v3));
}

TEST_F(PublicExportDownloadTest, AConfigWithOtherContentIsRefused) {
    const InstalledExports installed(exportFixture());
    auto files = exportFiles();
    // Still valid JSON with the expected keys, but with another model type and feature size, so
    // the refusal rests on the values.
    files["config.json"] = R"({"model_type":"nemo-conformer-ctc","features_size":80,"subsampling_factor":8})";
    publish(kV3Repository, kV3Revision, files);
    EXPECT_THROW(AsrModels::download(target(), false, AsrModelVersion::v3), AsrModelsError);
    EXPECT_FALSE(fs::exists(target() / exports::configFile));
}

TEST_F(PublicExportDownloadTest, AFolderMissingOneFileIsNotInstalled) {
    const InstalledExports installed(exportFixture());
    for (const auto& missing : exports::requiredFiles()) {
        SCOPED_TRACE(missing);
        // Clears the copy of the previous round, so that exactly one file is missing each time. It
        // also keeps copy_file from failing, which it does by default when the destination exists.
        fs::remove_all(target());
        fs::create_directories(target());
        for (const auto& entry : fs::directory_iterator(exportFixture())) {
            if (entry.path().filename() != missing) fs::copy_file(entry.path(), target() / entry.path().filename());
        }
        EXPECT_FALSE(AsrModels::modelsExist(target(), AsrModelVersion::v3));
    }
    // After the loop the folder still lacks the name that came last. Copying these two completes
    // the set only if that name is one of them. The other one is already there, hence the
    // overwrite option.
    fs::copy_file(exportFixture() / exports::configFile, target() / exports::configFile,
                  fs::copy_options::overwrite_existing);
    fs::copy_file(exportFixture() / exports::vocabularyFile, target() / exports::vocabularyFile,
                  fs::copy_options::overwrite_existing);
    EXPECT_TRUE(AsrModels::modelsExist(target(), AsrModelVersion::v3));
}

}  // namespace
}  // namespace ombrisonic
