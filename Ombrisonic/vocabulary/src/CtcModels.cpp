/*
 * Loads the mel and encoder models and the token vocabulary from a local folder and bundles them
 * in a CtcModels object. loadDirect loads the two models first and the vocabulary last, and builds
 * the object only when the three have succeeded, so an exception leaves nothing half loaded.
 * modelsExist answers beforehand whether the required files are there, and loadVocabulary can also
 * be used without loading the models.
 */
#include "ombrisonic/vocabulary/CtcModels.h"

#include "NumberText.h"

#include "ombrisonic/asr/AsrModelsError.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNames.h"
#include "platform/ml/ComputeUnits.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ombrisonic {

namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;
using platform::ml::Model;
using platform::ml::ModelConfiguration;

// The static local is built on first use, so it doesn't depend on the order in which globals are
// initialised.
const AppLogger& ctcModelsLogger() {
    static const AppLogger logger("CtcModels");
    return logger;
}

bool ctcItemExists(const fs::path& path) {
    std::error_code error;
    // The overload with an error code returns false where the other would throw, so a path that
    // can't be examined counts as absent.
    return fs::exists(path, error);
}

std::string ctcVocabularyBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Some platforms let a stream open a directory, hence the separate test. In that case errno
    // may be 0, and ENOENT stands in so that the exception still carries an error.
    if (!in || fs::is_directory(file))
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "Cannot read " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file isn't an error at this point: it returns an empty string, which the JSON
    // parser then rejects with its own exception.
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), "Cannot read " + file.string());
    return bytes.str();
}

// An optional "+" or "-" and digits only, within the range of a 64-bit integer.
std::optional<std::int64_t> ctcTokenIdOf(std::string_view key) {
    const bool plus = !key.empty() && key.front() == '+';
    if (plus) key.remove_prefix(1);
    // "+12" gives 12 and "-3" gives -3. Without the second test "+-3" would lose its plus and be
    // accepted as -3.
    if (key.empty() || (plus && key.front() == '-')) return std::nullopt;
    return vocabtext::parseWholeNumber<std::int64_t>(key);
}

// The model at folder/fileName with the configuration; a missing file is
// modelNotFound under `name`. Nothing here compiles, so a load error is thrown.
std::shared_ptr<Model> loadCtcModelDirectly(const fs::path& folder, const char* fileName, const char* name,
                                            const ModelConfiguration& configuration) {
    const fs::path path = folder / fileName;
    if (!ctcItemExists(path)) throw AsrModelsError::modelNotFound(name, path);
    auto model = Model::load(path, configuration);
    ctcModelsLogger().info(std::string("Loaded ") + name + " directly from: " + model->path().string());
    return model;
}

std::string ctcComputeUnitsName(ComputeUnits units) {
    switch (units) {
        case ComputeUnits::cpuOnly:
        case ComputeUnits::cpuAndGPU:
        case ComputeUnits::all:
        case ComputeUnits::cpuAndNeuralEngine:
            return std::string(platform::ml::computeUnitsName(units));
    }
    // Reached only when units holds a value outside the listed cases. With no default label in the
    // switch, compilers can warn when a new enumerator is left out.
    return "unknown";
}

}  // namespace

CtcModels::CtcModels(ModelPointer melSpectrogram, ModelPointer encoder, ModelConfiguration configuration,
                     CtcVocabulary vocabulary, CtcModelVariant variant, std::optional<fs::path> directory)
    : melSpectrogram_(std::move(melSpectrogram)),
      encoder_(std::move(encoder)),
      configuration_(std::move(configuration)),
      vocabulary_(std::move(vocabulary)),
      variant_(variant),
      directory_(std::move(directory)) {}

fs::path CtcModels::defaultCacheDirectory(CtcModelVariant variant) {
    return MLModelConfigurationUtils::defaultModelsDirectory(variant.repo());
}

// Used for the encoder; the mel model has its own configuration below.
ModelConfiguration CtcModels::defaultConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(ComputeUnits::cpuAndNeuralEngine);
}

// loadDirect writes "cpuOnly" for this model into its log message as fixed text, so a change of
// units here has to be made there as well.
ModelConfiguration CtcModels::melSpectrogramConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(ComputeUnits::cpuOnly);
}

CtcModels CtcModels::loadDirect(const fs::path& directory, CtcModelVariant variant) {
    const auto& logger = ctcModelsLogger();
    logger.info("Loading CTC models directly from: " + directory.string());
    const ModelConfiguration encoderConfiguration = defaultConfiguration();
    const ModelConfiguration melConfiguration = melSpectrogramConfiguration();
    auto mel = loadCtcModelDirectly(directory, ModelNames::CTC::melSpectrogramPath, ModelNames::CTC::melSpectrogram,
                                    melConfiguration);
    auto encoder = loadCtcModelDirectly(directory, ModelNames::CTC::audioEncoderPath, ModelNames::CTC::audioEncoder,
                                        encoderConfiguration);
    logger.info("CTC encoder loaded with computeUnits: " + ctcComputeUnitsName(encoderConfiguration.computeUnits) +
                " (MelSpectrogram: cpuOnly)");
    auto vocabulary = loadVocabulary(directory);
    // The size is logged before the vocabulary is moved into the result.
    logger.info("Successfully loaded CTC models directly (" + std::to_string(vocabulary.size()) + " vocab tokens)");
    // Only the encoder's configuration is stored, so the configuration kept in the object doesn't
    // describe the mel model.
    return CtcModels(std::move(mel), std::move(encoder), encoderConfiguration, std::move(vocabulary), variant,
                     directory);
}

bool CtcModels::modelsExist(const fs::path& directory) {
    try {
        return DownloadUtils::missingRequiredFiles(directory, ModelNames::CTC::requiredFiles()).empty();
    } catch (const std::exception&) {
        // A failure while inspecting the folder is treated like missing models, so callers get a
        // plain yes or no.
        return false;
    }
}

// Throws when the file is missing, unreadable or not valid JSON. Valid JSON of another form gives
// an empty vocabulary instead, which shows only in the logged token count.
CtcVocabulary CtcModels::loadVocabulary(const fs::path& directory) {
    const fs::path file = directory / ModelNames::CTC::vocabularyPath;
    if (!ctcItemExists(file)) throw AsrModelsError::modelNotFound("vocab.json", file);
    const nlohmann::json json = nlohmann::json::parse(ctcVocabularyBytes(file));
    CtcVocabulary vocabulary;
    // A single value that isn't a string empties the whole vocabulary rather than dropping that
    // one entry. The object test comes first, so an array of strings is refused as well.
    const bool allStrings =
        json.is_object() && std::all_of(json.begin(), json.end(), [](const nlohmann::json& v) { return v.is_string(); });
    if (allStrings) {
        for (const auto& [key, value] : json.items()) {
            // Keys that aren't whole numbers are passed over: {"0": "a", "x": "b"} loads one
            // token. Two spellings of one id, such as "5" and "+5", share an entry, and the one
            // visited later wins.
            if (const auto id = ctcTokenIdOf(key)) vocabulary[*id] = value.get<std::string>();
        }
    }
    ctcModelsLogger().info("Loaded CTC vocabulary with " + std::to_string(vocabulary.size()) + " tokens from " +
                           file.string());
    return vocabulary;
}

}  // namespace ombrisonic
