/*
 * Checks how Canary model files get from the hub to a loaded set, and which error or compute unit
 * results on the way. The hub tests publish the int8 fixture files first, then download into the
 * test's own models folder and watch the log, the request count and the folder contents. The load
 * tests work on local folders without a hub: one builds partly filled folders to see which missing
 * model is reported, the other reads the configurations back, both from the factory functions and
 * from loaded models.
 */
#include "ombrisonic/asr/canary/CanaryManager.h"
#include "ombrisonic/asr/canary/CanaryModels.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/Repo.h"
#include "HubFixture.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace canary_models_tests {

namespace fs = std::filesystem;
using ombrisonic::ASRError;
using ombrisonic::CanaryManager;
using ombrisonic::CanaryModels;
using ombrisonic::CanaryPrecision;
using ombrisonic::Repo;

// Maps file name to content, the form publish takes. The directory walk does not descend into
// subfolders, and it reads each entry as a file.
std::map<std::string, std::string> fixtureFiles(const std::string& precision) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("asr/canary/" + precision)))
        files[entry.path().filename().string()] = dltest::readFile(entry.path());
    return files;
}

class CanaryModelsHubTest : public dltest::HubTest {};

TEST_F(CanaryModelsHubTest, DownloadsOnceThenUsesTheCompleteFolder) {
    publish(Repo::canary1bV2.remotePath(), "main", fixtureFiles("int8"));
    dltest::LogCapture logs;
    const fs::path folder = CanaryModels::download(CanaryPrecision::int8, false, {}, models);
    EXPECT_EQ(folder, models / "canary-1b-v2");
    EXPECT_TRUE(CanaryModels::modelsExist(folder, CanaryPrecision::int8));
    EXPECT_TRUE(logs.contains("Downloading Canary models (int8) from HuggingFace..."));
    EXPECT_TRUE(logs.contains("Successfully downloaded Canary models"));

    // The request count is taken after the first download, so an unchanged value proves that the
    // second call fetched no file, not merely that it returned the same path.
    const std::size_t requests = fileRequests();
    EXPECT_EQ(CanaryModels::download(CanaryPrecision::int8, false, {}, models), folder);
    EXPECT_EQ(fileRequests(), requests);
    EXPECT_TRUE(logs.contains("Canary models already present at: " + folder.string()));
    // Completeness is judged per precision: a folder filled for int8 does not count as present for
    // int4.
    EXPECT_FALSE(CanaryModels::modelsExist(folder, CanaryPrecision::int4));

    const auto manager = CanaryManager::load(CanaryPrecision::int8, {}, models);
    EXPECT_TRUE(logs.contains("Loaded Canary (encoder/decoder: int8)"));
    std::vector<float> audio(16000, 0.0f);
    // Codes token 100 and then the end token 3 into the first two samples, which the fixture
    // decoder turns into "hello".
    audio[0] = 100.0f / 16384.0f;
    audio[1] = 3.0f / 16384.0f;
    EXPECT_EQ(manager->transcribe(std::span<const float>(audio)), "hello");
}

TEST_F(CanaryModelsHubTest, LoadWithADisallowedPairFailsAfterLoading) {
    publish(Repo::canary1bV2.remotePath(), "main", fixtureFiles("int8"));
    EXPECT_THROW(CanaryManager::load(CanaryPrecision::int8, ombrisonic::CanaryLanguage::polish,
                                     ombrisonic::CanaryLanguage::german, true, {}, models),
                 ASRError);
    // The pair is refused only once the files are in place, so the failed call still leaves a
    // complete folder behind.
    EXPECT_TRUE(CanaryModels::modelsExist(models / "canary-1b-v2", CanaryPrecision::int8));
}

TEST_F(CanaryModelsHubTest, ForceDeletesTheFolderFirst) {
    publish(Repo::canary1bV2.remotePath(), "main", fixtureFiles("int8"));
    const fs::path folder = models / "canary-1b-v2";
    fs::create_directories(folder);
    // No published model set brings this file back, so its absence after the forced download shows
    // that the whole folder was removed rather than written over.
    dltest::writeFile(folder / "stale.bin", "x");
    CanaryModels::download(CanaryPrecision::int8, true, {}, models);
    EXPECT_FALSE(fs::exists(folder / "stale.bin"));
    EXPECT_TRUE(CanaryModels::modelsExist(folder, CanaryPrecision::int8));
}

TEST(CanaryModelsLoad, MissingModelsAreNamedInOrder) {
    tvtest::ScratchDir dir;
    struct Case {
        std::vector<std::string> present;
        std::string missing;
    };
    // Each case adds one more file than the case before, so the first gap moves along the order
    // preprocessor, encoder, decoder, projection. In the first case all four are absent and just
    // the preprocessor is named.
    const Case cases[] = {
        {{}, "Preprocessor"},
        {{"Preprocessor.onnx"}, "EncoderInt8"},
        {{"Preprocessor.onnx", "EncoderInt8.onnx"}, "DecoderInt8"},
        {{"Preprocessor.onnx", "EncoderInt8.onnx", "DecoderInt8.onnx"}, "Projection"},
    };
    const fs::path source = tvtest::fixturePath("asr/canary/int8");
    for (const Case& c : cases) {
        // The missing model's name differs in each case, which gives each one a fresh folder;
        // copy_file would throw on a file that already exists.
        const fs::path folder = dir / c.missing;
        fs::create_directories(folder);
        for (const auto& name : c.present) fs::copy_file(source / name, folder / name);
        try {
            CanaryModels::load(folder, CanaryPrecision::int8);
            ADD_FAILURE() << c.missing;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
            EXPECT_EQ(error.detail().value_or(""), "Canary model not found: " + c.missing);
        }
    }
}

TEST(CanaryModelsLoad, ComputeUnitsFollowThePrecision) {
    using platform::ml::ComputeUnits;
    EXPECT_EQ(CanaryModels::preprocessorConfiguration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(CanaryModels::projectionConfiguration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    // int8 is the one precision here that keeps encoder and decoder on the CPU; fp16 and int4 also
    // allow the Neural Engine.
    EXPECT_EQ(CanaryModels::encoderDecoderConfiguration(CanaryPrecision::int8).computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(CanaryModels::encoderDecoderConfiguration(CanaryPrecision::fp16).computeUnits,
              ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(CanaryModels::encoderDecoderConfiguration(CanaryPrecision::int4).computeUnits,
              ComputeUnits::cpuAndNeuralEngine);
    const auto loaded = CanaryModels::load(tvtest::fixturePath("asr/canary/fp16"), CanaryPrecision::fp16);
    // Reads the units from loaded models, so a load that ignored the factory functions above would
    // be caught.
    EXPECT_EQ(loaded.encoder->configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(loaded.preprocessor->configuration().computeUnits, ComputeUnits::cpuOnly);
}

}  // namespace canary_models_tests
