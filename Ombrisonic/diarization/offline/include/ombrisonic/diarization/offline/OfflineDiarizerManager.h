#pragma once
// The public object of whole-recording diarization: holds the configuration
// and the models (loaded through the hub with a purge-and-reload fallback,
// then warmed up), and diarizes recordings given as samples, a sample source
// or a file. Models live in a snapshot swapped under a lock, so installing new
// ones while a recording is processed is safe: each call keeps the snapshot it
// started with.

#include "ombrisonic/diarization/DiarizerTypes.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerConfig.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerModels.h"
#include "ombrisonic/diarization/offline/OfflinePreparation.h"
#include "ombrisonic/diarization/offline/OfflineRecords.h"
#include "ombrisonic/diarization/offline/OfflineSpanEmbedder.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace platform::ml {
class Model;
}

namespace ombrisonic {

class AudioSampleSource;
class DiskBackedAudioSampleSource;

class OfflineDiarizerManager {
public:
    // Not validated here; prepare and embedSpans validate it.
    explicit OfflineDiarizerManager(OfflineDiarizerConfig config);

    const OfflineDiarizerConfig& config() const { return config_; }
    // The current snapshot; null until models are set.
    std::shared_ptr<const OfflineDiarizerModels> models() const;
    std::shared_ptr<OfflineSpanEmbedder> spanEmbedder() const;

    // Installs ready models with a new span embedder. Never fails.
    void initialize(OfflineDiarizerModels models);

    // Loads the models (unless present and not forced) from `directory` (the
    // models root; the default one when absent), warms them up and installs
    // them. A failed load purges the cached repository and loads once more;
    // only that second error is thrown, and the installed models stay as they were.
    void prepareModels(const std::optional<std::filesystem::path>& directory = std::nullopt,
                       const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                       bool forceRedownload = false, std::stop_token stop = {});

    // Validates the configuration, loads models on first use, then segments
    // and embeds the recording (two workers).
    PreparedDiarization prepare(std::shared_ptr<const AudioSampleSource> source, double audioLoadingSeconds,
                                const OfflinePreparationProgress& progress = {}, std::stop_token stop = {});
    PreparedDiarization prepare(std::vector<float> audio, const OfflinePreparationProgress& progress = {},
                                std::stop_token stop = {});

    // Clusters a prepared recording; never loads models (modelNotLoaded
    // without them). The prepared source must still be readable.
    DiarizationResult cluster(const PreparedDiarization& prepared) const;

    // Samples: mono at the configuration's rate.
    DiarizationResult process(std::vector<float> audio, const OfflinePreparationProgress& progress = {},
                              std::stop_token stop = {});
    DiarizationResult process(std::shared_ptr<const AudioSampleSource> source, double audioLoadingSeconds,
                              const OfflinePreparationProgress& progress = {}, std::stop_token stop = {});
    // Converts the file to a disk-backed source first; its temporary file is
    // deleted once clustering has ended, whether it succeeded or not.
    DiarizationResult process(const std::filesystem::path& audioFile, const OfflinePreparationProgress& progress = {},
                              std::stop_token stop = {});

    // One embedding per span (seconds), through the span embedder; loads the
    // models on first use.
    std::vector<std::vector<float>> embedSpans(const AudioSampleSource& source,
                                               const std::vector<std::pair<double, double>>& spans,
                                               std::stop_token stop = {});

    // One prediction on a silent window; the output is dropped.
    void prewarmSegmentationModel(const platform::ml::Model& segmentationModel) const;
    // The filter-bank, embedding and PLDA models once each on a silent window.
    void prewarmEmbeddingStack(const OfflineDiarizerModels& models) const;
    // Deletes modelsDirectory/"speaker-diarization" (shared with the online
    // diarizer) under its repository lock, so no load in progress loses its
    // files. A missing folder is no error; a removal error is thrown.
    static void removeCachedRepo(const std::filesystem::path& modelsDirectory, std::stop_token stop = {});

private:
    struct Installed {
        std::shared_ptr<const OfflineDiarizerModels> models;
        std::shared_ptr<OfflineSpanEmbedder> spanEmbedder;
    };

    Installed installed() const;
    std::shared_ptr<const OfflineDiarizerModels> requireModels(std::stop_token stop);
    void prewarmModels(const OfflineDiarizerModels& models) const;
    static void removeTemporaryAudioFile(const DiskBackedAudioSampleSource& source);

    AppLogger logger_{"OfflineDiarizer"};
    const OfflineDiarizerConfig config_;
    mutable std::mutex mutex_;
    Installed installed_;
};

}  // namespace ombrisonic
