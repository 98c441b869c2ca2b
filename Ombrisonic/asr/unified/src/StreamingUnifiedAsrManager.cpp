/*
 * Runs live speech recognition: audio is appended to a sample buffer, cut into overlapping
 * windows, and each window goes through mel extraction, the encoder and the transducer decoder to
 * become tokens, text and timings. mutex_ guards the shared state and is held for one window at a
 * time; drainMutex_ keeps draining and rescoring to one caller and is taken before mutex_.
 * Callbacks are collected under mutex_ and delivered after its release. With vocabulary boosting,
 * new tokens wait in vocabTimings_ until a segment is rescored and committed. Models must be
 * loaded before processBufferedAudio or finish, and reset starts the next stream.
 */
#include "ombrisonic/asr/unified/StreamingUnifiedAsrManager.h"

#include "UnifiedModelLoading.h"
#include "UnifiedVocabularySegment.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/WordTimings.h"
#include "ombrisonic/asr/streaming/StreamingAsrUtils.h"
#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "ombrisonic/asr/unified/UnifiedFeatureProviders.h"
#include "ombrisonic/asr/unified/UnifiedMelExtractor.h"
#include "ombrisonic/asr/unified/UnifiedRnntDecoder.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <utility>

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

// The fallback when the constructor is given no configuration. It shapes the encoder alone, since
// loadModelsFrom gives the decoder and joint their own CPU-only one.
ml::ModelConfiguration unifiedDefaultConfiguration() {
    ml::ModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    configuration.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
    return configuration;
}

// Strips spaces and tabs but leaves line breaks. For text that is all blanks begin runs up to end,
// and the result is empty.
std::string unifiedTrimHorizontal(const std::string& text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string unifiedPieceText(const std::string& piece) {
    static const std::string mark = "\u2581";
    std::string text;
    text.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size();) {
        if (piece.compare(i, mark.size(), mark) == 0) {
            text += ' ';
            i += mark.size();
        } else {
            text += piece[i++];
        }
    }
    return text;
}

std::int64_t unifiedArrayBytes(const std::shared_ptr<ml::MultiArray>& array) {
    return array ? array->count() * static_cast<std::int64_t>(ml::elementSize(array->dataType())) : 0;
}

}  // namespace

// Must be called without mutex_, so that a callback may call back into getters such as
// getPartialTranscript. drainMutex_ is still held at that point. The callbacks are copies taken
// with the data, so one replaced in the meantime still gets this delivery.
void StreamingUnifiedAsrManager::Notifications::deliver() const {
    if (encoderOutput) encoderOutput(encoderOutputs, range, startFrame);
    if (partial) partial(partialText);
}

StreamingUnifiedAsrManager::StreamingUnifiedAsrManager(std::optional<ml::ModelConfiguration> configuration,
                                                       UnifiedConfig config, UnifiedEncoderPrecision encoderPrecision)
    : logger_(std::make_unique<AppLogger>("UnifiedStreaming")),
      config_(config),
      encoderPrecision_(encoderPrecision),
      audioConverter_(std::make_unique<AudioConverter>(std::nullopt, AudioConverter::ResamplerQuality::balanced, false)),
      windower_(config),
      mlConfiguration_(configuration ? std::move(*configuration) : unifiedDefaultConfiguration()) {}

StreamingUnifiedAsrManager::~StreamingUnifiedAsrManager() = default;

// With 13 chunk and 13 look-ahead frames of 1280 samples at 16 kHz the suffix is 26 * 1280 * 1000
// / 16000 = "(2080ms)".
std::string StreamingUnifiedAsrManager::displayName() const {
    return config_.family.displayName() + " (" + std::to_string(config_.latencyMs()) + "ms)";
}

ml::ModelConfiguration StreamingUnifiedAsrManager::mlConfiguration() const {
    std::lock_guard lock(mutex_);
    return mlConfiguration_;
}

// Takes effect at the next load; models already loaded keep the configuration they were loaded
// with.
void StreamingUnifiedAsrManager::setMlConfiguration(ml::ModelConfiguration configuration) {
    std::lock_guard lock(mutex_);
    mlConfiguration_ = std::move(configuration);
}

