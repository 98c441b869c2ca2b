/*
 * Gives the Cobrant tests a scratch models folder and a fake hub, so that loading and downloading
 * run without the real network or the user's cache. SetUp points the registry and cache settings
 * at them; a test then either installs a fixture folder as if it were already cached, or publishes
 * one for the code under test to fetch.
 */
#pragma once
// Cobrant fixture variants (tools/make_styletts2_cobrant_fixtures.py) in a
// scratch models folder or on the fake hub.

#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/tts/cobrant/CobrantTypes.h"

#include "HubFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace ombrisonic::cobranttest {

inline constexpr const char* repoId = "Glimmerstrands/cobrant-v2-coreml";

// Parsed on the first call and shared by later ones.
inline const nlohmann::json& referenceValues() {
    static const nlohmann::json json = [] {
        std::ifstream in(tvtest::fixturePath("tts/styletts2/reference_values.json"));
        return nlohmann::json::parse(in);
    }();
    return json;
}

// Other exception types pass through to the test. When nothing is thrown, ADD_FAILURE marks the
// test failed but lets the function go on, so the case returned after it only satisfies the return
// type.
inline CobrantError::Case errorCaseOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const CobrantError& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "no error";
    return CobrantError::Case::durationOverflow;
}

class CobrantHubTest : public dltest::HubTest {
protected:
    void SetUp() override {
        dltest::HubTest::SetUp();
        // The default models folder, should a call reach it, is the scratch one.
        setEnvironmentReader(environmentFromTable(
            {{"REGISTRY_URL", hub.baseURL()}, {"XDG_CACHE_HOME", (scratch / "cache").string()}}));
    }

    std::filesystem::path variantFolder(const std::string& variant) const {
        return models / "cobrant-v2-coreml" / variant;
    }

    // Copies fixture folder `source` into the variant's folder.
    void install(const std::string& source, const std::string& variant) {
        std::filesystem::create_directories(variantFolder(variant));
        for (const auto& entry : std::filesystem::directory_iterator(tvtest::fixturePath("tts/cobrant/" + source))) {
            // Overwriting lets a test install over an earlier set; files the new source lacks stay
            // in place.
            std::filesystem::copy_file(entry.path(), variantFolder(variant) / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    void publishVariant(const std::string& variant) {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(tvtest::fixturePath("tts/cobrant/" + variant))) {
            // Keys carry the variant as a prefix, such as "micro/encoder.onnx", since one
            // repository serves both variants.
            files[variant + "/" + entry.path().filename().string()] = dltest::readFile(entry.path());
        }
        publish(repoId, "main", files);
    }
};

}  // namespace ombrisonic::cobranttest
