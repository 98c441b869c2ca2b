/*
 * Supplies what the Morvane tests share: the fixture location, helpers that turn a thrown error
 * into a value to compare, and a test base that ties the fixtures to a local hub. SetUp points the
 * registry and cache settings at that hub and a scratch folder. A test then puts sets straight
 * into the models folder with install() or offers them for download with publishSets().
 */
#pragma once
// Morvane fixture sets (tools/make_morvane_fixtures.py): folders copied into a
// scratch models directory or published on the fake hub.

#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/tts/morvane/MorvaneTypes.h"

#include "HubFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace ombrisonic::morvanetest {

inline constexpr const char* repoId = "Glimmerstrands/morvane-8m-coreml";

inline std::filesystem::path fixtureRepo() { return tvtest::fixturePath("tts/morvane/morvane-8m-coreml"); }

// Catches MorvaneError only, so any other exception leaves the helper and fails the test. The
// value returned when nothing was thrown is a filler; the recorded failure counts, even in a test
// that expects notInitialized.
inline MorvaneError::Case errorCaseOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const MorvaneError& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "no error";
    return MorvaneError::Case::notInitialized;
}

inline std::string errorTextOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

class MorvaneHubTest : public dltest::HubTest {
protected:
    void SetUp() override {
        dltest::HubTest::SetUp();
        setEnvironmentReader(environmentFromTable(
            {{"REGISTRY_URL", hub.baseURL()}, {"XDG_CACHE_HOME", (scratch / "cache").string()}}));
    }

    std::filesystem::path folder(const std::string& sub) const { return models / "morvane-8m-coreml" / sub; }

    // Copies the fixture subfolder (e.g. "v1.3/int8") into the models directory.
    void install(const std::string& sub) {
        std::filesystem::create_directories(folder(sub));
        // Not recursive: copy_file fails on a directory, so sub must name a folder that holds
        // files only.
        for (const auto& entry : std::filesystem::directory_iterator(fixtureRepo() / sub)) {
            std::filesystem::copy_file(entry.path(), folder(sub) / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    void publishSets(const std::vector<std::string>& subs) {
        std::map<std::string, std::string> files;
        for (const auto& sub : subs) {
            for (const auto& entry : std::filesystem::directory_iterator(fixtureRepo() / sub)) {
                // Keys are paths within the repository, for example v1.3/g2p/morvane_g2p.json, so
                // equal file names in different sets stay apart in the one publish call.
                files[sub + "/" + entry.path().filename().string()] = dltest::readFile(entry.path());
            }
        }
        publish(repoId, "main", files);
    }
};

}  // namespace ombrisonic::morvanetest
