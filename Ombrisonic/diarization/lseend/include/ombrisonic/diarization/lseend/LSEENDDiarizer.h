#pragma once
// LS-EEND behind the common Diarizer interface: every processing call runs the
// model over each chunk the front end completes and hands the probabilities to
// the timeline in one batch.

#include "ombrisonic/diarization/Diarizer.h"
#include "ombrisonic/diarization/lseend/LSEENDFeatureProvider.h"
#include "ombrisonic/diarization/lseend/LSEENDModel.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <memory>
#include <optional>

namespace ombrisonic {

// Not synchronised: one call at a time (front end, model and timeline lock themselves).
class LSEENDDiarizer final : public Diarizer {
public:
    explicit LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    LSEENDDiarizer(std::shared_ptr<const LSEENDModel> model, std::optional<DiarizerTimelineConfig> timelineConfig);
    void initialize(std::shared_ptr<const LSEENDModel> model);

    bool isAvailable() const override { return model_ != nullptr; }
    std::int64_t numFramesProcessed() const override { return timeline_->numFinalizedFrames(); }
    // 0 without a model.
    std::int64_t targetSampleRate() const override { return model_ ? model_->metadata().sampleRate : 0; }
    float modelFrameHz() const override;
    std::int64_t numSpeakers() const override { return model_ ? model_->metadata().maxSpeakers : 0; }
    std::shared_ptr<DiarizerTimeline> timeline() const override { return timeline_; }
    void setTimeline(std::shared_ptr<DiarizerTimeline> timeline) { timeline_ = std::move(timeline); }

    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate = std::nullopt) override;
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                  std::optional<double> sourceSampleRate) override;
    using Diarizer::processComplete;
    // keepingEnrolledSpeakers absent: keep them exactly when the timeline has no segment yet.
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
                                                      bool keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    void reset() override;
    void cleanup() override;
    // Names the slot the clip activates most (a free slot before a taken one); on any
    // failure the stream, timeline and counters are as before the call.
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio,
                                                   std::optional<double> sourceSampleRate,
                                                   std::optional<std::string> name,
                                                   bool overwritingAssignedSpeakerName) override;
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

    std::int64_t framesFedToModel() const { return framesFedToModel_; }

private:
    void install(std::shared_ptr<const LSEENDModel> model, std::optional<DiarizerTimelineConfig> config);
    std::optional<DiarizerTimelineUpdate> processAvailableChunks(bool trackWarmup, const ProgressCallback& progress);
    void startOver(bool keepingSpeakers);
    void completeProcessing(bool finalizeOnCompletion, const ProgressCallback& progress);

    std::shared_ptr<const LSEENDModel> model_;
    std::unique_ptr<LSEENDFeatureProvider> session_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    DiarizerTimelineConfig timelineConfig_;
    std::int64_t framesFedToModel_ = 0;
    bool finalized_ = false;
    AppLogger logger_{"LSEENDDiarizer"};
};

}  // namespace ombrisonic
