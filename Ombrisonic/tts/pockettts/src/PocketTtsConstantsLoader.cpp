/*
 * Reads a language pack's constants_bin folder into one bundle: raw float32 files, the tokenizer
 * and an optional extra row. The float readers compare the size on disk with what the caller
 * expects before reading, and check again on the bytes they got. Required pieces throw a LoadError
 * when absent, so load returns either a complete bundle or nothing.
 */
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"

#include <bit>
#include <cstring>

namespace ombrisonic::PocketTtsConstantsLoader {

static_assert(std::endian::native == std::endian::little, "float files are read as stored");

namespace {

const AppLogger& pocketConstantsLogger() {
    static const AppLogger logger("PocketTtsConstantsLoader");
    return logger;
}

// Whole floats, rounded down: 128 bytes give 32.
std::int64_t pocketFloatCountOnDisk(const std::filesystem::path& file) {
    return static_cast<std::int64_t>(std::filesystem::file_size(file) / 4);
}

std::vector<float> pocketReadFloats(const std::filesystem::path& file, std::int64_t& count) {
    const auto bytes = safetensors::readWholeFile(file.string());
    count = static_cast<std::int64_t>(bytes.size() / 4);
    std::vector<float> values(static_cast<std::size_t>(count));
    // Copies whole floats, bytes being untyped storage; an empty file skips the call because both
    // pointers may then be null.
    if (count > 0) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

}  // namespace

std::vector<float> loadFloatArray(const std::filesystem::path& file, std::int64_t expected, const std::string& name) {
    if (!std::filesystem::exists(file)) throw LoadError::fileNotFound(name);
    // Sized first: a wrong file is refused without reading it.
    const auto onDisk = pocketFloatCountOnDisk(file);
    if (onDisk != expected) throw LoadError::invalidSize(name, expected, onDisk);
    std::int64_t count = 0;
    auto values = pocketReadFloats(file, count);
    if (count != expected) throw LoadError::invalidSize(name, expected, count);  // changed under us
    return values;
}

// For tables whose row count is not known in advance: the length must be a non-zero multiple of
// width. With width 1,024, 2,048 floats are two rows and 2,000 are refused.
std::vector<float> loadFloatTable(const std::filesystem::path& file, std::int64_t width, const std::string& name) {
    if (!std::filesystem::exists(file)) throw LoadError::fileNotFound(name);
    const auto checkCount = [&](std::int64_t count) {
        // Zero needs its own test, since it would pass the remainder test below.
        if (count == 0) throw LoadError::invalidSize(name, width, 0);
        // The width test comes first and keeps the remainder from dividing by zero.
        if (width <= 0 || count % width != 0) throw LoadError::invalidSize(name, width, count);
    };
    checkCount(pocketFloatCountOnDisk(file));
    std::int64_t count = 0;
    auto values = pocketReadFloats(file, count);
    checkCount(count);
    return values;
}

// Absence is allowed and gives nullopt, but a file that is present with the wrong size still
// throws. The gap surfaces later, when prefillKVCache meets a voice with prompt rows.
std::optional<std::vector<float>> loadBosBeforeVoice(const std::filesystem::path& constantsFolder) {
    const auto file = constantsFolder / "bos_before_voice.bin";
    if (std::filesystem::exists(file)) return loadFloatArray(file, 1024, "bos_before_voice");
    pocketConstantsLogger().debug(
        "PocketTTS constants_bin/bos_before_voice.bin not present; cloned-voice v1 prefill will fail until the "
        "language pack is updated");
    return std::nullopt;
}

PocketTtsConstantsBundle load(const std::filesystem::path& packFolder) {
    const auto folder = packFolder / "constants_bin";
    PocketTtsConstantsBundle bundle;
    bundle.bosEmbedding = loadFloatArray(folder / "bos_emb.bin", 32, "bos_emb");
    bundle.textEmbedTable = loadFloatTable(folder / "text_embed_table.bin", 1024, "text_embed_table");
    const auto tokenizerFile = folder / "tokenizer.model";
    if (!std::filesystem::exists(tokenizerFile)) throw LoadError::fileNotFound("tokenizer.model");
    const auto tokenizerBytes = safetensors::readWholeFile(tokenizerFile.string());
    // Covers parsing alone, so a failed read above keeps its own exception type.
    try {
        bundle.tokenizer = std::make_shared<const SentencePieceTokenizer>(tokenizerBytes);
    } catch (const std::exception& error) {
        throw LoadError::tokenizerLoadFailed(error.what());
    }
    bundle.bosBeforeVoice = loadBosBeforeVoice(folder);
    // A path with a trailing separator has an empty filename: "packs/german/" falls back to its
    // parent path "packs/german" and logs "german".
    auto packName = packFolder.filename();
    if (packName.empty()) packName = packFolder.parent_path().filename();
    pocketConstantsLogger().info("Loaded PocketTTS constants from " + packName.string());
    return bundle;
}

}  // namespace ombrisonic::PocketTtsConstantsLoader
