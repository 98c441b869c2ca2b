/*
 * Turns a stream of audio into speaker activity on a timeline. Samples become mel frames, mel
 * frames are cut into overlapping windows, and each window runs through the model together with
 * the speaker cache and fifo held in state_. Confirmed predictions accumulate, while tentative
 * ones are replaced by those of the next window until the session is finalized. Models must be
 * installed before any processing, and audio added after finalizing is ignored until a reset.
 * Public methods take lock_; the helpers that touch session state expect their caller to hold it.
 */
#include "ombrisonic/diarization/sortformer/SortformerDiarizer.h"

#include "ombrisonic/foundation/AudioConverter.h"

#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace ombrisonic {

namespace {
std::string sortformerNameDescription(const std::optional<std::string>& name) {
    return name ? "named '" + *name + "'" : "(no name)";
}

std::string sortformerFixed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The timeline must use the model's speaker count, because predictions travel as flat arrays with
// that many values per frame.
DiarizerTimelineConfig sortformerTimelineConfig(DiarizerTimelineConfig config, std::int64_t speakers) {
    config.numSpeakers = speakers;
    return config;
}
}  // namespace

// Several members are built from config_, so config_ has to be declared before them in the class.
// The front end is reset in the body because its priming length comes from melSpectrogram_.
SortformerDiarizer::SortformerDiarizer(SortformerConfig config, DiarizerTimelineConfig timelineConfig)
    : config_(std::move(config)),
      stateUpdater_(config_),
      timeline_(std::make_shared<DiarizerTimeline>(sortformerTimelineConfig(timelineConfig, config_.numSpeakers))),
      state_(config_),
      melSpectrogram_(sortformerMelOptions()) {
    resetFrontEnd();
}

// ---- initialisation and getters

void SortformerDiarizer::initialize(const std::filesystem::path& mainModelPath,
                                    std::optional<platform::ml::ComputeUnits> computeUnits) {
    logger_.info("Initializing Sortformer diarizer (combined pipeline mode)");
    // Loading and validation run before lock_ is taken, so a slow load does not block other
    // callers. The duration is copied out before the models are moved away.
    auto models = SortformerModels::load(config_, mainModelPath, computeUnits);
    validateConfigAgainstModel(models);
    const double duration = models.compilationDuration;
    {
        const std::lock_guard guard(lock_);
        installLocked(std::move(models));
    }
    logger_.info("Sortformer initialized in " + sortformerFixed("%.2f", duration) + "s");
}

void SortformerDiarizer::initialize(SortformerModels models) {
    validateConfigAgainstModel(models);
    const std::lock_guard guard(lock_);
    installLocked(std::move(models));
    logger_.info("Sortformer initialized with pre-loaded models");
}

// Replaces models, streaming state and session together, so that no cache or fifo content computed
// with the previous model is fed to the new one. Known speakers are dropped too.
void SortformerDiarizer::installLocked(SortformerModels models) {
    models_ = std::move(models);
    state_ = SortformerStreamingState(config_);
    resetSession(false);
}

// The token is checked at the start of runWindow, so a stop request takes effect between model
// runs and does not interrupt one.
void SortformerDiarizer::setStopToken(std::stop_token stop) {
    const std::lock_guard guard(lock_);
    stop_ = std::move(stop);
}

// A mismatch is logged but does not throw, so the models are installed anyway. Models without an
// embedded config cannot be checked and pass silently.
void SortformerDiarizer::validateConfigAgainstModel(const SortformerModels& models) const {
    const auto embedded = models.embeddedConfig();
    if (!embedded) return;
    const SortformerModels::EmbeddedConfig ours{config_.chunkLen, config_.chunkLeftContext, config_.chunkRightContext,
                                                config_.fifoLen, config_.spkcacheLen};
    if (ours == *embedded) return;
    const auto describe = [](const SortformerModels::EmbeddedConfig& c) {
        return "(chunkLen=" + std::to_string(c.chunkLen) + ", leftCtx=" + std::to_string(c.chunkLeftContext) +
               ", rightCtx=" + std::to_string(c.chunkRightContext) + ", fifoLen=" + std::to_string(c.fifoLen) +
               ", spkcacheLen=" + std::to_string(c.spkcacheLen) + ")";
    };
    logger_.error(
        "Sortformer config mismatch — diarizer config does not match the loaded model. This produces incorrect and "
        "much slower diarization (issue #726). diarizer" +
        describe(ours) + " vs model" + describe(*embedded) +
        ". Construct SortformerDiarizer with the SortformerConfig matching the model variant.");
}

