#pragma once
// The fixture model set of tools/make_luxtts_fixtures.py: a text encoder whose
// row of id k holds k / 256 in value 0, a decoder that lands on the text
// condition in values 0 to 98, vocoders whose sample i is band 0 of column i / 512.

#include "HubFixture.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace luxtts_test {

inline std::filesystem::path fixtureRepo() { return tvtest::fixturePath("tts/luxtts/luxtts"); }

// Repository path -> bytes of every fixture file.
inline std::map<std::string, std::string> fixtureFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixtureRepo())) {
        if (!entry.is_regular_file()) continue;
        files[std::filesystem::relative(entry.path(), fixtureRepo()).generic_string()] = dltest::readFile(entry.path());
    }
    return files;
}

// The fixture set copied into models/luxtts, less `leaveOut`.
inline void copyFixtureSet(const std::filesystem::path& models, const std::string& leaveOut = {}) {
    for (const auto& [name, bytes] : fixtureFiles()) {
        if (name != leaveOut) dltest::writeFile(models / "luxtts" / name, bytes);
    }
}

// The code of the LuxTtsError the call throws; a test failure when it throws none.
inline ombrisonic::LuxTtsError::Code errorCode(const std::function<void()>& call) {
    try {
        call();
    } catch (const ombrisonic::LuxTtsError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no LuxTtsError";
    return ombrisonic::LuxTtsError::Code::downloadFailed;
}

}  // namespace luxtts_test
