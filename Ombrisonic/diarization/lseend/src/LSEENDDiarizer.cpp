/*
 * Turns a stream of audio samples into speaker activity on a timeline. Samples go to the feature
 * provider in session_, which hands back model inputs one chunk at a time; processAvailableChunks
 * runs the model on them and appends the resulting frames to timeline_. The streaming,
 * whole-recording and enrolment entry points share that loop and differ in how they reset and
 * flush around it. A model has to be installed, by constructor or initialize, before audio is
 * accepted, and framesFedToModel_ must return to zero whenever the session restarts.
 */
#include "ombrisonic/diarization/lseend/LSEENDDiarizer.h"

#include <algorithm>
#include <map>
#include <set>

namespace ombrisonic {

namespace {
// The model's speaker count and frame duration override those in the config, since prediction rows
// are maxSpeakers wide and a timeline frame has to last as long as a model frame. Other settings
// of a supplied config are kept.
DiarizerTimelineConfig lseendModelTimelineConfig(std::optional<DiarizerTimelineConfig> config,
                                                 const LSEENDMetadata& m) {
    auto out = config.value_or(DiarizerTimelineConfig::defaultConfig(m.maxSpeakers, m.frameDurationSeconds));
    out.numSpeakers = m.maxSpeakers;
    out.frameDurationSeconds = m.frameDurationSeconds;
    return out;
}
}  // namespace

// Without a model the default is one speaker and 0.1 second frames. initialize later passes
// timelineConfig_ to install, which replaces those two values and keeps the rest.
LSEENDDiarizer::LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig)
    : timelineConfig_(timelineConfig.value_or(DiarizerTimelineConfig::defaultConfig(1, 0.1F))) {
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
}

LSEENDDiarizer::LSEENDDiarizer(std::shared_ptr<const LSEENDModel> model,
                               std::optional<DiarizerTimelineConfig> timelineConfig) {
    install(std::move(model), timelineConfig);
}

// The provider and the timeline are built into locals before a member changes, so an exception
// from either constructor leaves the old model, session and timeline in use.
void LSEENDDiarizer::install(std::shared_ptr<const LSEENDModel> model, std::optional<DiarizerTimelineConfig> config) {
    auto session = std::make_unique<LSEENDFeatureProvider>(model->metadata());
    auto timelineConfig = lseendModelTimelineConfig(config, model->metadata());
    auto timeline = std::make_shared<DiarizerTimeline>(timelineConfig);
    session_ = std::move(session);
    model_ = std::move(model);
    timelineConfig_ = timelineConfig;
    timeline_ = std::move(timeline);
}

void LSEENDDiarizer::initialize(std::shared_ptr<const LSEENDModel> model) {
    install(std::move(model), timelineConfig_);
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
}

// Gives 0 without a model, else the inverse of the frame duration: 0.1 second frames give 10 Hz.
float LSEENDDiarizer::modelFrameHz() const {
    return model_ ? static_cast<float>(1.0 / static_cast<double>(model_->metadata().frameDurationSeconds)) : 0.0F;
}

void LSEENDDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    if (samples.empty()) return;
    if (!session_) throw LSEENDError::notInitialized();
    session_->enqueueAudio(samples, sourceSampleRate, true);
}

// Joins the probabilities of all ready chunks into one batch, so the timeline is updated once per
// call. Returns nothing when no chunk was ready or when warmup swallowed all the frames; in the
// second case the model state has still moved on.
std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::processAvailableChunks(bool trackWarmup,
                                                                             const ProgressCallback& progress) {
    if (!session_ || !model_) throw LSEENDError::notInitialized();
    const auto& m = model_->metadata();
    // With hopLength 80, subsampling 10 and chunkSize 5 a chunk stands for 4000 samples. Progress
    // is reported in these units, silence padding included.
    const std::int64_t samplesPerChunk = m.hopLength * m.subsampling * m.chunkSize;
    const std::int64_t expected = session_->readyChunks() * samplesPerChunk;
    std::vector<float> batch;
    batch.reserve(static_cast<std::size_t>(session_->readyChunks() * m.chunkSize * m.maxSpeakers));
    std::int64_t chunks = 0;
    while (auto* input = session_->emitNextChunk()) {
        if (trackWarmup) {
            // The output trails the input by convDelay frames, so that many leading frames are
            // dropped. With convDelay 9 and chunkSize 5 the counts are 5, 4 and then 0. This
            // replaces the count set by emitNextChunk; without trackWarmup the provider's own
            // count stands.
            input->setWarmupFrames(std::min(m.chunkSize, std::max<std::int64_t>(0, m.convDelay - framesFedToModel_)));
            framesFedToModel_ += m.chunkSize;
        }
        const auto probs = model_->predict(*input);
        batch.insert(batch.end(), probs.begin(), probs.end());
        ++chunks;
        if (progress) progress(chunks * samplesPerChunk, expected, chunks);
    }
    if (batch.empty()) return std::nullopt;
    return timeline_->addPredictions(batch, {});
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process() { return processAvailableChunks(true, {}); }

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate) {
    addAudio(samples, sourceSampleRate);
    return process();
}

// Silence pushes out the frames the model still holds back for the last real audio, and these must
// reach the timeline before it is finalized. While finalized_ is set, further calls return
// nothing.
std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::finalizeSession() {
    if (finalized_) return std::nullopt;
    if (!session_) throw LSEENDError::notInitialized();
    session_->drainRightContextWithSilence(true);
    auto update = processAvailableChunks(true, {});
    timeline_->finalize();
    finalized_ = true;
    return update;
}

// Needs an existing session_; both processComplete overloads check for it first.
void LSEENDDiarizer::startOver(bool keepingSpeakers) {
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    timeline_->reset(keepingSpeakers);
}

