/*
 * Sets up, loads, resets and inspects the streaming end-of-utterance engine. Loading stores the
 * encoder, decoder, joint model and tokenizer one by one, then installs the RNNT decoder and fresh
 * encoder caches in one locked step. The engine's changing state, such as audio, tokens, caches
 * and callbacks, is shared under mutex_, and helpers that say Locked, like resetCaches, expect the
 * caller to hold it. Models must be loaded before a chunk can run; after cleanup they must be
 * loaded again.
 */
#include "ombrisonic/asr/streaming/StreamingEouAsrManager.h"

#include "ombrisonic/asr/streaming/EncoderCacheManager.h"
#include "ombrisonic/asr/streaming/RnntDecoder.h"
#include "ombrisonic/asr/streaming/StreamingAsrUtils.h"
#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"
#include "platform/ml/Model.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

constexpr const char* kEouFusedFile = "decoder_joint_decision_fused.mlmodelc";

// The 128 mel bands must match the arrays shaped {1, 128, frames} that the encoder input and the
// pre-cache use. At 16 kHz the hop of 160 samples is 10 ms and the window of 400 is 25 ms.
AudioMelSpectrogram::Options eouMelOptions() {
    AudioMelSpectrogram::Options options;
    options.sampleRate = 16000;
    options.nFFT = 512;
    options.hopLength = 160;
    options.winLength = 400;
    options.preemph = 0.97f;
    options.logFloor = 5.9604645e-8f;  // 2^-24
    options.logFloorMode = AudioMelSpectrogram::LogFloorMode::additive;
    options.nMels = 128;
    options.padTo = 1;
    options.windowPeriodic = false;
    return options;
}

// A null array counts as zero bytes, so heldBytes can add up caches that were never created.
std::int64_t eouArrayBytes(const std::shared_ptr<ml::MultiArray>& array) {
    return array ? array->count() * static_cast<std::int64_t>(ml::elementSize(array->dataType())) : 0;
}

}  // namespace

// Runs on copies of the callbacks taken under the lock, after the caller has released it, so a
// callback can use getters that lock mutex_. When one chunk yields both, the partial text goes out
// before the end of utterance.
void StreamingEouAsrManager::Notifications::deliver() const {
    if (partial) partial(partialText);
    if (eou) eou(eouText);
}

// Loads no model: until loadModels succeeds, audio can be buffered, but processing a full chunk
// throws notInitialized.
StreamingEouAsrManager::StreamingEouAsrManager(ml::ModelConfiguration configuration, StreamingChunkSize chunkSize,
                                               std::int64_t eouDebounceMs, bool debugFeatures)
    : logger_(std::make_unique<AppLogger>("StreamingEOU")),
      chunkSize_(chunkSize),
      debugFeatures_(debugFeatures),
      audioConverter_(std::make_unique<AudioConverter>(std::nullopt, AudioConverter::ResamplerQuality::balanced, false)),
      melProcessor_(std::make_unique<AudioMelSpectrogram>(eouMelOptions())),
      eouDebounceMs_(eouDebounceMs),
      configuration_(std::move(configuration)) {
    logger_->info("Initialized with chunk size: " + std::to_string(chunkSize_.durationMs()) +
                  "ms, EOU debounce: " + std::to_string(eouDebounceMs_) + "ms");
}

StreamingEouAsrManager::~StreamingEouAsrManager() = default;

std::string StreamingEouAsrManager::displayName() const {
    return "Parakeet EOU 120M (" + std::to_string(chunkSize_.durationMs()) + "ms)";
}

// Once set, the flag stays true through later speech until a reset, a cleanup or a rearm clears
// it.
bool StreamingEouAsrManager::eouDetected() const {
    std::lock_guard lock(mutex_);
    return eouDetected_;
}

ml::ModelConfiguration StreamingEouAsrManager::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

std::int64_t StreamingEouAsrManager::eouDebounceMs() const {
    std::lock_guard lock(mutex_);
    return eouDebounceMs_;
}

// Takes effect with the next chunk, even for an end of utterance already pending. With zero, the
// chunk that first reports it also confirms it, provided it brought no tokens.
void StreamingEouAsrManager::setEouDebounceMs(std::int64_t value) {
    std::lock_guard lock(mutex_);
    eouDebounceMs_ = value;
}

