// Model loading of the English Nemotron engine: the repository without its
// encoder through the loader, the newer int8 encoder from its own subfolder,
// then the binding of the folder's files.

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/nemotron/NemotronMelExtractor.h"
#include "ombrisonic/asr/nemotron/StreamingNemotronAsrManager.h"
#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"
#include "platform/ml/Model.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace ombrisonic {

namespace ml = platform::ml;
namespace fs = std::filesystem;

namespace {

namespace names = ModelNames::NemotronStreaming;

// The error_code overload turns a failed lookup, such as an unreadable folder, into false instead
// of an exception, so an optional file that cannot be examined counts as absent.
bool loadingHasModel(const fs::path& folder, const std::string& fileName) {
    std::error_code error;
    return fs::exists(folder / fileName, error);
}

// Both ends of the range are included: 2147483647 passes, 2147483648 does not.
bool loadingFitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// Squeezes the 0 to 1 progress of one download stage into half of the overall range. A fraction of
// 0.6 becomes 0.3 with offset 0.0 and 0.8 with offset 0.5. The handler is copied into the closure
// and called without a check, so callers must pass a non-empty one.
ProgressHandler loadingScaledProgress(const ProgressHandler& handler, double offset, bool dropUnnamedCompiling) {
    return [handler, offset, dropUnnamedCompiling](const DownloadProgress& progress) {
        if (dropUnnamedCompiling) {
            const auto* compiling = std::get_if<DownloadPhase::Compiling>(&progress.phase.value);
            // The early return drops the whole report, its fraction included. Compiling reports
            // that name a model still go through.
            if (compiling != nullptr && compiling->modelName.empty()) return;
        }
        DownloadProgress scaled = progress;
        scaled.fractionCompleted = offset + progress.fractionCompleted * 0.5;
        handler(scaled);
    };
}

}  // namespace

void StreamingNemotronAsrManager::loadModels() { loadModels(std::nullopt); }

// Fetches the repository first and leaves the encoder and the binding to the callback given to the
// recovery helper, so both happen inside its error handling. A null directory means the default
// models directory.
void StreamingNemotronAsrManager::loadModels(const std::optional<fs::path>& modelsDirectory,
                                             const std::optional<ml::ModelConfiguration>& configuration,
                                             const ProgressHandler& progressHandler) {
    // Stored before any download because loadModelsFrom asks mlConfiguration() for it later. The
    // lock ends with this block, as loadModelsFrom locks the same mutex again. Without an argument
    // the earlier configuration stays in force.
    if (configuration) {
        std::lock_guard lock(mutex_);
        mlConfiguration_ = *configuration;
    }
    const NemotronChunkSize chunkSize = requestedChunkSize_.value_or(NemotronChunkSize::ms2240);
    const fs::path directory = modelsDirectory ? *modelsDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    const Repo repo = chunkSize.repo();
    const fs::path repositoryFolder = directory / repo.folderName();
    // Decided once, before anything is downloaded, and used by both stages, so they agree on
    // whether the progress range is split in two.
    const bool newEncoderMissing = !DownloadUtils::missingRequiredFiles(repositoryFolder, {names::encoderV2File}).empty();

    // Stays empty when the encoder is missing and the caller gave no handler, because the scaling
    // wrapper must not wrap an empty function.
    ProgressHandler firstStage;
    if (newEncoderMissing && progressHandler) {
        firstStage = loadingScaledProgress(progressHandler, 0.0, true);
    } else if (!newEncoderMissing) {
        // With no second download ahead, this stage reports over the full range, unscaled.
        firstStage = progressHandler;
    }
    // The encoder is left out of the required files here, since the callback obtains it
    // separately.
    DownloadUtils::loadModelsWithRecovery(
        repo, directory, {names::decoderFile, names::jointFile, names::tokenizer}, std::string("without-encoder"),
        DownloadConfig::defaultConfig(), firstStage, [&] {
            ProgressHandler secondStage;
            if (newEncoderMissing && progressHandler) secondStage = loadingScaledProgress(progressHandler, 0.5, false);
            // Must run before loadModelsFrom, which picks the encoder by looking at what is in the
            // folder.
            ensureEncoderV2(chunkSize, repositoryFolder, secondStage);
            loadModelsFrom(repositoryFolder);
        });
}

// Makes sure the newer encoder is there, or settles for the older one. A failed download is
// tolerated if it was not a cancellation and the older int8 encoder is complete in the folder;
// otherwise the error reaches the caller.
void StreamingNemotronAsrManager::ensureEncoderV2(NemotronChunkSize chunkSize, const fs::path& repositoryFolder,
                                                  const ProgressHandler& progressHandler) {
    if (DownloadUtils::missingRequiredFiles(repositoryFolder, {names::encoderV2File}).empty()) return;
    logger_->info("Downloading encoder/encoder_int8_v2.mlmodelc for " + std::to_string(chunkSize.rawValue()) +
                  " ms...");
    try {
        downloadEncoderV2(chunkSize, repositoryFolder, progressHandler);
    } catch (const std::exception& error) {
        const auto failure = std::current_exception();
        if (!isCancellationError(failure) &&
            DownloadUtils::missingRequiredFiles(repositoryFolder, {names::encoderInt8File}).empty()) {
            logger_->warning(std::string("Could not download encoder/encoder_int8_v2.mlmodelc (") + error.what() +
                             "); keeping the cached encoder/encoder_int8.mlmodelc");
            // A normal return lets loading go on: loadModelsFrom finds no newer encoder file and
            // takes the older one.
            return;
        }
        // The bare throw passes on the original exception with its own type, so callers can still
        // recognise a cancellation.
        throw;
    }
}