// Locks mutex_ through mlConfiguration(), so it must not be called by code that already holds it.
ml::ModelConfiguration StreamingUnifiedAsrManager::encoderConfiguration() const {
    return unifiedEncoderConfiguration(encoderPrecision_, mlConfiguration());
}

void StreamingUnifiedAsrManager::loadModels() { loadModels(std::nullopt); }

void StreamingUnifiedAsrManager::loadModels(const std::optional<std::filesystem::path>& baseFolder,
                                            const std::optional<ml::ModelConfiguration>& configuration,
                                            const ProgressHandler& progressHandler) {
    // Stored before anything is loaded, so it stays in place for later loads even if this one
    // fails.
    if (configuration) setMlConfiguration(*configuration);
    const std::filesystem::path base =
        baseFolder ? *baseFolder : MLModelConfigurationUtils::defaultModelsDirectory(std::nullopt);
    const Repo repo = config_.family.repo();
    const std::filesystem::path modelFolder = base / repo.folderName();
    // The encoder's file name depends on the precision and on the window geometry, such as
    // "70_13_13", so another geometry needs another encoder file. The decoder, joint and
    // vocabulary files do not vary with either.
    const std::set<std::string> required{
        config_.family.streamingEncoderFile(encoderPrecision_, config_.contextSuffix()), config_.family.decoderFile(),
        config_.family.jointDecisionFile(), std::string(UnifiedModelFamily::vocab)};
    const std::optional<std::string> variant =
        encoderPrecision_ == UnifiedEncoderPrecision::fp16 ? std::optional<std::string>("fp16") : std::nullopt;
    DownloadUtils::loadModelsWithRecovery(repo, base, required, variant, DownloadConfig::defaultConfig(),
                                          progressHandler, [&] { loadModelsFrom(modelFolder); });
}

// A failure part-way leaves the models stored so far in place. On a first load melExtractor_ is
// still null then, so drain goes on refusing with notInitialized.
void StreamingUnifiedAsrManager::loadModelsFrom(const std::filesystem::path& modelFolder) {
    const std::string name = config_.family.displayName();
    logger_->info("Loading " + name + " CoreML models from " + modelFolder.string() + "...");
    ml::ModelConfiguration cpuOnly;
    cpuOnly.computeUnits = ml::ComputeUnits::cpuOnly;

    // Each model is stored as it loads, outside the lock, so a long load does not stall other calls.
    auto encoder = loadUnifiedEncoder(
        modelFolder / config_.family.streamingEncoderFile(encoderPrecision_, config_.contextSuffix()),
        encoderPrecision_, encoderConfiguration(), *logger_);
    {
        std::lock_guard lock(mutex_);
        encoder_ = encoder;
    }
    auto decoder = ml::Model::load(modelFolder / config_.family.decoderFile(), cpuOnly);
    {
        std::lock_guard lock(mutex_);
        decoder_ = decoder;
    }
    auto joint = ml::Model::load(modelFolder / config_.family.jointDecisionFile(), cpuOnly);
    {
        std::lock_guard lock(mutex_);
        jointDecision_ = joint;
    }
    auto tokenizer = std::make_shared<const Tokenizer>(modelFolder / std::string(UnifiedModelFamily::vocab));
    auto prompt = unifiedPromptArray(config_.family);
    auto rnnt = std::make_unique<UnifiedRnntDecoder>(decoder, joint, config_);
    auto mel = std::make_unique<UnifiedMelExtractor>(config_);

    // Installed in one locked step, so that a drain which finds melExtractor_ set also finds the
    // decoder, tokenizer and prompt that belong with it.
    std::lock_guard lock(mutex_);
    tokenizer_ = std::move(tokenizer);
    promptIdArray_ = std::move(prompt);
    rnntDecoder_ = std::move(rnnt);
    melExtractor_ = std::move(mel);
    logger_->info(name + " models loaded (latency " + std::to_string(config_.latencyMs()) + "ms).");
}

void StreamingUnifiedAsrManager::appendAudio(const platform::audio::AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    // Remembers the old end, so that the converted samples, whatever their number, can be passed
    // on as the tail of samples_.
    const std::size_t before = samples_.size();
    StreamingAsrUtils::appendAudio(buffer, *audioConverter_, samples_);
    appendVocabAudio(std::span<const float>(samples_).subspan(before));
}

void StreamingUnifiedAsrManager::appendSamples(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    appendVocabAudio(samples);
}