// Returns a copy taken under the lock, so the caller's snapshot does not change as processing goes
// on.
SortformerStreamingState SortformerDiarizer::state() const {
    const std::lock_guard guard(lock_);
    return state_;
}

bool SortformerDiarizer::isAvailable() const {
    const std::lock_guard guard(lock_);
    return models_.has_value();
}

std::int64_t SortformerDiarizer::numFramesProcessed() const {
    const std::lock_guard guard(lock_);
    return numFramesProcessed_;
}

// Without a source rate the samples are taken to be at the configured rate already and are just
// copied. The session state is not touched, which lets callers convert before they take lock_.
std::vector<float> SortformerDiarizer::resampled(std::span<const float> samples,
                                                 std::optional<double> sourceSampleRate) const {
    const auto target = static_cast<double>(config_.sampleRate);
    if (!sourceSampleRate || *sourceSampleRate == target) return {samples.begin(), samples.end()};
    const AudioConverter converter(target, AudioConverter::ResamplerQuality::balanced, false);
    return converter.resample(samples, *sourceSampleRate);
}

// ---- front end

void SortformerDiarizer::resetFrontEnd() {
    featureBuffer_.clear();
    startFeat_ = 0;
    lastAudioSample_ = 0.0F;
    melFramesEmitted_ = 0;
    realSamplesReceived_ = 0;
    melInputExhausted_ = false;
    warnedDroppedAudio_ = false;
    // Half an FFT of zeros is put ahead of the audio so that the first mel frame is centred on the
    // first real sample; an FFT size of 512 gives 256 zeros. They are not counted in
    // realSamplesReceived_.
    audioBuffer_.assign(static_cast<std::size_t>(melSpectrogram_.nFFT() / 2), 0.0F);
}

void SortformerDiarizer::warnDroppedAudio() {
    // One warning per session is enough, since a caller may keep sending blocks; resetFrontEnd
    // arms it again.
    if (warnedDroppedAudio_) return;
    warnedDroppedAudio_ = true;
    logger_.warning("Audio added after finalizeSession is ignored; call reset() to start a new session");
}

void SortformerDiarizer::appendAudioLocked(std::span<const float> samples) {
    // Once the input is flushed, the buffer ends in padding, and samples appended after it would
    // not continue the real signal.
    if (melInputExhausted_) {
        warnDroppedAudio();
        return;
    }
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    realSamplesReceived_ += static_cast<std::int64_t>(samples.size());
    emitAvailableMelFrames();
}

void SortformerDiarizer::emitAvailableMelFrames() {
    if (melInputExhausted_) return;
    const std::int64_t halfWindow = melSpectrogram_.winLength() / 2;
    // The guard is needed because integer division rounds toward zero: with a half window of 200
    // and 100 samples, (100 - 200) / 160 + 1 would be 1 and release a frame too early.
    if (realSamplesReceived_ < halfWindow) return;
    // Counts the frames whose window is fully covered by real samples. With a window of 400 and a
    // hop of 160, 1000 samples give (1000 - 200) / 160 + 1 = 6. The total is for the whole
    // session, so frames already emitted are subtracted below.
    const std::int64_t complete = (realSamplesReceived_ - halfWindow) / melSpectrogram_.hopLength() + 1;
    if (complete > melFramesEmitted_) computeMelFrames(complete - melFramesEmitted_);
}

