#pragma once
// The committed StyleTTS2 fixture stages (tools/make_styletts2_cobrant_fixtures.py)
// in a scratch models folder or on the fake hub.

#include "HubFixture.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>

namespace ombrisonic::styletts2test {

inline constexpr const char* repoId = "Glimmerstrands/StyleTTS-2-coreml";
inline constexpr const char* repoSubfolder = "iteration_3/compiled/";

inline std::filesystem::path stageFixtures() { return tvtest::fixturePath("tts/styletts2/iteration_3/compiled"); }

inline bool isBucketFile(const std::string& name) { return name.find("_t") != std::string::npos; }

inline const nlohmann::json& referenceValues() {
    static const nlohmann::json json = [] {
        std::ifstream in(tvtest::fixturePath("tts/styletts2/reference_values.json"));
        return nlohmann::json::parse(in);
    }();
    return json;
}

// The case of the StyleTTS2Error the call throws (a test failure when none).
inline StyleTTS2Error::Case errorCaseOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const StyleTTS2Error& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "no error";
    return StyleTTS2Error::Case::textTooLong;
}

class StyleTTS2HubTest : public dltest::HubTest {
protected:
    std::filesystem::path repoFolder() const { return models / "styletts2"; }

    // Copies the default stages (and the buckets when asked) into <models>/styletts2.
    void installStages(bool withBuckets) {
        std::filesystem::create_directories(repoFolder());
        for (const auto& entry : std::filesystem::directory_iterator(stageFixtures())) {
            const auto name = entry.path().filename().string();
            if (withBuckets || !isBucketFile(name)) std::filesystem::copy_file(entry.path(), repoFolder() / name);
        }
    }

    // Serves every fixture stage at its repository path.
    void publishStages() {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(stageFixtures())) {
            files[repoSubfolder + entry.path().filename().string()] = dltest::readFile(entry.path());
        }
        publish(repoId, "main", files);
    }

    std::size_t stageRequests(const std::string& name) {
        return hub.count(dltest::FakeHub::resolveTarget(repoId, "main", repoSubfolder + name));
    }
};

}  // namespace ombrisonic::styletts2test