// Needs mutex_. Since every append goes to both buffers, vocabAudioGlobalStart_ +
// vocabAudio_.size() equals the absolute sample count while boosting is configured; trimming and
// dropping keep that true by moving the start along.
void StreamingUnifiedAsrManager::appendVocabAudio(std::span<const float> samples) {
    if (vocabularyBoosting_) vocabAudio_.insert(vocabAudio_.end(), samples.begin(), samples.end());
}

// Rescoring follows the drain so that it sees the tokens just decoded. If the drain throws,
// rescoring is skipped and those tokens stay pending for a later call.
void StreamingUnifiedAsrManager::processBufferedAudio(std::stop_token stop) {
    std::lock_guard drainLock(drainMutex_);
    drain(false, std::move(stop));
    rescoreVocabularySegment(false);
}

// Flushes the remaining audio and forces the last vocabulary segment out, whatever its length. The
// stream's state is left as it is, so the transcript and timings can still be read; call reset
// before feeding another stream.
std::string StreamingUnifiedAsrManager::finish(std::stop_token stop) {
    {
        // This lock is released before drainMutex_ is taken. Waiting for drainMutex_ with mutex_
        // held could deadlock against a running drain, which takes them in the other order.
        std::lock_guard lock(mutex_);
        if (!tokenizer_) throw ASRError::notInitialized();
    }
    std::lock_guard drainLock(drainMutex_);
    drain(true, std::move(stop));
    rescoreVocabularySegment(true);
    std::lock_guard lock(mutex_);
    return currentTranscriptLocked();
}

// Processes windows until the windower has no more. mutex_ is given up between windows, so appends
// can get in, and the total is counted afresh each time round to include them.
void StreamingUnifiedAsrManager::drain(bool isFinal, std::stop_token stop) {
    for (;;) {
        Notifications notifications;
        {
            std::lock_guard lock(mutex_);
            if (!melExtractor_ || !encoder_ || !decoder_ || !jointDecision_) throw ASRError::notInitialized();
            // Checked before nextWindow, so a cancelled drain has not used up a window and a later
            // call can carry on from the same place.
            if (stop.stop_requested()) throw platform::CancellationError();
            // An absolute count: with 32000 samples already trimmed and 8000 still held, the total
            // is 40000.
            const auto total = samplesGlobalStart_ + static_cast<std::int64_t>(samples_.size());
            const auto window = windower_.nextWindow(total, isFinal);
            if (!window) return;
            notifications = processWindow(*window);
            trimConsumedSamples();
        }
        notifications.deliver();
    }
}

