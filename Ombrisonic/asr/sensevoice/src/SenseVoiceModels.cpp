/*
 * Finds, downloads and loads the preprocessor, the encoder and the vocabulary that speech
 * recognition needs. The chosen precision decides the encoder's file name, the download variant
 * and the compute units, while the other two files are shared by all precisions. downloadAndLoad
 * hands load to a recovery helper as a callback, whereas download only fetches the files and
 * returns their folder. Both work in the same folder below the models root.
 */
#include "ombrisonic/asr/sensevoice/SenseVoiceModels.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

constexpr const char* kSenseVoiceFolder = "sensevoice-small";

// fp16 is the plain name without a suffix. It leaves the switch by break and shares the final
// return, so a value outside the enum would also get this name.
std::string senseVoiceEncoderBase(SenseVoiceEncoderPrecision precision) {
    switch (precision) {
    case SenseVoiceEncoderPrecision::int8: return "SenseVoiceSmall_int8";
    case SenseVoiceEncoderPrecision::fp32: return "SenseVoiceSmall_fp32";
    case SenseVoiceEncoderPrecision::fp16: break;
    }
    return "SenseVoiceSmall";
}

// A package compiles to the same model file here, so either name finds it.
std::shared_ptr<ml::Model> senseVoiceLoadModel(const std::string& base, const std::filesystem::path& folder,
                                               const ml::ModelConfiguration& configuration) {
    // With an error_code, exists returns false instead of throwing, so a folder that cannot be
    // read ends in the same ASRError as an absent file.
    std::error_code error;
    if (!std::filesystem::exists(folder / (base + ".onnx"), error)) {
        throw ASRError::processingFailed("SenseVoice model not found: " + base);
    }
    return ml::Model::load(folder / (base + ".mlmodelc"), configuration);
}

// The logger is built on first use, which keeps it clear of the initialisation order of globals in
// other source files.
const AppLogger& senseVoiceModelsLogger() {
    static const AppLogger logger("SenseVoiceModels");
    return logger;
}

}  // namespace

// The text is also passed to the download helpers as the variant and parsed back by
// senseVoiceEncoderPrecisionFromRawValue, so a changed spelling affects both.
std::string_view rawValue(SenseVoiceEncoderPrecision precision) {
    switch (precision) {
    case SenseVoiceEncoderPrecision::int8: return "int8";
    case SenseVoiceEncoderPrecision::fp32: return "fp32";
    case SenseVoiceEncoderPrecision::fp16: break;
    }
    return "fp16";
}

// Compares against rawValue, so the two directions cannot drift apart. The match is exact: "int8"
// is found, while "FP16" and an empty text give nullopt. A new precision must be added to this
// list to be parsed.
std::optional<SenseVoiceEncoderPrecision> senseVoiceEncoderPrecisionFromRawValue(std::string_view text) {
    for (const auto precision :
         {SenseVoiceEncoderPrecision::fp16, SenseVoiceEncoderPrecision::int8, SenseVoiceEncoderPrecision::fp32}) {
        if (rawValue(precision) == text) return precision;
    }
    return std::nullopt;
}

// These names are both the test for an existing download and the list given to the recovery
// helper, so a file that load starts to need belongs here as well.
std::set<std::string> SenseVoiceModels::requiredFiles(SenseVoiceEncoderPrecision precision) {
    return {"SenseVoicePreprocessor.onnx", senseVoiceEncoderBase(precision) + ".onnx", "vocab.json"};
}

bool SenseVoiceModels::modelsExist(const std::filesystem::path& folder, SenseVoiceEncoderPrecision precision) {
    return DownloadUtils::missingFiles(folder, requiredFiles(precision)).empty();
}

std::filesystem::path SenseVoiceModels::modelsRootDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory(std::nullopt);
}

