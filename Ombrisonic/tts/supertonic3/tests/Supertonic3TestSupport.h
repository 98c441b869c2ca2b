#pragma once
// Shared helpers of the Supertonic-3 tests: error cases, voice-style files,
// the fixture repository in a scratch models folder or on the fake hub.

#include "ombrisonic/tts/supertonic3/Supertonic3Types.h"

#include "HubFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace ombrisonic::supertonic3test {

// The thrown Supertonic3Error (its case and message), or a test failure.
inline Supertonic3Error errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Supertonic3Error& e) {
        return e;
    }
    ADD_FAILURE() << "no Supertonic3Error";
    return Supertonic3Error::emptyText();
}

// A component of the given dims whose values are base, base + 1, ...
inline nlohmann::json styleComponent(std::int64_t a, std::int64_t b, std::int64_t c, float base,
                                     const std::vector<std::int64_t>& dims) {
    nlohmann::json data = nlohmann::json::array();
    float next = base;
    for (std::int64_t i = 0; i < a; ++i) {
        nlohmann::json middle = nlohmann::json::array();
        for (std::int64_t j = 0; j < b; ++j) {
            nlohmann::json row = nlohmann::json::array();
            for (std::int64_t k = 0; k < c; ++k) row.push_back(next++);
            middle.push_back(row);
        }
        data.push_back(middle);
    }
    return {{"data", data}, {"dims", dims}, {"type", "float32"}};
}

inline nlohmann::json validStyleJson() {
    return {{"style_ttl", styleComponent(1, 50, 256, 0.0f, {1, 50, 256})},
            {"style_dp", styleComponent(1, 8, 16, 0.5f, {1, 8, 16})}};
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline constexpr const char* repoId = "Glimmerstrands/supertonic-3-coreml";

inline std::filesystem::path fixtureRepo() { return tvtest::fixturePath("tts/supertonic3/supertonic-3"); }

// Every fixture file, by its repository path.
inline std::map<std::string, std::string> fixtureFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixtureRepo())) {
        if (!entry.is_regular_file()) continue;
        files[std::filesystem::relative(entry.path(), fixtureRepo()).generic_string()] = dltest::readFile(entry.path());
    }
    return files;
}

class Supertonic3HubTest : public dltest::HubTest {
protected:
    void SetUp() override {
        dltest::HubTest::SetUp();
        // The default models folder, should a call reach it, is the scratch one.
        setEnvironmentReader(environmentFromTable(
            {{"REGISTRY_URL", hub.baseURL()}, {"XDG_CACHE_HOME", (scratch / "cache").string()}}));
    }
    void TearDown() override {
        setEnvironmentReader(nullptr);
        dltest::HubTest::TearDown();
    }

    std::filesystem::path repoFolder() const { return models / "supertonic-3"; }

    // Copies the whole fixture repository into <models>/supertonic-3.
    void install() {
        std::filesystem::create_directories(repoFolder());
        std::filesystem::copy(fixtureRepo(), repoFolder(), std::filesystem::copy_options::recursive |
                                                               std::filesystem::copy_options::overwrite_existing);
    }

    void publishRepo() { publish(repoId, "main", fixtureFiles()); }

    std::size_t requestsFor(const std::string& path) {
        return hub.count(dltest::FakeHub::resolveTarget(repoId, "main", path));
    }
};

}  // namespace ombrisonic::supertonic3test