// Appends count frames to featureBuffer_ and then drops count hops of audio, not count windows,
// because later frames still overlap the samples that stay. Six frames at a hop of 160 consume 960
// samples.
void SortformerDiarizer::computeMelFrames(std::int64_t count) {
    const auto result = melSpectrogram_.computeFlat(audioBuffer_, lastAudioSample_,
                                                    AudioMelSpectrogram::PaddingMode::prePadded, count);
    featureBuffer_.insert(featureBuffer_.end(), result.mel.begin(),
                          result.mel.begin() + count * config_.melFeatures);
    // The limit matters when flushing, where the last frames can account for more hops than the
    // buffer has samples.
    const auto consumed = static_cast<std::size_t>(std::min<std::int64_t>(
        count * melSpectrogram_.hopLength(), static_cast<std::int64_t>(audioBuffer_.size())));
    // The last consumed sample is saved before the erase, because the next computeFlat call needs
    // it as the sample preceding its buffer.
    if (consumed > 0) lastAudioSample_ = audioBuffer_[consumed - 1];
    audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
    melFramesEmitted_ += count;
}

void SortformerDiarizer::flushMelInput() {
    if (melInputExhausted_) return;
    // Set before the empty check, so a session without audio is closed to further input as well.
    melInputExhausted_ = true;
    const std::int64_t n = realSamplesReceived_;
    if (n <= 0) return;
    // Frame count for the complete signal with padding at both ends. With 16000 samples, an FFT of
    // 512, a window of 400 and a hop of 160 it is 16112 / 160 + 1 = 101, against 99 frames
    // released while streaming, so two remain.
    const std::int64_t total =
        (n + melSpectrogram_.nFFT() - melSpectrogram_.winLength()) / melSpectrogram_.hopLength() + 1;
    if (total <= melFramesEmitted_) return;
    // Padding that continues the last sample geometrically pre-emphasises to exactly zero.
    const float c = AudioMelSpectrogram::defaultPreemph;
    float x = audioBuffer_.empty() ? 0.0F : audioBuffer_.back();
    // Falls back to plain zeros when there is no pre-emphasis or no last sample to continue from.
    const bool geometric = c != 0.0F && !audioBuffer_.empty();
    for (int i = 0; i < melSpectrogram_.nFFT() / 2; ++i) {
        x = geometric ? x * c : 0.0F;
        audioBuffer_.push_back(x);
    }
    computeMelFrames(total - melFramesEmitted_);
}

// Cuts the next window: up to one core of new frames, plus left and right context. Take core 48,
// left 8, right 56 and 104 frames available: the window covers all 104, startFeat_ moves to 48, 40
// frames are dropped and startFeat_ becomes 8. The 64 frames left are too few for the next full
// window, which needs 112, so the next call returns nothing unless allowPartial is set.
std::optional<SortformerChunkWindow> SortformerDiarizer::nextChunk(bool allowPartial) {
    const std::int64_t F = config_.melFeatures;
    const std::int64_t available = static_cast<std::int64_t>(featureBuffer_.size()) / F;
    const std::int64_t core = config_.coreFrames();
    const std::int64_t left = config_.chunkLeftContext * config_.subsamplingFactor;
    const std::int64_t right = config_.chunkRightContext * config_.subsamplingFactor;
    const std::int64_t end = std::min(available, startFeat_ + core);
    if (startFeat_ >= end) return std::nullopt;
    // While more audio may come, a window waits for its full right context. At the end of a
    // session allowPartial accepts whatever context is left.
    if (!allowPartial && available < end + right) return std::nullopt;
    SortformerChunkWindow window;
    window.leftOffset = std::min(startFeat_, left);
    window.rightOffset = std::min(available - end, right);
    const std::int64_t first = startFeat_ - window.leftOffset;
    const std::int64_t last = end + window.rightOffset;
    window.features.assign(featureBuffer_.begin() + first * F, featureBuffer_.begin() + last * F);
    window.chunkLength = last - first;
    startFeat_ = end;
    // Keeps exactly the left context of the next window. Near the start, end may not exceed left,
    // and then nothing is dropped. startFeat_ shifts by the same amount because it indexes into
    // the buffer.
    const std::int64_t drop = end - left;
    if (drop > 0) {
        featureBuffer_.erase(featureBuffer_.begin(), featureBuffer_.begin() + drop * F);
        startFeat_ -= drop;
    }
    return window;
}