// Accepts two forms of vocab.json. An array numbers its entries from 0, so ["a", "b"] gives 0 and
// 1; an object uses its keys as ids, so {"5": "five"} gives 5. A file that cannot be opened raises
// filesystem_error, while wrong content raises ASRError.
std::map<std::int64_t, std::string> SenseVoiceModels::loadVocabulary(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "vocab.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::filesystem::filesystem_error("cannot read the vocabulary", path,
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    }
    std::stringstream text;
    text << in.rdbuf();
    // The false argument turns off parse exceptions. Broken JSON then yields a discarded value,
    // which is neither array nor object and so reaches the final throw.
    const nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
    std::map<std::int64_t, std::string> vocabulary;
    const auto refuse = [] { return ASRError::processingFailed("Failed to parse vocab.json (expected array or dict)"); };
    if (document.is_array()) {
        std::int64_t id = 0;
        for (const auto& entry : document) {
            if (!entry.is_string()) throw refuse();
            vocabulary.emplace(id++, entry.get<std::string>());
        }
        return vocabulary;
    }
    if (document.is_object()) {
        for (const auto& [key, value] : document.items()) {
            // The value is checked before the key, so a value that is not a string refuses the
            // whole file even under a key that would be skipped.
            if (!value.is_string()) throw refuse();
            std::int64_t id = 0;
            std::size_t used = 0;
            try {
                id = std::stoll(key, &used);
            } catch (const std::exception&) {
                // Keys that are no number, or one too large for the type, are passed over without
                // an error.
                continue;
            }
            // stoll stops at the first character it cannot use, so "12ab" would read as 12.
            // Comparing the used length with the key's length filters out such keys.
            if (used != key.size()) continue;
            // Assignment lets the later entry win when two keys give the same number, as "05" and
            // "5" do.
            vocabulary[id] = value.get<std::string>();
        }
        return vocabulary;
    }
    throw refuse();
}

// Loads all three parts or throws, so the caller never gets a partly filled object. The
// preprocessor comes first, which makes it the file named in the error when the folder has no
// models.
SenseVoiceModels SenseVoiceModels::load(const std::filesystem::path& folder, SenseVoiceEncoderPrecision precision) {
    ml::ModelConfiguration preprocessorConfiguration;
    preprocessorConfiguration.computeUnits = ml::ComputeUnits::cpuOnly;
    ml::ModelConfiguration encoderConfiguration;
    // The fp32 encoder may run on all compute units; the other precisions are limited to the CPU
    // and the Neural Engine.
    encoderConfiguration.computeUnits = precision == SenseVoiceEncoderPrecision::fp32
                                            ? ml::ComputeUnits::all
                                            : ml::ComputeUnits::cpuAndNeuralEngine;
    SenseVoiceModels models;
    models.preprocessor = senseVoiceLoadModel("SenseVoicePreprocessor", folder, preprocessorConfiguration);
    models.encoder = senseVoiceLoadModel(senseVoiceEncoderBase(precision), folder, encoderConfiguration);
    models.vocabulary = loadVocabulary(folder);
    senseVoiceModelsLogger().info("Loaded SenseVoice (encoder: " + std::string(rawValue(precision)) +
                                  ", vocab: " + std::to_string(models.vocabulary.size()) + ")");
    return models;
}

// Returns the model folder, fetching the files if needed. Without force, a complete set for this
// precision ends the call early; files of another precision do not count, as their encoder has a
// different name.
std::filesystem::path SenseVoiceModels::download(SenseVoiceEncoderPrecision precision, bool force,
                                                 const ProgressHandler& progressHandler) {
    const std::filesystem::path root = modelsRootDirectory();
    const std::filesystem::path folder = root / kSenseVoiceFolder;
    if (force) {
        std::error_code ignored;
        // Removes the whole folder, including encoders of other precisions that were downloaded
        // earlier.
        std::filesystem::remove_all(folder, ignored);
    } else if (modelsExist(folder, precision)) {
        senseVoiceModelsLogger().info("SenseVoice models already present at: " + folder.string());
        return folder;
    }
    senseVoiceModelsLogger().info("Downloading SenseVoice models from HuggingFace...");
    DownloadUtils::downloadRepo(Repo::senseVoiceSmall, root, std::string(rawValue(precision)), {},
                                DownloadConfig::defaultConfig(), progressHandler, std::nullopt);
    senseVoiceModelsLogger().info("Successfully downloaded SenseVoice models");
    return folder;
}

// Does not go through download: the helper receives the required file names and the load callback.
// The callback captures folder and precision by reference, so it must not be kept beyond this
// call.
SenseVoiceModels SenseVoiceModels::downloadAndLoad(SenseVoiceEncoderPrecision precision,
                                                   const ProgressHandler& progressHandler) {
    const std::filesystem::path root = modelsRootDirectory();
    const std::filesystem::path folder = root / kSenseVoiceFolder;
    return DownloadUtils::loadModelsWithRecovery(Repo::senseVoiceSmall, root, requiredFiles(precision),
                                                 std::string(rawValue(precision)), DownloadConfig::defaultConfig(),
                                                 progressHandler, [&] { return load(folder, precision); });
}

}  // namespace ombrisonic
