/*
 * Streams audio through the multilingual recogniser: samples gather in a buffer, whole chunks are
 * cut from it and decoded, partial texts go to a callback, and finish returns the full transcript.
 * operationMutex_ serialises long operations such as processing, finishing and resetting, while
 * stateMutex_ guards, for short spans, the fields that simple getters read. Where both are needed,
 * the operation lock is taken first. Models must be loaded before processing, and methods ending
 * in Locked expect the caller to hold the operation lock. Partial texts are delivered only after
 * that lock is released.
 */
#include "ombrisonic/asr/multilingual/StreamingNemotronMultilingualAsrManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/multilingual/NemotronMultilingualDownload.h"
#include "ombrisonic/asr/nemotron/NemotronMelExtractor.h"
#include "ombrisonic/asr/nemotron/NemotronVocabularyBias.h"
#include "ombrisonic/asr/streaming/EncoderCacheManager.h"
#include "ombrisonic/asr/streaming/StreamingAsrUtils.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/concurrency/ThreadPool.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelState.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace ombrisonic {

namespace ml = platform::ml;
namespace fs = std::filesystem;
using Manager = StreamingNemotronMultilingualAsrManager;

namespace {

ml::ModelConfiguration multilingualDefaultConfiguration() {
    ml::ModelConfiguration configuration;
    configuration.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

// A null array counts as zero bytes, so heldBytes can add up arrays that are not there.
std::int64_t multilingualArrayBytes(const std::shared_ptr<ml::MultiArray>& array) {
    return array ? array->count() * static_cast<std::int64_t>(ml::elementSize(array->dataType())) : 0;
}

std::shared_ptr<ml::MultiArray> multilingualInt32(std::vector<std::int64_t> shape, std::int32_t value) {
    auto array = std::make_shared<ml::MultiArray>(std::move(shape), ml::DataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

std::string multilingualShortest(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// Loads no models, so requireModels fails until a set is loaded. The settings are a snapshot taken
// here, and the gate copies its threshold and hangover from it; an environment change does not
// reach a manager that already exists.
Manager::StreamingNemotronMultilingualAsrManager(std::optional<ml::ModelConfiguration> configuration)
    : logger_(std::make_unique<AppLogger>("NemotronMultilingualStreaming")),
      audioConverter_(std::make_unique<AudioConverter>(std::nullopt, AudioConverter::ResamplerQuality::balanced, false)),
      prefetchPool_(std::make_unique<platform::ThreadPool>(1)),
      settings_(NemotronMultilingualSettings::current()),
      mlConfiguration_(configuration ? std::move(*configuration) : multilingualDefaultConfiguration()) {
    stream_.decoder.lastToken = static_cast<std::int32_t>(config_.blankIdx);
    currentPromptId_ = static_cast<std::int32_t>(config_.defaultPromptId);
    gate_.threshold = settings_.vadRmsThreshold;
    gate_.hangover = settings_.vadHangoverChunks;
}

Manager::~StreamingNemotronMultilingualAsrManager() = default;

std::string Manager::displayName() const {
    std::lock_guard lock(stateMutex_);
    return "Nemotron Multilingual 0.6B (" + std::to_string(config_.chunkMs) + "ms)";
}

NemotronMultilingualStreamingConfig Manager::config() const {
    std::lock_guard lock(stateMutex_);
    return config_;
}

ml::ModelConfiguration Manager::mlConfiguration() const {
    std::lock_guard lock(stateMutex_);
    return mlConfiguration_;
}

bool Manager::appendTerminalPunctuation() const {
    std::lock_guard lock(stateMutex_);
    return appendTerminalPunctuation_;
}

void Manager::setAppendTerminalPunctuation(bool on) {
    std::lock_guard lock(stateMutex_);
    appendTerminalPunctuation_ = on;
}

// --- model sets --------------------------------------------------------------

std::string Manager::languageDirectory(const std::string& languageCode) {
    return nemotronMultilingualLanguageDirectory(languageCode);
}

fs::path Manager::downloadVariant(const std::string& languageCode, int chunkMs, const std::optional<fs::path>& directory,
                                  bool includeEncoder, const ProgressHandler& progress) {
    return downloadNemotronMultilingualVariant(languageCode, chunkMs, directory, includeEncoder, progress);
}

fs::path Manager::downloadSplitEncoder(const std::optional<fs::path>& directory, const ProgressHandler& progress) {
    return downloadNemotronMultilingualSplitEncoder(directory, progress);
}

// This route passes no split encoder folder, so the variant's own encoder is loaded. The result
// can be given to loadFromShared of several managers.
SharedNemotronMultilingualModels Manager::preloadShared(const fs::path& variantFolder,
                                                        const std::optional<ml::ModelConfiguration>& configuration) {
    return SharedNemotronMultilingualModels::load(variantFolder, std::nullopt,
                                                  configuration ? *configuration : multilingualDefaultConfiguration());
}

SharedNemotronMultilingualModels Manager::downloadAndPreloadShared(const std::string& languageCode, int chunkMs,
                                                                   const std::optional<fs::path>& directory,
                                                                   const std::optional<ml::ModelConfiguration>& configuration,
                                                                   const ProgressHandler& progress) {
    return preloadShared(downloadVariant(languageCode, chunkMs, directory, true, progress), configuration);
}

fs::path Manager::loadCompiledModel(const fs::path& directory, const std::string& compiledName,
                                    const std::string& packageName) {
    // A compiled model and its package are both the one Name.onnx here.
    const auto onnx = [](const std::string& name) { return fs::path(name).replace_extension(".onnx").string(); };
    return nemotronMultilingualCompiledModel(directory, onnx(compiledName), onnx(packageName));
}

// Switches this manager to a loaded set and renews the stream's caches. The check comes before a
// field is touched, so an incomplete set leaves the manager as it was.
void Manager::loadFromShared(const SharedNemotronMultilingualModels& shared) {
    if (!shared.isComplete() || !shared.tokenizer) throw ASRError::notInitialized();
    std::lock_guard operation(operationMutex_);
    {
        // config_, encoder_ and tokenizer_ are written under both locks. Code that holds the
        // operation lock may therefore read them without stateMutex_, and getters may read them
        // with stateMutex_ alone.
        std::lock_guard lock(stateMutex_);
        mlConfiguration_ = shared.mlConfiguration;
        config_ = shared.config;
        currentPromptId_ = static_cast<std::int32_t>(config_.defaultPromptId);
        melExtractor_ = std::make_shared<const NemotronMelExtractor>(NemotronMelExtractor::standard(config_.melFeatures));
        prefetchMelExtractor_ =
            std::make_shared<const NemotronMelExtractor>(NemotronMelExtractor::standard(config_.melFeatures));
        encoder_ = shared.encoder;
        tokenizer_ = shared.tokenizer;
    }
    stream_.decoder.lastToken = static_cast<std::int32_t>(config_.blankIdx);
    // Output backings and step buffers are this engine's own, never shared.
    steps_ = shared.makeStepModels();
    jointNoEncProjBatched_ = shared.jointNoEncProjBatched;
    jointNoEncProjBatchedOptions_ =
        jointNoEncProjBatched_ ? nemotronMultilingualOutputBackings(*jointNoEncProjBatched_) : std::nullopt;
    if (jointNoEncProjBatched_) {
        jointNoEncProjBatchedK_ = nemotronMultilingualBatchWidth(*jointNoEncProjBatched_, jointNoEncProjBatchedK_);
    }
    // Dropped first, because the arrays were sized for the previous encoder. A split encoder gets
    // no backings here, so encoderOptions_ stays empty for it.
    encoderOptions_.reset();
    if (const auto* single = std::get_if<NemotronMultilingualEncoder::Single>(&encoder_->form())) {
        encoderOptions_ = nemotronMultilingualOutputBackings(**single);
    }
    // Has to follow config_ and encoder_, since the cache shapes and the encoder state are built
    // from them.
    resetCachesLocked();
    logger_->info("Nemotron multilingual manager initialized from shared models (" + std::to_string(config_.chunkMs) +
                  "ms chunks).");
}

// The files are read before the operation lock is taken, so a slow load does not hold up work on
// the present set.
void Manager::loadModels(const fs::path& variantFolder, const std::optional<fs::path>& splitEncoderFolder) {
    const auto shared = SharedNemotronMultilingualModels::load(variantFolder, splitEncoderFolder, mlConfiguration());
    loadFromShared(shared);
    std::lock_guard operation(operationMutex_);
    // Remembered so that loadDecoderJointForBias can later look for decoder_joint.onnx in the same
    // folder.
    modelDirectory_ = variantFolder;
}

// Downloads and loads the variant for the current language, or auto if none was set, with 1120 ms
// chunks. The language is copied out first so that no lock is held during the download.
void Manager::loadModels() {
    std::optional<std::string> language;
    {
        std::lock_guard lock(stateMutex_);
        language = currentLanguageCode_;
    }
    const fs::path folder = downloadVariant(language.value_or("auto"), 1120, std::nullopt, true, {});
    loadModels(folder);
}

// Applies the same rule for the decoder models as isComplete, and also needs the mel extractor and
// the encoder. The caller holds the operation lock. cleanup drops the last two, so processing
// after it fails here with notInitialized.
void Manager::requireModels() const {
    const bool fused = steps_.decoderJoint || steps_.decoderJointNoEncProj || steps_.decoderJointArgmax;
    if (!(fused || (steps_.decoder && steps_.joint)) || !melExtractor_ || !encoder_) throw ASRError::notInitialized();
}

// --- caches and reset ----------------------------------------------------------

void Manager::resetCaches() {
    std::lock_guard operation(operationMutex_);
    resetCachesLocked();
}

void Manager::resetCachesLocked() {
    lastDeliveredPartialText_.reset();
    installFreshStreamingState();
    resetRescueState();
}

// Replaces what is carried from chunk to chunk with new arrays shaped by config_, instead of
// clearing the old ones, so an array still held elsewhere is not changed.
void Manager::installFreshStreamingState() {
    const EncoderCacheManager::CacheConfig shapes{config_.cacheChannelShape, config_.cacheTimeShape, {1}};
    auto live = EncoderCacheManager::createInitialCaches(shapes);
    stream_.caches = Caches{std::move(live.channel), std::move(live.time), std::move(live.len)};
    stream_.encoderState.reset();
    // The old state is dropped even when no encoder is loaded, which is the case for a reset
    // before the first load.
    if (encoder_) stream_.encoderState = encoder_->makeModelStateIfStateful();
    stream_.caches.len->data<std::int32_t>()[0] = 1;
    // The spare set receives the next encoder run's caches in place.
    auto spare = EncoderCacheManager::createInitialCaches(shapes);
    stream_.spare = Caches{std::move(spare.channel), std::move(spare.time), std::move(spare.len)};
    stream_.melCache.reset();
    // Prefetched outputs were computed from the old caches, so they must not be used in the new
    // stream.
    stream_.prefetchedEncoded.reset();
    stream_.prefetchedEncoderProj.reset();
    const std::vector<std::int64_t> stateShape{config_.decoderLayers, 1, config_.decoderHidden};
    stream_.decoder.h = EncoderCacheManager::createZeroArray(stateShape, ml::DataType::float32);
    stream_.decoder.c = EncoderCacheManager::createZeroArray(stateShape, ml::DataType::float32);
    stream_.decoder.lastToken = static_cast<std::int32_t>(config_.blankIdx);
}

// Empties the audio buffer, the emitted tokens and the chunk counter, then renews the caches.
// lastFinish_ is kept, so lastDecodeStats still answers for the last finish.
void Manager::resetLocked() {
    lastDeliveredPartialText_.reset();
    audioBuffer_.clear();
    audioBufferOffset_ = 0;
    {
        std::lock_guard lock(stateMutex_);
        emission_.reset();
        lastFinishTokenTimings_.clear();
        statistics_.processedChunks = 0;
        stream_.absoluteFrameBase = 0;
    }
    if (vocabularyBias_) vocabularyBias_->reset();
    // A failure is logged and not thrown, which lets the noexcept cleanup go on releasing.
    try {
        resetCachesLocked();
    } catch (const std::exception& error) {
        logger_->error(std::string("Failed to reset states: ") + error.what());
    }
    // Comes last because the cache reset replaces the decoder state and would wipe out the seed.
    seedForcedPrefixLogged();
}

void Manager::reset() {
    std::lock_guard operation(operationMutex_);
    resetLocked();
}

// Resets, then lets go of the encoder, tokenizer, extractors and stream arrays. A later process or
// finish throws notInitialized until a set is loaded again. Models that a shared set still holds
// stay alive there.
void Manager::cleanup() noexcept {
    std::lock_guard operation(operationMutex_);
    resetLocked();
    {
        std::lock_guard lock(stateMutex_);
        melExtractor_.reset();
        prefetchMelExtractor_.reset();
        encoder_.reset();
        tokenizer_.reset();
    }
    steps_.decoder.reset();
    steps_.joint.reset();
    stream_.caches = {};
    stream_.spare = {};
    stream_.encoderState.reset();
    stream_.melCache.reset();
    stream_.decoder.h.reset();
    stream_.decoder.c.reset();
    logger_->info("StreamingNemotronMultilingualAsrManager resources cleaned up");
}

// --- language, prompt, forced prefix --------------------------------------------

void Manager::setLanguage(const std::optional<std::string>& languageCode) {
    std::lock_guard operation(operationMutex_);
    const std::int64_t id = config_.promptId(languageCode);
    {
        std::lock_guard lock(stateMutex_);
        currentPromptId_ = static_cast<std::int32_t>(id);
        currentLanguageCode_ = languageCode;
    }
    logger_->info("Prompt id set to " + std::to_string(id) + " for language " +
                  (languageCode && !languageCode->empty() ? *languageCode : std::string("auto")));
    // Seeds again for the new language; does nothing unless the forced prefix is on.
    seedForcedPrefixLogged();
}

void Manager::setForcedPrefix(bool enabled) {
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard lock(stateMutex_);
        useForcedPrefix_ = enabled;
    }
    logger_->info(std::string("Forced prefix ") + (enabled ? "enabled" : "disabled"));
    seedForcedPrefixLogged();
}

bool Manager::forcedPrefixEnabled() const {
    std::lock_guard lock(stateMutex_);
    return useForcedPrefix_;
}

// Sets the id alone: the language code and the forced prefix stay as they are, and a later
// setLanguage or loadFromShared overwrites it.
void Manager::setPromptId(std::int32_t promptId) {
    std::lock_guard lock(stateMutex_);
    currentPromptId_ = promptId;
}

std::int32_t Manager::promptId() const {
    std::lock_guard lock(stateMutex_);
    return currentPromptId_;
}

std::optional<std::string> Manager::detectedLanguage() const {
    std::lock_guard lock(stateMutex_);
    return emission_.firstDetectedLanguage;
}

// A failed seed is logged, and the stream goes on without it.
void Manager::seedForcedPrefixLogged() {
    try {
        seedForcedPrefixLocked();
    } catch (const std::exception& error) {
        logger_->error(std::string("Forced prefix seeding failed: ") + error.what());
    }
}

// Puts the decoder where it would be after emitting the tag of the chosen language: one run takes
// the tag token with the present h and c, and its output state and the tag become the new state.
// No id is added to emission_, so the tag does not enter the token list. The separate decoder
// model is needed; with fused models alone this does nothing.
void Manager::seedForcedPrefixLocked() {
    std::optional<std::string> code;
    {
        std::lock_guard lock(stateMutex_);
        if (!useForcedPrefix_) return;
        code = currentLanguageCode_;
    }
    if (!code || !tokenizer_ || !steps_.decoder || !stream_.decoder.h || !stream_.decoder.c) return;
    const auto tag = tokenizer_->langTagTokenId(*code);
    if (!tag) {
        logger_->info("Forced prefix: no lang-tag token for " + *code + "; skipping seed");
        return;
    }
    const auto output = steps_.decoder->prediction(
        ml::DictionaryFeatureProvider({{"token", multilingualInt32({1, 1}, static_cast<std::int32_t>(*tag))},
                                       {"token_length", multilingualInt32({1}, 1)},
                                       {"h_in", stream_.decoder.h},
                                       {"c_in", stream_.decoder.c}}));
    auto h = output.multiArrayValue("h_out");
    auto c = output.multiArrayValue("c_out");
    if (!h || !c) {
        logger_->warning("Forced prefix: decoder did not return h_out/c_out; skipping");
        return;
    }
    // All three change together, and only once both outputs are known to be there, so a failed run
    // leaves the old state whole.
    stream_.decoder = {std::move(h), std::move(c), static_cast<std::int32_t>(*tag)};
    {
        std::lock_guard lock(stateMutex_);
        if (!emission_.firstDetectedLanguage) emission_.firstDetectedLanguage = *code;
    }
    logger_->info("Forced prefix: seeded decoder with lang-tag token id " + std::to_string(*tag) + " for " + *code);
}

// --- custom vocabulary ------------------------------------------------------------

void Manager::setCustomVocabulary(std::vector<CustomVocabularyTerm> terms) {
    std::lock_guard operation(operationMutex_);
    // The new list replaces the old one whole; an empty list turns biasing off.
    vocabularyTerms_ = std::move(terms);
    rebuildVocabularyBias();
}

// Waits for a running operation, unlike the getters on stateMutex_ alone, because it reads steps_
// and vocabularyBias_.
bool Manager::canApplyVocabularyBias() const {
    std::lock_guard operation(operationMutex_);
    return nemotronMultilingualCanApplyBias(steps_, vocabularyBias_.get());
}

// Turns vocabularyTerms_ into the bias used in decoding. Without terms or a tokenizer there is
// none. If the argmax model is the only way to decode, no scores are at hand to add a boost to, so
// decoder_joint is loaded from the model folder first, and biasing is dropped if that does not
// work.
void Manager::rebuildVocabularyBias() {
    if (vocabularyTerms_.empty() || !tokenizer_) {
        vocabularyBias_.reset();
        return;
    }
    const bool splitPair = steps_.decoder && steps_.joint;
    if (!steps_.decoderJointNoEncProj && steps_.decoderJointArgmax && !steps_.decoderJoint && !splitPair) {
        loadDecoderJointForBias();
        if (!steps_.decoderJoint) {
            vocabularyBias_.reset();
            logger_->error(
                "Custom vocabulary requires a logits-producing step decoder, but only the fused-argmax "
                "(decoder_joint_argmax) asset is loaded. Vocabulary biasing is DISABLED. Ship the "
                "decoder_joint_noencproj or decoder_joint asset to enable it.");
            return;
        }
    }
    // Counted for the warning only; the terms are passed to make as they are.
    const auto heavy = std::count_if(vocabularyTerms_.begin(), vocabularyTerms_.end(), [](const CustomVocabularyTerm& term) {
        return term.weight() && *term.weight() > NemotronVocabularyBias::maxTermWeight;
    });
    if (heavy > 0) {
        logger_->warning("Custom vocabulary: " + std::to_string(heavy) + " term(s) with weight > " +
                         multilingualShortest(NemotronVocabularyBias::maxTermWeight) + " use the " +
                         multilingualShortest(NemotronVocabularyBias::defaultBoost) +
                         " default instead (a weight that large is a CTC rescoring value, not a per-token logit bonus)");
    }
    std::map<std::int64_t, std::string> pieces;
    // Ids outside 0 to vocabSize - 1 are left out, so the bias gets no pieces for them.
    for (const auto& [id, piece] : tokenizer_->base().vocabulary()) {
        if (id >= 0 && id < config_.vocabSize) pieces.emplace(id, piece);
    }
    vocabularyBias_ = NemotronVocabularyBias::make(vocabularyTerms_, pieces, NemotronVocabularyBias::defaultBoost);
    if (!vocabularyBias_) {
        logger_->warning("Custom vocabulary: no usable terms after length/weight guards");
    } else if (!steps_.decoderJointNoEncProj && steps_.decoderJointArgmax) {
        logger_->info(
            "Custom vocabulary active: preferring the logits-producing step decoder over the fused-argmax "
            "(decoder_joint_argmax) asset so emissions can be biased");
    }
}

// Leaves steps_.decoderJoint null if the folder is unknown, the file is missing or the load
// throws. Such a failure is not passed on, so the caller has to check that pointer.
void Manager::loadDecoderJointForBias() {
    if (steps_.decoderJoint || !modelDirectory_) return;
    std::error_code error;
    const bool present = fs::exists(*modelDirectory_ / "decoder_joint.onnx", error);
    if (!present) return;
    try {
        const fs::path location = loadCompiledModel(*modelDirectory_, "decoder_joint.mlmodelc", "decoder_joint.mlpackage");
        steps_.decoderJoint = ml::Model::load(location, mlConfiguration_);
        steps_.decoderJointOptions = nemotronMultilingualOutputBackings(*steps_.decoderJoint);
        logger_->info(
            "Loaded decoder_joint for custom vocabulary — the fused-argmax (B2) path exposes no logits, so biased "
            "decoding uses B1");
    } catch (const std::exception& failure) {
        logger_->warning("Custom vocabulary: failed to load decoder_joint from " + modelDirectory_->string() + ": " +
                         failure.what());
    }
}

// Writes one line to stderr for each changed choice. The windowed decoder passes scores without
// the boost, so the piece that won can show the lower number.
void Manager::logBiasFlip(std::int64_t from, std::int64_t to, float fromLogit, float toLogit) const {
    if (!isBiasLogEnabled()) return;
    const auto piece = [&](std::int64_t id) -> std::string {
        if (!tokenizer_) return "?";
        return tokenizer_->rawToken(id).value_or("?");
    };
    const std::string fromPiece = from == config_.blankIdx ? std::string("<blank>") : piece(from);
    const std::string line = "bias-flip: '" + fromPiece + "'(" + multilingualShortest(fromLogit) + ") -> '" +
                             piece(to) + "'(" + multilingualShortest(toLogit) + ")\n";
    std::fputs(line.c_str(), stderr);
}

// --- audio ---------------------------------------------------------------------------

void Manager::appendAudio(const platform::audio::AudioPCMBuffer& buffer) {
    std::lock_guard operation(operationMutex_);
    // Only buffers the audio; decoding waits for a process call or finish.
    StreamingAsrUtils::appendAudio(buffer, *audioConverter_, audioBuffer_);
}

void Manager::appendSamples(std::span<const float> samples) {
    std::lock_guard operation(operationMutex_);
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
}

// The returned string is always empty; text arrives through the partial callback,
// getPartialTranscript or finish. Models are checked before the audio is appended, so a call that
// fails the check adds nothing to the buffer.
std::string Manager::process(const platform::audio::AudioPCMBuffer& buffer, std::stop_token stop) {
    OperationLock operation(operationMutex_);
    requireModels();
    StreamingAsrUtils::appendAudio(buffer, *audioConverter_, audioBuffer_);
    processBufferedLocked(operation, std::move(stop));
    return {};
}

std::string Manager::process(std::span<const float> samples, std::stop_token stop) {
    OperationLock operation(operationMutex_);
    requireModels();
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    // No other operation comes between the append and the first chunk.
    processBufferedLocked(operation, std::move(stop));
    return {};
}

void Manager::processBufferedAudio(std::stop_token stop) {
    OperationLock operation(operationMutex_);
    requireModels();
    processBufferedLocked(operation, std::move(stop));
}

// Decodes full chunks until less than one is left. With chunks of 100 samples and 250 buffered,
// round one passes samples 0 to 99 with 100 to 199 as next, round two passes 100 to 199 without a
// next, and 50 remain for later. The lock is held on entry and on normal return, but given up
// between chunks.
void Manager::processBufferedLocked(OperationLock& operation, std::stop_token stop) {
    for (;;) {
        // Read anew in each round, as a model set with another chunk size may have been loaded
        // while the lock was free. A size of zero would never use up the buffer.
        const auto chunk = static_cast<std::size_t>(config_.chunkSamples());
        if (chunk == 0 || audioBuffer_.size() - audioBufferOffset_ < chunk) return;
        if (stop.stop_requested()) throw platform::CancellationError();
        // A view into audioBuffer_, valid only while the buffer is not resized; next is a copy and
        // does not depend on it.
        const std::span<const float> samples(audioBuffer_.data() + audioBufferOffset_, chunk);
        std::optional<std::vector<float>> next;
        if (audioBuffer_.size() - audioBufferOffset_ >= 2 * chunk) {
            next.emplace(samples.end(), samples.end() + static_cast<std::ptrdiff_t>(chunk));
        }
        std::vector<std::string> notes;
        // pendingPartials_ points at a local, so it must be cleared on both ways out, normal and
        // throwing, before notes goes out of scope.
        pendingPartials_ = &notes;
        try {
            processChunkWithRescue(samples, next);
        } catch (...) {
            pendingPartials_ = nullptr;
            throw;
        }
        pendingPartials_ = nullptr;
        // Moved on only after success, so a chunk that threw is not passed over.
        audioBufferOffset_ += chunk;
        // Erasing shifts the remaining samples, so it waits until more than 16 chunks are used up,
        // which a steady stream reaches with the seventeenth.
        if (audioBufferOffset_ > 16 * chunk) {
            audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(audioBufferOffset_));
            audioBufferOffset_ = 0;
        }
        // Between chunks the lock is free: callbacks run, a reset may come in.
        operation.unlock();
        deliver(notes);
        operation.lock();
        // Checked again, as cleanup may have run while the lock was free.
        requireModels();
    }
}

// The callback is copied under the lock and called outside it, so it may call getters or set a new
// callback without a deadlock. The texts of one batch go to the callback read at the start.
void Manager::deliver(const std::vector<std::string>& notes) const {
    if (notes.empty()) return;
    StreamingTranscriptCallback callback;
    {
        std::lock_guard lock(stateMutex_);
        callback = partialCallback_;
    }
    if (!callback) return;
    for (const std::string& text : notes) callback(text);
}

// Runs finishLocked under the operation lock and delivers the collected partials after releasing
// it, so the callback sees them before the caller gets the final text. If finishLocked throws,
// they are dropped.
std::string Manager::finish(std::stop_token stop) {
    std::vector<std::string> notes;
    std::string text;
    {
        std::lock_guard operation(operationMutex_);
        pendingPartials_ = &notes;
        try {
            text = finishLocked(std::move(stop), notes);
        } catch (...) {
            pendingPartials_ = nullptr;
            throw;
        }
        pendingPartials_ = nullptr;
    }
    deliver(notes);
    return text;
}

// Ends the transcript: decodes the padded rest, closes an open rescue span, turns the ids into
// text and clears ids and timings. stop is looked at once here, before the work begins. This
// function does not renew the encoder caches and decoder state; reset does.
std::string Manager::finishLocked(std::stop_token stop, std::vector<std::string>&) {
    if (stop.stop_requested()) throw platform::CancellationError();
    requireModels();
    if (!tokenizer_) throw ASRError::notInitialized();
    const auto chunk = static_cast<std::size_t>(config_.chunkSamples());
    const std::size_t remaining = audioBuffer_.size() - audioBufferOffset_;
    if (remaining > 0) {
        // A full chunk is needed: with 100 samples per chunk and 30 left, 70 zeros are added. The
        // span is made after this, as resize may move the buffer.
        if (chunk > remaining) audioBuffer_.resize(audioBuffer_.size() + (chunk - remaining), 0.0f);
        processChunkWithRescue(std::span<const float>(audioBuffer_.data() + audioBufferOffset_, chunk), std::nullopt);
        audioBuffer_.clear();
        audioBufferOffset_ = 0;
    }
    if (settings_.rescueActive()) {
        if (rescue_.spanOpen) closeRescueSpan();
        publishPartialTranscript(true);
    }
    std::lock_guard lock(stateMutex_);
    const NemotronMultilingualDecoded decoded = tokenizer_->decode(emission_.tokenIds);
    // A language found earlier, or set by the forced prefix, wins over the one decoded here.
    if (!emission_.firstDetectedLanguage) emission_.firstDetectedLanguage = decoded.detectedLanguage;
    lastFinish_ = DecodeStats{static_cast<std::int64_t>(emission_.tokenIds.size()), emission_.firstDetectedLanguage,
                              statistics_.processedChunks};
    // Has to come before the clear below; finishWithTokenTimings returns this copy.
    lastFinishTokenTimings_ = emission_.timings;
    emission_.tokenIds.clear();
    emission_.timings.clear();
    lastDeliveredPartialText_.reset();
    if (vocabularyBias_) vocabularyBias_->reset();
    return appendTerminalPunctuation_ ? applyTerminalPunctuation(decoded.text, lastFinish_.detectedLanguage)
                                      : decoded.text;
}

// finish clears the running timings, so the ones returned come from the copy it leaves behind.
std::pair<std::string, std::vector<TokenTiming>> Manager::finishWithTokenTimings(std::stop_token stop) {
    std::string text = finish(std::move(stop));
    std::lock_guard lock(stateMutex_);
    return {std::move(text), lastFinishTokenTimings_};
}

Manager::DecodeStats Manager::lastDecodeStats() const {
    std::lock_guard lock(stateMutex_);
    return lastFinish_;
}

// Trims ASCII white space, raises the first letter and adds a full stop if no end mark is there: "
// hello " gives "Hello.", and "hello?" gives "Hello?". Text of white space only comes back
// unchanged. Languages starting with zh or ja get the ideographic full stop.
std::string Manager::applyTerminalPunctuation(const std::string& text, const std::optional<std::string>& language) {
    const auto isSpace = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isSpace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && isSpace(static_cast<unsigned char>(text[last - 1]))) --last;
    if (first == last) return text;
    std::string result = text.substr(first, last - first);
    // Only an ASCII first letter changes case; other scripts keep theirs.
    if (result[0] >= 'a' && result[0] <= 'z') result[0] = static_cast<char>(result[0] - 'a' + 'A');
    for (const char* mark : {".", "!", "?", "\u3002", "\uFF01", "\uFF1F", "\u2026"}) {
        if (result.ends_with(mark)) return result;
    }
    const bool cjk = language && (language->starts_with("zh") || language->starts_with("ja"));
    result += cjk ? "\u3002" : ".";
    return result;
}

// --- getters -----------------------------------------------------------------------------

void Manager::setPartialCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(stateMutex_);
    partialCallback_ = std::move(callback);
}

void Manager::setPartialTranscriptCallback(StreamingTranscriptCallback callback) {
    setPartialCallback(std::move(callback));
}

// Decodes all ids anew on each call, holding stateMutex_ meanwhile, so the cost grows with the
// transcript. Without a tokenizer the text is empty. Though const, it may record the detected
// language.
std::string Manager::getPartialTranscript() const {
    std::lock_guard lock(stateMutex_);
    if (!tokenizer_) return {};
    NemotronMultilingualDecoded decoded = tokenizer_->decode(emission_.tokenIds);
    // A tag the decoder saw names the stream's language, also when read here first.
    if (!emission_.firstDetectedLanguage) emission_.firstDetectedLanguage = decoded.detectedLanguage;
    return std::move(decoded.text);
}

std::vector<TokenTiming> Manager::getTokenTimings() const {
    std::lock_guard lock(stateMutex_);
    return emission_.timings;
}

// Start times in whole milliseconds, rounded to the nearest: 1.2346 s gives 1235.
std::vector<std::int64_t> Manager::getTokenTimestampsMs() const {
    std::lock_guard lock(stateMutex_);
    std::vector<std::int64_t> times;
    times.reserve(emission_.timings.size());
    for (const auto& timing : emission_.timings) times.push_back(std::llround(timing.startTime * 1000.0));
    return times;
}

Manager::Statistics Manager::statistics() const {
    std::lock_guard lock(stateMutex_);
    return statistics_;
}

std::int64_t Manager::absoluteFrameBase() const {
    std::lock_guard lock(stateMutex_);
    return stream_.absoluteFrameBase;
}

// Adds up the memory held for audio, tokens, caches and buffers; model weights are not counted.
// Containers count by capacity, not size, since unused room is held too. Taking the operation lock
// means that it waits for a running chunk.
std::int64_t Manager::heldBytes() const {
    std::lock_guard operation(operationMutex_);
    std::lock_guard lock(stateMutex_);
    std::int64_t bytes = static_cast<std::int64_t>(audioBuffer_.capacity() * sizeof(float));
    bytes += static_cast<std::int64_t>(emission_.tokenIds.capacity() * sizeof(std::int64_t));
    bytes += static_cast<std::int64_t>((emission_.timings.capacity() + lastFinishTokenTimings_.capacity()) *
                                       sizeof(TokenTiming));
    for (const Caches* set : {&stream_.caches, &stream_.spare}) {
        bytes += multilingualArrayBytes(set->channel) + multilingualArrayBytes(set->time) +
                 multilingualArrayBytes(set->len);
    }
    // The size is worked out from the model description, and only for a single encoder.
    if (stream_.encoderState) {
        const auto* single = encoder_ ? std::get_if<NemotronMultilingualEncoder::Single>(&encoder_->form()) : nullptr;
        if (single) {
            // Two arrays per state: the live one and the one the next run writes.
            for (const auto& [name, description] : (*single)->modelDescription().stateDescriptionsByName) {
                // Sizes below one count as one: a float32 state of shape 1, 0, 640 counts as 640
                // elements, and two arrays of it make 5120 bytes.
                std::int64_t count = 1;
                for (const std::int64_t d : description.shape) count *= std::max<std::int64_t>(d, 1);
                bytes += 2 * count * static_cast<std::int64_t>(ml::elementSize(description.dataType));
            }
        }
    }
    bytes += multilingualArrayBytes(stream_.melCache) + multilingualArrayBytes(stream_.decoder.h) +
             multilingualArrayBytes(stream_.decoder.c) + multilingualArrayBytes(stream_.prefetchedEncoded) +
             multilingualArrayBytes(stream_.prefetchedEncoderProj) + multilingualArrayBytes(encProjBatchReusable_);
    for (const auto* options : {&encoderOptions_, &steps_.decoderJointNoEncProjOptions, &steps_.decoderJointArgmaxOptions,
                                &steps_.decoderJointOptions, &steps_.decoderOptions, &steps_.jointOptions,
                                &jointNoEncProjBatchedOptions_}) {
        if (!*options) continue;
        for (const auto& [name, array] : (*options)->outputBackings) bytes += multilingualArrayBytes(array);
    }
    for (const auto* buffer : {&steps_.encoderStepBuf, &steps_.encoderProjStepBuf, &steps_.tokenInputBuf,
                               &steps_.tokenLenBuf}) {
        bytes += multilingualArrayBytes(*buffer);
    }
    return bytes;
}

// Sums the run time that the loaded models report. The time is read from the model objects, which
// managers loaded from the same shared set have in common, so it is not a measure of this
// manager's work alone.
std::chrono::nanoseconds Manager::modelRunTime() const {
    std::lock_guard operation(operationMutex_);
    std::vector<const ml::Model*> models;
    if (encoder_) {
        if (const auto* single = std::get_if<NemotronMultilingualEncoder::Single>(&encoder_->form())) {
            models.push_back(single->get());
        } else if (const auto* split = std::get_if<NemotronMultilingualEncoder::Split>(&encoder_->form())) {
            models.insert(models.end(), {(*split)->frontend().get(), (*split)->lowerLayers().get(),
                                         (*split)->upperLayers().get()});
        }
    }
    for (const auto* model : {&steps_.decoder, &steps_.joint, &steps_.decoderJoint, &steps_.decoderJointArgmax,
                              &steps_.decoderJointNoEncProj, &jointNoEncProjBatched_}) {
        // Absent models go in as null and are passed over in the sum.
        models.push_back(model->get());
    }
    std::chrono::nanoseconds total{0};
    for (const ml::Model* model : models) {
        if (model) total += model->runStatistics().time;
    }
    return total;
}

}  // namespace ombrisonic