std::filesystem::path StreamingEouAsrManager::defaultBaseFolder() {
    return MLModelConfigurationUtils::defaultModelsDirectory(std::nullopt) / "parakeet-eou-streaming";
}

void StreamingEouAsrManager::loadModels() { loadModels(std::nullopt); }

void StreamingEouAsrManager::loadModels(const std::optional<std::filesystem::path>& baseFolder,
                                        const std::optional<ml::ModelConfiguration>& configuration,
                                        const ProgressHandler& progressHandler) {
    // Stored before the download starts, because loadModelsFrom reads the member and not this
    // argument. It therefore stays in force when the load fails.
    if (configuration) {
        std::lock_guard lock(mutex_);
        configuration_ = *configuration;
    }
    const std::filesystem::path base = baseFolder ? *baseFolder : defaultBaseFolder();
    // The repository's folder name repeats the family: .../parakeet-eou-streaming/parakeet-eou-streaming/160ms.
    const std::filesystem::path modelFolder = base / chunkSize_.repo().folderName();
    DownloadUtils::loadModelsWithRecovery(chunkSize_.repo(), base, ModelNames::ParakeetEOU::requiredModels(),
                                          std::nullopt, DownloadConfig::defaultConfig(), progressHandler,
                                          [&] { loadModelsFrom(modelFolder); });
}

// The RNNT decoder is installed last, so after a first load that failed halfway processChunk still
// throws notInitialized, even though the encoder is already stored.
void StreamingEouAsrManager::loadModelsFrom(const std::filesystem::path& modelFolder) {
    logger_->info("Loading CoreML models from " + modelFolder.string() + "...");
    const ml::ModelConfiguration configuration = this->configuration();
    // Each model is stored as soon as it loads, outside the lock, so a long
    // load does not stall the engine's other calls.
    auto encoder = ml::Model::load(modelFolder / "streaming_encoder.mlmodelc", configuration);
    {
        std::lock_guard lock(mutex_);
        streamingEncoder_ = encoder;
    }
    auto decoder = ml::Model::load(modelFolder / "decoder.mlmodelc", configuration);
    {
        std::lock_guard lock(mutex_);
        decoder_ = decoder;
    }
    auto joint = ml::Model::load(modelFolder / "joint_decision.mlmodelc", configuration);
    {
        std::lock_guard lock(mutex_);
        joint_ = joint;
    }
    auto tokenizer = std::make_shared<const Tokenizer>(modelFolder / ModelNames::ParakeetEOU::vocab);
    {
        std::lock_guard lock(mutex_);
        tokenizer_ = tokenizer;
    }

    std::shared_ptr<ml::Model> fused;
    // The fused model is opt-in: only the exact value 1 turns it on, and a missing file falls back
    // to the separate decoder and joint models with a warning.
    if (environmentValue("OMBRI_EOU_FUSED") == std::optional<std::string>("1")) {
        std::error_code error;
        auto fusedPath = modelFolder / kEouFusedFile;
        // Presence is judged by the .onnx file of the same stem, while the load below gets the
        // .mlmodelc path. With the error code overload, a file system error does not throw here.
        const bool present = std::filesystem::exists(std::filesystem::path(fusedPath).replace_extension(".onnx"), error);
        if (present) {
            fused = ml::Model::load(fusedPath, configuration);
            logger_->info("OMBRI_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per RNNT step)");
        } else {
            logger_->warning(std::string("OMBRI_EOU_FUSED=1 set but ") + kEouFusedFile + " not found in " +
                             modelFolder.string() + "; using reference decoder+joint path");
        }
    }
    // Built outside the lock like the models. It gets the separate models in either case, and a
    // null fused model when that path is off.
    auto rnnt = std::make_unique<RnntDecoder>(decoder, joint, fused);

    // From here on the decoder, the caches and the empty audio buffer change together, so no chunk
    // can run with a new decoder and old caches. Audio appended before or during the load is
    // dropped; the token lists are left as they are.
    std::lock_guard lock(mutex_);
    fused_ = std::move(fused);
    rnntDecoder_ = std::move(rnnt);
    resetCaches();
    audioBuffer_.clear();
    audioConsumed_ = 0;
    logger_->info("Models loaded successfully.");
}

