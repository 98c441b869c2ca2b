/*
 * Fetches and loads the models of one language family, with every file name, label and blank id
 * taken from its description. download makes sure of a folder and returns it, load turns that
 * folder into parts through ModelHub and adds the vocabulary, and downloadAndLoad chains the two.
 * Callers name the models' own folder, while ModelHub is given the root that asrpaths::modelsRoot
 * derives from it. No state is kept between calls.
 */
#include "ombrisonic/asr/ParakeetLanguageModels.h"

#include "AsrModelPaths.h"
#include "FileBytes.h"
#include "VocabularyJson.h"
#include "ombrisonic/asr/AsrModelsError.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"

#include <nlohmann/json.hpp>

namespace ombrisonic::ParakeetLanguageModelLoading {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;
using platform::ml::ModelConfiguration;

AppLogger familyLogger(const ParakeetLanguageModelDescription& family) { return AppLogger(family.logCategory); }

// Gives the fp32 file only when the family supports int8, the caller declined it and an fp32 name
// exists; in the other cases encoderFileName is the answer. The result refers into the family
// description, so that must outlive it.
const std::string& selectedEncoder(const ParakeetLanguageModelDescription& family, bool useInt8Encoder) {
    if (!family.supportsInt8Encoder || useInt8Encoder || !family.fp32EncoderFileName) return family.encoderFileName;
    return *family.fp32EncoderFileName;
}

std::string encoderLabel(const ParakeetLanguageModelDescription& family, bool useInt8Encoder) {
    if (!family.supportsInt8Encoder) return "default";
    return useInt8Encoder ? "int8" : "fp32";
}

// A parse failure is not an error of its own: it ends in the format error.
std::optional<AsrVocabulary> parsedVocabulary(const std::string& bytes) {
    // With exceptions switched off, bad JSON comes back as a discarded value, which has to be
    // tested before fromJson sees it.
    const nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return vocabularyjson::fromJson(json);
}

}  // namespace

// Used by load when the caller passes no configuration. download names the same compute units
// itself.
ModelConfiguration defaultConfiguration() {
    ModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    configuration.computeUnits = ComputeUnits::cpuAndNeuralEngine;
    return configuration;
}

fs::path defaultCacheDirectory(const ParakeetLanguageModelDescription& family) {
    return MLModelConfigurationUtils::defaultModelsDirectory(family.repo);
}

// A file that is absent and a file that does not parse end in different errors, modelNotFound and
// loadingFailed, so a caller can tell a gap in the folder from bad content.
AsrVocabulary loadVocabulary(const ParakeetLanguageModelDescription& family, const fs::path& folder) {
    const fs::path file = folder / family.vocabularyFileName;
    if (!asrpaths::itemExists(file)) throw AsrModelsError::modelNotFound("vocab.json", file);
    auto vocabulary = parsedVocabulary(filebytes::readAll(file));
    if (!vocabulary) {
        throw AsrModelsError::loadingFailed("Failed to parse vocab.json - expected array or dictionary format");
    }
    familyLogger(family).info("Loaded " + family.displayName + " vocabulary with " +
                              std::to_string(vocabulary->size()) + " tokens from " + file.string());
    // Moves the vocabulary out of the optional; returning the dereferenced value as it stands
    // would copy it.
    return std::move(*vocabulary);
}

ParakeetLanguageModelParts load(const ParakeetLanguageModelDescription& family, const fs::path& from,
                                bool useInt8Encoder, const std::optional<ModelConfiguration>& configuration,
                                const ProgressHandler& progressHandler) {
    familyLogger(family).info("Loading " + family.displayName + " models from: " + from.string());
    // Only the compute units go on to ModelHub. The whole configuration is handed back in the
    // parts.
    const ModelConfiguration config = configuration.value_or(defaultConfiguration());
    const fs::path root = asrpaths::modelsRoot(from);
    const std::string& encoderFile = selectedEncoder(family, useInt8Encoder);
    std::vector<std::string> names{family.preprocessorFileName, encoderFile, family.decoderFileName};
    if (family.jointFileName) names.push_back(*family.jointFileName);

    auto models = ModelHub::loadModels(family.repo, names, root, config.computeUnits, std::nullopt,
                                       DownloadConfig::defaultConfig(), progressHandler);
    // Looks a model up without adding an entry, and gives null for a name ModelHub did not return,
    // so the checks below can raise one clear error instead of passing on an incomplete set.
    const auto take = [&models](const std::string& name) -> std::shared_ptr<platform::ml::Model> {
        const auto found = models.find(name);
        return found == models.end() ? nullptr : found->second;
    };
    ParakeetLanguageModelParts parts;
    parts.preprocessor = take(family.preprocessorFileName);
    parts.encoder = take(encoderFile);
    parts.decoder = take(family.decoderFileName);
    if (!parts.preprocessor || !parts.encoder || !parts.decoder) {
        throw AsrModelsError::loadingFailed("Failed to load " + family.displayName +
                                            " models (preprocessor, encoder, or decoder missing)");
    }
    // The joint is required only of families that name one. For the others parts.joint stays null,
    // and that is not an error.
    if (family.jointFileName) {
        parts.joint = take(*family.jointFileName);
        if (!parts.joint) throw AsrModelsError::loadingFailed("Failed to load " + family.displayName + " joint model");
    }
    familyLogger(family).info("Loaded preprocessor, encoder (" + encoderLabel(family, useInt8Encoder) +
                              "), decoder" + (parts.joint ? ", and joint" : ""));
    parts.vocabulary = loadVocabulary(family, from);
    familyLogger(family).info("Successfully loaded " + family.displayName + " models with " +
                              std::to_string(parts.vocabulary.size()) + " tokens");
    parts.configuration = config;
    parts.blankId = family.blankId;
    return parts;
}

