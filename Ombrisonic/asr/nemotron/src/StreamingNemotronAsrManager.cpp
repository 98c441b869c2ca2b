/*
 * Holds the state of a streaming transcription and feeds audio through it chunk by chunk. Samples
 * gather in audioBuffer_, processBufferedAudio cuts off full chunks for processChunk, and finish
 * pads and decodes the remainder, then hands out the text. A single mutex guards the buffer,
 * models, caches and results; methods ending in Locked, and processChunk, expect it to be held.
 * Callbacks are copied into a Notifications value under the lock and run after it is released.
 * Models and caches must be in place before audio can be processed.
 */
#include "ombrisonic/asr/nemotron/StreamingNemotronAsrManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/nemotron/NemotronMelExtractor.h"
#include "ombrisonic/asr/streaming/EncoderCacheManager.h"
#include "ombrisonic/asr/streaming/StreamingAsrUtils.h"
#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/Model.h"

#include <cmath>

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

// An unset array counts as zero bytes, so heldBytes can pass optional state without checking it.
std::int64_t nemotronArrayBytes(const std::shared_ptr<ml::MultiArray>& array) {
    return array ? array->count() * static_cast<std::int64_t>(ml::elementSize(array->dataType())) : 0;
}

ml::ModelConfiguration nemotronDefaultConfiguration() {
    ml::ModelConfiguration configuration;
    configuration.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

}  // namespace

// Call this without the mutex held, since a callback may well call a method that locks it. The
// frame range counts from the start of the chunk, and frameBase gives its place in the stream.
void StreamingNemotronAsrManager::Notifications::deliver() const {
    if (encoderOutput) encoderOutput(encoderOutputs, {0, frames}, frameBase);
    if (partial) partial(partialText);
}

StreamingNemotronAsrManager::StreamingNemotronAsrManager(std::optional<ml::ModelConfiguration> configuration,
                                                         std::optional<NemotronChunkSize> requestedChunkSize)
    : logger_(std::make_unique<AppLogger>("NemotronStreaming")),
      requestedChunkSize_(requestedChunkSize),
      audioConverter_(std::make_unique<AudioConverter>(std::nullopt, AudioConverter::ResamplerQuality::balanced, false)),
      mlConfiguration_(configuration ? std::move(*configuration) : nemotronDefaultConfiguration()) {
    // The decoder needs a previous token before anything has been emitted, and the blank stands in
    // for it.
    lastToken_ = static_cast<std::int32_t>(config_.blankIdx);
}

StreamingNemotronAsrManager::~StreamingNemotronAsrManager() = default;

std::string StreamingNemotronAsrManager::displayName() const {
    std::lock_guard lock(mutex_);
    return "Nemotron 0.6B (" + std::to_string(config_.chunkMs) + "ms)";
}

NemotronStreamingConfig StreamingNemotronAsrManager::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

ml::ModelConfiguration StreamingNemotronAsrManager::mlConfiguration() const {
    std::lock_guard lock(mutex_);
    return mlConfiguration_;
}

// The caller holds the mutex. decoderJoint_ is not required because processChunk can run decoder_
// and joint_ instead, and tokenizer_ is checked by finish alone.
void StreamingNemotronAsrManager::requireModelsLocked() const {
    if (!melExtractor_ || !encoder_ || !decoder_ || !joint_) throw ASRError::notInitialized();
}

void StreamingNemotronAsrManager::appendAudio(const platform::audio::AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, *audioConverter_, audioBuffer_);
}

// No conversion happens here, so the samples must already have the rate and layout that the mel
// extractor takes.
void StreamingNemotronAsrManager::appendSamples(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
}

// Always returns an empty string: the text comes through the partial callback,
// getPartialTranscript or finish. Models are checked before appending, so a call that fails there
// leaves the buffer unchanged.
std::string StreamingNemotronAsrManager::process(const platform::audio::AudioPCMBuffer& buffer, std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        requireModelsLocked();
        StreamingAsrUtils::appendAudio(buffer, *audioConverter_, audioBuffer_);
    }
    // The inner scope has ended by now because processBufferedAudio locks the same mutex.
    processBufferedAudio(std::move(stop));
    return {};
}

