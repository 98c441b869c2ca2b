/*
 * Fetches the files of one model version and turns them into a ready AsrModels object. On the
 * repository path, download stores models and vocabulary under the target folder, then load opens
 * the front end, the encoder ladder, the decoder, the joint, the CTC head of a fused version and
 * last the vocabulary. loadLocal opens files straight from a given folder instead. Public exports
 * leave these paths early and go to PublicExportSet, chosen by installation in download and load,
 * and by folder layout in loadLocal. Nothing is kept between calls, and an AsrModels object is
 * built only after its mandatory parts have loaded.
 */
#include "AsrModelPaths.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/PublicExportSet.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"
#include "ombrisonic/foundation/PublicModelExports.h"
#include "ombrisonic/foundation/TextFormatting.h"

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;
using platform::ml::ModelConfiguration;

// One model file to fetch or load, with the compute units it runs on.
struct ModelFile {
    std::string fileName;
    ComputeUnits computeUnits;
};

// Loads a single file through ModelHub. A null result means the hub returned no model under that
// name; whether this is fatal is left to the caller. Exceptions pass through.
AsrModels::ModelPointer loadOne(Repo repo, const std::string& fileName, const fs::path& modelsRoot,
                                ComputeUnits computeUnits, const std::optional<std::string>& variant,
                                const ProgressHandler& progressHandler, int intraOpThreadCount) {
    // loadModels is given compute units but no thread count, so the loader passed along adds the
    // count to the configuration just before the model is opened. Without it the caller's
    // intraOpThreadCount would be lost.
    const ModelLoader withThreads = [intraOpThreadCount](const fs::path& path, ModelConfiguration configuration) {
        configuration.intraOpThreadCount = intraOpThreadCount;
        return platform::ml::Model::load(path, configuration);
    };
    auto models = ModelHub::loadModels(repo, {fileName}, modelsRoot, computeUnits, variant,
                                       DownloadConfig::defaultConfig(), progressHandler, withThreads);
    const auto found = models.find(fileName);
    if (found == models.end()) return nullptr;
    return found->second;
}

// The separator goes in front of each entry but the first, so an empty ladder gives an empty
// string.
std::string ladderText(const std::vector<EncoderLadderFunction>& ladder) {
    std::string text;
    for (const auto& function : ladder) {
        if (!text.empty()) text += ", ";
        text += decimalText(function.seconds) + " s";
    }
    return text;
}

// The optional CTC head of the fused version: the local copy first, then its repository.
AsrModels::ModelPointer loadCtcHead(const fs::path& modelsRoot, const ModelConfiguration& configuration,
                                    const ProgressHandler& progressHandler) {
    const auto& log = AsrModels::logger();
    const fs::path local =
        modelsRoot / Repo::parakeetTdtCtc110m.folderName() / ModelNames::ASR::ctcHeadFile;
    if (asrpaths::itemExists(local)) {
        // A local head that fails to load is not fatal. The warning is logged and control falls
        // through to the repository attempt below.
        try {
            // Takes over just the compute units and the thread count; the low-precision setting of
            // the caller's configuration is not carried to the head.
            ModelConfiguration headConfiguration;
            headConfiguration.computeUnits = configuration.computeUnits;
            headConfiguration.intraOpThreadCount = configuration.intraOpThreadCount;
            auto head = platform::ml::Model::load(local, headConfiguration);
            log.info("[Beta] Loaded CTC head model from local directory");
            return head;
        } catch (const std::exception&) {
            log.warning("CTC head model found but failed to load: " + local.string());
        }
    }
    try {
        // The head is fetched from the CTC repository, a different one from the fused version's
        // folder searched above.
        auto head = loadOne(Repo::parakeetCtc110m, ModelNames::ASR::ctcHeadFile, modelsRoot,
                            configuration.computeUnits, std::nullopt, progressHandler, configuration.intraOpThreadCount);
        // loadOne can return null without throwing, so success is logged only for a real model.
        if (head) log.info("[Beta] Loaded CTC head model from HF repo");
        return head;
    } catch (const std::exception& error) {
        // Failure ends in a null head rather than an exception, so a fused version still loads
        // when no head can be had.
        log.warning(std::string("CTC head model not available: ") + error.what());
        return nullptr;
    }
}

}  // namespace