// Builds two equal sets of zeroed encoder caches. runEncoder reads the live set while the model
// writes into the spare one, then the two trade places, so both need the same shapes. The caller
// holds mutex_.
void StreamingEouAsrManager::resetCaches() {
    const std::int64_t preCacheFrames = chunkSize_.preCacheSize();
    auto preCache = EncoderCacheManager::createZeroArray({1, 128, preCacheFrames}, ml::DataType::float32);
    auto sparePreCache = EncoderCacheManager::createZeroArray({1, 128, preCacheFrames}, ml::DataType::float32);
    const EncoderCacheManager::CacheConfig config{{17, 1, 70, 512}, {17, 1, 512, 8}, {1}};
    // Created only when absent, so a failure further down keeps the old arrays. On a first call
    // such a failure leaves null channel, time and length caches, which processChunk checks for.
    if (!caches_) caches_.emplace();
    caches_->preCache = std::move(preCache);
    spareCaches_.preCache = std::move(sparePreCache);
    // Both sets or neither: the previous channel, time and length caches stay on failure.
    auto live = EncoderCacheManager::createInitialCaches(config);
    auto spare = EncoderCacheManager::createInitialCaches(config);
    caches_->channel = std::move(live.channel);
    caches_->time = std::move(live.time);
    caches_->len = std::move(live.len);
    spareCaches_.channel = std::move(spare.channel);
    spareCaches_.time = std::move(spare.time);
    spareCaches_.len = std::move(spare.len);
}

// Clears everything one stream has gathered but keeps models, callbacks, configuration and the
// debounce. The caller holds mutex_. Failures to rebuild caches or decoder state are swallowed,
// since the noexcept cleanup also comes through here. isDraining_ is left alone because a running
// drain clears it itself.
void StreamingEouAsrManager::resetLocked() {
    StreamingAsrUtils::resetSharedState(audioBuffer_, accumulatedTokenIds_, processedChunks_);
    // Must go back to zero together with the buffer: the unsigned difference audioBuffer_.size() -
    // audioConsumed_ would otherwise wrap to a huge count and the drain would read past the end.
    audioConsumed_ = 0;
    accumulatedTokenTimestampsMs_.clear();
    accumulatedRawTokenStrings_.clear();
    accumulatedEouTimestampsMs_.clear();
    debugFeatureBuffer_.clear();
    eouDetected_ = false;
    eouFirstDetectedAt_.reset();
    totalSamplesProcessed_ = 0;
    replayTail_.clear();
    // A rearm still waiting for the drain is dropped, as the reset already clears all that it
    // would.
    pendingRearmKeepsTranscript_.reset();
    try {
        resetCaches();
    } catch (const std::exception&) {
        // The old caches stay; the next load or reset tries again.
    }
    if (rnntDecoder_) {
        try {
            rnntDecoder_->resetState();
        } catch (const std::exception&) {
            // Never fails: the decoder keeps its state and the next reset tries again.
        }
    }
}

void StreamingEouAsrManager::reset() {
    // Taking the lock waits for a chunk in flight; a drain between chunks finds the buffer empty and ends.
    std::lock_guard lock(mutex_);
    resetLocked();
}

// Callbacks and configuration survive, so the engine can be loaded again. A drain that was between
// chunks finds an empty buffer and ends without touching the released models.
void StreamingEouAsrManager::cleanup() noexcept {
    std::lock_guard lock(mutex_);
    resetLocked();
    streamingEncoder_.reset();
    decoder_.reset();
    joint_.reset();
    fused_.reset();
    rnntDecoder_.reset();
    tokenizer_.reset();
    caches_.reset();
    spareCaches_ = {};
    logger_->info("StreamingEouAsrManager resources cleaned up");
}

void StreamingEouAsrManager::setEouCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    eouCallback_ = std::move(callback);
}

void StreamingEouAsrManager::setPartialCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

// Sets the same slot as setPartialCallback, so the later call of either one wins.
void StreamingEouAsrManager::setPartialTranscriptCallback(StreamingTranscriptCallback callback) {
    setPartialCallback(std::move(callback));
}

// Decodes the whole token list anew, so partial and end-of-utterance texts hold the full
// transcript since the lists were last cleared, not just the newest words. Empty without a
// tokenizer. The caller holds mutex_.
std::string StreamingEouAsrManager::transcriptLocked() const {
    return tokenizer_ ? tokenizer_->decode(accumulatedTokenIds_) : std::string();
}