// Tests names only: nothing is opened or measured. Where a family has both an int8 and an fp32
// encoder, either one is enough, so true does not tell which of them is there. A named joint and
// the vocabulary are required as well.
bool modelsExist(const ParakeetLanguageModelDescription& family, const fs::path& folder) {
    const auto has = [&folder](const std::string& name) { return asrpaths::itemExists(folder / name); };
    if (!has(family.preprocessorFileName) || !has(family.decoderFileName)) return false;
    const bool encoderPresent = family.supportsInt8Encoder && family.fp32EncoderFileName
                                    ? has(family.encoderFileName) || has(*family.fp32EncoderFileName)
                                    : has(family.encoderFileName);
    if (!encoderPresent) return false;
    if (family.jointFileName && !has(*family.jointFileName)) return false;
    return has(family.vocabularyFileName);
}

fs::path download(const ParakeetLanguageModelDescription& family, const std::optional<fs::path>& to,
                  bool useInt8Encoder, bool downloadBothEncoders, bool force, const ProgressHandler& progressHandler) {
    const fs::path target = to ? *to : defaultCacheDirectory(family);
    familyLogger(family).info("Preparing " + family.displayName + " models at: " + target.string());
    const fs::path root = asrpaths::modelsRoot(target);
    if (force) {
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // present and is removed. remove_all takes away the link itself, not what it points to,
        // and throws if it fails.
        if (fs::symlink_status(target, error).type() != fs::file_type::not_found) fs::remove_all(target);
    } else if (modelsExist(family, target)) {
        // Without force, a folder that passes modelsExist ends the call here and ModelHub is not
        // asked.
        familyLogger(family).info(family.displayName + " models already present at: " + target.string());
        return target;
    }
    std::vector<std::string> names{family.preprocessorFileName, family.decoderFileName};
    if (family.supportsInt8Encoder) {
        names.push_back(selectedEncoder(family, useInt8Encoder));
        // Adds whichever encoder selectedEncoder did not pick. With useInt8Encoder true the list
        // ends in the int8 file and then the fp32 file; with false the order is reversed. A family
        // without an fp32 name gets its single encoder once.
        if (downloadBothEncoders && family.fp32EncoderFileName) {
            names.push_back(useInt8Encoder ? *family.fp32EncoderFileName : family.encoderFileName);
        }
    } else {
        names.push_back(family.encoderFileName);
    }
    if (family.jointFileName) names.push_back(*family.jointFileName);
    // Called for the files it leaves on disk; the loaded models it returns are dropped here, and
    // load asks for them again.
    ModelHub::loadModels(family.repo, names, root, ComputeUnits::cpuAndNeuralEngine, std::nullopt,
                         DownloadConfig::defaultConfig(), progressHandler);
    familyLogger(family).info("Successfully downloaded " + family.displayName + " models");
    return target;
}

ParakeetLanguageModelParts downloadAndLoad(const ParakeetLanguageModelDescription& family,
                                           const std::optional<fs::path>& to, bool useInt8Encoder,
                                           const std::optional<ModelConfiguration>& configuration,
                                           const ProgressHandler& progressHandler) {
    // The two false arguments mean no second encoder and no forced removal. Both calls must get
    // the same useInt8Encoder, or load would ask for an encoder other than the one just requested.
    const fs::path folder = download(family, to, useInt8Encoder, false, false, progressHandler);
    return load(family, folder, useInt8Encoder, configuration, progressHandler);
}

}  // namespace ombrisonic::ParakeetLanguageModelLoading