// Needs mutex_. Runs one window through the models and returns the callbacks owed for it instead
// of making them.
StreamingUnifiedAsrManager::Notifications StreamingUnifiedAsrManager::processWindow(
    const UnifiedStreamingWindower::Window& window) {
    // Window positions are absolute while samples_ starts at samplesGlobalStart_. The range check
    // below catches a window that reaches back into trimmed audio.
    const std::int64_t localStart = window.startSample - samplesGlobalStart_;
    const std::int64_t localEnd = window.endSample - samplesGlobalStart_;
    if (localStart < 0 || localEnd > static_cast<std::int64_t>(samples_.size()) || localEnd < localStart) {
        throw ASRError::processingFailed("Streaming window out of range (trimmed too aggressively)");
    }
    // The extractor expects a full window, so a short one, as at the start or end of a stream, is
    // padded with zeros. Refilling the whole buffer also wipes the previous window's samples. The
    // real length goes to extract separately.
    windowBuffer_.assign(static_cast<std::size_t>(config_.windowSamples()), 0.0f);
    std::copy(samples_.begin() + localStart, samples_.begin() + localEnd, windowBuffer_.begin());
    const auto features = melExtractor_->extract(windowBuffer_, localEnd - localStart);

    const UnifiedEncoderFeatureProvider input(features.mel, features.melLength, promptIdArray_);
    const ml::DictionaryFeatureProvider output = encoder_->prediction(input);
    const auto encoded = output.multiArrayValue("encoder");
    const auto encodedLength = output.multiArrayValue("encoder_length");
    if (!encoded || !encodedLength || encoded->shape().size() != 3 || encodedLength->count() < 1 ||
        encodedLength->value(0) < 0) {
        throw ASRError::processingFailed("Unified encoder failed to produce output");
    }
    const std::int64_t frames = encoded->shape()[2];
    const auto length = static_cast<std::int64_t>(encodedLength->value(0));
    // Window-relative range of frames not decoded yet; overlap and look-ahead fall outside it.
    // With geometry 70_13_13, 83 frames decoded and a window starting at frame 13, from is 70 and
    // to is 96 - 13 = 83. That decodes 13 frames, absolute 83 to 95.
    const std::int64_t from = windower_.decodedFrames - window.startFrame;
    // The encoder's own length can be below the array's frame count, and frames past it are not
    // decoded.
    const std::int64_t to = std::min(frames, length) - window.rightContextFrames;

    Notifications notifications;
    if (from < 0 || from >= to || !rnntDecoder_) {
        if (!rnntDecoder_ && from >= 0 && from < to) windower_.decodedFrames += to - from;
        // A window with nothing to decode still counts as a processed chunk.
        ++processedChunks_;
        return notifications;
    }
    // Moved on before decoding, so if decode throws, these frames are not tried again.
    windower_.decodedFrames += to - from;
    if (onEncoderOutput_) {
        notifications.encoderOutput = onEncoderOutput_;
        for (const auto& [name, value] : output.features()) notifications.encoderOutputs.emplace(name, value.multiArrayValue());
        // The range is relative to the window; adding startFrame gives absolute frames.
        notifications.range = {from, to};
        notifications.startFrame = window.startFrame;
    }

    // The window's start frame is passed as the offset, so emission frames come back on the
    // stream's timeline and can be turned into seconds directly.
    const auto emissions = rnntDecoder_->decode(*encoded, from, to, window.startFrame);
    std::vector<std::int64_t> tokens, frameIndices;
    std::vector<float> probs;
    for (const auto& emission : emissions) {
        // Recorded whether or not the tokenizer knows the id, so this list can be longer than the
        // list of timings.
        accumulatedTokenIds_.push_back(emission.token);
        tokens.push_back(emission.token);
        frameIndices.push_back(emission.frame);
        probs.push_back(emission.prob);
    }
    if (tokenizer_ && !emissions.empty()) appendEmissionText(tokens, frameIndices, probs);
    ++processedChunks_;
    if (!emissions.empty() && partialCallback_) {
        notifications.partial = partialCallback_;
        notifications.partialText = currentTranscriptLocked();
    }
    return notifications;
}

void StreamingUnifiedAsrManager::appendEmissionText(std::span<const std::int64_t> tokens,
                                                    std::span<const std::int64_t> frames,
                                                    std::span<const float> probs) {
    // With 1280 samples per frame at 16 kHz this is 0.08 s.
    const double secondsPerFrame = static_cast<double>(config_.frameSamples) / static_cast<double>(config_.sampleRate);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto piece = tokenizer_->piece(tokens[i]);
        if (!piece) continue;
        const std::string text = unifiedPieceText(*piece);
        const double start = static_cast<double>(frames[i]) * secondsPerFrame;
        // A token first gets one frame of duration, then is cut back if the next one starts
        // earlier. Two tokens on frame 10 give 0.80 to 0.80 and 0.80 to 0.88. The max keeps an end
        // from falling before its own start.
        if (!pendingTokenTimings_.empty() && pendingTokenTimings_.back().endTime > start) {
            pendingTokenTimings_.back().endTime = std::max(start, pendingTokenTimings_.back().startTime);
        }
        TokenTiming timing{text, tokens[i], start, start + secondsPerFrame, probs[i]};
        // Text goes to exactly one place: to vocabTimings_ while it awaits rescoring, or straight
        // to the transcript without boosting. vocabTimings_ needs its own overlap cut because the
        // two lists are emptied at different times and may end in different tokens.
        if (vocabularyBoosting_) {
            if (!vocabTimings_.empty() && vocabTimings_.back().endTime > start) {
                vocabTimings_.back().endTime = std::max(start, vocabTimings_.back().startTime);
            }
            vocabTimings_.push_back(timing);
        } else {
            transcriptCache_ += text;
        }
        pendingTokenTimings_.push_back(std::move(timing));
    }
}

