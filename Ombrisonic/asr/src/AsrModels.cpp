/*
 * Turns a model version into the file names, folders and compute settings that downloading and
 * loading work with, and holds the loaded models once they are built. The name functions ask
 * PublicModelExports first, so an installed public export overrides the usual names for its
 * repository. requiredModels gathers those names, and modelsExist adds the vocabulary and checks
 * the version's folder for the whole set. detectModelVersion works the other way, from a path back
 * to a version, for callers that only have a folder.
 */
#include "ombrisonic/asr/AsrModels.h"

#include "ombrisonic/asr/ASRConfig.h"
#include "ombrisonic/asr/ChunkProcessor.h"

#include "AsrModelPaths.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"
#include "ombrisonic/foundation/PublicModelExports.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;
using platform::ml::ModelConfiguration;

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char holding a non-ASCII byte can be.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Detection order: longer folder names before the shorter ones they contain.
constexpr AsrModelVersion kDetectionOrder[] = {
    AsrModelVersion::tdtCtc110m, AsrModelVersion::v2,         AsrModelVersion::v3,    AsrModelVersion::redux,
    AsrModelVersion::ultra,      AsrModelVersion::tresko25,   AsrModelVersion::tresko2, AsrModelVersion::dulm3Clean,
    AsrModelVersion::dulm3,      AsrModelVersion::tdtJa,
};

}  // namespace

// encoder and ctcHead may be null: a fused version has no separate encoder, and the CTC head is
// optional. The other three models are mandatory.
AsrModels::AsrModels(ModelPointer encoder, ModelPointer preprocessor, ModelPointer decoder, ModelPointer joint,
                     ModelPointer ctcHead, std::vector<EncoderLadderFunction> encoderLadder,
                     ModelConfiguration configuration, AsrVocabulary vocabulary, AsrModelVersion version)
    : encoder_(std::move(encoder)),
      preprocessor_(std::move(preprocessor)),
      decoder_(std::move(decoder)),
      joint_(std::move(joint)),
      ctcHead_(std::move(ctcHead)),
      encoderLadder_(std::move(encoderLadder)),
      configuration_(std::move(configuration)),
      vocabulary_(std::move(vocabulary)),
      version_(version) {
    // Tests the members, not the parameters, which have been moved from by now. The exception is a
    // std::logic_error, so a handler for AsrModelsError or std::runtime_error does not catch it.
    if (!preprocessor_ || !decoder_ || !joint_) {
        throw std::invalid_argument("AsrModels needs a preprocessor, a decoder and a joint model");
    }
}

// Decided from the version alone, without looking at encoder_. The loading code asks
// version.hasFusedEncoder() instead, so a new version has to be described consistently in both
// places.
bool AsrModels::usesSplitFrontend() const { return version_ != AsrModelVersion::tdtCtc110m; }

// Stands in when load, loadLocal or downloadAndLoad get no configuration.
ModelConfiguration AsrModels::defaultConfiguration() {
    ModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    configuration.computeUnits = ComputeUnits::cpuAndNeuralEngine;
    // The thread budget: the default pool's workers run these models at once,
    // so each gets its share of the cores.
    configuration.intraOpThreadCount =
        ChunkProcessor::intraOpThreadsPerWorker(ASRConfig::defaultConfig().parallelChunkConcurrency);
    return configuration;
}

// Unlike defaultConfiguration, this sets no intraOpThreadCount, so the thread count stays at what
// ModelConfiguration starts with.
ModelConfiguration AsrModels::optimizedConfiguration(bool enableFP16) {
    ModelConfiguration configuration;
    // The presence of the variable counts, not its value: CI=false selects the CPU as well.
    configuration.computeUnits =
        environmentValue("CI").has_value() ? ComputeUnits::cpuOnly : ComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = enableFP16;
    return configuration;
}

platform::ml::PredictionOptions AsrModels::optimizedPredictionOptions() { return {}; }

std::string AsrModels::computeUnitsLogName(ComputeUnits units) {
    // The switch has no default label, so compilers can warn when a new enumerator is not listed.
    // A raw value outside the four, say 99, drops through and gives "unknown(99)".
    switch (units) {
        case ComputeUnits::cpuOnly:
        case ComputeUnits::cpuAndGPU:
        case ComputeUnits::all:
        case ComputeUnits::cpuAndNeuralEngine:
            return std::string(platform::ml::computeUnitsName(units));
    }
    return "unknown(" + std::to_string(static_cast<std::int32_t>(units)) + ")";
}

fs::path AsrModels::defaultCacheDirectory(AsrModelVersion version) {
    return MLModelConfigurationUtils::defaultModelsDirectory(version.repo());
}

// Empty exactly when the version has a fused encoder, a test made before the public export is
// considered. Callers that have ruled out the fused case may therefore dereference the result. The
// precision only matters for v3 without an installed public export.
std::optional<std::string> AsrModels::encoderFileName(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    if (version.hasFusedEncoder()) return std::nullopt;
    if (PublicModelExports::isInstalled(version.repo())) return std::string(PublicModelExports::encoderFile);
    // The namespace qualifier is needed: inside the class the member of the same name hides the
    // free function that maps a precision to a file.
    if (version == AsrModelVersion::v3) return std::string(ombrisonic::encoderFileName(precision));
    if (version == AsrModelVersion::tdtJa) return std::string(ModelNames::TDTJa::encoderFile);
    return std::string(ModelNames::ASR::encoderFile);
}

