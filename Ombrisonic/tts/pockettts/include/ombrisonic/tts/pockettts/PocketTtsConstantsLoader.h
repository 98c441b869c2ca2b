#pragma once
// Reads a PocketTTS language pack's "constants_bin" folder (begin-of-sequence
// latent, text embedding table, tokenizer, optional begin-of-voice row), its
// built-in voice files, and the safetensors headers both rely on. Stateless;
// every function may run on any thread.

#include "ombrisonic/tts/frontend/SentencePieceTokenizer.h"
#include "ombrisonic/tts/pockettts/PocketTtsVoiceData.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

struct PocketTtsConstantsBundle {
    std::vector<float> bosEmbedding;    // exactly 32 values
    std::vector<float> textEmbedTable;  // rows of 1,024, row r for token id r
    std::shared_ptr<const SentencePieceTokenizer> tokenizer;
    std::optional<std::vector<float>> bosBeforeVoice;  // 1,024 values when the pack has them

    std::int64_t embeddingRows() const noexcept { return static_cast<std::int64_t>(textEmbedTable.size() / 1024); }
};

namespace PocketTtsConstantsLoader {

// The loaders' failures. what() shows the case with its values, for example
// invalidSize("bos_emb", expected: 32, actual: 31).
class LoadError : public std::runtime_error {
public:
    enum class Case { fileNotFound, invalidSize, malformed, tokenizerLoadFailed };

    static LoadError fileNotFound(std::string text);
    static LoadError invalidSize(std::string text, std::int64_t expected, std::int64_t actual);
    static LoadError malformed(std::string text);
    static LoadError tokenizerLoadFailed(std::string text);

    Case errorCase() const noexcept { return case_; }
    const std::string& text() const noexcept { return text_; }
    std::int64_t expected() const noexcept { return expected_; }  // invalidSize only
    std::int64_t actual() const noexcept { return actual_; }      // invalidSize only

private:
    LoadError(Case errorCase, std::string text, std::int64_t expected, std::int64_t actual);

    Case case_;
    std::string text_;
    std::int64_t expected_ = 0;
    std::int64_t actual_ = 0;
};

struct SafetensorsTensor {
    std::string dtype;               // as stored
    std::vector<std::int64_t> shape;  // as stored; negative dimensions are kept
    std::int64_t byteOffset = 0;     // from the start of the file: 8 + header length + begin
    std::int64_t byteCount = 0;      // end - begin
};

// Reads the header of a whole file held in memory; every message starts with
// label + ".safetensors: ". Every returned span lies inside data. Non-object
// entries are skipped; fractional, negative or overflowing offsets are "bad
// offsets", fractional dimensions "bad shape".
std::map<std::string, SafetensorsTensor> parseSafetensors(std::span<const std::uint8_t> data,
                                                          const std::string& label);

// A file of exactly `expected` little-endian floats (trailing bytes ignored),
// sized before it is read.
std::vector<float> loadFloatArray(const std::filesystem::path& file, std::int64_t expected, const std::string& name);
// A file of whole rows of `width` floats, at least one value.
std::vector<float> loadFloatTable(const std::filesystem::path& file, std::int64_t width, const std::string& name);
// "bos_before_voice.bin" of the constants folder, when present.
std::optional<std::vector<float>> loadBosBeforeVoice(const std::filesystem::path& constantsFolder);

// The pack folder's "constants_bin". Throws LoadError, or the file system's
// read error unchanged.
PocketTtsConstantsBundle load(const std::filesystem::path& packFolder);

// Letters, digits and "_" of the name, in order.
std::string reducedVoiceName(const std::string& name);
// "<pack>/constants_bin/<reduced name>.safetensors" as a snapshot voice.
PocketTtsVoiceData loadVoice(const std::string& name, const std::filesystem::path& packFolder);
PocketTtsVoiceCacheSnapshot loadCacheSnapshot(const std::filesystem::path& file, const std::string& label);
// The same on bytes already in memory.
PocketTtsVoiceCacheSnapshot parseCacheSnapshot(std::span<const std::uint8_t> data, const std::string& label);

}  // namespace PocketTtsConstantsLoader
}  // namespace ombrisonic
