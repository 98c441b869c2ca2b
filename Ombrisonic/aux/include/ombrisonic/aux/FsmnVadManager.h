#pragma once
// Speech regions of a 16 kHz recording from the FSMN voice activity model: a
// preprocessor (waveform to 400-value frames every 10 ms) and a scorer (one
// class score per frame), smoothed by a 20-frame window into segments.
// Thread-safe: one lock serialises detections on a manager.

#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/Model.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

struct FsmnVadSegment {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    bool operator==(const FsmnVadSegment&) const = default;
};

struct FsmnVadModels {
    std::shared_ptr<platform::ml::Model> preprocessor;
    std::shared_ptr<platform::ml::Model> scorer;

    static std::filesystem::path defaultCacheDirectory();
    // The model folder (<cache>/fsmn-vad), fetched unless both models are there.
    static std::filesystem::path download(bool force = false, const ProgressHandler& progressHandler = {});
    static FsmnVadModels downloadAndLoad(const ProgressHandler& progressHandler = {});
    // Throws ASRError(processingFailed) for a missing model.
    static FsmnVadModels load(const std::filesystem::path& folder);
    static bool modelsExist(const std::filesystem::path& folder);
    static std::shared_ptr<platform::ml::Model> loadModel(const std::string& name, const std::filesystem::path& folder,
                                                          const platform::ml::ModelConfiguration& configuration);
};

class FsmnVadManager {
public:
    static constexpr std::int64_t windowSamples = 488320;
    static constexpr std::int64_t hopSamples = 160;
    static constexpr std::int64_t overlapFrames = 2;

    static std::unique_ptr<FsmnVadManager> load(const ProgressHandler& progressHandler = {});
    explicit FsmnVadManager(FsmnVadModels models) : models_(std::move(models)) {}

    std::vector<FsmnVadSegment> detect(const std::filesystem::path& audioFile);
    std::vector<FsmnVadSegment> detect(std::span<const float> samples);
    std::vector<float> frameScores(std::span<const float> samples);
    std::vector<float> scoreWindow(std::span<const float> window);
    static std::vector<FsmnVadSegment> segments(std::span<const float> frameScores);

private:
    FsmnVadModels models_;
    std::mutex lock_;
};

}  // namespace ombrisonic
