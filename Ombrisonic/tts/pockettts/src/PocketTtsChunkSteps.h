#pragma once
// The step loop one text chunk runs after its conditioning, shared by the
// streaming generator and the session: flow step, end of speech, flow
// decoding, Mimi decoding, one frame per step, and the cache-exhaustion rule.

#include "ombrisonic/tts/pockettts/PocketTtsGeneration.h"
#include "ombrisonic/tts/pockettts/PocketTtsModelStore.h"

#include <functional>
#include <stop_token>
#include <vector>

namespace ombrisonic::PocketTtsSynthesizer {

struct ChunkStepInputs {
    const PocketTtsModelStore::Loaded* loaded = nullptr;  // models and keys, all present
    const PocketTtsConstantsBundle* constants = nullptr;
    ArrayRef bosEmb;
    float temperature = 0;
    std::int64_t frameEstimate = 0;  // estimatedMaxFrames of the chunk
    std::int64_t tailFrames = 0;     // from cleanText; 2 more are added
};

// One generation step: its end-of-speech logit and, when the frame is kept,
// how to get its latent.
struct ChunkStep {
    float logit = 0;
    std::function<std::vector<float>()> latent;
};

// The loop both pipelines share. Steps run while s < min(room, estimate) and
// stop is not requested; from the first logit above the threshold (step e)
// steps from e + tail + 2 on are dropped undecoded. decode gets (latent, step).
// Throws the exhaustion error when the cache room, not the estimate, ended
// the chunk before its tail.
void runStepLoop(const std::stop_token& stop, std::int64_t conditioned, std::int64_t frameEstimate,
                 std::int64_t tailFrames, const std::function<ChunkStep()>& step,
                 const std::function<void(std::vector<float>, std::int64_t)>& decode,
                 const std::function<void(std::int64_t)>& onEndOfSpeech);

// Runs until the estimate, the cache room or the end-of-speech tail stops
// it, or stop is requested. emit gets (samples, step); onEndOfSpeech the step.
void runChunkSteps(const std::stop_token& stop, const ChunkStepInputs& inputs, KVCacheState& cache,
                   MimiState& mimiState, SeededRNG& rng,
                   const std::function<void(std::vector<float>, std::int64_t)>& emit,
                   const std::function<void(std::int64_t)>& onEndOfSpeech);

}  // namespace ombrisonic::PocketTtsSynthesizer
