/*
 * Speaks queued texts on a worker thread and hands the audio out frame by frame. Texts enter
 * through texts_, run splits them into chunks, and each chunk is generated by one of two routes:
 * on a copied cache, or on a state engine when the setup has state models. Both start a chunk from
 * the voice's cached state and push decoded frames to frames_. makeSession and makeStateSession
 * check the models and fill the Setup before the worker starts, since it begins in the
 * constructor.
 */
#include "ombrisonic/tts/pockettts/PocketTtsSession.h"

#include "ombrisonic/tts/pockettts/PocketTtsInputArrays.h"
#include "ombrisonic/tts/pockettts/PocketTtsKVCache.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include "PocketTtsChunkSteps.h"

#include <fmt/format.h>

#include <cmath>
#include <random>

namespace ombrisonic {

namespace {

const AppLogger& sessionLogger() {
    static const AppLogger logger("PocketTtsSession");
    return logger;
}

// Strips spaces and the control characters from tab to carriage return at both ends: "  hi\n" has
// begin 2 and end 4, giving "hi". Text of nothing but such characters gives an empty string, which
// run skips. Bytes of multi-byte UTF-8 characters are left alone.
std::string sessionTrimmed(const std::string& text) {
    const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// The engine's position as a cache index; never a cast of NaN or a huge value.
std::int64_t sessionStatePosition(float position) {
    const auto index = PocketTtsSynthesizer::cachePositionIndex(position);
    if (!index) throw PocketTTSError::processingFailed("PocketTTS KV cache position counter is not a valid position");
    return *index;
}

}  // namespace

// The worker may enter run before the constructor returns, so setup_ and whatever else run uses
// must be initialised before worker_. rng_ also reads its seed from setup_, after the parameter
// has been moved from.
PocketTtsSession::PocketTtsSession(Setup setup)
    : setup_(std::move(setup)), rng_(setup_.seed), worker_([this](std::stop_token stop) { run(stop); }) {}

// Stops and joins the worker before the members it uses are destroyed.
PocketTtsSession::~PocketTtsSession() { cancel(); }

void PocketTtsSession::enqueue(std::string text) { texts_.send(std::move(text)); }

// Ends the input without requesting a stop: run leaves its loop once receive yields no more text,
// and then closes frames_.
void PocketTtsSession::finish() { texts_.close(); }

void PocketTtsSession::cancel() {
    // The stop is requested before the queue is closed, so a worker woken by the close already
    // sees it.
    worker_.request_stop();
    texts_.close();
    // A thread that joins itself would deadlock, hence the id comparison. The joinable test makes
    // a second cancel harmless, such as the one from the destructor after an explicit call.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

std::optional<PocketTtsSynthesizer::AudioFrame> PocketTtsSession::nextFrame() { return frames_.receive(); }

// Body of the worker thread. An exception must not leave it, as that would terminate the program,
// so it is passed on through frames_.
void PocketTtsSession::run(std::stop_token stop) {
    std::int64_t utterance = 0;
    try {
        while (auto text = texts_.receive()) {
            // Checked after receive because a text may already have been queued when the stop was
            // requested.
            if (stop.stop_requested()) break;
            const auto trimmed = sessionTrimmed(*text);
            if (trimmed.empty()) continue;
            const PocketTtsSynthesizer::FitBudget fit{setup_.constants->tokenizer.get(), setup_.maxTokensPerChunk,
                                                      setup_.voiceCachePosition, false, setup_.language,
                                                      PocketTtsConstants::kvCacheMaxLen};
            // The chunk target is the smaller of the session's capacity and the preferred size, so
            // a voice that takes up much of the cache leads to shorter chunks.
            const auto chunks = PocketTtsSynthesizer::prepareText(
                trimmed, std::min(setup_.maxTokensPerChunk, PocketTtsConstants::preferredTokensPerChunk), false, fit);
            sessionLogger().info(fmt::format("Session enqueued '{}', {} chunk(s)", trimmed, chunks.size()));
            for (std::size_t i = 0; i < chunks.size() && !stop.stop_requested(); ++i) {
                generateChunk(stop, chunks[i], i, chunks.size(), utterance);
            }
            // Blank texts skip this line and use up no number: "A", " ", "B" become utterances 0
            // and 1.
            ++utterance;
        }
        frames_.close();
    } catch (...) {
        // The consumer gets the error through the same queue as the audio. Closing texts_ as well
        // marks the session as finished, since no thread is left to read it.
        frames_.close(std::current_exception());
        texts_.close();  // later texts are never spoken
    }
}

// Generates one chunk on the cache route, or hands over to the state route when state models are
// set. setup_.mimiState and rng_ are not reset here, so they go on from one chunk to the next,
// while the cache is set back to the voice.
void PocketTtsSession::generateChunk(const std::stop_token& stop, const PocketTtsSynthesizer::TextChunk& chunk,
                                     std::size_t index, std::size_t count, std::int64_t utterance) {
    namespace S = PocketTtsSynthesizer;
    if (setup_.stateModels) {
        generateChunkWithState(stop, chunk, index, count, utterance);
        return;
    }
    const auto& loaded = *setup_.loaded;
    const auto& constants = *setup_.constants;
    // Cleaning may leave nothing to encode. The ids are then empty, the text prefill is skipped,
    // and the steps run from the voice alone.
    const auto [text, tailFrames] = S::cleanText(chunk.text, chunk.isMidSentence, setup_.language);
    sessionLogger().info(fmt::format("Session chunk {}: '{}'", index, text));
    const auto ids = text.empty() ? std::vector<int>{} : constants.tokenizer->encode(text);
    const auto rows = S::embedTokens(ids, constants);
    // The voice is copied into the session's own cache sets, never handed out.
    S::assignKVCacheState(chunkCache_, setup_.voiceKVSnapshot);
    auto& cache = chunkCache_;
    if (!ids.empty()) {
        // The voice is already in the copied cache: only the text is fed here.
        const S::PrefillModels models{loaded.condStepModel.get(), &*loaded.condLayerKeys,
                                      loaded.condPrefillModel.get(),
                                      loaded.condPrefillLayerKeys ? &*loaded.condPrefillLayerKeys : nullptr,
                                      setup_.useCondPrefill};
        S::runCondRows(rows, ids.size(), cache, models);
    }
    // The frame limit is estimated from the chunk's own text, not from the cleaned text that is
    // encoded.
    const S::ChunkStepInputs inputs{&loaded, &constants, setup_.bosEmb, setup_.temperature,
                                    S::estimatedMaxFrames(chunk.text), tailFrames};
    S::runChunkSteps(
        stop, inputs, cache, setup_.mimiState, rng_,
        [&](std::vector<float> samples, std::int64_t step) {
            frames_.send(S::AudioFrame{std::move(samples), step, static_cast<std::int64_t>(index),
                                       static_cast<std::int64_t>(count), utterance});
        },
        [&](std::int64_t step) { sessionLogger().info(fmt::format("Session chunk {} EOS at step {}", index, step)); });
}

// Counterpart of generateChunk that keeps the attention cache inside the engine, so the voice
// comes back through restore and not through a copied cache set.
void PocketTtsSession::generateChunkWithState(const std::stop_token& stop,
                                              const PocketTtsSynthesizer::TextChunk& chunk, std::size_t index,
                                              std::size_t count, std::int64_t utterance) {
    namespace S = PocketTtsSynthesizer;
    auto& engine = stateEngine();
    // Must precede restore and prefill below: the first call may reset the engine and run the
    // voice prompt through it to make the snapshot.
    const auto& voice = stateVoiceSnapshot(engine);
    const auto& constants = *setup_.constants;
    const auto& mimiKeys = *setup_.loaded->mimiDecoderKeysCache;
    const auto [text, tailFrames] = S::cleanText(chunk.text, chunk.isMidSentence, setup_.language);
    sessionLogger().info(fmt::format("Session chunk {} (state): '{}'", index, text));
    const auto ids = text.empty() ? std::vector<int>{} : constants.tokenizer->encode(text);
    const auto rows = S::embedTokens(ids, constants);
    // Every chunk starts from the voice, never from the previous chunk.
    engine.restore(voice);
    engine.prefill(rows, static_cast<std::int64_t>(ids.size()));
    // Read after the text prefill, because the step loop starts from the position where the
    // conditioning ends.
    const auto conditioned = sessionStatePosition(engine.position());
    sessionLogger().info(fmt::format("State KV prefilled to position {}", conditioned));
    // Input of the next step: the begin-of-sequence embedding at first, then the latent of the
    // frame before it.
    std::vector<float> sequence = constants.bosEmbedding;
    S::runStepLoop(
        stop, conditioned, S::estimatedMaxFrames(chunk.text), tailFrames,
        [&] {
            // Fresh noise is drawn for every step from the session's generator, so a fixed seed
            // gives the same sequence of draws.
            std::vector<float> noise(static_cast<std::size_t>(PocketTtsConstants::latentDim));
            for (auto& value : noise) value = rng_.gaussian(setup_.temperature);
            auto [latent, logit] = engine.generate(sequence, noise);
            // The logit is returned at once and the latent behind a callable, which lets the step
            // loop look at the end signal before it asks for the latent.
            return S::ChunkStep{logit, [latent = std::move(latent)] { return latent; }};
        },
        [&](std::vector<float> latent, std::int64_t step) {
            frames_.send(S::AudioFrame{S::runMimiDecoder(latent, setup_.mimiState, *setup_.loaded->mimiDecoderModel,
                                                         mimiKeys.audioOutput, mimiKeys.stateMapping),
                                       step, static_cast<std::int64_t>(index), static_cast<std::int64_t>(count),
                                       utterance});
            // Moved only after the decoder has read it; the other order would decode an empty
            // vector.
            sequence = std::move(latent);
        },
        [&](std::int64_t step) {
            sessionLogger().info(fmt::format("Session chunk {} (state) EOS at step {}", index, step));
        });
}

// Builds the engine at the first chunk and keeps it for later ones. In this file it is reached
// only from the worker, so it takes no lock.
PocketTtsStateEngine& PocketTtsSession::stateEngine() {
    if (!stateEngine_) {
        if (!setup_.stateModels) {
            throw PocketTTSError::processingFailed("PocketTTS state session missing multifunction models");
        }
        stateEngine_ = std::make_unique<PocketTtsStateEngine>(*setup_.stateModels, transformerLayers(setup_.language));
    }
    return *stateEngine_;
}

// Makes the engine state that holds just the voice, once per session, and returns the stored one
// afterwards. A ready cache snapshot is converted, an empty prompt gives a freshly reset engine,
// and a raw prompt is run through the engine. Errors thrown here reach the consumer through run.
const PocketTtsStateEngine::Fp16Snapshot& PocketTtsSession::stateVoiceSnapshot(PocketTtsStateEngine& engine) {
    if (stateVoiceSnapshot_) return *stateVoiceSnapshot_;
    if (!setup_.stateVoiceData) throw PocketTTSError::processingFailed("PocketTTS state session missing voice data");
    const auto& voice = *setup_.stateVoiceData;
    if (voice.cacheSnapshot) {
        stateVoiceSnapshot_ = PocketTtsStateEngine::makeFp16Snapshot(
            voice.cacheSnapshot->layers, voice.cacheSnapshot->cacheSeqLen, transformerLayers(setup_.language));
    } else if (voice.promptLength < 1) {
        engine.reset();
        stateVoiceSnapshot_ = engine.snapshot();
    } else {
        const auto& bos = setup_.constants->bosBeforeVoice;
        if (!bos) {
            throw PocketTTSError::processingFailed(
                "PocketTTS cloned-voice prefill requires bos_before_voice constant. Re-download the language pack "
                "(Ombrisonic #592 fix).");
        }
        constexpr auto width = static_cast<std::uint64_t>(PocketTtsConstants::embeddingDim);
        // A prompt shorter than it claims is refused before anything is read.
        if (static_cast<std::uint64_t>(voice.promptLength) > voice.audioPrompt.size() / width) {
            throw PocketTTSError::processingFailed("PocketTTS voice prompt holds fewer than " +
                                                   std::to_string(voice.promptLength) + " rows of 1024 values");
        }
        std::vector<float> conditioning(*bos);
        // Fixes the begin-of-voice part at exactly one row, cutting or zero-filling as needed, so
        // the prompt rows after it stay aligned.
        conditioning.resize(width);
        conditioning.insert(conditioning.end(), voice.audioPrompt.begin(),
                            voice.audioPrompt.begin() + static_cast<std::ptrdiff_t>(voice.promptLength * 1024));
        engine.reset();
        // One more than the prompt because of the begin-of-voice row: 125 prompt rows make 126
        // rows in all.
        engine.prefill(conditioning, voice.promptLength + 1);
        stateVoiceSnapshot_ = engine.snapshot();
    }
    sessionLogger().info(fmt::format("Session state voice snapshot ready at position {}",
                                     sessionStatePosition(stateVoiceSnapshot_->position)));
    return *stateVoiceSnapshot_;
}

namespace PocketTtsSynthesizer {

namespace {

// A given seed is used unchanged, including 0, so a run can be repeated. Otherwise one random draw
// fills the upper 32 bits and a second the lower ones.
std::uint64_t sessionSeed(std::optional<std::uint64_t> seed) {
    if (seed) return *seed;
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Works for pointers and optionals alike, as it needs nothing but a test for emptiness. It returns
// the same reference, so a check and an assignment fit on one line.
template <typename T>
const T& sessionRequire(const T& value, const char* message) {
    if (!value) throw PocketTTSError::modelNotFound(message);
    return value;
}

}  // namespace

// Prepares a session for the cache route, or passes the work on for the aneState placement. The
// voice prefill runs here, on the caller's thread, so its errors are thrown from this call and not
// through the frame queue.
std::unique_ptr<PocketTtsSession> makeSession(PocketTtsModelStore& store, const PocketTtsVoiceData& voice,
                                              std::optional<float> temperature, std::optional<std::uint64_t> seed,
                                              PocketTtsLanguage language) {
    if (store.placement() == PocketTtsModelPlacement::aneState) {
        return makeStateSession(store, voice, temperature, seed, language, PocketTtsConstants::maxTokensPerChunk);
    }
    PocketTtsSession::Setup setup;
    setup.loaded = store.loaded();
    const auto& loaded = *setup.loaded;
    setup.constants = sessionRequire(loaded.constantsBundle, "PocketTTS constants not loaded");
    // These checks come before the keys and paths are dereferenced below; a missing part is
    // reported by name.
    sessionRequire(loaded.condStepModel, "PocketTTS cond_step model not loaded");
    sessionRequire(loaded.flowlmStepModel, "PocketTTS flowlm_step model not loaded");
    sessionRequire(loaded.flowDecoderModel, "PocketTTS flow_decoder model not loaded");
    sessionRequire(loaded.mimiDecoderModel, "PocketTTS mimi_decoder model not loaded");
    sessionRequire(loaded.condLayerKeys, "PocketTTS cond_step layer keys not discovered");
    // The prefill model is optional, but it counts only together with its layer keys. Without
    // both, useCondPrefill is false and the session is still created.
    setup.useCondPrefill = loaded.condPrefillModel && loaded.condPrefillLayerKeys;
    sessionRequire(loaded.flowlmLayerKeys, "PocketTTS flowlm_step layer keys not discovered");
    sessionRequire(loaded.mimiDecoderKeysCache, "PocketTTS mimi_decoder keys not discovered");
    sessionRequire(loaded.languageRootDirectory, "PocketTTS repository not loaded");
    setup.mimiState = loadMimiState(*loaded.languageRootDirectory, loaded.mimiDecoderKeysCache->stateShapes);
    setup.bosEmb = makeBosEmbeddingArray(setup.constants->bosEmbedding);
    setup.seed = sessionSeed(seed);
    setup.temperature = temperature.value_or(defaultTemperature(language));
    setup.language = language;
    const PrefillModels models{loaded.condStepModel.get(), &*loaded.condLayerKeys, loaded.condPrefillModel.get(),
                               loaded.condPrefillLayerKeys ? &*loaded.condPrefillLayerKeys : nullptr,
                               setup.useCondPrefill};
    // The voice alone: restored, empty, or the begin-of-voice row and the prompt.
    setup.voiceKVSnapshot = prefillKVCache(voice, {}, 0, setup.constants->bosBeforeVoice, models);
    setup.voiceCachePosition = kvCachePosition(setup.voiceKVSnapshot.positions);
    sessionLogger().info("Session voice prefill at position " + std::to_string(setup.voiceCachePosition));
    // Needs the voice position from the line above, since voice and chunk share the same cache
    // length.
    setup.maxTokensPerChunk = checkChunkCapacity(PocketTtsConstants::maxTokensPerChunk, setup.voiceCachePosition,
                                                 PocketTtsConstants::kvCacheMaxLen);
    return std::make_unique<PocketTtsSession>(std::move(setup));
}

// Requires fewer models than makeSession, because the state models take the place of the separate
// step models. The voice is not run through the engine here; that waits for the first chunk on the
// worker.
std::unique_ptr<PocketTtsSession> makeStateSession(PocketTtsModelStore& store, const PocketTtsVoiceData& voice,
                                                   std::optional<float> temperature,
                                                   std::optional<std::uint64_t> seed, PocketTtsLanguage language,
                                                   std::int64_t maxTokensPerChunk) {
    PocketTtsSession::Setup setup;
    setup.loaded = store.loaded();
    const auto& loaded = *setup.loaded;
    setup.constants = sessionRequire(loaded.constantsBundle, "PocketTTS constants not loaded");
    setup.stateModels = sessionRequire(loaded.stateModels, "PocketTTS state models not loaded");
    sessionRequire(loaded.mimiDecoderModel, "PocketTTS mimi_decoder model not loaded");
    sessionRequire(loaded.mimiDecoderKeysCache, "PocketTTS mimi_decoder keys not discovered");
    sessionRequire(loaded.languageRootDirectory, "PocketTTS repository not loaded");
    setup.mimiState = loadMimiState(*loaded.languageRootDirectory, loaded.mimiDecoderKeysCache->stateShapes);
    setup.bosEmb = makeBosEmbeddingArray(setup.constants->bosEmbedding);
    setup.seed = sessionSeed(seed);
    setup.temperature = temperature.value_or(defaultTemperature(language));
    setup.language = language;
    // Taken from the voice data alone, as no engine exists yet that could be asked for its
    // position.
    setup.voiceCachePosition = voiceCachePosition(voice);
    setup.maxTokensPerChunk =
        checkChunkCapacity(maxTokensPerChunk, setup.voiceCachePosition, PocketTtsConstants::kvCacheMaxLen);
    // The session gets its own copy, so the caller's voice may go away before the worker first
    // needs it.
    setup.stateVoiceData = std::make_shared<const PocketTtsVoiceData>(voice);
    return std::make_unique<PocketTtsSession>(std::move(setup));
}

}  // namespace PocketTtsSynthesizer

}  // namespace ombrisonic
