/*
 * Gathers everything a transcription needs from one folder: two ONNX models, a JSON vocabulary and
 * two raw float32 tables. load() reads them in turn and returns the bundle only after the table
 * and vocabulary sizes match the class constants, so a caller gets either a complete set or an
 * exception. downloadAndLoad() hands load() to the model hub as a callback, with the folder
 * derived from the same root the hub is given.
 */
#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteModels.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"
#include "ombrisonic/foundation/Repo.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

// The tables are stored little-endian and read with one copy.
static_assert(std::endian::native == std::endian::little, "the mel tables are read as native float32");

namespace ombrisonic {

namespace {

namespace fs = std::filesystem;

// The function-local static is built on the first call, and C++ makes that initialization
// thread-safe.
const AppLogger& transcribeLiteModelsLogger() {
    static const AppLogger logger("NemotronTranscribeLiteModels");
    return logger;
}

// Binary mode keeps the bytes unaltered, which the float tables depend on. A failed open surfaces
// as filesystem_error, not as ASRError.
std::string transcribeLiteReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw fs::filesystem_error("cannot open", file, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compiled and packaged forms are the same file here: "x.mlmodelc" and
// "x.mlpackage" are "x.onnx".
fs::path transcribeLiteModelFile(const std::string& name) {
    fs::path relative(name);
    // Only the last extension changes and subfolders stay: "coreml/lite_encoder_w48.mlmodelc"
    // becomes "coreml/lite_encoder_w48.onnx".
    relative.replace_extension(".onnx");
    return relative;
}

}  // namespace

fs::path NemotronTranscribeLiteModels::defaultModelFolder() {
    return MLModelConfigurationUtils::defaultModelsDirectory() / Repo::nemotron35TranscribeLite.folderName();
}

std::shared_ptr<platform::ml::Model> NemotronTranscribeLiteModels::loadModel(
    const std::string& name, const fs::path& folder, const platform::ml::ModelConfiguration& configuration) {
    const fs::path file = folder / transcribeLiteModelFile(name);
    // The error_code overload makes exists() return false instead of throwing, so a path that
    // cannot be examined is also reported as not found, under the name the caller passed.
    std::error_code error;
    if (!fs::exists(file, error))
        throw ASRError::processingFailed("Nemotron 3.5 Transcribe Lite model not found: " + name);
    return platform::ml::Model::load(file, configuration);
}

// The position of a piece in the array is its token id, so order, duplicates and empty strings are
// all kept. Malformed JSON leaves as nlohmann's parse_error; valid JSON of the wrong shape leaves
// as ASRError.
std::vector<std::string> NemotronTranscribeLiteModels::loadVocabulary(const fs::path& file) {
    const nlohmann::json parsed = nlohmann::json::parse(transcribeLiteReadFile(file));
    const auto failure = [&] {
        return ASRError::processingFailed("Failed to parse " + file.filename().string() + " (expected a JSON array)");
    };
    if (!parsed.is_array()) throw failure();
    std::vector<std::string> pieces;
    pieces.reserve(parsed.size());
    for (const auto& piece : parsed) {
        if (!piece.is_string()) throw failure();
        pieces.push_back(piece.get<std::string>());
    }
    return pieces;
}

std::vector<float> NemotronTranscribeLiteModels::loadFloatTable(const fs::path& file) {
    const std::string bytes = transcribeLiteReadFile(file);
    // A size that is not a multiple of four bytes means a truncated or foreign file: 1600 bytes
    // give 400 values, 1602 are refused.
    if (bytes.size() % sizeof(float) != 0)
        throw ASRError::processingFailed(file.filename().string() + " is not a float32 table");
    std::vector<float> values(bytes.size() / sizeof(float));
    // The pointers of an empty vector may be null, which memcpy does not allow even for zero
    // bytes.
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

NemotronTranscribeLiteModels NemotronTranscribeLiteModels::load(const fs::path& folder,
                                                                platform::ml::ComputeUnits computeUnits) {
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    NemotronTranscribeLiteModels models;
    models.encoder = loadModel("coreml/lite_encoder_w48.mlmodelc", folder, configuration);
    models.ctcHead = loadModel("coreml/lite_ctc_head_w48.mlmodelc", folder, configuration);
    models.vocabulary = loadVocabulary(folder / ModelNames::NemotronTranscribeLite::vocabularyFile);
    models.melWindow = loadFloatTable(folder / ModelNames::NemotronTranscribeLite::melWindowFile);
    models.melFilterbank = loadFloatTable(folder / ModelNames::NemotronTranscribeLite::melFilterbankFile);
    // loadFloatTable() accepts a table of any length, so this is where a wrong one is stopped.
    if (models.melWindow.size() != melWindowSize || models.melFilterbank.size() != melFilterbankSize) {
        throw ASRError::processingFailed("Unexpected mel table sizes: window " + std::to_string(models.melWindow.size()) +
                                         ", filterbank " + std::to_string(models.melFilterbank.size()));
    }
    // decodeWords() silently skips ids beyond the vocabulary, so a short list would lose words
    // without any error if it got past this point.
    if (models.vocabulary.size() != vocabularySize) {
        throw ASRError::processingFailed("Unexpected vocabulary size " + std::to_string(models.vocabulary.size()) +
                                         ", expected " + std::to_string(vocabularySize));
    }
    transcribeLiteModelsLogger().info("Loaded Nemotron 3.5 Transcribe Lite (vocab " +
                                      std::to_string(models.vocabulary.size()) + ")");
    return models;
}

NemotronTranscribeLiteModels NemotronTranscribeLiteModels::downloadAndLoad(
    platform::ml::ComputeUnits computeUnits, const ProgressHandler& progressHandler,
    const std::optional<fs::path>& modelsDirectory) {
    const fs::path root = modelsDirectory ? *modelsDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path folder = root / Repo::nemotron35TranscribeLite.folderName();
    // The lambda borrows folder and computeUnits by reference, so it has to run before this
    // function returns.
    return ModelHub::loadWithRecovery(Repo::nemotron35TranscribeLite, root,
                                      ModelNames::NemotronTranscribeLite::requiredModels(), std::nullopt,
                                      DownloadConfig::defaultConfig(), progressHandler,
                                      [&] { return load(folder, computeUnits); });
}

}  // namespace ombrisonic