// Keeps one full window before the last issued end, because the next window's left context reaches
// back there. With a 122880-sample window and consumedSamples at 139520, audio before sample 16640
// goes. Early in a stream keepFrom is negative and nothing is dropped.
void StreamingUnifiedAsrManager::trimConsumedSamples() {
    const std::int64_t keepFrom = windower_.consumedSamples - config_.windowSamples();
    const std::int64_t drop = keepFrom - samplesGlobalStart_;
    if (drop > 0 && drop <= static_cast<std::int64_t>(samples_.size())) {
        samples_.erase(samples_.begin(), samples_.begin() + drop);
        samplesGlobalStart_ = keepFrom;
    }
}

// Needs mutex_. The parts are joined oldest first: committed text, plain text, then tokens
// awaiting rescoring. Trimming removes the space that the first word mark leaves in front.
std::string StreamingUnifiedAsrManager::currentTranscriptLocked() const {
    // Without boosting the committed text and the uncommitted timings are empty.
    if (rescoredTranscript_.empty() && vocabTimings_.empty()) return unifiedTrimHorizontal(transcriptCache_);
    std::string text;
    text.reserve(rescoredTranscript_.size() + transcriptCache_.size() + 8 * vocabTimings_.size());
    text += rescoredTranscript_;
    text += transcriptCache_;
    for (const auto& timing : vocabTimings_) text += timing.token;
    return unifiedTrimHorizontal(text);
}

void StreamingUnifiedAsrManager::configureVocabularyBoosting(const CustomVocabularyContext& vocabulary,
                                                             const CtcModels& ctcModels,
                                                             const std::optional<VocabularyRescorer::Config>& config,
                                                             VocabularyBoostingSession::Thresholds thresholds) {
    // Built outside the lock: a failure leaves everything as it was.
    auto session = std::make_shared<const VocabularyBoostingSession>(
        vocabulary, ctcModels, config ? *config : VocabularyBoostingSession::itnDefaultConfig(), thresholds);
    std::lock_guard lock(mutex_);
    vocabularyBoosting_ = std::move(session);
    // Boosting begins with audio appended from here on, so the buffer's start is set to the
    // current end of the stream. Tokens still pending from an earlier configuration are kept.
    vocabAudio_.clear();
    vocabAudioGlobalStart_ = samplesGlobalStart_ + static_cast<std::int64_t>(samples_.size());
    // Text from before boosting is committed as it stands, which keeps it ahead of the rescored
    // segments.
    rescoredTranscript_ += transcriptCache_;
    transcriptCache_.clear();
    logger_->info("Vocabulary boosting configured with " + std::to_string(vocabulary.terms().size()) + " terms");
}

bool StreamingUnifiedAsrManager::isVocabularyBoostingActive() const {
    std::lock_guard lock(mutex_);
    return vocabularyBoosting_ != nullptr;
}

std::vector<RescoringResult> StreamingUnifiedAsrManager::consumeVocabularyReplacements() {
    std::lock_guard lock(mutex_);
    return std::exchange(pendingVocabReplacements_, {});
}

StreamingUnifiedAsrManager::VocabularyBufferState StreamingUnifiedAsrManager::vocabularyBufferState() const {
    std::lock_guard lock(mutex_);
    return {vocabAudioGlobalStart_, static_cast<std::int64_t>(vocabAudio_.size()), vocabTimings_.size(),
            rescoredTranscript_};
}

// Needs mutex_. Zero or negative counts do nothing and large ones are clamped, so callers can pass
// a plain difference. The start moves with the erase, which keeps index i at absolute sample
// vocabAudioGlobalStart_ + i.
void StreamingUnifiedAsrManager::dropVocabAudio(std::int64_t count) {
    if (count <= 0) return;
    count = std::min(count, static_cast<std::int64_t>(vocabAudio_.size()));
    vocabAudio_.erase(vocabAudio_.begin(), vocabAudio_.begin() + count);
    vocabAudioGlobalStart_ += count;
}

