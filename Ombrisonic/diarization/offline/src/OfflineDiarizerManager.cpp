#include "ombrisonic/diarization/offline/OfflineDiarizerManager.h"

#include "ombrisonic/diarization/offline/OfflineClusteringStage.h"
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/OfflineEmbeddingExtractor.h"
#include "ombrisonic/diarization/offline/clustering/PLDATransform.h"
#include "ombrisonic/download/RepositoryLock.h"
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"
#include "ombrisonic/foundation/AudioSourceFactory.h"
#include "ombrisonic/foundation/Repo.h"
#include "ombrisonic/foundation/ZeroCopyFeatureProvider.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Model.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace ombrisonic {

namespace {

using ManagerClock = std::chrono::steady_clock;

std::string managerSeconds(ManagerClock::time_point start, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, std::chrono::duration<double>(ManagerClock::now() - start).count());
    return text;
}

// Absolute, with "." and ".." resolved and no trailing separator.
std::filesystem::path managerStandardPath(const std::filesystem::path& path) {
    auto out = std::filesystem::absolute(path).lexically_normal();
    if (!out.has_filename() && out != out.root_path()) out = out.parent_path();
    return out;
}

}  // namespace

OfflineDiarizerManager::OfflineDiarizerManager(OfflineDiarizerConfig config) : config_(std::move(config)) {}

OfflineDiarizerManager::Installed OfflineDiarizerManager::installed() const {
    const std::lock_guard lock(mutex_);
    return installed_;
}

std::shared_ptr<const OfflineDiarizerModels> OfflineDiarizerManager::models() const { return installed().models; }

std::shared_ptr<OfflineSpanEmbedder> OfflineDiarizerManager::spanEmbedder() const {
    return installed().spanEmbedder;
}

void OfflineDiarizerManager::initialize(OfflineDiarizerModels models) {
    Installed next;
    next.spanEmbedder = std::make_shared<OfflineSpanEmbedder>(models, config_);
    next.models = std::make_shared<const OfflineDiarizerModels>(std::move(models));
    {
        const std::lock_guard lock(mutex_);
        std::swap(installed_, next);
    }
    // `next` now holds the previous models, released outside the lock.
    logger_.info("Offline diarizer models initialized");
}

void OfflineDiarizerManager::prepareModels(const std::optional<std::filesystem::path>& directory,
                                           const std::optional<platform::ml::ModelConfiguration>& configuration,
                                           bool forceRedownload, std::stop_token stop) {
    if (!forceRedownload && models()) {
        logger_.debug("Offline diarizer models already prepared; skipping load");
        return;
    }
    const auto root = managerStandardPath(directory.value_or(OfflineDiarizerModels::defaultModelsDirectory()));
    if (forceRedownload) {
        try {
            removeCachedRepo(root, stop);
        } catch (const std::exception& error) {
            logger_.warning(std::string("Failed to purge diarizer cache during forced reload: ") + error.what());
        }
    }
    try {
        auto loaded = OfflineDiarizerModels::load(root, configuration, {}, stop);
        initialize(loaded);
        prewarmModels(loaded);
        logger_.info("Offline diarizer models loaded from " + root.string());
        return;
    } catch (const platform::CancellationError&) {
        throw;  // a cancelled load says nothing about the cache: keep it
    } catch (const std::exception& error) {
        logger_.error(std::string("Initial offline diarizer model load failed: ") + error.what());
    }
    logger_.info("Attempting fallback download and compilation");
    try {
        removeCachedRepo(root, stop);
    } catch (const std::exception& error) {
        logger_.warning(std::string("Failed to remove cached diarizer repo before fallback: ") + error.what());
    }
    try {
        auto loaded = OfflineDiarizerModels::load(root, configuration, {}, stop);
        initialize(loaded);
        prewarmModels(loaded);
        const double seconds = loaded.compilationDuration;
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", seconds);
        logger_.info(std::string("Fallback download + compile completed in ") + text + "s at " + root.string());
    } catch (const std::exception& error) {
        logger_.error(std::string("Fallback offline diarizer model load failed: ") + error.what());
        throw;
    }
}

void OfflineDiarizerManager::prewarmModels(const OfflineDiarizerModels& models) const {
    auto started = ManagerClock::now();
    try {
        prewarmSegmentationModel(*models.segmentationModel);
        logger_.debug("Segmentation model prewarmed in " + managerSeconds(started, "%.3f") + "s");
    } catch (const std::exception& error) {
        logger_.debug(std::string("Segmentation prewarm skipped: ") + error.what());
    }
    started = ManagerClock::now();
    try {
        prewarmEmbeddingStack(models);
        logger_.debug("Embedding stack prewarmed in " + managerSeconds(started, "%.3f") + "s");
    } catch (const std::exception& error) {
        logger_.debug(std::string("Embedding prewarm skipped: ") + error.what());
    }
}

void OfflineDiarizerManager::prewarmSegmentationModel(const platform::ml::Model& segmentationModel) const {
    const auto input =
        ANEMemoryOptimizer().createAlignedArray({1, 1, config_.samplesPerWindow()}, platform::ml::DataType::float32);
    segmentationModel.prediction(ZeroCopyDiarizerFeatureProvider({{"audio", input}}));
}