// Returns the folder to hand to load. Without force, a complete folder at the wanted revision is
// returned untouched; with force, the target is deleted first and fetched again.
fs::path AsrModels::download(const std::optional<fs::path>& to, bool force, AsrModelVersion version,
                             ParakeetEncoderPrecision encoderPrecision,
                             std::optional<ComputeUnits> encoderComputeUnits,
                             const ProgressHandler& progressHandler, std::stop_token stop) {
    // Checked before anything else, so an unsupported system fails without touching the disk or
    // the network.
    AsrModelVersion::checkOSRequirement(version);
    // A public export has its own file set and takes over completely; encoder precision and
    // encoder compute units play no part there.
    if (PublicModelExports::isInstalled(version.repo())) {
        return PublicExportSet::download(to ? *to : defaultCacheDirectory(version), force, version, progressHandler,
                                         std::move(stop));
    }
    const auto& log = logger();
    const fs::path target = to ? *to : defaultCacheDirectory(version);
    log.info("Downloading ASR models to: " + target.string());
    const fs::path root = asrpaths::modelsRoot(target);
    const Repo repo = version.repo();
    const auto modelVariant = variant(version, encoderPrecision);
    const std::string revision = DownloadUtils::wantedRevision(repo);

    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and is removed; fs::exists would report it as absent. If the status cannot be read, the type
    // is not not_found either, and remove_all then reports the problem by throwing.
    if (force && fs::symlink_status(target, error).type() != fs::file_type::not_found) {
        fs::remove_all(target);
    } else if (!force && DownloadUtils::folderHoldsRevision(root / repo.folderName(), revision) &&
               modelsExist(target, version, encoderPrecision)) {
        // Reached only if the folder is recorded at the wanted revision and also holds every
        // required file plus the vocabulary. If either test fails, the code goes on to fetch.
        log.info("ASR models already present at: " + target.string());
        return target;
    }

    std::vector<ModelFile> files;
    // The two lists differ in more than the encoder: a split version runs its preprocessor on the
    // CPU only, while a fused version gives it the neural engine too.
    if (version.hasFusedEncoder()) {
        files = {{ModelNames::ASR::preprocessorFile, ComputeUnits::cpuAndNeuralEngine},
                 {decoderFileName(version), ComputeUnits::cpuAndNeuralEngine},
                 {jointFileName(version), ComputeUnits::cpuAndNeuralEngine}};
    } else {
        // Dereferencing the encoder name is valid only in this branch, because encoderFileName is
        // empty for fused versions.
        files = {{ModelNames::ASR::preprocessorFile, ComputeUnits::cpuOnly},
                 {*encoderFileName(version, encoderPrecision),
                  encoderComputeUnits.value_or(ComputeUnits::cpuAndNeuralEngine)},
                 {decoderFileName(version), ComputeUnits::cpuAndNeuralEngine},
                 {jointFileName(version), ComputeUnits::cpuAndNeuralEngine}};
    }
    // The returned models are dropped; the calls are made to get the files into place. The stop
    // token is passed by copy because each round and the vocabulary step below need it again.
    for (const auto& file : files) {
        ModelHub::loadModels(repo, {file.fileName}, root, file.computeUnits, modelVariant,
                             DownloadConfig::defaultConfig(), progressHandler, {}, stop);
    }
    // The vocabulary is not among the names requested above, so it gets its own check once the
    // models are there.
    ensureVocabulary(version, encoderPrecision, target, stop);
    log.info("Successfully downloaded ASR models");
    return target;
}

