/*
 * Turns text into audio frames on a worker thread and passes them to the caller through a channel.
 * synthesizeStreaming first works out how many tokens fit beside the voice, then either lets a
 * session do the whole job or prepares a StreamingGenerator and moves it into the worker.
 * FrameStream keeps the reading side and the thread, so its lifetime bounds the work. synthesize
 * sits on top: it drains such a stream, optionally post-processes the samples and encodes them.
 * The overloads with a voice name look the voice up and forward.
 */
#include "ombrisonic/tts/pockettts/PocketTtsSynthesis.h"

#include "ombrisonic/foundation/AudioWAV.h"
#include "ombrisonic/tts/frontend/AudioPostProcessor.h"
#include "ombrisonic/tts/pockettts/PocketTtsGeneration.h"
#include "ombrisonic/tts/pockettts/PocketTtsInputArrays.h"
#include "ombrisonic/tts/pockettts/PocketTtsSession.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include "PocketTtsChunkSteps.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <random>

namespace ombrisonic::PocketTtsSynthesizer {

namespace {

const AppLogger& synthesisLogger() {
    static const AppLogger logger("PocketTtsSynthesizer");
    return logger;
}

// Works for pointers and optionals alike: what tests false raises modelNotFound. The result refers
// to the argument itself, so that must stay alive.
template <typename T>
const T& synthesisRequire(const T& value, const char* message) {
    if (!value) throw PocketTTSError::modelNotFound(message);
    return value;
}

// One streaming request: its chunks, models and the Mimi state and noise
// that run on across chunks. The voice is conditioned once and copied into
// the generator's own two cache sets per chunk. Touched only by its
// generation thread.
class StreamingGenerator {
public:
    std::shared_ptr<const PocketTtsModelStore::Loaded> loaded;  // keeps the models alive
    std::shared_ptr<const PocketTtsConstantsBundle> constants;
    PocketTtsVoiceData voiceData;
    std::vector<TextChunk> chunks;
    bool useCondPrefill = false;
    MimiState mimiState;
    ArrayRef bosEmb;
    SeededRNG rng{0};
    float temperature = 0;
    PocketTtsLanguage language = PocketTtsLanguage::english;
    std::optional<KVCacheState> voiceCache;  // the voice alone, made on the first chunk
    KVCacheState cache;                      // the live and spare sets every chunk runs in