// Works in three steps: copy a segment under mutex_, rescore it unlocked, then commit it under
// mutex_. Both callers hold drainMutex_, so no other drain or rescore can change the front of
// vocabTimings_ in between; a reset still can. Without force it waits until enough audio has
// gathered.
void StreamingUnifiedAsrManager::rescoreVocabularySegment(bool force) {
    std::shared_ptr<const VocabularyBoostingSession> boosting;
    std::string segmentText;
    UnifiedRebasedSegment rebased;
    std::vector<float> audio;
    std::size_t cut = 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        boosting = vocabularyBoosting_;
        if (!boosting) return;
        // With no tokens pending, as in long silence, at most one window's length of audio is
        // kept, so the buffer does not grow with the stream.
        if (vocabTimings_.empty()) {
            dropVocabAudio(static_cast<std::int64_t>(vocabAudio_.size()) - config_.windowSamples());
            return;
        }
        const auto segmentSamples =
            static_cast<std::int64_t>(vocabSegmentSeconds_ * static_cast<double>(config_.sampleRate));
        if (!force && static_cast<std::int64_t>(vocabAudio_.size()) < segmentSamples) return;
        const auto chosen = unifiedVocabularyCut(vocabTimings_, force);
        if (!chosen) return;
        cut = *chosen;
        const std::span<const TokenTiming> segment(vocabTimings_.data(), cut);
        segmentText = unifiedJoinedTimingText(segment);
        // The offset is the audio buffer's start in stream seconds: 32000 / 16000 = 2.0.
        rebased = unifiedRebaseSegment(
            segment, static_cast<double>(vocabAudioGlobalStart_) / static_cast<double>(config_.sampleRate));
        // Copied because appends may reallocate vocabAudio_ while the rescorer reads. If rebasing
        // dropped a token, the segment is committed unrescored and the copy is not needed.
        if (!rebased.droppedAny) audio = vocabAudio_;
        generation = streamGeneration_;
    }

    // Other calls (appending audio above all) go on while the rescorer runs.
    std::string newText = segmentText;
    std::vector<RescoringResult> replacements;
    if (!rebased.droppedAny) {
        if (auto output = boosting->rescore(segmentText, rebased.timings, audio)) {
            // Puts back the segment's leading space, so that " world" committed after "hello" does
            // not run into it. No result, or an unmodified one, leaves the decoded text in place.
            if (output->wasModified) newText = (segmentText.starts_with(' ') ? " " : "") + output->text;
            for (auto& replacement : output->replacements) {
                if (replacement.shouldReplace) replacements.push_back(std::move(replacement));
            }
        }
    }

    Notifications notifications;
    {
        std::lock_guard lock(mutex_);
        // A reset while the rescorer ran replaced the timings this segment was cut from.
        if (generation != streamGeneration_ || vocabTimings_.size() < cut) return;
        pendingVocabReplacements_.insert(pendingVocabReplacements_.end(),
                                         std::make_move_iterator(replacements.begin()),
                                         std::make_move_iterator(replacements.end()));
        // The segment's text is added and its tokens are removed under one lock, so a reader of
        // the transcript sees each token once.
        rescoredTranscript_ += newText;
        vocabTimings_.erase(vocabTimings_.begin(), vocabTimings_.begin() + static_cast<std::ptrdiff_t>(cut));
        if (vocabTimings_.empty()) {
            dropVocabAudio(static_cast<std::int64_t>(vocabAudio_.size()));
        } else {
            // Keeps some audio ahead of the next pending token. If that token starts at 12.0 s and
            // the pre-roll were 0.5 s, audio from sample 184000 on would stay.
            const auto keepFrom = static_cast<std::int64_t>((vocabTimings_.front().startTime - vocabPreRollSeconds_) *
                                                            static_cast<double>(config_.sampleRate));
            if (vocabAudioGlobalStart_ < keepFrom) dropVocabAudio(keepFrom - vocabAudioGlobalStart_);
        }
        // If the text is unchanged, committing it only moves it from one buffer to another and the
        // transcript reads the same, so no partial is sent.
        if (newText != segmentText && partialCallback_) {
            notifications.partial = partialCallback_;
            notifications.partialText = currentTranscriptLocked();
        }
    }
    notifications.deliver();
}

std::string StreamingUnifiedAsrManager::getPartialTranscript() const {
    std::lock_guard lock(mutex_);
    return currentTranscriptLocked();
}

// Hands over the timings and leaves the list empty, so each is returned once. They describe the
// decoded tokens, not the rescored text.
std::vector<TokenTiming> StreamingUnifiedAsrManager::consumeTokenTimings() {
    std::lock_guard lock(mutex_);
    return std::exchange(pendingTokenTimings_, {});
}

