#pragma once
// A long-lived PocketTTS speaker: texts go in over time, one continuous
// stream of frames comes out. The voice is conditioned once; each chunk
// starts from a copy of that cache, while the Mimi state and the noise run
// on across chunks and texts. enqueue and finish never block; cancel (or
// destroying the session) stops before the next text, chunk or step and
// joins. Thread-safe; one frame reader.

#include "ombrisonic/tts/pockettts/PocketTtsModelStore.h"
#include "ombrisonic/tts/pockettts/PocketTtsSynthesis.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace ombrisonic {

class PocketTtsSession {
public:
    // What the factory prepares.
    struct Setup {
        std::shared_ptr<const PocketTtsModelStore::Loaded> loaded;
        std::shared_ptr<const PocketTtsConstantsBundle> constants;
        bool useCondPrefill = false;
        PocketTtsSynthesizer::KVCacheState voiceKVSnapshot;
        PocketTtsSynthesizer::ArrayRef bosEmb;
        float temperature = 0;
        PocketTtsLanguage language = PocketTtsLanguage::english;
        std::int64_t maxTokensPerChunk = 0;
        std::int64_t voiceCachePosition = 0;
        PocketTtsSynthesizer::MimiState mimiState;
        std::uint64_t seed = 0;
        // The stateful placement: its models and the voice it conditions on
        // first use (the external-cache fields then stay empty).
        std::optional<PocketTtsStateModels> stateModels;
        std::shared_ptr<const PocketTtsVoiceData> stateVoiceData;
    };

    explicit PocketTtsSession(Setup setup);
    ~PocketTtsSession();
    PocketTtsSession(const PocketTtsSession&) = delete;
    PocketTtsSession& operator=(const PocketTtsSession&) = delete;

    void enqueue(std::string text);
    // Speaks what is queued, then ends the frames.
    void finish();
    void cancel();
    // The next frame (utteranceIndex set); nothing at the end; the error that
    // stopped generation rethrown.
    std::optional<PocketTtsSynthesizer::AudioFrame> nextFrame();

private:
    void run(std::stop_token stop);
    void generateChunk(const std::stop_token& stop, const PocketTtsSynthesizer::TextChunk& chunk, std::size_t index,
                       std::size_t count, std::int64_t utterance);
    void generateChunkWithState(const std::stop_token& stop, const PocketTtsSynthesizer::TextChunk& chunk,
                                std::size_t index, std::size_t count, std::int64_t utterance);
    PocketTtsStateEngine& stateEngine();
    const PocketTtsStateEngine::Fp16Snapshot& stateVoiceSnapshot(PocketTtsStateEngine& engine);

    Setup setup_;  // touched only by the generation thread after start
    SeededRNG rng_;
    // The two cache sets every chunk runs in (live and spare); generation thread only.
    PocketTtsSynthesizer::KVCacheState chunkCache_;
    // Made on the first chunk that needs them; used by the generation thread only.
    std::unique_ptr<PocketTtsStateEngine> stateEngine_;
    std::optional<PocketTtsStateEngine::Fp16Snapshot> stateVoiceSnapshot_;
    platform::Channel<std::string> texts_;
    platform::Channel<PocketTtsSynthesizer::AudioFrame> frames_;
    std::jthread worker_;  // last: joins before the fields it uses go
};

namespace PocketTtsSynthesizer {

// Checks the loaded models and keys, conditions the voice once and starts a
// session. Throws PocketTTSError.
std::unique_ptr<PocketTtsSession> makeSession(PocketTtsModelStore& store, const PocketTtsVoiceData& voice,
                                              std::optional<float> temperature, std::optional<std::uint64_t> seed,
                                              PocketTtsLanguage language);
// The session of the stateful placement: the voice is conditioned on its
// first chunk. Throws PocketTTSError.
std::unique_ptr<PocketTtsSession> makeStateSession(PocketTtsModelStore& store, const PocketTtsVoiceData& voice,
                                                   std::optional<float> temperature,
                                                   std::optional<std::uint64_t> seed, PocketTtsLanguage language,
                                                   std::int64_t maxTokensPerChunk);

}  // namespace PocketTtsSynthesizer

}  // namespace ombrisonic