// ---- model steps

StreamingUpdateResult SortformerDiarizer::runWindow(const SortformerChunkWindow& window, bool clampEmbeddings) {
    // Throws before the model runs, so a cancelled call leaves state_ as the previous window left
    // it. Callers have already checked that models_ is set, which the dereference below relies on.
    platform::checkCancellation(stop_);
    auto output = models_->runMainModel(window.features, window.chunkLength, state_.spkcache, state_.spkcacheLength,
                                        state_.fifo, state_.fifoLength, config_);
    const std::int64_t D = config_.preEncoderDims;
    // A negative length reported by the model is treated as zero frames.
    const auto keep = std::max<std::int64_t>(0, output.chunkLength) * D;
    const auto count = static_cast<std::int64_t>(output.chunkEmbeddings.size());
    // Streaming callers pass false and fail on a short embedding output; the complete-file path
    // passes true and goes on with the values there are.
    if (keep > count && !clampEmbeddings) {
        throw SortformerError::insufficientChunkLength("model reported " + std::to_string(output.chunkLength) +
                                                       " frames but gave " + std::to_string(count) + " values");
    }
    output.chunkEmbeddings.resize(static_cast<std::size_t>(std::min(keep, count)));
    const std::int64_t S = config_.subsamplingFactor;
    // Mel offsets become output frames, the left one rounded to nearest and the right one rounded
    // up. With S = 8, a left offset of 3 gives 0 and 4 gives 1, while a right offset of 50 gives
    // 7.
    const std::int64_t leftContext = (window.leftOffset + S / 2) / S;
    const std::int64_t rightContext = (window.rightOffset + S - 1) / S;
    auto result = stateUpdater_.streamingUpdate(state_, output.chunkEmbeddings, output.predictions, leftContext,
                                                rightContext);
    ++diarizerChunkIndex_;
    return result;
}