std::string StreamingEouAsrManager::getPartialTranscript() const {
    std::lock_guard lock(mutex_);
    return transcriptLocked();
}

std::vector<std::int64_t> StreamingEouAsrManager::getTokenTimestampsMs() const {
    std::lock_guard lock(mutex_);
    return accumulatedTokenTimestampsMs_;
}

std::vector<std::string> StreamingEouAsrManager::getRawTokenStrings() const {
    std::lock_guard lock(mutex_);
    return accumulatedRawTokenStrings_;
}

std::vector<std::int64_t> StreamingEouAsrManager::getEouTimestampsMs() const {
    std::lock_guard lock(mutex_);
    return accumulatedEouTimestampsMs_;
}

// Consumed samples stay at the front of the buffer until compactAudio drops them, so they are
// subtracted: 70,000 stored with 5,120 consumed gives 64,880.
std::int64_t StreamingEouAsrManager::bufferedSampleCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(audioBuffer_.size() - audioConsumed_);
}

// The features are copied into the document under the lock, and formatting and writing happen
// after it is released, so a slow disk does not hold up chunks. Without debugFeatures_ nothing is
// collected and the count is 0.
void StreamingEouAsrManager::saveDebugFeatures(const std::filesystem::path& file) const {
    nlohmann::json document;
    {
        std::lock_guard lock(mutex_);
        document["mel_features"] = debugFeatureBuffer_;
        document["count"] = debugFeatureBuffer_.size();
    }
    const std::string text = document.dump(2);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::filesystem::filesystem_error("cannot write the feature dump", file,
                                                std::make_error_code(std::errc::io_error));
    }
    out << text;
    // Closing flushes the stream, so the check after it also catches errors that appear only when
    // buffered text reaches the disk.
    out.close();
    if (!out) {
        throw std::filesystem::filesystem_error("cannot write the feature dump", file,
                                                std::make_error_code(std::errc::io_error));
    }
    logger_->info("Dumped " + std::to_string(document["count"].get<std::size_t>()) + " features to " + file.string());
}

// An estimate that counts reserved capacity rather than used size, because vectors keep their
// memory after a clear. Both cache sets and the decoder state are included; the models' own memory
// is not.
std::int64_t StreamingEouAsrManager::heldBytes() const {
    std::lock_guard lock(mutex_);
    std::int64_t bytes = static_cast<std::int64_t>(audioBuffer_.capacity() * sizeof(float));
    bytes += static_cast<std::int64_t>(replayTail_.samples.capacity() * sizeof(float));
    bytes += static_cast<std::int64_t>(replayTail_.shiftLengths.capacity() * sizeof(std::int64_t));
    bytes += static_cast<std::int64_t>(debugFeatureBuffer_.capacity() * sizeof(float));
    bytes += static_cast<std::int64_t>((accumulatedTokenIds_.capacity() + accumulatedTokenTimestampsMs_.capacity() +
                                        accumulatedEouTimestampsMs_.capacity()) *
                                       sizeof(std::int64_t));
    for (const auto& piece : accumulatedRawTokenStrings_) bytes += static_cast<std::int64_t>(sizeof piece + piece.capacity());
    if (caches_) {
        bytes += eouArrayBytes(caches_->preCache) + eouArrayBytes(caches_->channel) + eouArrayBytes(caches_->time) +
                 eouArrayBytes(caches_->len);
    }
    bytes += eouArrayBytes(spareCaches_.preCache) + eouArrayBytes(spareCaches_.channel) +
             eouArrayBytes(spareCaches_.time) + eouArrayBytes(spareCaches_.len);
    if (rnntDecoder_) bytes += eouArrayBytes(rnntDecoder_->hState()) + eouArrayBytes(rnntDecoder_->cState());
    return bytes;
}

std::chrono::nanoseconds StreamingEouAsrManager::modelRunTime() const {
    std::lock_guard lock(mutex_);
    std::chrono::nanoseconds total{0};
    // The list holds addresses, so the shared pointers are not copied. Models not loaded, such as
    // the optional fused one, are skipped.
    for (const auto* model : {&streamingEncoder_, &decoder_, &joint_, &fused_}) {
        if (*model) total += (*model)->runStatistics().time;
    }
    return total;
}

}  // namespace ombrisonic