// Missing mandatory models end in AsrModelsError::loadingFailed, while exceptions from the hub or
// the model runtime pass through. As the models are requested through ModelHub, this is not a
// purely local operation; loadLocal is.
AsrModels AsrModels::load(const fs::path& from, const std::optional<ModelConfiguration>& configuration,
                          AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                          std::optional<ComputeUnits> encoderComputeUnits, const ProgressHandler& progressHandler) {
    AsrModelVersion::checkOSRequirement(version);
    if (PublicModelExports::isInstalled(version.repo())) {
        // Runs with force off ahead of the load, so this path too may fetch before it reads the
        // version's folder.
        PublicExportSet::download(from, false, version, progressHandler);
        return PublicExportSet::load(asrpaths::modelsRoot(from) / version.repo().folderName(), version,
                                     configuration.value_or(defaultConfiguration()), encoderComputeUnits);
    }
    const auto& log = logger();
    log.info("Loading ASR models from: " + from.string());
    const ModelConfiguration config = configuration.value_or(defaultConfiguration());
    const fs::path root = asrpaths::modelsRoot(from);
    const Repo repo = version.repo();
    const auto modelVariant = variant(version, encoderPrecision);
    const bool fused = version.hasFusedEncoder();

    // The order is relied on below: for a split version the encoder must stay at index 1, where
    // its file name and compute units are read again.
    std::vector<ModelFile> frontEnd;
    if (fused) {
        frontEnd = {{ModelNames::ASR::preprocessorFile, config.computeUnits}};
    } else {
        // The split preprocessor stays on the CPU whatever the configuration says. For the
        // encoder, encoderComputeUnits wins over the configuration: with cpuOnly configured and
        // cpuAndGPU passed, the encoder gets cpuAndGPU and the decoder and joint stay on cpuOnly.
        frontEnd = {{ModelNames::ASR::preprocessorFile, ComputeUnits::cpuOnly},
                    {*encoderFileName(version, encoderPrecision), encoderComputeUnits.value_or(config.computeUnits)}};
    }
    // A model that came back null is simply not entered, and the lookups after the loop turn the
    // gap into an error naming the missing part.
    std::map<std::string, ModelPointer> loaded;
    for (const auto& file : frontEnd) {
        if (auto model = loadOne(repo, file.fileName, root, file.computeUnits, modelVariant, progressHandler,
                                 config.intraOpThreadCount)) {
            loaded[file.fileName] = std::move(model);
            log.info("Loaded " + file.fileName + " with compute units: " + computeUnitsLogName(file.computeUnits));
        }
    }
    // The iterator is used again when the result is built, so the entry must not be erased from
    // the map before then.
    const auto preprocessor = loaded.find(ModelNames::ASR::preprocessorFile);
    if (preprocessor == loaded.end()) throw AsrModelsError::loadingFailed("Failed to load preprocessor model");
    ModelPointer encoder;
    std::vector<EncoderLadderFunction> ladder;
    if (!fused) {
        const auto found = loaded.find(frontEnd[1].fileName);
        if (found == loaded.end()) {
            throw AsrModelsError::loadingFailed("Failed to load encoder model (required for split frontend)");
        }
        encoder = found->second;
        // The ladder gets the same compute units and thread count as the encoder it belongs to. An
        // empty ladder is no error; it is just not logged.
        ladder = loadEncoderLadder(from / frontEnd[1].fileName, frontEnd[1].computeUnits, encoder,
                                   config.intraOpThreadCount);
        if (!ladder.empty()) log.info("Encoder ladder: " + ladderText(ladder));
    }

    auto decoder = loadOne(repo, decoderFileName(version), root, config.computeUnits, modelVariant, progressHandler,
                           config.intraOpThreadCount);
    if (!decoder) throw AsrModelsError::loadingFailed("Failed to load decoder model");

    // Kept in a variable because the load, the error text and the log line all need it.
    const std::string jointFile = jointFileName(version);
    auto joint = loadOne(repo, jointFile, root, config.computeUnits, modelVariant, progressHandler,
                         config.intraOpThreadCount);
    if (!joint) {
        throw AsrModelsError::loadingFailed(
            "Failed to load joint model " + jointFile +
            (version.isV3Family() ? " (required for v3; delete the models directory to force a fresh download)" : ""));
    }
    log.info("Loaded " + jointFile);

    // Tried for fused versions only. A null head is passed on as it is and does not stop the load.
    ModelPointer ctcHead = fused ? loadCtcHead(root, config, progressHandler) : nullptr;
    // Read after all the models, so a missing or malformed vocabulary shows up only once they have
    // been opened. loadLocal does it the other way round.
    AsrVocabulary vocabulary = loadVocabulary(from, version);
    log.info("Successfully loaded all ASR models with optimized compute units");
    // The configuration stored with the models is the general one; exceptions made per file, such
    // as the CPU-only preprocessor, are not recorded in it.
    return AsrModels(std::move(encoder), preprocessor->second, std::move(decoder), std::move(joint),
                     std::move(ctcHead), std::move(ladder), config, std::move(vocabulary), version);
}

// Never forces: a folder that is already complete is loaded as it stands.
AsrModels AsrModels::downloadAndLoad(const std::optional<fs::path>& to,
                                     const std::optional<ModelConfiguration>& configuration, AsrModelVersion version,
                                     ParakeetEncoderPrecision encoderPrecision,
                                     std::optional<ComputeUnits> encoderComputeUnits,
                                     const ProgressHandler& progressHandler) {
    AsrModelVersion::checkOSRequirement(version);
    // Settled once so that both steps use the same encoder units: the explicit argument first,
    // then the configuration, then the default. With no argument and a cpuOnly configuration the
    // encoder gets cpuOnly in both; download, which takes no configuration, would otherwise fall
    // back to cpuAndNeuralEngine.
    const ComputeUnits resolved =
        encoderComputeUnits.value_or(configuration.value_or(defaultConfiguration()).computeUnits);
    const fs::path folder = download(to, false, version, encoderPrecision, resolved, progressHandler);
    return load(folder, configuration, version, encoderPrecision, resolved, progressHandler);
}

