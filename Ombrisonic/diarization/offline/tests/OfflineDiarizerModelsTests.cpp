/*
 * Loads the offline model set from a published repository and checks what arrives: the four
 * models, the psi values, the compute units of each model and the summary in the log. A second
 * load from the same folder must use the cached files. The failure tests make sure that a damaged
 * parameter file and an absent repository both surface as errors from the load itself.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerModels.h"
#include "platform/ml/Model.h"

#include "LogCapture.h"
#include "OfflineManagerFixtures.h"

#include <gtest/gtest.h>

namespace {

namespace ml = platform::ml;
using ombrisonic::OfflineDiarizerModels;

class OfflineDiarizerModelsTest : public offlinetest::OfflineHubTest {};

TEST_F(OfflineDiarizerModelsTest, FetchesTheOfflineFilesAndReadsPsi) {
    publishRepository();
    dltest::LogCapture log;
    const auto loaded = OfflineDiarizerModels::load(models);
    EXPECT_TRUE(std::filesystem::exists(repositoryFolder() / "plda-parameters.json"));
    // The published parameter file decodes to 128 values of 1.0, so both the length and the
    // conversion to double are checked.
    EXPECT_EQ(loaded.pldaPsi, std::vector<double>(128, 1.0));
    // Each output name belongs to a different model, so these four checks would notice two models
    // loaded into each other's place.
    EXPECT_EQ(loaded.segmentationModel->modelDescription().outputNames, std::vector<std::string>{"segments"});
    EXPECT_EQ(loaded.embeddingModel->modelDescription().outputNames, std::vector<std::string>{"embedding"});
    EXPECT_EQ(loaded.pldaRhoModel->modelDescription().outputNames, std::vector<std::string>{"rho"});
    EXPECT_EQ(loaded.fbankModel->modelDescription().outputNames, std::vector<std::string>{"fbank_features"});
    // The filter bank stays on the CPU whatever the caller asks for; the other models follow the
    // configuration, which is "all" when none is given.
    EXPECT_EQ(loaded.fbankModel->configuration().computeUnits, ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(loaded.segmentationModel->configuration().computeUnits, ml::ComputeUnits::all);
    EXPECT_GT(loaded.compilationDuration, 0.0);
    EXPECT_TRUE(log.contains("Loading offline diarization models from " + models.string()));
    const auto ready = log.find("Offline diarization models ready (compile: ");
    ASSERT_TRUE(ready);
    EXPECT_TRUE(ready->message.ends_with("s, computeUnits: segmentation/embedding/plda=.all, fbank=.cpuOnly)"))
        << ready->message;

    // A second load reuses the cache, and the chosen units reach all but the filter bank.
    const auto requests = fileRequests();
    ml::ModelConfiguration configuration;
    // The units differ from the default, so a configuration that was dropped on the way would show
    // in the checks below.
    configuration.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
    const auto again = OfflineDiarizerModels::load(models, configuration);
    EXPECT_EQ(fileRequests(), requests);
    EXPECT_EQ(again.embeddingModel->configuration().computeUnits, ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(again.fbankModel->configuration().computeUnits, ml::ComputeUnits::cpuOnly);
    // Both loads write a line with the same beginning, so the lines are collected and the second
    // one is examined by its index.
    std::vector<std::string> readyLines;
    for (const auto& message : log.messages()) {
        if (message.starts_with("Offline diarization models ready")) readyLines.push_back(message);
    }
    // ASSERT stops the test here if a line is missing; continuing would read past the end of the
    // vector below.
    ASSERT_EQ(readyLines.size(), 2U);
    EXPECT_TRUE(readyLines[1].ends_with("plda=.cpuAndNeuralEngine, fbank=.cpuOnly)")) << readyLines[1];
}

TEST_F(OfflineDiarizerModelsTest, ABrokenPsiFileFailsTheLoad) {
    // The JSON is well formed, but psi is a plain number where an object with data is expected.
    // The published file itself is damaged, so fetching it again would not help.
    publishRepository({{"plda-parameters.json", R"({"tensors": {"psi": 3}})"}});
    try {
        OfflineDiarizerModels::load(models);
        FAIL() << "expected an error";
    } catch (const ombrisonic::OfflineDiarizationError& error) {
        // The load reports one general text for the psi file, and the manager repeats it in its
        // log when it falls back.
        EXPECT_EQ(error.kind(), ombrisonic::OfflineDiarizationError::Kind::processingFailed);
        EXPECT_STREQ(error.what(), "Processing failed: Failed to decode PLDA psi parameters");
    }
}

TEST_F(OfflineDiarizerModelsTest, AMissingRepositoryPassesTheHubErrorOn) {
    // Nothing was published, so the first download already fails. The existence check after it
    // makes sure that no model file is left that a later load could take for a cached one.
    EXPECT_ANY_THROW(OfflineDiarizerModels::load(models));
    EXPECT_FALSE(std::filesystem::exists(repositoryFolder() / "Segmentation.onnx"));
}

TEST_F(OfflineDiarizerModelsTest, TheDefaultRootIsTheDataFolder) {
    // The expected path lies below the scratch folder, so tests that rely on the default do not
    // write to the user's own model folder.
    EXPECT_EQ(OfflineDiarizerModels::defaultModelsDirectory(), scratch / "data" / "Ombrisonic" / "Models");
}

}  // namespace
