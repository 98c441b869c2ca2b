#pragma once
// The fixture models of tools/make_offline_diarization_fixtures.py served by a
// fake hub as the diarizer repository, with the data, cache and runtime
// folders in the scratch folder.

#include "ombrisonic/diarization/offline/OfflineDiarizerModels.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Repo.h"

#include "HubFixture.h"
#include "TestSupport.h"

#include <map>
#include <string>

namespace offlinetest {

inline std::filesystem::path fixture(const std::string& name) {
    return tvtest::fixturePath("diarization/offline/" + name);
}

inline std::map<std::string, std::string> repositoryFiles() {
    std::map<std::string, std::string> files;
    for (const char* name : {"Segmentation.onnx", "FBank.onnx", "Embedding.onnx", "PldaRho.onnx",
                             "plda-parameters.json"}) {
        files[name] = dltest::readFile(fixture(name));
    }
    return files;
}

// The four fixture models of `folder` ("" for the level models, "voices/"
// for the tone-voice ones, which tell the test voices apart) and a flat PLDA psi.
inline ombrisonic::OfflineDiarizerModels fixtureModels(const std::string& folder) {
    ombrisonic::OfflineDiarizerModels models;
    models.segmentationModel = platform::ml::Model::load(fixture(folder + "Segmentation.onnx"));
    models.fbankModel = platform::ml::Model::load(fixture(folder + "FBank.onnx"));
    models.embeddingModel = platform::ml::Model::load(fixture(folder + "Embedding.onnx"));
    models.pldaRhoModel = platform::ml::Model::load(fixture(folder + "PldaRho.onnx"));
    models.pldaPsi.assign(128, 1.0);
    return models;
}

inline ombrisonic::OfflineDiarizerModels localModels() { return fixtureModels(""); }
inline ombrisonic::OfflineDiarizerModels voiceModels() { return fixtureModels("voices/"); }

class OfflineHubTest : public dltest::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        ombrisonic::setEnvironmentReader(ombrisonic::environmentFromTable({{"REGISTRY_URL", hub.baseURL()},
                                                                           {"XDG_DATA_HOME", (scratch / "data").string()},
                                                                           {"XDG_CACHE_HOME", (scratch / "cache").string()},
                                                                           {"XDG_RUNTIME_DIR", runtime.string()}}));
        std::filesystem::create_directories(runtime);
    }

    void publishRepository(std::map<std::string, std::string> replaced = {}) {
        auto files = repositoryFiles();
        for (auto& [name, bytes] : replaced) files[name] = bytes;
        const auto repo = ombrisonic::Repo::diarizer;
        publish(repo.remotePath(), repo.revision(), files);
    }

    std::filesystem::path repositoryFolder() const { return models / "speaker-diarization"; }

    std::filesystem::path runtime = scratch / "run";
};

}  // namespace offlinetest
