/*
 * Transcribes audio in offline batches: samples are cut into overlapping windows, each window goes
 * through mel extraction, the encoder and the decoder, and the window tokens are merged into one
 * sequence that yields text, timings and a confidence. A vocabulary boosting session, when
 * configured, may then rewrite the text. The models have to be loaded first, or transcription
 * throws ASRError::notInitialized. The append calls only collect samples, and finish() transcribes
 * what has been collected. mutex_ guards the models, the sample buffer, the audio converter and
 * the callback; slow steps such as loading, merging and rescoring run outside it on copies or
 * shared pointers.
 */
#include "ombrisonic/asr/unified/UnifiedAsrManager.h"

#include "UnifiedModelLoading.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/ChunkProcessor.h"
#include "ombrisonic/asr/streaming/StreamingAsrUtils.h"
#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "ombrisonic/asr/unified/UnifiedFeatureProviders.h"
#include "ombrisonic/asr/unified/UnifiedMelExtractor.h"
#include "ombrisonic/asr/unified/UnifiedRnntDecoder.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

ml::ModelConfiguration unifiedOfflineDefaultConfiguration() {
    ml::ModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    configuration.computeUnits = ml::ComputeUnits::cpuAndNeuralEngine;
    return configuration;
}

// Replaces each U+2581 word mark with a space and copies other bytes unchanged, so a piece of that
// mark followed by "hello" becomes " hello". The mark spans several bytes, which is why a match
// advances by mark.size() and not by one.
std::string unifiedOfflinePieceText(const std::string& piece) {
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

// Strips spaces and tabs only, so line breaks stay. For all-blank text begin reaches end first and
// the result is empty.
std::string unifiedOfflineTrim(const std::string& text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool unifiedOfflineIsBlankText(const std::string& text) {
    // The parameter is unsigned char because std::isspace is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes. Empty text counts as blank, since all_of over an
    // empty range is true.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

float unifiedOfflineConfidence(const std::string& text, const std::vector<UnifiedAsrManager::Token>& tokens) {
    if (unifiedOfflineIsBlankText(text) || tokens.empty()) return 0.1f;
    double sum = 0;
    for (const auto& token : tokens) sum += token.probability;
    const double mean = sum / static_cast<double>(tokens.size());
    // std::clamp would let NaN through, because every comparison with it is false.
    if (std::isnan(mean)) return 0.1f;
    return static_cast<float>(std::clamp(mean, 0.1, 1.0));
}

}  // namespace

UnifiedAsrManager::UnifiedAsrManager(std::optional<ml::ModelConfiguration> configuration, UnifiedConfig config,
                                     UnifiedEncoderPrecision encoderPrecision)
    : logger_(std::make_unique<AppLogger>("UnifiedOffline")),
      config_(config),
      encoderPrecision_(encoderPrecision),
      layout_{config},
      audioConverter_(std::make_unique<AudioConverter>(std::nullopt, AudioConverter::ResamplerQuality::balanced, false)),
      mlConfiguration_(configuration ? std::move(*configuration) : unifiedOfflineDefaultConfiguration()) {}

UnifiedAsrManager::~UnifiedAsrManager() = default;

std::string UnifiedAsrManager::displayName() const { return config_.family.displayName() + " (offline 15s batch)"; }

ml::ModelConfiguration UnifiedAsrManager::mlConfiguration() const {
    std::lock_guard lock(mutex_);
    return mlConfiguration_;
}

// Takes effect at the next load. Models that are already loaded keep the configuration they were
// created with, and only the encoder uses this one, since the decoder and joint models load with a
// CPU-only configuration.
void UnifiedAsrManager::setMlConfiguration(ml::ModelConfiguration configuration) {
    std::lock_guard lock(mutex_);
    mlConfiguration_ = std::move(configuration);
}

// Takes the lock inside mlConfiguration(), so loadModelsFrom() calls it outside its own locked
// blocks.
ml::ModelConfiguration UnifiedAsrManager::encoderConfiguration() const {
    return unifiedEncoderConfiguration(encoderPrecision_, mlConfiguration());
}

void UnifiedAsrManager::loadModels() { loadModels(std::nullopt); }

// A configuration passed here is stored first, so the encoder load below picks it up and later
// loads reuse it. Without a base folder the default models directory is used.
void UnifiedAsrManager::loadModels(const std::optional<std::filesystem::path>& baseFolder,
                                   const std::optional<ml::ModelConfiguration>& configuration,
                                   const ProgressHandler& progressHandler) {
    if (configuration) setMlConfiguration(*configuration);
    const std::filesystem::path base =
        baseFolder ? *baseFolder : MLModelConfigurationUtils::defaultModelsDirectory(std::nullopt);
    const Repo repo = config_.family.repo();
    const std::filesystem::path modelFolder = base / repo.folderName();
    const std::set<std::string> required{config_.family.offlineEncoderFile(encoderPrecision_),
                                         config_.family.decoderFile(), config_.family.jointDecisionFile(),
                                         std::string(UnifiedModelFamily::vocab)};
    const std::string variant = encoderPrecision_ == UnifiedEncoderPrecision::fp16 ? "offline-fp16" : "offline";
    // The helper receives repo and base while the callback loads from modelFolder, so the folder
    // name computed above has to match the place where the helper puts the files.
    DownloadUtils::loadModelsWithRecovery(repo, base, required, variant, DownloadConfig::defaultConfig(),
                                          progressHandler, [&] { loadModelsFrom(modelFolder); });
}

void UnifiedAsrManager::loadModelsFrom(const std::filesystem::path& modelFolder) {
    const std::string name = config_.family.displayName();
    logger_->info("Loading " + name + " offline CoreML models from " + modelFolder.string() + "...");
    ml::ModelConfiguration cpuOnly;
    cpuOnly.computeUnits = ml::ComputeUnits::cpuOnly;

    // Each model is stored as it loads, outside the lock, so a long load does not stall other calls.
    auto encoder = loadUnifiedEncoder(modelFolder / config_.family.offlineEncoderFile(encoderPrecision_),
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
    // The decoder wrapper is built on the same two model objects stored above, so the run
    // statistics read in modelRunTime() cover its predictions.
    auto rnnt = std::make_unique<UnifiedRnntDecoder>(decoder, joint, config_);
    // The extractor window is a full 15 seconds, 240000 samples at 16 kHz, while the batch layout
    // rounds down to whole frames, 239360 samples at 1280 per frame. A layout window therefore
    // always fits, and the rest is zero padding.
    auto mel = std::make_unique<UnifiedMelExtractor>(config_, 15 * config_.sampleRate);

    // These four are published under one lock after everything above has succeeded. On a first
    // load, runEncoderLocked() keeps throwing until this point because the extractor and decoder
    // are still null.
    std::lock_guard lock(mutex_);
    tokenizer_ = std::move(tokenizer);
    promptIdArray_ = std::move(prompt);
    rnntDecoder_ = std::move(rnnt);
    melExtractor_ = std::move(mel);
    logger_->info(name + " offline models loaded (15 s window, 2 s overlap).");
}

void UnifiedAsrManager::configureVocabularyBoosting(const CustomVocabularyContext& vocabulary,
                                                    const CtcModels& ctcModels,
                                                    const std::optional<VocabularyRescorer::Config>& config,
                                                    VocabularyBoostingSession::Thresholds thresholds) {
    // The session is built before the lock is taken and then swapped in whole. A transcription
    // that already copied the old pointer finishes with the old session.
    auto session = std::make_shared<const VocabularyBoostingSession>(vocabulary, ctcModels, config, thresholds);
    std::lock_guard lock(mutex_);
    vocabularyBoosting_ = std::move(session);
    logger_->info("Vocabulary boosting configured with " + std::to_string(vocabulary.terms().size()) + " terms");
}

// Returns shared ownership, so a caller can keep using the tokenizer after cleanup() has dropped
// the member. Throws when nothing is loaded.
std::shared_ptr<const Tokenizer> UnifiedAsrManager::loadedTokenizer() const {
    std::lock_guard lock(mutex_);
    if (!tokenizer_) throw ASRError::notInitialized();
    return tokenizer_;
}

std::vector<UnifiedAsrManager::Token> UnifiedAsrManager::runEncoder(std::span<const float> samples,
                                                                    std::int64_t start, std::int64_t end) {
    std::lock_guard lock(mutex_);
    return runEncoderLocked(samples, start, end);
}

// Decodes one slice of samples, with mutex_ already held by the caller. The returned frames count
// from the start of the whole audio, not of the slice.
std::vector<UnifiedAsrManager::Token> UnifiedAsrManager::runEncoderLocked(std::span<const float> samples,
                                                                          std::int64_t start, std::int64_t end) {
    if (!melExtractor_ || !encoder_ || !rnntDecoder_) throw ASRError::notInitialized();
    const auto total = static_cast<std::int64_t>(samples.size());
    const std::int64_t windowSamples = melExtractor_->windowSamples();
    // start is limited first because the bounds for end depend on it. An end beyond the window is
    // cut: with start 0 and a 240000-sample window, end 300000 becomes 240000. An end before start
    // gives an empty slice.
    start = std::clamp<std::int64_t>(start, 0, total);
    end = std::clamp<std::int64_t>(end, start, std::min(total, start + windowSamples));
    // The buffer is refilled with zeros on each run, so a short last window is padded and no
    // samples from the previous window remain. The real length goes to extract() separately.
    windowBuffer_.assign(static_cast<std::size_t>(windowSamples), 0.0f);
    std::copy(samples.begin() + start, samples.begin() + end, windowBuffer_.begin());
    const auto features = melExtractor_->extract(windowBuffer_, end - start);

    const UnifiedEncoderFeatureProvider input(features.mel, features.melLength, promptIdArray_);
    const ml::DictionaryFeatureProvider output = encoder_->prediction(input);
    const auto encoded = output.multiArrayValue("encoder");
    const auto encodedLength = output.multiArrayValue("encoder_length");
    // A negative length is a broken run, not an empty window.
    if (!encoded || !encodedLength || encoded->shape().size() != 3 || encodedLength->count() < 1 ||
        encodedLength->value(0) < 0) {
        throw ASRError::processingFailed("Unified encoder failed to produce output");
    }
    // Windows are decoded independently. Without the reset, decoder state from the previous window
    // would carry over into audio that partly repeats it.
    rnntDecoder_->reset();
    // The reported length is capped by the size of the time axis, so decoding cannot read past the
    // array: a length of 190 with 188 frames present gives 188.
    const std::int64_t valid = std::min(static_cast<std::int64_t>(encodedLength->value(0)), encoded->shape()[2]);
    // The last argument shifts frames to the position of the window in the audio. A start of
    // 128000 with 1280 samples per frame gives an offset of 100. The division truncates, so starts
    // should lie on frame boundaries.
    const auto emissions = rnntDecoder_->decode(*encoded, 0, valid, start / config_.frameSamples);
    std::vector<Token> tokens;
    tokens.reserve(emissions.size());
    for (const auto& emission : emissions) tokens.push_back(Token{emission.token, emission.frame, emission.prob, 0});
    return tokens;
}

// Runs the windows in order and merges each into the tokens gathered so far, since neighbouring
// windows both transcribe their overlap. Empty audio yields no windows and so no tokens, but the
// tokenizer must still be loaded.
std::vector<UnifiedAsrManager::Token> UnifiedAsrManager::transcribeLongAudio(std::span<const float> samples) {
    const std::shared_ptr<const Tokenizer> tokenizer = loadedTokenizer();
    ChunkProcessor context;
    context.sampleSource =
        std::make_shared<ArrayAudioSampleSource>(std::vector<float>(samples.begin(), samples.end()));
    context.totalSamples = static_cast<std::int64_t>(samples.size());
    ChunkProcessor::Vocabulary vocabulary;
    for (const auto& [id, piece] : tokenizer->vocabulary()) vocabulary.emplace(static_cast<int>(id), piece);
    const auto punctuationIds = ChunkProcessor::punctuationOnlyTokenIds(vocabulary);
    const auto caseFold = ChunkProcessor::caseFoldedTokenMap(vocabulary);

    const auto total = static_cast<std::int64_t>(samples.size());
    std::vector<WindowToken> merged;
    ChunkProcessor::WindowFrames previous;
    bool first = true;
    for (const std::int64_t start : layout_.windowStarts(total)) {
        const std::int64_t end = std::min(total, start + layout_.batchWindowSamples());
        std::vector<Token> windowTokens;
        {
            // Held for one window only: a reset or cleanup may run between windows.
            std::lock_guard lock(mutex_);
            // The models are checked again for each window, so a cleanup between windows makes the
            // next one throw instead of using released models.
            windowTokens = runEncoderLocked(samples, start, end);
        }
        std::vector<WindowToken> window;
        window.reserve(windowTokens.size());
        for (const auto& token : windowTokens) {
            window.push_back(WindowToken{static_cast<int>(token.tokenId), token.frame, token.probability, 0});
        }
        const ChunkProcessor::WindowFrames frames{start / config_.frameSamples, end / config_.frameSamples};
        // While nothing has been recognised yet, for example after silent opening windows, there
        // is no seam to merge and the window is taken as it is.
        if (first || merged.empty()) {
            merged = std::move(window);
        } else {
            std::optional<ChunkProcessor::SeamFrames> seam;
            // Both windows' frame ranges are passed only when realignment is enabled; previous
            // must therefore still describe the window before this one.
            if (config_.seamTimingRealignment) seam = ChunkProcessor::SeamFrames{previous, frames};
            merged = context.mergeChunkTokens(merged, window, std::nullopt, caseFold, punctuationIds, seam);
        }
        first = false;
        previous = frames;
    }
    // Merging may leave tokens out of time order, and makeTokenTimings() relies on that order. The
    // stable sort keeps tokens on the same frame in their emitted sequence.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const WindowToken& a, const WindowToken& b) { return a.timestamp < b.timestamp; });
    merged = context.removeCaseVariantRepeats(merged, vocabulary);

    std::vector<Token> result;
    result.reserve(merged.size());
    for (const auto& token : merged) result.push_back(Token{token.tokenId, token.timestamp, token.confidence, 0});
    return result;
}

std::string UnifiedAsrManager::plainText(const std::vector<Token>& tokens) const {
    const std::shared_ptr<const Tokenizer> tokenizer = loadedTokenizer();
    std::string text;
    for (const auto& token : tokens) {
        // Ids without a piece are skipped. Pieces are joined directly, as the word marks inside
        // them supply the spaces.
        if (const auto piece = tokenizer->piece(token.tokenId)) text += unifiedOfflinePieceText(*piece);
    }
    return unifiedOfflineTrim(text);
}

// Gives each token one frame of duration from its own frame, then shortens it where the next token
// or the end of the audio comes sooner. Ids missing from the map are dropped, so the result can be
// shorter than tokens.
std::vector<TokenTiming> UnifiedAsrManager::makeTokenTimings(const std::vector<Token>& tokens,
                                                             const std::map<std::int64_t, std::string>& idToToken,
                                                             std::optional<double> audioDuration,
                                                             double frameDuration) {
    std::vector<TokenTiming> timings;
    for (const auto& token : tokens) {
        const auto found = idToToken.find(token.tokenId);
        if (found == idToToken.end()) continue;
        const double start = static_cast<double>(token.frame) * frameDuration;
        // Several tokens may share a frame. At 0.08 s per frame, two tokens on frame 10 both start
        // at 0.80; the first is cut from 0.88 to 0.80 and has zero length. The max keeps an end
        // from falling before its own start.
        if (!timings.empty() && start < timings.back().endTime) {
            timings.back().endTime = std::max(start, timings.back().startTime);
        }
        timings.push_back(TokenTiming{unifiedOfflinePieceText(found->second), token.tokenId, start,
                                      start + frameDuration, token.probability});
    }
    // The last token may overrun the audio: on frame 12 it spans 0.96 to 1.04, and with 1.0 s of
    // audio it ends at 1.0.
    if (audioDuration && !timings.empty() && timings.back().endTime > *audioDuration) {
        timings.back().endTime = std::max(*audioDuration, timings.back().startTime);
    }
    return timings;
}

// Converts samples to seconds: 1280 samples per frame at 16000 Hz make each frame 0.08 s.
std::vector<TokenTiming> UnifiedAsrManager::timingsFor(const std::vector<Token>& tokens, const Tokenizer& tokenizer,
                                                       std::int64_t sampleCount) const {
    const double rate = static_cast<double>(config_.sampleRate);
    return makeTokenTimings(tokens, tokenizer.vocabulary(), static_cast<double>(sampleCount) / rate,
                            static_cast<double>(config_.frameSamples) / rate);
}

// Copies both pointers under one lock and rescores without holding it. Returns nullopt when
// boosting is not configured or the tokenizer is gone, and the caller then keeps the decoded text.
std::optional<VocabularyRescorer::RescoreOutput> UnifiedAsrManager::applyVocabularyRescoring(
    const std::string& text, const std::vector<Token>& tokens, std::span<const float> samples) {
    std::shared_ptr<const VocabularyBoostingSession> boosting;
    std::shared_ptr<const Tokenizer> tokenizer;
    {
        std::lock_guard lock(mutex_);
        boosting = vocabularyBoosting_;
        tokenizer = tokenizer_;
    }
    if (!boosting || !tokenizer) return std::nullopt;
    return boosting->rescore(text, timingsFor(tokens, *tokenizer, static_cast<std::int64_t>(samples.size())),
                             samples);
}

std::string UnifiedAsrManager::transcribe(std::span<const float> samples) {
    const std::vector<Token> tokens = transcribeLongAudio(samples);
    const std::string text = plainText(tokens);
    if (auto output = applyVocabularyRescoring(text, tokens, samples)) return std::move(output->text);
    return text;
}

// The timings come from the decoded tokens and are not rebuilt after rescoring, so the returned
// text can contain words that the timings do not.
UnifiedAsrManager::TranscriptionWithTimings UnifiedAsrManager::transcribeWithTimings(std::span<const float> samples) {
    const std::vector<Token> tokens = transcribeLongAudio(samples);
    std::vector<TokenTiming> timings =
        timingsFor(tokens, *loadedTokenizer(), static_cast<std::int64_t>(samples.size()));
    std::string text = plainText(tokens);
    std::shared_ptr<const VocabularyBoostingSession> boosting;
    {
        std::lock_guard lock(mutex_);
        boosting = vocabularyBoosting_;
    }
    if (boosting) {
        if (auto output = boosting->rescore(text, timings, samples)) text = std::move(output->text);
    }
    return {std::move(text), std::move(timings)};
}

ASRResult UnifiedAsrManager::transcribeDetailed(std::span<const float> samples) {
    const auto startTime = std::chrono::steady_clock::now();
    const std::vector<Token> tokens = transcribeLongAudio(samples);
    // The temporary shared pointer from loadedTokenizer() lives until the end of this statement,
    // which keeps the dereferenced tokenizer valid during the call.
    std::vector<TokenTiming> timings =
        timingsFor(tokens, *loadedTokenizer(), static_cast<std::int64_t>(samples.size()));
    const std::string text = plainText(tokens);
    std::shared_ptr<const VocabularyBoostingSession> boosting;
    {
        std::lock_guard lock(mutex_);
        boosting = vocabularyBoosting_;
    }
    std::optional<VocabularyRescorer::RescoreOutput> output;
    if (boosting) output = boosting->rescore(text, timings, samples);

    ASRResult base;
    base.text = text;
    // Confidence rates the decoded text and tokens, before any vocabulary replacement.
    base.confidence = unifiedOfflineConfidence(text, tokens);
    base.duration = static_cast<double>(samples.size()) / static_cast<double>(config_.sampleRate);
    // Measured after rescoring, so the processing time includes it.
    base.processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    base.tokenTimings = std::move(timings);
    return output ? makeRescoredResult(*output, base) : base;
}

// Keeps the timings, confidence and durations of base and replaces its text. Only replacements
// marked shouldReplace are reported as applied; empty lists become nullopt, so a present list
// always has an entry. A replacement without a word is listed in ctcReplacements but adds no term.
ASRResult UnifiedAsrManager::makeRescoredResult(const VocabularyRescorer::RescoreOutput& output,
                                                const ASRResult& base) {
    std::vector<RescoringResult> applied;
    std::vector<std::string> appliedTerms;
    for (const auto& replacement : output.replacements) {
        if (!replacement.shouldReplace) continue;
        applied.push_back(replacement);
        if (replacement.replacementWord) appliedTerms.push_back(*replacement.replacementWord);
    }
    ASRResult result = base;
    result.text = output.text;
    result.ctcDetectedTerms = output.detectedTerms;
    result.ctcAppliedTerms = appliedTerms.empty() ? std::nullopt : std::optional(std::move(appliedTerms));
    result.ctcReplacements = applied.empty() ? std::nullopt : std::optional(std::move(applied));
    return result;
}

// Converts into a local vector, so audio collected for finish() is untouched. The lock is needed
// because the converter is shared with appendAudio().
std::string UnifiedAsrManager::transcribe(const platform::audio::AudioPCMBuffer& buffer) {
    std::vector<float> samples;
    {
        std::lock_guard lock(mutex_);
        StreamingAsrUtils::appendAudio(buffer, *audioConverter_, samples);
    }
    return transcribe(std::span<const float>(samples));
}

void UnifiedAsrManager::appendAudio(const platform::audio::AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, *audioConverter_, bufferedSamples_);
}

// Samples are stored without conversion, so they must already be at config_.sampleRate; the
// timings are computed with that rate.
void UnifiedAsrManager::appendSamples(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    bufferedSamples_.insert(bufferedSamples_.end(), samples.begin(), samples.end());
}

// Does nothing, because buffered audio is transcribed as a whole in finish().
void UnifiedAsrManager::processBufferedAudio(std::stop_token) {}

// Works on a copy of the buffer and releases the lock, as transcribe() takes it again for each
// window. If transcription throws, the buffer is still intact and finish() can be called again.
std::string UnifiedAsrManager::finish(std::stop_token) {
    std::vector<float> samples;
    {
        std::lock_guard lock(mutex_);
        samples = bufferedSamples_;
    }
    std::string text = transcribe(std::span<const float>(samples));
    StreamingTranscriptCallback callback;
    {
        std::lock_guard lock(mutex_);
        // Only what was transcribed leaves the buffer; audio appended meanwhile stays.
        const auto consumed = std::min(bufferedSamples_.size(), samples.size());
        // The min above keeps this range inside the buffer when reset() has emptied it during
        // transcription.
        bufferedSamples_.erase(bufferedSamples_.begin(), bufferedSamples_.begin() + static_cast<std::ptrdiff_t>(consumed));
        lastTranscript_ = text;
        callback = partialCallback_;
    }
    // Called on the copy with the lock released, so the callback may call back into the manager,
    // for example getPartialTranscript().
    if (callback) callback(text);
    return text;
}

// Drops buffered audio, the last transcript and the decoder state, but leaves the models loaded
// for the next session.
void UnifiedAsrManager::reset() {
    std::lock_guard lock(mutex_);
    bufferedSamples_.clear();
    lastTranscript_.clear();
    if (rnntDecoder_) rnntDecoder_->reset();
}

// reset() runs before the lock below because it takes the lock itself. The boosting session,
// callback and ML configuration are kept, so they apply again after a new load.
void UnifiedAsrManager::cleanup() noexcept {
    try {
        reset();
    } catch (const std::exception&) {
        // The models go anyway; a later load starts a fresh decoder.
    }
    std::lock_guard lock(mutex_);
    encoder_.reset();
    decoder_.reset();
    jointDecision_.reset();
    rnntDecoder_.reset();
    melExtractor_.reset();
    tokenizer_.reset();
    logger_->info("UnifiedAsrManager resources cleaned up");
}

void UnifiedAsrManager::setPartialTranscriptCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

std::string UnifiedAsrManager::getPartialTranscript() const {
    std::lock_guard lock(mutex_);
    return lastTranscript_;
}

// Sums the run time of the models currently held. Null entries are skipped, so the total is zero
// before loading and after cleanup().
std::chrono::nanoseconds UnifiedAsrManager::modelRunTime() const {
    std::lock_guard lock(mutex_);
    std::chrono::nanoseconds total{0};
    for (const auto* model : {&encoder_, &decoder_, &jointDecision_}) {
        if (*model) total += (*model)->runStatistics().time;
    }
    return total;
}

}  // namespace ombrisonic
