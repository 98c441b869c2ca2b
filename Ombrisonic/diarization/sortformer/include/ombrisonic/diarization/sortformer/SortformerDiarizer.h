/*
 * Keeps everything a live stream needs between calls: buffered samples and mel frames, the model's
 * memories and the timeline being built. Samples enter through addAudio or process, become mel
 * frames, are cut into chunk windows, and each window's model output updates both the streaming
 * state and the results. A model set has to be installed through initialize before audio can be
 * diarized. The private methods work on this shared state under a lock their callers already hold,
 * which is why they are kept apart from the public ones.
 */
#pragma once
// The streaming Sortformer diarizer: audio in pieces, a chunk window through the
// model whenever enough mel frames exist, core predictions final, right context tentative.

#include "ombrisonic/diarization/Diarizer.h"
#include "ombrisonic/diarization/sortformer/SortformerConfig.h"
#include "ombrisonic/diarization/sortformer/SortformerFeatureLoader.h"
#include "ombrisonic/diarization/sortformer/SortformerModels.h"
#include "ombrisonic/diarization/sortformer/SortformerStateUpdater.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace ombrisonic {

// Thread-safe: every public call takes the diarizer's lock (then the timeline's,
// then a speaker's). Resampling and model loading happen outside it.
class SortformerDiarizer final : public Diarizer {
public:
    // The configuration is fixed for the object's lifetime; another geometry needs another
    // diarizer.
    explicit SortformerDiarizer(SortformerConfig config = SortformerConfig::defaultConfig(),
                                DiarizerTimelineConfig timelineConfig = DiarizerTimelineConfig::sortformerDefault());

    void initialize(const std::filesystem::path& mainModelPath,
                    std::optional<platform::ml::ComputeUnits> computeUnits = std::nullopt);
    // Copies of a model set share their input arrays and this object's lock covers just its own
    // calls, so don't run a retained copy elsewhere while this diarizer is in use.
    void initialize(SortformerModels models);
    // Checked between chunks; a triggered token throws platform::CancellationError.
    void setStopToken(std::stop_token stop);

    // Needs no lock, because config_ is const and never changes after construction; the same holds
    // for the other getters that read nothing else.
    const SortformerConfig& config() const { return config_; }
    // Returns a full copy, so the caller can inspect it while streaming goes on. That has a cost:
    // a full default cache alone is 188 × 512 = 96256 floats.
    SortformerStreamingState state() const;

    bool isAvailable() const override;
    std::int64_t numFramesProcessed() const override;
    std::int64_t targetSampleRate() const override { return config_.sampleRate; }
    // The inverse of the model frame length, divided in double before narrowing: 0.08 s per frame
    // gives 12.5 Hz.
    float modelFrameHz() const override { return static_cast<float>(1.0 / static_cast<double>(config_.frameDurationSeconds())); }
    std::int64_t numSpeakers() const override { return config_.numSpeakers; }
    // Shares ownership of the diarizer's own timeline rather than a snapshot, so a holder sees
    // later changes to that object.
    std::shared_ptr<DiarizerTimeline> timeline() const override { return timeline_; }

    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate = std::nullopt) override;
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                  std::optional<double> sourceSampleRate) override;
    using Diarizer::processComplete;
    // keepingEnrolledSpeakers absent: keep them exactly when nothing was streamed since the last reset.
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate = std::nullopt,
                                                      std::optional<bool> keepingEnrolledSpeakers = std::nullopt,
                                                      bool finalizeOnCompletion = true,
                                                      const ProgressCallback& progressCallback = {}) override;
    // Declaring these overrides hides the base class's other processComplete overloads by name;
    // the using-declaration brings them back. Unlike the samples overload, this one takes a plain
    // bool, so the caller has to decide about enrolled speakers.
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
                                                      bool keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    void reset() override;
    void cleanup() override;
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio,
                                                   std::optional<double> sourceSampleRate,
                                                   std::optional<std::string> name,
                                                   bool overwritingAssignedSpeakerName) override;
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

private:
    std::vector<float> resampled(std::span<const float> samples, std::optional<double> sourceSampleRate) const;
    std::shared_ptr<DiarizerTimeline> processCompleteResampled(std::span<const float> audio,
                                                               std::optional<bool> keepingEnrolledSpeakers,
                                                               bool finalizeOnCompletion,
                                                               const ProgressCallback& progressCallback);
    void validateConfigAgainstModel(const SortformerModels& models) const;
    // Runs with lock_ held. A std::mutex must not be locked twice by one thread, so nothing called
    // from here may go through a public method that locks.
    void installLocked(SortformerModels models);

    // Front end (lock held).
    void resetFrontEnd();
    void appendAudioLocked(std::span<const float> samples);
    void emitAvailableMelFrames();
    void computeMelFrames(std::int64_t count);
    void flushMelInput();
    // The window reports how many context frames it really contains, since there may be fewer than
    // configured; the state updater needs those counts to tell core rows from context rows.
    std::optional<SortformerChunkWindow> nextChunk(bool allowPartial);
    void warnDroppedAudio();

    // Model steps (lock held).
    StreamingUpdateResult runWindow(const SortformerChunkWindow& window, bool clampEmbeddings);
    std::optional<DiarizerChunkResult> processAvailableChunks(bool allowPartial);
    std::optional<DiarizerTimelineUpdate> processLocked(bool updateTimeline);
    std::optional<DiarizerTimelineUpdate> finalizeSessionLocked();
    void resetSession(bool keepingSpeakers);

    // Mutable so that const queries such as state() can take it.
    mutable std::mutex lock_;
    // Members are initialised in declaration order, so this has to stay above the members whose
    // initialisers read it.
    const SortformerConfig config_;
    AppLogger logger_{"SortformerDiarizerPipeline"};
    // Const and without stream memory: streamingUpdate changes the state passed to it, so what the
    // stream remembers lives in state_.
    const SortformerStateUpdater stateUpdater_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    SortformerStreamingState state_;
    std::int64_t numFramesProcessed_ = 0;
    bool finalized_ = false;
    // SortformerModels has no default constructor; the optional lets the diarizer exist before a
    // model is loaded.
    std::optional<SortformerModels> models_;
    AudioMelSpectrogram melSpectrogram_;
    // A default-constructed token never reports a stop, so work is not cancelled until
    // setStopToken supplies a real one.
    std::stop_token stop_;

    std::vector<float> audioBuffer_;
    float lastAudioSample_ = 0.0F;
    std::int64_t melFramesEmitted_ = 0;
    bool melInputExhausted_ = false;
    bool warnedDroppedAudio_ = false;
    std::vector<float> featureBuffer_;
    std::int64_t startFeat_ = 0;
    // 64 bits matter for long streams: at 16 kHz a signed 32-bit count would overflow after about
    // 134217 s, some 37 hours.
    std::int64_t realSamplesReceived_ = 0;
    std::int64_t diarizerChunkIndex_ = 0;
};

}  // namespace ombrisonic