// Always asks for the int8 encoder, which matters for v3 only, and looks in the default models
// directory.
AsrModels AsrModels::loadFromCache(const std::optional<ModelConfiguration>& configuration, AsrModelVersion version,
                                   std::optional<ComputeUnits> encoderComputeUnits,
                                   const ProgressHandler& progressHandler) {
    return load(MLModelConfigurationUtils::defaultModelsDirectory(version.repo()), configuration, version,
                ParakeetEncoderPrecision::int8, encoderComputeUnits, progressHandler);
}

// Fixed to v3 with the int8 encoder. It differs from loadFromCache in that the caller may name the
// folder.
AsrModels AsrModels::loadWithAutoRecovery(const std::optional<fs::path>& from,
                                          const std::optional<ModelConfiguration>& configuration,
                                          std::optional<ComputeUnits> encoderComputeUnits,
                                          const ProgressHandler& progressHandler) {
    const fs::path folder = from ? *from : MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetV3);
    return load(folder, configuration, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, encoderComputeUnits,
                progressHandler);
}

// Expects the files directly in the given folder, with no repository subfolder below it, and
// reports an absent one as modelNotFound.
AsrModels AsrModels::loadLocal(const fs::path& from, AsrModelVersion version,
                               const std::optional<ModelConfiguration>& configuration,
                               ParakeetEncoderPrecision encoderPrecision,
                               std::optional<ComputeUnits> encoderComputeUnits) {
    AsrModelVersion::checkOSRequirement(version);
    const ModelConfiguration config = configuration.value_or(defaultConfiguration());
    // The layout found in the folder decides here, not whether a public export is installed.
    if (PublicExportSet::holdsLayout(from)) return PublicExportSet::load(from, version, config, encoderComputeUnits);
    // Comes before the models so that an unusable vocabulary is reported without first opening
    // large files.
    AsrVocabulary vocabulary = parseVocabulary(from / vocabularyFileName(version));
    // Every ID from 0 up to blankId - 1 needs an entry. With blankId 4 and IDs 0, 1 and 3 present,
    // the check fails at 2. Entries at or above the blank ID are not examined.
    for (int id = 0; id < version.blankId(); ++id) {
        if (!vocabulary.count(id)) {
            throw AsrModelsError::loadingFailed("Local vocabulary must contain every token before the blank ID");
        }
    }
    ModelPointer encoder;
    // A fused version yields no name, so its encoder stays null.
    if (auto encoderFile = encoderFileName(version, encoderPrecision)) {
        encoder = loadModelFile(from, *encoderFile, encoderComputeUnits.value_or(config.computeUnits), config);
    }
    ModelPointer ctcHead;
    // The existence test is what makes the head optional, because loadModelFile throws for a
    // missing file. Unlike in loadCtcHead, a head that is present but cannot be loaded makes the
    // whole call fail.
    if (asrpaths::itemExists(from / ModelNames::ASR::ctcHeadFile)) {
        ctcHead = loadModelFile(from, ModelNames::ASR::ctcHeadFile, config.computeUnits, config);
    }
    auto preprocessor = loadModelFile(from, ModelNames::ASR::preprocessorFile,
                                      version.hasFusedEncoder() ? config.computeUnits : ComputeUnits::cpuOnly, config);
    auto decoder = loadModelFile(from, decoderFileName(version), config.computeUnits, config);
    auto joint = loadModelFile(from, jointFileName(version), config.computeUnits, config);
    // No ladder is loaded on this path, hence the empty list.
    return AsrModels(std::move(encoder), std::move(preprocessor), std::move(decoder), std::move(joint),
                     std::move(ctcHead), {}, config, std::move(vocabulary), version);
}

// Combines the compute units for this one file with the precision and thread settings of the base
// configuration. The base's own compute units are ignored, which lets the preprocessor and encoder
// differ from the rest.
AsrModels::ModelPointer AsrModels::loadModelFile(const fs::path& folder, const std::string& name,
                                                 ComputeUnits computeUnits,
                                                 const ModelConfiguration& baseConfiguration) {
    const fs::path file = folder / name;
    // Checked up front so that the caller gets the file name and location in a modelNotFound error
    // rather than whatever the model runtime would report.
    if (!asrpaths::itemExists(file)) throw AsrModelsError::modelNotFound(name, file);
    ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    configuration.allowLowPrecisionAccumulationOnGPU = baseConfiguration.allowLowPrecisionAccumulationOnGPU;
    configuration.intraOpThreadCount = baseConfiguration.intraOpThreadCount;
    return platform::ml::Model::load(file, configuration);
}

}  // namespace ombrisonic