// Downloads into a subfolder named after the chunk size, for example encoder-v2/2240ms for a raw
// value of 2240, then moves the model to the place where loadModelsFrom looks for it.
void StreamingNemotronAsrManager::downloadEncoderV2(NemotronChunkSize chunkSize, const fs::path& repositoryFolder,
                                                    const ProgressHandler& progressHandler) {
    // Fixed names only: the move never leaves the repository folder.
    const std::string subfolder = "encoder-v2/" + std::to_string(chunkSize.rawValue()) + "ms";
    ModelHub::download(chunkSize.repo(), subfolder, repositoryFolder, DownloadConfig::defaultConfig(), progressHandler);
    const fs::path target = repositoryFolder / names::encoderV2File;
    // An incomplete model may still occupy the target, and a rename does not replace a non-empty
    // directory. Removing it after the download means a failed download leaves the target as it
    // was.
    if (fs::exists(target)) fs::remove_all(target);
    fs::create_directories(target.parent_path());
    fs::rename(repositoryFolder / subfolder / "encoder_int8_v2.onnx", target);
    // The model is already in place here, so a failure to delete the leftovers must not fail the
    // load.
    std::error_code ignored;
    fs::remove_all(repositoryFolder / "encoder-v2", ignored);
}

// Loads everything into local variables and assigns the members at the end. If a step throws, the
// manager keeps the models and configuration it had.
void StreamingNemotronAsrManager::loadModelsFrom(const fs::path& repositoryFolder) {
    logger_->info("Loading Nemotron models from " + repositoryFolder.string() + "...");
    NemotronStreamingConfig config;
    // Without a metadata file the configuration keeps its built-in values.
    if (loadingHasModel(repositoryFolder, names::metadata)) {
        config = NemotronStreamingConfig::fromFile(repositoryFolder / names::metadata);
    }
    // Ids travel to the models as 32-bit integers.
    if (!loadingFitsInt32(config.blankIdx) || !loadingFitsInt32(config.vocabSize) || config.chunkMelFrames <= 0 ||
        config.totalMelFrames <= 0 || config.melFeatures <= 0) {
        // Stops before any model is loaded, for example when blankIdx is 2147483648 or
        // chunkMelFrames is 0.
        throw ASRError::processingFailed("Invalid metadata.json values in " + repositoryFolder.string());
    }
    const ml::ModelConfiguration configuration = mlConfiguration();
    const std::string encoderFile =
        loadingHasModel(repositoryFolder, names::encoderV2File) ? names::encoderV2File : names::encoderInt8File;
    auto encoder = ml::Model::load(repositoryFolder / encoderFile, configuration);
    auto decoder = ml::Model::load(repositoryFolder / names::decoderFile, configuration);
    auto joint = ml::Model::load(repositoryFolder / names::jointFile, configuration);
    // The combined model is optional: the pointer stays null when its file is absent.
    std::shared_ptr<ml::Model> decoderJoint;
    if (loadingHasModel(repositoryFolder, names::decoderJointFile)) {
        decoderJoint = ml::Model::load(repositoryFolder / names::decoderJointFile, configuration);
    }
    std::shared_ptr<const Tokenizer> tokenizer;
    const fs::path tokenizerPath = repositoryFolder / names::tokenizer;
    try {
        tokenizer = std::make_shared<const Tokenizer>(tokenizerPath);
    } catch (const nlohmann::json::exception&) {
        throw ASRError::processingFailed("Invalid tokenizer format in " + tokenizerPath.string());
    } catch (const ASRError& error) {
        // JSON errors and processingFailed end up as one message that names the path; ASRErrors
        // with another code pass through unchanged.
        if (error.code() != ASRError::Code::processingFailed) throw;
        throw ASRError::processingFailed("Invalid tokenizer format in " + tokenizerPath.string());
    }
    // Must come before config is moved into the member below.
    auto melExtractor = std::make_shared<NemotronMelExtractor>(NemotronMelExtractor::standard(config.melFeatures));

    // Taken after the slow loading, so other users of the mutex wait just for the assignments and
    // the reset.
    std::lock_guard lock(mutex_);
    config_ = std::move(config);
    encoder_ = std::move(encoder);
    decoder_ = std::move(decoder);
    joint_ = std::move(joint);
    decoderJoint_ = std::move(decoderJoint);
    tokenizer_ = std::move(tokenizer);
    melExtractor_ = std::move(melExtractor);
    // Buffered audio and caches belong to the previous models, so a stream in progress does not
    // survive a reload. The caches are reset after config_ has been replaced and while the mutex
    // is held.
    audioBuffer_.clear();
    resetCachesLocked();
    logger_->info("Models loaded successfully.");
}

}  // namespace ombrisonic