// Decodes as many full chunks as the buffer holds and leaves the rest for later. With chunks of
// 17920 samples, 40000 buffered samples give two chunks and leave 4160.
void StreamingNemotronAsrManager::processBufferedAudio(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    requireModelsLocked();
    for (;;) {
        // Read again on each pass, because state may change while the lock is free. A chunk size
        // of zero has to return, or the loop would never end.
        const auto chunk = static_cast<std::size_t>(config_.chunkSamples());
        if (chunk == 0 || audioBuffer_.size() < chunk) return;
        // Cancelling takes effect between chunks, and audio not yet decoded stays in the buffer.
        if (stop.stop_requested()) throw platform::CancellationError();
        const std::vector<float> samples(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(chunk));
        const Notifications notes = processChunk(samples);
        // Removed only after processChunk returns, so a chunk whose processing throws remains
        // buffered.
        audioBuffer_.erase(audioBuffer_.begin(),
                           audioBuffer_.begin() + static_cast<std::ptrdiff_t>(std::min(chunk, audioBuffer_.size())));
        // Between chunks the lock is free: a reset or another caller may run here.
        lock.unlock();
        notes.deliver();
        lock.lock();
    }
}

std::string StreamingNemotronAsrManager::finish(std::stop_token stop) {
    if (stop.stop_requested()) throw platform::CancellationError();
    Notifications notes;
    std::string text;
    {
        std::lock_guard lock(mutex_);
        if (!tokenizer_) throw ASRError::notInitialized();
        requireModelsLocked();
        if (!audioBuffer_.empty()) {
            const auto chunk = static_cast<std::size_t>(config_.chunkSamples());
            // processChunk takes a full chunk, so a short remainder is filled up with silence:
            // 4160 samples out of 17920 gain 13760 zeros.
            if (audioBuffer_.size() < chunk) audioBuffer_.resize(chunk, 0.0f);
            const std::vector<float> samples(audioBuffer_.begin(),
                                             audioBuffer_.begin() + static_cast<std::ptrdiff_t>(chunk));
            notes = processChunk(samples);
            audioBuffer_.clear();
        }
        // Must be read before the ids are cleared below.
        text = transcriptLocked();
        // Set aside for finishWithTokenTimings. The clear() that follows gives the moved-from
        // vector a definite empty state.
        lastFinishTokenTimings_ = std::move(accumulatedTokenTimings_);
        accumulatedTokenTimings_.clear();
        // Encoder caches, decoder state and absoluteFrameBase_ are left alone, so later audio
        // continues on the same timeline until reset is called.
        accumulatedTokenIds_.clear();
    }
    notes.deliver();
    return text;
}

std::pair<std::string, std::vector<TokenTiming>> StreamingNemotronAsrManager::finishWithTokenTimings(
    std::stop_token stop) {
    std::string text = finish(std::move(stop));
    // finish has released the mutex by the time it returns, so it can be locked again here. The
    // timings are copied and stay stored.
    std::lock_guard lock(mutex_);
    return {std::move(text), lastFinishTokenTimings_};
}

void StreamingNemotronAsrManager::resetCaches() {
    std::lock_guard lock(mutex_);
    resetCachesLocked();
}

// Creates two cache sets of equal shape: the encoder reads the live one and may write into the
// spare, so input and output never share an array.
void StreamingNemotronAsrManager::resetCachesLocked() {
    const EncoderCacheManager::CacheConfig shapes{config_.cacheChannelShape, config_.cacheTimeShape, {1}};
    auto live = EncoderCacheManager::createInitialCaches(shapes);
    auto spare = EncoderCacheManager::createInitialCaches(shapes);
    // Only the live length needs a starting value. The spare becomes live only after the encoder
    // has written to it.
    live.len->data<std::int32_t>()[0] = 1;
    caches_ = Caches{std::move(live.channel), std::move(live.time), std::move(live.len)};
    spareCaches_ = Caches{std::move(spare.channel), std::move(spare.time), std::move(spare.len)};
    // With no mel tail, the next chunk is treated as the first of a stream.
    melCache_.reset();
    // Layers, batch of one, hidden size: {2, 1, 640} with the fallback settings.
    const std::vector<std::int64_t> stateShape{config_.decoderLayers, 1, config_.decoderHidden};
    hState_ = EncoderCacheManager::createZeroArray(stateShape, ml::DataType::float32);
    cState_ = EncoderCacheManager::createZeroArray(stateShape, ml::DataType::float32);
    lastToken_ = static_cast<std::int32_t>(config_.blankIdx);
}

void StreamingNemotronAsrManager::resetLocked() {
    audioBuffer_.clear();
    accumulatedTokenIds_.clear();
    processedChunks_ = 0;
    accumulatedTokenTimings_.clear();
    absoluteFrameBase_ = 0;
    lastFinishTokenTimings_.clear();
    try {
        resetCachesLocked();
    } catch (const std::exception& error) {
        logger_->error(std::string("Failed to reset states: ") + error.what());
    }
}

