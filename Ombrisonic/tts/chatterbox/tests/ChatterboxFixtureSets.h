#pragma once
// Complete Chatterbox model folders for the tests: the fixture networks of
// tools/make_chatterbox_fixtures.py (hidden width 8, 2 layers, 1 head of width
// 2) with tables, voice and tokenizer written here. Every text embedding row
// has a 1 in column 0 and every other row a 0 there, so the fixture prefill
// counts the text tokens.

#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"

#include "SafetensorsWriter.h"
#include "TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace chatterbox_fixture_sets {

inline constexpr std::int64_t kWidth = 8;

inline ombrisonic::ChatterboxGeometry fixtureGeometry() { return {kWidth, 2, 1, 2}; }

// rows x kWidth; column 0 = marker, column 1 = row index / 1000 (so rows differ).
inline std::vector<float> fixtureTableValues(std::int64_t rows, float marker) {
    std::vector<float> values(static_cast<std::size_t>(rows * kWidth), 0.0F);
    for (std::int64_t r = 0; r < rows; ++r) {
        values[static_cast<std::size_t>(r * kWidth)] = marker;
        values[static_cast<std::size_t>(r * kWidth + 1)] = static_cast<float>(r) / 1000.0F;
    }
    return values;
}

struct FixtureVoice {
    std::int64_t condRows = 34;
    std::int64_t promptTokens = 10;
};

inline void writeFixtureVoice(const std::filesystem::path& path, const FixtureVoice& voice) {
    std::vector<std::int32_t> tokens(static_cast<std::size_t>(voice.promptTokens));
    for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i] = static_cast<std::int32_t>(1000 + i);
    tvtest::SafetensorsWriter()
        .f32("t3_cond_emb", {1, voice.condRows, kWidth}, fixtureTableValues(voice.condRows, 0.0F))
        .f32("prompt_feat", {1, 2 * voice.promptTokens, 80},
             std::vector<float>(static_cast<std::size_t>(2 * voice.promptTokens * 80), 0.5F))
        .i32("prompt_token", {1, voice.promptTokens}, tokens)
        .f32("embedding", {1, 192}, std::vector<float>(192, 0.25F))
        .write(path);
}

inline void copyFixtureModels(const std::string& fixtureFolder, const std::filesystem::path& folder,
                              const std::vector<std::string>& names) {
    std::filesystem::create_directories(folder);
    for (const auto& name : names) {
        std::filesystem::copy_file(tvtest::fixturePath("tts/chatterbox/" + fixtureFolder + "/" + name), folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// models/chatterbox-multilingual, complete. The tokenizer maps "a" to 3, "b"
// to 4 and the language tag "[en]" to 5.
inline void writeMultilingualFolder(const std::filesystem::path& models, const FixtureVoice& voice = {}) {
    namespace CB = ombrisonic::ModelNames::Chatterbox;
    const auto folder = models / "chatterbox-multilingual";
    copyFixtureModels("multilingual", folder, {CB::prefillFile, CB::decodeFile, CB::flowFile, CB::vocoderFile});
    tvtest::SafetensorsWriter()
        .f16("text_emb", {2454, kWidth}, fixtureTableValues(2454, 1.0F))
        .f16("speech_emb", {8194, kWidth}, fixtureTableValues(8194, 0.0F))
        .f32("text_pos_emb", {256, kWidth}, fixtureTableValues(256, 0.0F))
        .f32("speech_pos_emb", {1024, kWidth}, fixtureTableValues(1024, 0.0F))
        .write(folder / CB::tablesFile);
    writeFixtureVoice(folder / CB::defaultVoiceFile, voice);
    writeText(folder / CB::tokenizerFile,
              R"({"model":{"vocab":{"[UNK]":1,"a":3,"b":4},"merges":[]},"added_tokens":[{"id":5,"content":"[en]"}]})");
}

// models/chatterbox-nano, complete for both capacities. "[x]" is the added
// token 6, so a text of k "[x]" gives k ids.
inline void writeNanoFolder(const std::filesystem::path& models, const FixtureVoice& voice = {}) {
    namespace CN = ombrisonic::ModelNames::ChatterboxNano;
    const auto folder = models / "chatterbox-nano";
    copyFixtureModels("nano", folder,
                      {CN::prefillFile, CN::decodeFile, CN::flowFile, CN::vocoderFile, CN::flowFileExtended,
                       CN::vocoderFileExtended});
    tvtest::SafetensorsWriter()
        .f16("text_emb", {50276, kWidth}, fixtureTableValues(50276, 1.0F))
        .f16("speech_emb", {6563, kWidth}, fixtureTableValues(6563, 0.0F))
        .write(folder / CN::tablesFile);
    writeFixtureVoice(folder / CN::defaultVoiceFile, voice);
    writeText(folder / CN::vocabFile, R"({"a":3,"b":4,"ab":5})");
    writeText(folder / CN::mergesFile, "#version: 0.2\na b\n");
    writeText(folder / CN::addedTokensFile, R"({"[x]":6})");
}

}  // namespace chatterbox_fixture_sets