// With a public export this returns the same file as jointFileName, since one model covers both
// roles.
std::string AsrModels::decoderFileName(AsrModelVersion version) {
    if (PublicModelExports::isInstalled(version.repo())) return PublicModelExports::decoderJointFile;
    return version == AsrModelVersion::tdtJa ? ModelNames::TDTJa::decoderFile : ModelNames::ASR::decoderFile;
}

std::string AsrModels::jointFileName(AsrModelVersion version) {
    if (PublicModelExports::isInstalled(version.repo())) return PublicModelExports::decoderJointFile;
    if (version == AsrModelVersion::tdtJa) return ModelNames::TDTJa::jointFile;
    return version.isV3Family() ? ModelNames::ASR::jointV3File : ModelNames::ASR::jointFile;
}

std::string AsrModels::vocabularyFileName(AsrModelVersion version) {
    if (PublicModelExports::isInstalled(version.repo())) return PublicModelExports::vocabularyFile;
    return version == AsrModelVersion::tdtJa ? ModelNames::TDTJa::vocabularyFile : ModelNames::ASR::vocabularyFile;
}

// Only v3 comes in several encoder precisions; the other versions pass no variant to ModelHub.
std::optional<std::string> AsrModels::variant(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    if (version != AsrModelVersion::v3) return std::nullopt;
    return std::string(rawValue(precision));
}

// The vocabulary is left out in both branches, so a caller checking for a complete folder has to
// add it, as modelsExist does.
ModelNameSet AsrModels::requiredModels(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    if (PublicModelExports::isInstalled(version.repo())) {
        ModelNameSet names = PublicModelExports::requiredFiles();
        names.erase(PublicModelExports::vocabularyFile);  // with config.json: the set is not complete without it
        return names;
    }
    // A split version such as v2 ends up with four names, a fused one with three because it has no
    // encoder file to insert.
    ModelNameSet names{ModelNames::ASR::preprocessorFile, decoderFileName(version), jointFileName(version)};
    if (auto encoder = encoderFileName(version, precision)) names.insert(*encoder);
    return names;
}

// Computed once, for v2, and kept for the life of the program. A public export installed after the
// first call does not change the returned set.
const ModelNameSet& AsrModels::requiredModelNames() {
    static const ModelNameSet names = requiredModels(AsrModelVersion::v2, ParakeetEncoderPrecision::int8);
    return names;
}

// Any std::exception during the check, such as a file system error, counts as "not there". The
// caller gets false and never sees the cause.
bool AsrModels::modelsExist(const fs::path& directory, AsrModelVersion version, ParakeetEncoderPrecision precision) {
    try {
        ModelNameSet required = requiredModels(version, precision);
        required.insert(vocabularyFileName(version));
        // Callers pass the version's own folder; the repository decides the name.
        const fs::path folder = asrpaths::modelsRoot(directory) / version.repo().folderName();
        return DownloadUtils::missingRequiredFiles(folder, required).empty();
    } catch (const std::exception&) {
        return false;
    }
}

// An unrecognised folder is checked as v3. The precision is fixed to int8, so a v3 folder holding
// another encoder precision is measured against the int8 file name.
bool AsrModels::modelsExist(const fs::path& directory) {
    return modelsExist(directory, detectModelVersion(directory).value_or(AsrModelVersion::v3),
                       ParakeetEncoderPrecision::int8);
}

// Two passes, the exact match first. For a path ending in "<v2 folder>/<v3 folder>" the first pass
// compares the last component only and returns v3; a substring search alone would return v2, which
// stands earlier in kDetectionOrder. Case is ignored in both passes.
std::optional<AsrModelVersion> AsrModels::detectModelVersion(const fs::path& directory) {
    // filename() of a path ending in a separator is empty, which would make the exact pass fail
    // for "models/x/".
    const fs::path folder = asrpaths::withoutTrailingSeparator(directory);
    const std::string path = lowercased(folder.string());
    const std::string last = lowercased(folder.filename().string());
    for (AsrModelVersion version : kDetectionOrder) {
        if (lowercased(version.repo().folderName()) == last) return version;
    }
    // Catches paths that lead to something inside a version's folder, or folders whose name has
    // additions around the known one. Here the order of kDetectionOrder decides between
    // overlapping names.
    for (AsrModelVersion version : kDetectionOrder) {
        if (path.find(lowercased(version.repo().folderName())) != std::string::npos) return version;
    }
    return std::nullopt;
}

bool AsrModels::isModelValid(AsrModelVersion, ParakeetEncoderPrecision) { return true; }

// A function-local static is built on first use, so the logger also works when called during the
// initialisation of other statics.
const AppLogger& AsrModels::logger() {
    static const AppLogger logger("AsrModels");
    return logger;
}

}  // namespace ombrisonic
