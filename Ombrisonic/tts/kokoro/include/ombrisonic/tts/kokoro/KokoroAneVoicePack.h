#pragma once
// The style vectors of one voice: 510 rows of 256 floats, row r for a phoneme
// string of r + 1 symbols; columns 0-127 the timbre style, 128-255 the
// prosody style. Immutable once built; share it freely.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

class KokoroAneVoicePack {
public:
    static constexpr std::size_t elementCount = 510 * 256;
    static constexpr std::size_t fileByteCount = elementCount * sizeof(float);

    // Throws KokoroAneError invalidVoicePack unless exactly 130,560 values.
    explicit KokoroAneVoicePack(std::vector<float> storage);

    // A raw file: 522,240 bytes of little-endian float32, no header.
    // Throws voicePackMissing / invalidVoicePack; read errors pass through.
    static KokoroAneVoicePack load(const std::filesystem::path& url);
    // A JSON object with rows "1" to "510" of 256 numbers each; other keys
    // are ignored. Throws invalidVoicePack; JSON syntax errors pass through.
    static KokoroAneVoicePack loadJSON(std::span<const std::uint8_t> bytes);
    static KokoroAneVoicePack loadJSON(const std::string& text);

    struct Slice {
        std::vector<float> styleS;       // prosody style, 128 values
        std::vector<float> styleTimbre;  // timbre style, 128 values
    };
    // The row for a phoneme string of `count` symbols, clamped to the table.
    Slice slice(std::int64_t count) const;

    // The raw file form of this pack.
    std::vector<std::uint8_t> binaryData() const;

    const std::vector<float>& storage() const noexcept { return storage_; }

private:
    std::vector<float> storage_;
};

}  // namespace ombrisonic
