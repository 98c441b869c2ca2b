#pragma once
// Who spoke when in a complete recording: the offline Sortformer over long
// overlapping windows, speaker columns aligned through the overlaps, one timeline.

#include "ombrisonic/diarization/DiarizerTimeline.h"
#include "ombrisonic/diarization/DiarizerTimelineRecords.h"
#include "ombrisonic/diarization/sortformer/OfflineSortformerModels.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"
#include "ombrisonic/foundation/AudioSampleSource.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

// Thread-safe: one lock held for the whole of a diarization call.
class OfflineSortformerDiarizer {
public:
    // Throws configurationError when the timeline's speaker count is not the model's.
    explicit OfflineSortformerDiarizer(OfflineSortformerConfig config = OfflineSortformerConfig::offlineV2_1(),
                                       std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    virtual ~OfflineSortformerDiarizer() = default;
    OfflineSortformerDiarizer(const OfflineSortformerDiarizer&) = delete;
    OfflineSortformerDiarizer& operator=(const OfflineSortformerDiarizer&) = delete;

    const OfflineSortformerConfig& config() const { return config_; }
    const DiarizerTimelineConfig& timelineConfig() const { return timelineConfig_; }
    bool isAvailable() const;

    void initialize(const std::filesystem::path& modelPath, platform::ml::ComputeUnits computeUnits);
    void initializeFromHuggingFace(platform::ml::ComputeUnits computeUnits,
                                   const ProgressHandler& progressHandler = {});
    // Throws configurationError when the set was sized for another window geometry.
    void initialize(OfflineSortformerModels models);

    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate = std::nullopt);
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile);
    // Samples at the model's rate, read one window at a time: only that window's
    // mel and the speaker probabilities so far are held.
    std::shared_ptr<DiarizerTimeline> processComplete(const AudioSampleSource& source);

    // For each speaker column of the candidate, the reference column it matches best
    // over n frames of s columns (frame-major); every permutation is tried.
    static std::vector<std::int64_t> bestSpeakerPermutation(std::span<const float> reference,
                                                            std::span<const float> candidate, std::int64_t n,
                                                            std::int64_t s);

private:
    void install(OfflineSortformerModels models);

    AppLogger logger_{"OfflineSortformerDiarizer"};
    const OfflineSortformerConfig config_;
    const DiarizerTimelineConfig timelineConfig_;
    AudioMelSpectrogram melSpectrogram_;
    mutable std::mutex lock_;
    std::optional<OfflineSortformerModels> models_;
};

}  // namespace ombrisonic