    // A stop request between chunks still closes the channel in the normal way. Exceptions are
    // handed to the channel, because one that left the thread function would end the process
    // through std::terminate.
    void run(std::stop_token stop, platform::Channel<AudioFrame>& frames) {
        try {
            for (std::size_t i = 0; i < chunks.size() && !stop.stop_requested(); ++i) runChunk(stop, frames, i);
            frames.close();
        } catch (...) {
            frames.close(std::current_exception());
        }
    }

private:
    void runChunk(const std::stop_token& stop, platform::Channel<AudioFrame>& frames, std::size_t index) {
        const auto& chunk = chunks[index];
        const auto count = static_cast<std::int64_t>(chunks.size());
        // The chunk is cleaned here rather than in prepareText, so its mid-sentence flag decides
        // about the capital, the full stop and the tail length.
        const auto [text, tailFrames] = cleanText(chunk.text, chunk.isMidSentence, language);
        synthesisLogger().info(fmt::format("Stream chunk {}/{}: '{}'", index + 1, count, text));
        // An empty text skips the tokenizer and later runCondRows, but the step loop still runs.
        const auto ids = text.empty() ? std::vector<int>{} : constants->tokenizer->encode(text);
        const auto rows = embedTokens(ids, *constants);
        // These are borrowed pointers into loaded, which outlives the call. condLayerKeys is
        // dereferenced untested because synthesizeStreaming has already required it; the prefill
        // keys are optional and become null.
        const PrefillModels models{loaded->condStepModel.get(), &*loaded->condLayerKeys,
                                   loaded->condPrefillModel.get(),
                                   loaded->condPrefillLayerKeys ? &*loaded->condPrefillLayerKeys : nullptr,
                                   useCondPrefill};
        // Prefilled with the voice and no text, once per request, on the worker thread so the
        // caller doesn't wait for it.
        if (!voiceCache) voiceCache = prefillKVCache(voiceData, {}, 0, constants->bosBeforeVoice, models);
        // Every chunk starts again from the voice alone, without the text of the chunk before.
        // This has to come before runCondRows, which works on cache with the new rows.
        assignKVCacheState(cache, *voiceCache);
        if (!ids.empty()) runCondRows(rows, ids.size(), cache, models);
        const ChunkStepInputs inputs{loaded.get(), constants.get(), bosEmb, temperature, estimatedMaxFrames(text),
                                     tailFrames};
        runChunkSteps(
            stop, inputs, cache, mimiState, rng,
            [&](std::vector<float> samples, std::int64_t step) {
                frames.send(AudioFrame{std::move(samples), step, static_cast<std::int64_t>(index), count, std::nullopt});
            },
            [&](std::int64_t step) {
                synthesisLogger().info(fmt::format("Stream chunk {} EOS at step {}", index + 1, step));
            });
    }
};

std::uint64_t synthesisRandomSeed() {
    // Each draw gives 32 bits, so two are joined to fill the 64-bit seed.
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

FrameStream::FrameStream(std::shared_ptr<platform::Channel<AudioFrame>> frames, std::jthread worker)
    : frames_(std::move(frames)), worker_(std::move(worker)) {}

// Destroying the stream blocks until the worker has ended.
FrameStream::~FrameStream() { cancel(); }

std::optional<AudioFrame> FrameStream::next() { return frames_->receive(); }

void FrameStream::cancel() {
    // After the first join the thread is no longer joinable, so a repeated call does nothing. The
    // stop request must come before the join, or the join would wait for the whole text.
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

// Set-up runs on the caller's thread, so a bad limit or a missing model throws from this call.
// Errors during generation come later, through the channel.
std::unique_ptr<FrameStream> synthesizeStreaming(PocketTtsModelStore& store, const std::string& text,
                                                 const PocketTtsVoiceData& voice, std::optional<float> temperature,
                                                 std::optional<std::uint64_t> seed, std::int64_t maxTokensPerChunk,
                                                 PocketTtsLanguage language) {
    synthesisLogger().info("PocketTTS streaming synthesis with custom voice: '" + text + "'");
    const auto position = voiceCachePosition(voice);
    // With a capacity of 512 and a voice at position 126, 385 positions are left, so a limit of 50
    // stays 50 and a limit of 400 becomes 385.
    const auto budget = checkChunkCapacity(maxTokensPerChunk, position, PocketTtsConstants::kvCacheMaxLen);
    if (store.placement() == PocketTtsModelPlacement::aneState) {
        // The session splits and speaks the whole text by itself.
        std::shared_ptr<PocketTtsSession> session =
            makeStateSession(store, voice, temperature, seed, language, maxTokensPerChunk);
        session->enqueue(text);
        session->finish();
        auto frames = std::make_shared<platform::Channel<AudioFrame>>();
        // The captured shared pointers keep session and channel alive after this function returns.
        std::jthread worker([session, frames](std::stop_token stop) {
            // The worker may be waiting inside nextFrame and can't look at the token then. The
            // callback runs cancel on the thread that requests the stop, or at once if the stop
            // came first.
            const std::stop_callback stopSession(stop, [&session] { session->cancel(); });
            try {
                while (auto frame = session->nextFrame()) frames->send(std::move(*frame));
                frames->close();
            } catch (...) {
                frames->close(std::current_exception());
            }
        });
        return std::make_unique<FrameStream>(std::move(frames), std::move(worker));
    }
    auto generator = std::make_unique<StreamingGenerator>();
    generator->loaded = store.loaded();
    const auto& loaded = *generator->loaded;
    generator->constants = synthesisRequire(loaded.constantsBundle, "PocketTTS constants not loaded");
    const FitBudget fit{generator->constants->tokenizer.get(), budget, position, false, language,
                        PocketTtsConstants::kvCacheMaxLen};
    generator->chunks =
        prepareText(text, std::min(budget, PocketTtsConstants::preferredTokensPerChunk), false, fit);
    synthesisRequire(loaded.condStepModel, "PocketTTS cond_step model not loaded");
    synthesisRequire(loaded.flowlmStepModel, "PocketTTS flowlm_step model not loaded");
    synthesisRequire(loaded.flowDecoderModel, "PocketTTS flow_decoder model not loaded");
    synthesisRequire(loaded.mimiDecoderModel, "PocketTTS mimi_decoder model not loaded");
    synthesisRequire(loaded.condLayerKeys, "PocketTTS cond_step layer keys not discovered");
    // The prefill model is used only together with its keys; if either is absent, the flag stays
    // false and nothing throws.
    generator->useCondPrefill = loaded.condPrefillModel && loaded.condPrefillLayerKeys;
    synthesisRequire(loaded.flowlmLayerKeys, "PocketTTS flowlm_step layer keys not discovered");
    synthesisRequire(loaded.mimiDecoderKeysCache, "PocketTTS mimi_decoder keys not discovered");
    synthesisRequire(loaded.languageRootDirectory, "PocketTTS repository not loaded");
    generator->mimiState = loadMimiState(*loaded.languageRootDirectory, loaded.mimiDecoderKeysCache->stateShapes);
    generator->bosEmb = makeBosEmbeddingArray(generator->constants->bosEmbedding);
    generator->rng = SeededRNG(seed ? *seed : synthesisRandomSeed());
    // A copy, since the worker may run on after the caller's voice is gone.
    generator->voiceData = voice;
    generator->temperature = temperature.value_or(defaultTemperature(language));
    generator->language = language;

    auto frames = std::make_shared<platform::Channel<AudioFrame>>();
    // Moving the generator in leaves the worker as its only owner, so all fields must be set
    // before this point.
    std::jthread worker([generator = std::move(generator), frames](std::stop_token stop) {
        generator->run(stop, *frames);
    });
    return std::make_unique<FrameStream>(std::move(frames), std::move(worker));
}

std::unique_ptr<FrameStream> synthesizeStreaming(PocketTtsModelStore& store, const std::string& text,
                                                 const std::string& voiceName, std::optional<float> temperature,
                                                 std::optional<std::uint64_t> seed, std::int64_t maxTokensPerChunk,
                                                 PocketTtsLanguage language) {
    const auto voice = store.voiceData(voiceName);
    return synthesizeStreaming(store, text, *voice, temperature.value_or(defaultTemperature(language)), seed,
                               maxTokensPerChunk, language);
}

SynthesisResult synthesize(PocketTtsModelStore& store, const std::string& text, const PocketTtsVoiceData& voice,
                           std::optional<float> temperature, std::optional<std::uint64_t> seed, bool deEss,
                           std::int64_t maxTokensPerChunk, PocketTtsLanguage language) {
    synthesisLogger().info("PocketTTS synthesizing with custom voice: '" + text + "'");
    const auto start = std::chrono::steady_clock::now();
    auto stream = synthesizeStreaming(store, text, voice, temperature.value_or(defaultTemperature(language)), seed,
                                      maxTokensPerChunk, language);
    SynthesisResult result;
    while (auto frame = stream->next()) {
        result.samples.insert(result.samples.end(), frame->samples.begin(), frame->samples.end());
        ++result.frameCount;
    }
    // Covers set-up and generation but not the post-processing and encoding below.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    synthesisLogger().info(fmt::format("Generated {} frames in {:.2f}s", result.frameCount, seconds));
    // Works in place and before encoding, so result.samples and result.audio come from the same
    // signal.
    if (deEss) {
        AudioPostProcessor::applyTtsPostProcessing(result.samples, static_cast<float>(PocketTtsConstants::audioSampleRate),
                                                   -3.0f, false);
    }
    result.audio = AudioWAV::data(result.samples, static_cast<double>(PocketTtsConstants::audioSampleRate), true);
    synthesisLogger().info(fmt::format("Audio duration: {:.2f}s", static_cast<double>(result.samples.size()) /
                                                                      static_cast<double>(PocketTtsConstants::audioSampleRate)));
    return result;
}

SynthesisResult synthesize(PocketTtsModelStore& store, const std::string& text, const std::string& voiceName,
                           std::optional<float> temperature, std::optional<std::uint64_t> seed, bool deEss,
                           std::int64_t maxTokensPerChunk, PocketTtsLanguage language) {
    const auto voice = store.voiceData(voiceName);
    return synthesize(store, text, *voice, temperature.value_or(defaultTemperature(language)), seed, deEss,
                      maxTokensPerChunk, language);
}

}  // namespace ombrisonic::PocketTtsSynthesizer
