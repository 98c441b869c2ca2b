/*
 * Locates the committed packs and gives tests plain helpers to read and write bytes, text, floats
 * and JSON, with every write ending in writeBytes. PackCopy duplicates a pack into its own scratch
 * folder, and tests edit files through the paths it returns, leaving the committed pack as it was.
 */
#pragma once
// The committed small packs (tools/make_pockettts_small_fixtures.py) and
// scratch copies of them that a test may change.

#include "TestSupport.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace smalltest {

inline std::filesystem::path fixtureRepository() { return tvtest::fixturePath("tts/pockettts-small/pocket-tts"); }
inline std::filesystem::path englishPack() { return fixtureRepository() / "v4" / "english_18m_2026-10"; }
inline std::filesystem::path treskoPack() { return fixtureRepository() / "tresko" / "tresko-31m-en"; }

// Creates missing parent folders, so a test can add one the pack lacks. Existing content is
// replaced, never appended to.
inline void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    writeBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened reads as empty rather than throwing.
inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stores the floats in the machine's byte order, then extraBytes zeros: 32 values and 3 extra
// bytes make 131, a size that is not whole floats.
inline void writeFloats(const std::filesystem::path& file, const std::vector<float>& values, std::size_t extraBytes = 0) {
    std::vector<std::uint8_t> bytes(values.size() * 4 + extraBytes, 0);
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), values.size() * 4);
    writeBytes(file, bytes);
}

// Throws the JSON library's parse error when the text is malformed or empty.
inline nlohmann::json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

inline void writeJson(const std::filesystem::path& file, const nlohmann::json& value) { writeText(file, value.dump()); }

// A scratch copy of a committed pack.
class PackCopy {
public:
    explicit PackCopy(const std::filesystem::path& source = englishPack()) {
        // scratch_ is already constructed when this body runs, so path() is usable here.
        std::filesystem::copy(source, path(), std::filesystem::copy_options::recursive);
    }
    std::filesystem::path path() const { return scratch_ / "pack"; }
    std::filesystem::path operator/(const std::string& relative) const { return path() / relative; }

    // Changes one key of a descriptor.
    void setKey(const std::string& file, const std::string& key, const nlohmann::json& value) const {
        // Adds the key when it is absent. Only top-level keys can be reached, and the file is
        // rewritten in compact form.
        auto json = readJson(path() / file);
        json[key] = value;
        writeJson(path() / file, json);
    }
    void removeKey(const std::string& file, const std::string& key) const {
        auto json = readJson(path() / file);
        // Erasing an absent key changes nothing.
        json.erase(key);
        writeJson(path() / file, json);
    }

private:
    // Every path handed out lies under this folder, so keep the PackCopy for as long as its paths
    // are used.
    tvtest::ScratchDir scratch_;
};

}  // namespace smalltest
