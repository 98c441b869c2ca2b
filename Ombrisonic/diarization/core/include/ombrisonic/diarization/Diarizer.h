#pragma once
// The common interface of the streaming diarizers: audio in, a shared speaker
// timeline out. Each diarizer owns one DiarizerTimeline and fills it chunk by chunk.

#include "ombrisonic/diarization/DiarizerTimeline.h"
#include "ombrisonic/diarization/DiarizerTimelineRecords.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ombrisonic {

class Diarizer {
public:
    // (processed samples, total samples, finalized frames); may be called on the caller's thread only.
    using ProgressCallback = std::function<void(std::int64_t, std::int64_t, std::int64_t)>;

    virtual ~Diarizer() = default;

    virtual bool isAvailable() const = 0;
    virtual std::int64_t numFramesProcessed() const = 0;
    virtual std::int64_t targetSampleRate() const = 0;
    virtual float modelFrameHz() const = 0;
    virtual std::int64_t numSpeakers() const = 0;
    virtual std::shared_ptr<DiarizerTimeline> timeline() const = 0;

    // Queues samples (resampled from sourceSampleRate when given) without running the model.
    virtual void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) = 0;
    // Runs the model over everything queued; absent when no new frame came out.
    virtual std::optional<DiarizerTimelineUpdate> process() = 0;
    virtual std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                          std::optional<double> sourceSampleRate) = 0;
    // keepingEnrolledSpeakers absent: each diarizer's own rule for a fresh recording.
    virtual std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate,
                                                              std::optional<bool> keepingEnrolledSpeakers,
                                                              bool finalizeOnCompletion,
                                                              const ProgressCallback& progressCallback) = 0;
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate,
                                                      bool keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) {
        return processComplete(samples, sourceSampleRate, std::optional<bool>(keepingEnrolledSpeakers),
                               finalizeOnCompletion, progressCallback);
    }
    virtual std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
                                                              bool keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                                              const ProgressCallback& progressCallback) = 0;
    virtual void reset() = 0;
    virtual void cleanup() = 0;
    virtual std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio,
                                                           std::optional<double> sourceSampleRate,
                                                           std::optional<std::string> name,
                                                           bool overwritingAssignedSpeakerName) = 0;
    virtual std::optional<DiarizerTimelineUpdate> finalizeSession() = 0;
};

}  // namespace ombrisonic