void StreamingNemotronAsrManager::reset() {
    // Taking the lock waits for a chunk in flight.
    std::lock_guard lock(mutex_);
    resetLocked();
}

void StreamingNemotronAsrManager::cleanup() noexcept {
    std::lock_guard lock(mutex_);
    // Comes first because it allocates new caches, which the lines below then release. Callbacks
    // and settings are kept, and processing throws notInitialized until the models are set again.
    resetLocked();
    melExtractor_.reset();
    encoder_.reset();
    decoder_.reset();
    joint_.reset();
    decoderJoint_.reset();
    tokenizer_.reset();
    caches_.reset();
    spareCaches_ = {};
    melCache_.reset();
    hState_.reset();
    cState_.reset();
    logger_->info("StreamingNemotronAsrManager resources cleaned up");
}

void StreamingNemotronAsrManager::setPartialCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    // A delivery already under way uses its own copy, so the old callback may still run after this
    // returns.
    partialCallback_ = std::move(callback);
}

void StreamingNemotronAsrManager::setPartialTranscriptCallback(StreamingTranscriptCallback callback) {
    setPartialCallback(std::move(callback));
}

void StreamingNemotronAsrManager::setEncoderOutputCallback(EncoderOutputCallback callback) {
    std::lock_guard lock(mutex_);
    encoderOutputCallback_ = std::move(callback);
}

std::string StreamingNemotronAsrManager::transcriptLocked() const {
    // Decodes the whole id list each time, so the result is the full text since the last finish or
    // reset.
    return tokenizer_ ? tokenizer_->decode(accumulatedTokenIds_) : std::string();
}

std::string StreamingNemotronAsrManager::getPartialTranscript() const {
    std::lock_guard lock(mutex_);
    return transcriptLocked();
}

// Empty after finish, which moves the timings away; finishWithTokenTimings returns those.
std::vector<TokenTiming> StreamingNemotronAsrManager::getTokenTimings() const {
    std::lock_guard lock(mutex_);
    return accumulatedTokenTimings_;
}

std::vector<std::int64_t> StreamingNemotronAsrManager::getTokenTimestampsMs() const {
    std::lock_guard lock(mutex_);
    std::vector<std::int64_t> times;
    times.reserve(accumulatedTokenTimings_.size());
    // Rounds instead of truncating, so a start time stored as 0.2399999 s gives 240 ms and not
    // 239.
    for (const auto& timing : accumulatedTokenTimings_) times.push_back(std::llround(timing.startTime * 1000.0));
    return times;
}

std::int64_t StreamingNemotronAsrManager::processedChunks() const {
    std::lock_guard lock(mutex_);
    return processedChunks_;
}

std::int64_t StreamingNemotronAsrManager::absoluteFrameBase() const {
    std::lock_guard lock(mutex_);
    return absoluteFrameBase_;
}

std::int64_t StreamingNemotronAsrManager::bufferedSampleCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(audioBuffer_.size());
}

// Uses capacity, not size, since a cleared vector keeps its memory. Model memory and whatever the
// TokenTiming fields allocate themselves are not included.
std::int64_t StreamingNemotronAsrManager::heldBytes() const {
    std::lock_guard lock(mutex_);
    std::int64_t bytes = static_cast<std::int64_t>(audioBuffer_.capacity() * sizeof(float));
    bytes += static_cast<std::int64_t>(accumulatedTokenIds_.capacity() * sizeof(std::int64_t));
    bytes += static_cast<std::int64_t>((accumulatedTokenTimings_.capacity() + lastFinishTokenTimings_.capacity()) *
                                       sizeof(TokenTiming));
    if (caches_) {
        bytes += nemotronArrayBytes(caches_->channel) + nemotronArrayBytes(caches_->time) +
                 nemotronArrayBytes(caches_->len);
    }
    bytes += nemotronArrayBytes(spareCaches_.channel) + nemotronArrayBytes(spareCaches_.time) +
             nemotronArrayBytes(spareCaches_.len);
    bytes += nemotronArrayBytes(melCache_) + nemotronArrayBytes(hState_) + nemotronArrayBytes(cState_);
    return bytes;
}

std::chrono::nanoseconds StreamingNemotronAsrManager::modelRunTime() const {
    std::lock_guard lock(mutex_);
    std::chrono::nanoseconds total{0};
    for (const auto* model : {&encoder_, &decoder_, &joint_, &decoderJoint_}) {
        // Unset models are skipped, which is normal for decoderJoint_.
        if (*model) total += (*model)->runStatistics().time;
    }
    return total;
}

}  // namespace ombrisonic
