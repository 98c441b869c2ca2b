/*
 * Checks how a Paraformer model folder is named, tested for presence, loaded and downloaded, for
 * both the fp16 and int8 precisions. The plain tests load the fixture folder directly or assemble
 * partial folders in a scratch directory, so each can leave out or alter exactly one thing. The
 * hub tests publish the same fixture files and download them into the models folder, counting file
 * requests to tell a real fetch from a reuse. Expected load errors go through one helper that
 * compares both the error code and the exact detail text.
 */
#include "ombrisonic/asr/paraformer/ParaformerModels.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/Repo.h"
#include "HubFixture.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace paraformer_models_tests {

namespace fs = std::filesystem;
using ombrisonic::ASRError;
using ombrisonic::ParaformerModels;
using ombrisonic::ParaformerPrecision;
using ombrisonic::Repo;

fs::path paraformerFixture() { return tvtest::fixturePath("asr/paraformer"); }

// The iterator does not descend into subfolders, so the keys are bare file names, ready to be
// handed to publish.
std::map<std::string, std::string> paraformerFixtureFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(paraformerFixture()))
        files[entry.path().filename().string()] = dltest::readFile(entry.path());
    return files;
}

// Only an ASRError is caught; any other exception escapes and fails the test. An error without
// detail compares as an empty string, so it cannot match a non-empty expectation. The failures
// recorded here are non-fatal, so loops over several cases run to their end.
void expectProcessingFailed(const std::function<void()>& call, const std::string& detail) {
    try {
        call();
        ADD_FAILURE() << "no error, expected " << detail;
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        EXPECT_EQ(error.detail().value_or(""), detail);
    }
}

TEST(ParaformerModels, PrecisionsNameTheirFiles) {
    EXPECT_EQ(ombrisonic::paraformerPrecisionFromRawValue("int8"), ParaformerPrecision::int8);
    EXPECT_EQ(ombrisonic::paraformerPrecisionFromRawValue("fp16"), ParaformerPrecision::fp16);
    // Matching is case-sensitive, and an unknown or empty name gives nullopt instead of a default
    // precision.
    EXPECT_EQ(ombrisonic::paraformerPrecisionFromRawValue("INT8"), std::nullopt);
    EXPECT_EQ(ombrisonic::paraformerPrecisionFromRawValue(""), std::nullopt);
    // Only the encoder and decoder names depend on the precision; the preprocessor, the CIF model
    // and the vocabulary are shared by both sets.
    EXPECT_EQ(ParaformerModels::requiredModelNames(ParaformerPrecision::fp16),
              (std::set<std::string>{"ParaformerPreprocessor.onnx", "ParaformerEncoder.onnx",
                                     "ParaformerCifAlphas.onnx", "ParaformerDecoder.onnx", "vocab.json"}));
    EXPECT_EQ(ParaformerModels::requiredModelNames(ParaformerPrecision::int8),
              (std::set<std::string>{"ParaformerPreprocessor.onnx", "ParaformerEncoder_int8.onnx",
                                     "ParaformerCifAlphas.onnx", "ParaformerDecoder_int8.onnx", "vocab.json"}));
}

TEST(ParaformerModels, PresenceNeedsEveryFileOfThePrecision) {
    tvtest::ScratchDir dir;
    const std::vector<std::string> fp16Only{"ParaformerPreprocessor.onnx", "ParaformerEncoder.onnx",
                                            "ParaformerCifAlphas.onnx", "ParaformerDecoder.onnx", "vocab.json"};
    // One-byte files are enough because presence goes by file name; nothing is opened as a model.
    for (const auto& name : fp16Only) dltest::writeFile(dir / name, "x");
    EXPECT_TRUE(ParaformerModels::modelsExist(dir.path(), ParaformerPrecision::fp16));
    // The three shared files are there, but the two _int8 files are not, so a partial overlap does
    // not count as present.
    EXPECT_FALSE(ParaformerModels::modelsExist(dir.path(), ParaformerPrecision::int8));
    fs::remove(dir / "vocab.json");
    EXPECT_FALSE(ParaformerModels::modelsExist(dir.path(), ParaformerPrecision::fp16));
    // A folder that does not exist answers false and does not throw.
    EXPECT_FALSE(ParaformerModels::modelsExist(dir.path() / "absent", ParaformerPrecision::fp16));
}