// Runs every window that is ready and joins the confirmed predictions. Tentative ones are
// overwritten, not appended, because the following window predicts those frames again. The result
// starts at numFramesProcessed_, which the callers advance afterwards.
std::optional<DiarizerChunkResult> SortformerDiarizer::processAvailableChunks(bool allowPartial) {
    if (!models_) throw SortformerError::notInitialized();
    std::vector<float> confirmed;
    std::int64_t confirmedFrames = 0;
    std::vector<float> tentative;
    while (auto window = nextChunk(allowPartial)) {
        auto result = runWindow(*window, false);
        confirmed.insert(confirmed.end(), result.confirmed.begin(), result.confirmed.end());
        confirmedFrames += result.confirmedFrameCount();
        tentative = std::move(result.tentative);
    }
    // Also reached when windows ran but confirmed nothing yet; state_ has still moved on in that
    // case.
    if (confirmed.empty()) return std::nullopt;
    // The array is flat, so 28 values for 4 speakers are 7 frames.
    const auto tentativeFrames = static_cast<std::int64_t>(tentative.size()) / config_.numSpeakers;
    return DiarizerChunkResult(numFramesProcessed_, std::move(confirmed), confirmedFrames, std::move(tentative),
                               tentativeFrames);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::processLocked(bool updateTimeline) {
    auto result = processAvailableChunks(false);
    if (!result) return std::nullopt;
    // Advances after the result has been built, since the result carries the old value as its
    // start frame.
    numFramesProcessed_ += result->finalizedFrameCount;
    if (!updateTimeline) return std::nullopt;
    return timeline_->addChunk(*result);
}

// Leaves state_ alone on purpose: callers that want a clean start replace it themselves, while a
// complete run that keeps enrolled speakers needs the cache they left behind.
void SortformerDiarizer::resetSession(bool keepingSpeakers) {
    resetFrontEnd();
    diarizerChunkIndex_ = 0;
    numFramesProcessed_ = 0;
    finalized_ = false;
    timeline_->reset(keepingSpeakers);
    // Only reserves capacity, so that the buffer does not reallocate while the first windows fill
    // up.
    featureBuffer_.reserve(static_cast<std::size_t>((config_.chunkMelFrames() + config_.coreFrames()) *
                                                    config_.melFeatures));
}

// ---- the common interface

void SortformerDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    const auto audio = resampled(samples, sourceSampleRate);
    const std::lock_guard guard(lock_);
    appendAudioLocked(audio);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process() {
    const std::lock_guard guard(lock_);
    return processLocked(true);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate) {
    const auto audio = resampled(samples, sourceSampleRate);
    const std::lock_guard guard(lock_);
    // Returns before processLocked, so a call on a flushed session just warns and yields no
    // update.
    if (melInputExhausted_) {
        warnDroppedAudio();
        return std::nullopt;
    }
    appendAudioLocked(audio);
    return processLocked(true);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::finalizeSession() {
    const std::lock_guard guard(lock_);
    return finalizeSessionLocked();
}

// Pads out the last mel frames, runs the remaining windows with partial context, and then promotes
// the final tentative predictions to confirmed ones, as no later window will revise them. A second
// call returns nothing.
std::optional<DiarizerTimelineUpdate> SortformerDiarizer::finalizeSessionLocked() {
    if (!models_) throw SortformerError::notInitialized();
    if (finalized_) return std::nullopt;
    flushMelInput();
    std::vector<float> finalPredictions;
    std::optional<std::vector<float>> tail;
    while (auto result = processAvailableChunks(true)) {
        finalPredictions.insert(finalPredictions.end(), result->finalizedPredictions.begin(),
                                result->finalizedPredictions.end());
        numFramesProcessed_ += result->finalizedFrameCount;
        tail = std::move(result->tentativePredictions);
    }
    // If flushing produced no new result, the tentative frames already on the timeline are the
    // tail to promote.
    if (!tail) tail = timeline_->tentativePredictions();
    finalPredictions.insert(finalPredictions.end(), tail->begin(), tail->end());
    numFramesProcessed_ += static_cast<std::int64_t>(tail->size()) / config_.numSpeakers;
    std::optional<DiarizerTimelineUpdate> update;
    if (!finalPredictions.empty()) update = timeline_->addPredictions(finalPredictions, {});
    timeline_->finalize();
    finalized_ = true;
    return update;
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processComplete(std::span<const float> samples,
                                                                      std::optional<double> sourceSampleRate,
                                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                                      bool finalizeOnCompletion,
                                                                      const ProgressCallback& progressCallback) {
    const auto audio = resampled(samples, sourceSampleRate);
    return processCompleteResampled(audio, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback);
}

// This overload passes an explicit choice about enrolled speakers, so the default used for a
// missing value does not apply.
std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processComplete(const std::filesystem::path& audioFile,
                                                                      bool keepingEnrolledSpeakers,
                                                                      bool finalizeOnCompletion,
                                                                      const ProgressCallback& progressCallback) {
    const AudioConverter converter(static_cast<double>(config_.sampleRate),
                                   AudioConverter::ResamplerQuality::balanced, false);
    const auto audio = converter.resampleAudioFile(audioFile);
    return processCompleteResampled(audio, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processCompleteResampled(
    std::span<const float> audio, std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
    const ProgressCallback& progressCallback) {
    const std::lock_guard guard(lock_);
    if (!models_) throw SortformerError::notInitialized();
    // Must be evaluated before resetSession clears both counters. They are zero on a fresh session
    // and after enrollSpeaker, so enrolled speakers are kept by default; once audio has been
    // streamed or windows have run, the default is to start afresh.
    const bool keep = keepingEnrolledSpeakers.value_or(realSamplesReceived_ == 0 && diarizerChunkIndex_ == 0);
    if (!keep) state_ = SortformerStreamingState(config_);
    resetSession(keep);

    // The loader produces the windows from the whole recording, so audioBuffer_ and featureBuffer_
    // stay unused here.
    SortformerFeatureLoader loader(config_, audio);
    std::vector<float> confirmed;
    std::vector<float> tentative;
    const auto total = static_cast<std::int64_t>(audio.size());
    while (auto window = loader.next()) {
        auto result = runWindow(*window, true);
        confirmed.insert(confirmed.end(), result.confirmed.begin(), result.confirmed.end());
        tentative = std::move(result.tentative);
        if (progressCallback) {
            // An estimate from whole cores, capped because the last one may be short: 3 chunks of
            // 48 mel frames at 160 samples make 23040, reported as 20000 if that is the total. The
            // callback runs while lock_ is held.
            const auto processed = std::min(total, diarizerChunkIndex_ * config_.coreFrames() * config_.melStride);
            progressCallback(processed, total, diarizerChunkIndex_);
        }
    }
    numFramesProcessed_ = static_cast<std::int64_t>(confirmed.size() + tentative.size()) / config_.numSpeakers;
    if (config_.debugMode) {
        std::cout << "[DEBUG] Phase 2 complete: diarizerChunks=" << diarizerChunkIndex_
                  << ", totalProbs=" << confirmed.size() + tentative.size() << ", totalFrames=" << numFramesProcessed_
                  << std::endl;
    }
    // Replaces the timeline's predictions in one go. The pointer returned is the diarizer's own
    // timeline, not a copy, so later sessions change what the caller sees.
    timeline_->rebuild(confirmed, tentative, keep, finalizeOnCompletion);
    return timeline_;
}

void SortformerDiarizer::reset() {
    const std::lock_guard guard(lock_);
    state_ = SortformerStreamingState(config_);
    resetSession(false);
    logger_.debug("Sortformer state reset");
}

// After this, processing throws notInitialized until one of the initialize methods has installed
// models again.
void SortformerDiarizer::cleanup() {
    const std::lock_guard guard(lock_);
    models_.reset();
    state_.cleanup();
    resetSession(false);
    logger_.info("Sortformer resources cleaned up");
}

// ---- enrollment

std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollSpeaker(std::span<const float> audio,
                                                                   std::optional<double> sourceSampleRate,
                                                                   std::optional<std::string> name,
                                                                   bool overwritingAssignedSpeakerName) {
    if (audio.empty()) {
        logger_.warning("Failed to enroll speaker " + sortformerNameDescription(name) + " because no speech detected");
        return nullptr;
    }
    const auto samples = resampled(audio, sourceSampleRate);
    const std::lock_guard guard(lock_);
    if (!models_) throw SortformerError::notInitialized();

    // A failure part-way must not leave a half-drained stream: the front end, timeline and
    // counters come back; the streaming state keeps what it heard, as after any enrollment.
    const auto timelineSnapshot = timeline_->takeSnapshot();
    const auto frontEndBefore = std::make_tuple(audioBuffer_, lastAudioSample_, melFramesEmitted_, melInputExhausted_,
                                                warnedDroppedAudio_, featureBuffer_, startFeat_, realSamplesReceived_,
                                                diarizerChunkIndex_, numFramesProcessed_, finalized_);
    try {
        if (timeline_->hasSegments()) {
            logger_.warning("Trying to enroll a speaker while timeline has segments; timeline will be reset");
        }
        timeline_->reset(true);
        // Remembers which slots were in use beforehand, so that extra speakers the model detects
        // in the enrollment audio can be removed at the end.
        std::set<std::int64_t> kept;
        for (const auto& [index, speaker] : timeline_->speakers()) kept.insert(index);

        resetFrontEnd();
        diarizerChunkIndex_ = 0;
        // The whole clip is put into the buffer directly and flushed in one step, without emitting
        // frames on the way. flushMelInput derives its frame total from realSamplesReceived_, so
        // the count has to be set first.
        realSamplesReceived_ = static_cast<std::int64_t>(samples.size());
        audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
        flushMelInput();

        std::map<std::int64_t, std::int64_t> totals;
        std::optional<DiarizerTimelineUpdate> last;
        // Finalized segments are added up per speaker over all updates. Tentative ones are taken
        // just from the last update, further down, because earlier ones are superseded and would
        // be counted twice.
        while (auto update = processLocked(true)) {
            for (const auto& segment : update->finalizedSegments) totals[segment.speakerIndex] += segment.length();
            last = std::move(update);
        }
        // Every regular exit after processing goes through here, so the clip leaves no samples,
        // mel frames or counters behind. state_ is kept, since it carries what the model learned
        // about the voice.
        const auto finish = [&](std::shared_ptr<DiarizerSpeaker> result) {
            resetFrontEnd();
            diarizerChunkIndex_ = 0;
            numFramesProcessed_ = 0;
            return result;
        };
        const auto description = sortformerNameDescription(name);
        if (!last) {
            // The shortest clip that fills one window: a chunk of 6 and a right context of 7 at
            // 0.08 s per frame need 1.04 seconds.
            const float seconds = static_cast<float>(config_.chunkLen + config_.chunkRightContext) *
                                  config_.frameDurationSeconds();
            logger_.warning("Failed to enroll speaker " + description + ": not enough audio was provided. " +
                            "Please provide at least " + sortformerFixed("%.2f", seconds) + " seconds of speech.");
            return finish(nullptr);
        }
        for (const auto& segment : last->tentativeSegments) totals[segment.speakerIndex] += segment.length();

        // Captures kept by reference, so a slot inserted below after a successful enrollment also
        // survives the final cleanup.
        const auto keepKnown = [&kept](const DiarizerSpeaker& speaker) { return kept.contains(speaker.index()); };
        std::shared_ptr<DiarizerSpeaker> result;
        // Picks the speaker with the most active frames: totals of 12 for slot 0 and 40 for slot 2
        // select slot 2. On a tie the lowest index wins, because the map is ordered and
        // max_element returns the first maximum.
        const auto best = std::max_element(totals.begin(), totals.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (best == totals.end() || best->second < 1) {
            logger_.warning("Failed to enroll speaker " + description + " because no speech detected");
        } else {
            const auto slot = best->first;
            const auto speakers = timeline_->speakers();
            const auto existing = speakers.find(slot);
            const auto existingName = existing != speakers.end() ? existing->second->name() : std::nullopt;
            // A slot that exists without a name can be claimed freely; only a named one is
            // protected by the flag.
            if (existingName && !overwritingAssignedSpeakerName) {
                logger_.warning("Failed to enroll speaker " + description + ": diarizer matched existing speaker '" +
                                *existingName + "' at index " + std::to_string(slot) +
                                " and overwritingAssignedSpeakerName=false");
                timeline_->resetKeepingSpeakersWhere(keepKnown);
                return finish(nullptr);
            }
            if (existingName) {
                logger_.warning("Newly-enrolled speaker " + description + " will overwrite the old one named " +
                                *existingName + " at index " + std::to_string(slot));
            }
            result = timeline_->upsertSpeaker(name, slot);
            // The slot counts as known only if the timeline accepted the speaker; otherwise the
            // cleanup below treats it like any other newcomer.
            if (result) kept.insert(slot);
        }
        timeline_->resetKeepingSpeakersWhere(keepKnown);
        logger_.info("Enrolled speaker " + description + " with " + std::to_string(samples.size()) + " samples (" +
                     sortformerFixed("%.1f", static_cast<double>(samples.size()) / 16000.0) +
                     "s), spkcache=" + std::to_string(state_.spkcacheLength) +
                     ", fifo=" + std::to_string(state_.fifoLength));
        return finish(result);
    } catch (...) {
        timeline_->rollback(timelineSnapshot, false);
        // The order must match the tuple built above element by element; several members share a
        // type, so a swap could compile unnoticed. Cancellation from runWindow also arrives here
        // and is rethrown unchanged.
        std::tie(audioBuffer_, lastAudioSample_, melFramesEmitted_, melInputExhausted_, warnedDroppedAudio_,
                 featureBuffer_, startFeat_, realSamplesReceived_, diarizerChunkIndex_, numFramesProcessed_,
                 finalized_) = frontEndBefore;
        throw;
    }
}

}  // namespace ombrisonic