void OfflineDiarizerManager::prewarmEmbeddingStack(const OfflineDiarizerModels& models) const {
    auto plda = std::make_shared<PLDATransform>(models.pldaRhoModel, models.pldaPsi);
    OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel, plda, config_);
    const ArrayAudioSampleSource silence(std::vector<float>(static_cast<std::size_t>(config_.samplesPerWindow()), 0.0F));
    // One window with one speaker at full weight: each model runs once.
    SegmentationOutput segmentation;
    segmentation.logProbs = {0.0F};
    segmentation.speakerWeights = {1.0F};
    segmentation.numChunks = 1;
    segmentation.numFrames = 1;
    segmentation.numSpeakers = 1;
    segmentation.numClasses = 1;
    segmentation.chunkOffsets = {0.0};
    segmentation.frameDuration = std::max(config_.segmentation.windowDurationSeconds, 0.001);
    extractor.extractEmbeddings(silence, segmentation);
}

void OfflineDiarizerManager::removeCachedRepo(const std::filesystem::path& modelsDirectory, std::stop_token stop) {
    // The repository's cache folder: its name without "-coreml".
    const auto folder = modelsDirectory / Repo::diarizer.folderName();
    const RepositoryLock lock(folder, std::move(stop));
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error))) return;
    std::filesystem::remove_all(folder);
}

std::shared_ptr<const OfflineDiarizerModels> OfflineDiarizerManager::requireModels(std::stop_token stop) {
    if (!models()) prepareModels(std::nullopt, std::nullopt, false, std::move(stop));
    auto current = models();
    if (!current) throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    return current;
}

PreparedDiarization OfflineDiarizerManager::prepare(std::shared_ptr<const AudioSampleSource> source,
                                                    double audioLoadingSeconds,
                                                    const OfflinePreparationProgress& progress, std::stop_token stop) {
    config_.validate();
    const auto models = requireModels(stop);
    return prepareDiarization(*models, config_, std::move(source), audioLoadingSeconds, progress, std::move(stop));
}

PreparedDiarization OfflineDiarizerManager::prepare(std::vector<float> audio,
                                                    const OfflinePreparationProgress& progress, std::stop_token stop) {
    return prepare(std::make_shared<const ArrayAudioSampleSource>(std::move(audio)), 0.0, progress, std::move(stop));
}

DiarizationResult OfflineDiarizerManager::cluster(const PreparedDiarization& prepared) const {
    const auto models = this->models();
    if (!models) throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    OfflineClusteringStage stage;
    stage.config = config_;
    stage.psi = models->pldaPsi;
    stage.modelCompilationSeconds = models->compilationDuration;

    OfflineReconstruction::ReembedCallback spanEmbedder;
    if (config_.zeroVoteReembed.enabled && !prepared.timedEmbeddings.empty() && prepared.audioSource) {
        auto plda = std::make_shared<PLDATransform>(models->pldaRhoModel, models->pldaPsi);
        auto extractor =
            std::make_shared<OfflineEmbeddingExtractor>(models->fbankModel, models->embeddingModel, plda, config_);
        spanEmbedder = [extractor, source = prepared.audioSource](
                           double start, double end) -> std::optional<std::vector<float>> {
            try {
                return extractor->embedSpan(*source, start, end);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        };
    }
    return stage.run(prepared, spanEmbedder);
}

DiarizationResult OfflineDiarizerManager::process(std::vector<float> audio,
                                                  const OfflinePreparationProgress& progress, std::stop_token stop) {
    return cluster(prepare(std::move(audio), progress, std::move(stop)));
}

DiarizationResult OfflineDiarizerManager::process(std::shared_ptr<const AudioSampleSource> source,
                                                  double audioLoadingSeconds,
                                                  const OfflinePreparationProgress& progress, std::stop_token stop) {
    return cluster(prepare(std::move(source), audioLoadingSeconds, progress, std::move(stop)));
}

DiarizationResult OfflineDiarizerManager::process(const std::filesystem::path& audioFile,
                                                  const OfflinePreparationProgress& progress, std::stop_token stop) {
    auto converted = AudioSourceFactory().makeDiskBackedSource(audioFile, config_.segmentation.sampleRate,
                                                               AudioConverter::ResamplerQuality::balanced);
    auto source = std::make_shared<const DiskBackedAudioSampleSource>(std::move(converted.source));
    try {
        auto result = cluster(prepare(source, converted.loadDuration, progress, std::move(stop)));
        removeTemporaryAudioFile(*source);
        return result;
    } catch (...) {
        removeTemporaryAudioFile(*source);
        throw;
    }
}

void OfflineDiarizerManager::removeTemporaryAudioFile(const DiskBackedAudioSampleSource& source) {
    if (!source.temporaryFileURL()) return;
    try {
        source.removeTemporaryFile();
    } catch (const std::exception&) {
        // Nothing to do about a file that would not go; the result stands.
    }
}

std::vector<std::vector<float>> OfflineDiarizerManager::embedSpans(
    const AudioSampleSource& source, const std::vector<std::pair<double, double>>& spans, std::stop_token stop) {
    config_.validate();
    if (!models()) prepareModels(std::nullopt, std::nullopt, false, stop);
    const auto embedder = spanEmbedder();
    if (!embedder) throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    return embedder->embedSpans(source, spans, std::move(stop));
}

}  // namespace ombrisonic