TEST(ParaformerModels, LoadsBothPrecisionsAndLogsTheVocabularySize) {
    using platform::ml::ComputeUnits;
    for (const auto precision : {ParaformerPrecision::fp16, ParaformerPrecision::int8}) {
        // The capture has to exist before load runs, since the message checked below is logged
        // during loading.
        dltest::LogCapture logs;
        const auto models = ParaformerModels::load(paraformerFixture(), precision);
        EXPECT_EQ(models.vocabulary.size(), 16u);
        EXPECT_EQ(models.vocabulary.at(3), "你");
        EXPECT_EQ(models.preprocessor->configuration().computeUnits, ComputeUnits::cpuOnly);
        // The preprocessor stays on the CPU, while the other three models may also use the Neural
        // Engine, whichever precision is loaded.
        for (const auto& model : {models.encoder, models.cifAlphas, models.decoder})
            EXPECT_EQ(model->configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
        EXPECT_TRUE(logs.contains("Loaded Paraformer (encoder/decoder: " + std::string(rawValue(precision)) +
                                  ", vocab: 16)"));
    }
}

TEST(ParaformerModels, MissingModelsAreNamedInOrder) {
    tvtest::ScratchDir dir;
    struct Case {
        std::vector<std::string> present;
        std::string missing;
    };
    // Each row adds one file to the row before, so the expected name is the first gap in load
    // order even though later models are missing too. No row has vocab.json, yet the error names a
    // model, so the models are reported before the vocabulary.
    const Case cases[] = {
        {{}, "ParaformerPreprocessor"},
        {{"ParaformerPreprocessor.onnx"}, "ParaformerEncoder"},
        {{"ParaformerPreprocessor.onnx", "ParaformerEncoder.onnx"}, "ParaformerCifAlphas"},
        {{"ParaformerPreprocessor.onnx", "ParaformerEncoder.onnx", "ParaformerCifAlphas.onnx"}, "ParaformerDecoder"},
    };
    for (const Case& c : cases) {
        // Each case gets its own subfolder, so files copied for one case cannot fill the gap
        // another relies on, and copy_file never meets an existing target.
        const fs::path folder = dir / c.missing;
        fs::create_directories(folder);
        for (const auto& name : c.present) fs::copy_file(paraformerFixture() / name, folder / name);
        expectProcessingFailed([&] { ParaformerModels::load(folder, ParaformerPrecision::fp16); },
                               "Paraformer model not found: " + c.missing);
    }
}

TEST(ParaformerModels, VocabularyFormsAndRefusals) {
    tvtest::ScratchDir dir;
    // Real model files are needed here because load opens them before it reaches the vocabulary;
    // from here on only vocab.json changes.
    for (const char* model : {"ParaformerPreprocessor.onnx", "ParaformerEncoder.onnx", "ParaformerCifAlphas.onnx",
                              "ParaformerDecoder.onnx"})
        fs::copy_file(paraformerFixture() / model, dir / model);
    // Object keys become ids and may leave gaps, as 0 and 7 do; the non-numeric key "x" is skipped
    // without an error.
    dltest::writeFile(dir / "vocab.json", R"({"0": "a", "7": "b", "x": "c"})");
    EXPECT_EQ(ParaformerModels::load(dir.path(), ParaformerPrecision::fp16).vocabulary,
              (std::map<std::int64_t, std::string>{{0, "a"}, {7, "b"}}));
    // In the array form the position is the id, so "c" at index 2 gets id 2.
    dltest::writeFile(dir / "vocab.json", R"(["a", "b", "c"])");
    EXPECT_EQ(ParaformerModels::load(dir.path(), ParaformerPrecision::fp16).vocabulary,
              (std::map<std::int64_t, std::string>{{0, "a"}, {1, "b"}, {2, "c"}}));
    // A bare number, an array or object holding a non-string value, and text that is not JSON all
    // end in the same error. A bad key drops one entry, but a bad value rejects the whole file.
    for (const char* bad : {"42", "[\"a\", 1]", "{\"0\": 1}", "not json"}) {
        dltest::writeFile(dir / "vocab.json", bad);
        expectProcessingFailed([&] { ParaformerModels::load(dir.path(), ParaformerPrecision::fp16); },
                               "Failed to parse vocab.json (expected array or dict)");
    }
    // A missing vocabulary surfaces as a filesystem_error, not as the ASRError used for missing
    // models.
    fs::remove(dir / "vocab.json");
    EXPECT_THROW(ParaformerModels::load(dir.path(), ParaformerPrecision::fp16), fs::filesystem_error);
}

class ParaformerModelsHubTest : public dltest::HubTest {};

TEST_F(ParaformerModelsHubTest, DownloadsOnceThenUsesTheCompleteFolder) {
    publish(Repo::paraformerLargeZh.remotePath(), "main", paraformerFixtureFiles());
    dltest::LogCapture logs;
    const fs::path folder = ParaformerModels::download(ParaformerPrecision::int8, false, {}, models);
    EXPECT_EQ(folder, models / "paraformer-large-zh");
    EXPECT_TRUE(ParaformerModels::modelsExist(folder, ParaformerPrecision::int8));
    EXPECT_TRUE(logs.contains("Downloading Paraformer models from HuggingFace..."));
    EXPECT_TRUE(logs.contains("Successfully downloaded Paraformer models"));

    // Taken after the first download, so an equal count below means the second call requested no
    // files.
    const std::size_t requests = fileRequests();
    EXPECT_EQ(ParaformerModels::download(ParaformerPrecision::int8, false, {}, models), folder);
    EXPECT_EQ(fileRequests(), requests);
    EXPECT_TRUE(logs.contains("Paraformer models already present at: " + folder.string()));
}

TEST_F(ParaformerModelsHubTest, ForceDeletesTheFolderFirst) {
    publish(Repo::paraformerLargeZh.remotePath(), "main", paraformerFixtureFiles());
    const fs::path folder = ParaformerModels::download(ParaformerPrecision::fp16, false, {}, models);
    // This file is not among the published ones, so overwriting alone would leave it behind; its
    // absence later shows that the folder itself was cleared.
    dltest::writeFile(folder / "stale.bin", "x");
    const std::size_t requests = fileRequests();
    ParaformerModels::download(ParaformerPrecision::fp16, true, {}, models);
    EXPECT_FALSE(fs::exists(folder / "stale.bin"));
    // The complete folder would normally be reused, so a higher count shows that force fetched the
    // files again.
    EXPECT_GT(fileRequests(), requests);
    EXPECT_TRUE(ParaformerModels::modelsExist(folder, ParaformerPrecision::fp16));
}

TEST_F(ParaformerModelsHubTest, DownloadAndLoadFetchesThenLoads) {
    publish(Repo::paraformerLargeZh.remotePath(), "main", paraformerFixtureFiles());
    const auto loaded = ParaformerModels::downloadAndLoad(ParaformerPrecision::fp16, {}, models);
    EXPECT_EQ(loaded.vocabulary.size(), 16u);
    // The call returns the loaded models and no path, so the folder is checked at its expected
    // place under the models root.
    EXPECT_TRUE(ParaformerModels::modelsExist(models / "paraformer-large-zh", ParaformerPrecision::fp16));
}

}  // namespace paraformer_models_tests