// Draws on the same list as consumeTokenTimings, so a caller that uses both gets each token from
// just one of them. No lock is taken here because that call takes it.
std::vector<WordTiming> StreamingUnifiedAsrManager::consumeWordTimings() {
    std::vector<TokenTiming> timings = consumeTokenTimings();
    return buildWordTimings(timings);
}

std::vector<std::int64_t> StreamingUnifiedAsrManager::accumulatedTokenIds() const {
    std::lock_guard lock(mutex_);
    return accumulatedTokenIds_;
}

std::int64_t StreamingUnifiedAsrManager::processedChunks() const {
    std::lock_guard lock(mutex_);
    return processedChunks_;
}

void StreamingUnifiedAsrManager::setPartialTranscriptCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

void StreamingUnifiedAsrManager::setEncoderOutputCallback(EncoderOutputCallback callback) {
    std::lock_guard lock(mutex_);
    onEncoderOutput_ = std::move(callback);
}

// Needs mutex_. The sample buffer, the windower and the vocabulary audio share one absolute
// timeline, so they have to go back to the start together.
void StreamingUnifiedAsrManager::resetLocked() {
    samples_.clear();
    samplesGlobalStart_ = 0;
    windower_.reset();
    accumulatedTokenIds_.clear();
    transcriptCache_.clear();
    pendingTokenTimings_.clear();
    processedChunks_ = 0;
    // Boosting stays configured for the next stream.
    rescoredTranscript_.clear();
    vocabTimings_.clear();
    vocabAudio_.clear();
    vocabAudioGlobalStart_ = 0;
    pendingVocabReplacements_.clear();
    // Tells a rescore that is running unlocked that its segment belongs to the old stream, so it
    // discards its result.
    ++streamGeneration_;
    if (rnntDecoder_) rnntDecoder_->reset();
}

// Does not wait for drainMutex_, so it can fall between two windows of a running drain, which then
// goes on with the emptied buffers.
void StreamingUnifiedAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

// Callbacks, configuration and the boosting session stay. A drain that is still running throws
// notInitialized on its next pass.
void StreamingUnifiedAsrManager::cleanup() noexcept {
    std::lock_guard lock(mutex_);
    try {
        resetLocked();
    } catch (const std::exception&) {
        // The models go anyway; a later load starts a fresh decoder.
    }
    encoder_.reset();
    decoder_.reset();
    jointDecision_.reset();
    rnntDecoder_.reset();
    tokenizer_.reset();
    melExtractor_.reset();
    logger_->info("StreamingUnifiedAsrManager resources cleaned up");
}

std::int64_t StreamingUnifiedAsrManager::heldBytes() const {
    std::lock_guard lock(mutex_);
    // Capacities rather than sizes, because a cleared vector still holds its memory.
    std::int64_t bytes = static_cast<std::int64_t>((samples_.capacity() + windowBuffer_.capacity()) * sizeof(float));
    bytes += static_cast<std::int64_t>(accumulatedTokenIds_.capacity() * sizeof(std::int64_t));
    bytes += static_cast<std::int64_t>(transcriptCache_.capacity());
    for (const auto& timing : pendingTokenTimings_) bytes += static_cast<std::int64_t>(sizeof timing + timing.token.capacity());
    for (const auto& timing : vocabTimings_) bytes += static_cast<std::int64_t>(sizeof timing + timing.token.capacity());
    bytes += static_cast<std::int64_t>(vocabAudio_.capacity() * sizeof(float) + rescoredTranscript_.capacity());
    // Four arrays of the same size: the committed h and c and the decoder's working pair. A 2 x
    // 640 float32 state takes 5120 bytes, so 20480 are added.
    if (rnntDecoder_) bytes += 4 * unifiedArrayBytes(rnntDecoder_->hState());
    return bytes;
}

// Adds up the run time that each loaded model reports. The figures belong to the models, so reset
// does not clear them, and after cleanup the sum is zero.
std::chrono::nanoseconds StreamingUnifiedAsrManager::modelRunTime() const {
    std::lock_guard lock(mutex_);
    std::chrono::nanoseconds total{0};
    for (const auto* model : {&encoder_, &decoder_, &jointDecision_}) {
        if (*model) total += (*model)->runStatistics().time;
    }
    return total;
}

}  // namespace ombrisonic
