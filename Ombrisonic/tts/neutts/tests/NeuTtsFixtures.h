/*
 * Locates the fixture files, reads and writes files byte for byte, and names the token ids that
 * tests expect from the fixture tokenizer.
 */
#pragma once
// Paths and helpers of the NeuTTS fixture set (tools/make_neutts_fixtures.py).

#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace ombrisonic::neutts_test {

inline std::filesystem::path repoFixture() { return tvtest::fixturePath("tts/neutts/neutts-2e"); }
inline std::filesystem::path variantFixture(const std::string& name) {
    return tvtest::fixturePath("tts/neutts/variants/" + name);
}
inline std::filesystem::path tokenizerFixture() { return repoFixture() / "tokenizer.json"; }

// Parent directories are created first, since opening a stream does not create them. Binary mode
// keeps line endings as given.
inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, not as an error.
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture's ids.
inline constexpr std::int64_t kTextStart = 300, kTextEnd = 301, kSpeechStart = 302, kSpeechEnd = 303, kHappy = 307,
                              kSpeech0 = 400;

}  // namespace ombrisonic::neutts_test