// The silence goes in before the loop, so recording and tail are handled in one pass and the
// progress total covers both. Without finalizing, audio short of a chunk stays queued.
void LSEENDDiarizer::completeProcessing(bool finalizeOnCompletion, const ProgressCallback& progress) {
    if (!session_) throw LSEENDError::notInitialized();
    if (finalizeOnCompletion) session_->drainRightContextWithSilence(true);
    processAvailableChunks(true, progress);
    if (finalizeOnCompletion) {
        timeline_->finalize();
        finalized_ = true;
    }
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate,
                                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                                  bool finalizeOnCompletion,
                                                                  const ProgressCallback& progressCallback) {
    if (!session_ || !model_) throw LSEENDError::notInitialized();
    // Left unset, the choice follows the timeline: its speakers are kept if it has no segments yet
    // and dropped if it has.
    startOver(keepingEnrolledSpeakers.value_or(!timeline_->hasSegments()));
    addAudio(samples, sourceSampleRate);
    completeProcessing(finalizeOnCompletion, progressCallback);
    // The caller shares this object with the diarizer, so a later reset or run on the same model
    // changes what the caller sees.
    return timeline_;
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(const std::filesystem::path& audioFile,
                                                                  bool keepingEnrolledSpeakers,
                                                                  bool finalizeOnCompletion,
                                                                  const ProgressCallback& progressCallback) {
    if (!session_ || !model_) throw LSEENDError::notInitialized();
    startOver(keepingEnrolledSpeakers);
    session_->enqueueAudioFile(audioFile);
    completeProcessing(finalizeOnCompletion, progressCallback);
    return timeline_;
}

void LSEENDDiarizer::reset() {
    if (session_) session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    timeline_->reset(false);
}

// Drops model and session but leaves timeline_ alone, so results can still be read. Processing
// then throws until initialize installs a model again.
void LSEENDDiarizer::cleanup() {
    if (session_) session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    model_.reset();
    session_.reset();
}

// Feeds a voice sample through the live session, finds the speaker slot the model gave it and
// assigns that slot. On success the model state keeps what it heard while the timeline restarts
// with its speakers. On a failure after the snapshots, restore puts front end, timeline and warmup
// count back.
std::shared_ptr<DiarizerSpeaker> LSEENDDiarizer::enrollSpeaker(std::span<const float> audio,
                                                               std::optional<double> sourceSampleRate,
                                                               std::optional<std::string> name,
                                                               bool overwritingAssignedSpeakerName) {
    if (!session_) throw LSEENDError::notInitialized();
    const auto frontEnd = session_->takeSnapshot();
    const auto timelineBefore = timeline_->takeSnapshot();
    const auto fedBefore = framesFedToModel_;
    const auto restore = [&] {
        session_->rollback(frontEnd, false);
        timeline_->rollback(timelineBefore, false);
        framesFedToModel_ = fedBefore;
    };
    try {
        if (timeline_->hasSegments()) {
            logger_.warning("Enrolling speaker mid session. The timeline will be reset if successful.");
        }
        // Pending audio is flushed and processed first, so that its frames are not scored as part
        // of the sample.
        session_->drainRightContextWithSilence(true);
        processAvailableChunks(true, {});
        std::set<std::int64_t> occupied;
        for (const auto& [index, speaker] : timeline_->speakers()) {
            // With a name given, only slots that already have a name count as occupied; without
            // one, each existing speaker does.
            if (!name || speaker->name()) occupied.insert(index);
        }
        session_->enqueueAudio(audio, sourceSampleRate, false);
        session_->drainRightContextWithSilence(true);
        const auto update = processAvailableChunks(false, {});
        if (!update || update->finalizedSegments.empty()) {
            restore();
            return nullptr;
        }
        std::map<std::int64_t, float> scores;
        for (const auto* list : {&update->finalizedSegments, &update->tentativeSegments}) {
            for (const auto& segment : *list) {
                // The score is active frames weighted by activity: frames 10 to 30 at 0.8 add 16.
                scores[segment.speakerIndex] += static_cast<float>(segment.endFrame - segment.startFrame) * segment.activity;
            }
        }
        // finalizedSegments is not empty here, so scores has a first entry to start from.
        auto best = scores.begin();
        for (auto candidate = std::next(scores.begin()); candidate != scores.end(); ++candidate) {
            const bool candidateTaken = occupied.contains(candidate->first);
            const bool bestTaken = occupied.contains(best->first);
            const bool higher = candidate->second > best->second;
            // A free slot beats an occupied one whatever the scores, and the score decides between
            // slots of the same kind. If slot 0 is occupied with 16 and slot 1 free with 3, slot 1
            // wins; a tie keeps the lower index.
            if ((occupied.empty() && higher) || (!candidateTaken && (bestTaken || higher)) ||
                (candidateTaken && bestTaken && higher)) {
                best = candidate;
            }
        }
        // best is occupied only if every scored slot is, so going on would rename a speaker.
        if (name && !overwritingAssignedSpeakerName && occupied.contains(best->first)) {
            restore();
            return nullptr;
        }
        auto speaker = timeline_->upsertSpeaker(name, best->first);
        if (!speaker) {
            restore();
            return nullptr;
        }
        timeline_->reset(true);
        // The model still holds back frames of the closing silence. Counting from zero drops the
        // next convDelay frames, which the provider's mask, already past its warmup, would let
        // through.
        framesFedToModel_ = 0;
        return speaker;
    } catch (...) {
        // A failure part-way must not leave a half-drained stream behind.
        restore();
        throw;
    }
}

}  // namespace ombrisonic
