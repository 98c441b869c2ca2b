/*
 * Turns a conditioned cache into audio, frame by frame. runChunkSteps wraps the model calls as
 * callbacks, and runStepLoop decides how long they go on without knowing the models. Each decoded
 * latent becomes the input sequence of the next step, so the steps cannot be reordered or
 * overlapped.
 */
#include "PocketTtsChunkSteps.h"

#include "ombrisonic/tts/pockettts/PocketTtsInputArrays.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include <algorithm>
#include <optional>

namespace ombrisonic::PocketTtsSynthesizer {

void runStepLoop(const std::stop_token& stop, std::int64_t conditioned, std::int64_t frameEstimate,
                 std::int64_t tailFrames, const std::function<ChunkStep()>& step,
                 const std::function<void(std::vector<float>, std::int64_t)>& decode,
                 const std::function<void(std::int64_t)>& onEndOfSpeech) {
    const std::int64_t room = std::max<std::int64_t>(PocketTtsConstants::kvCacheMaxLen - conditioned, 0);
    const std::int64_t limit = std::min(room, frameEstimate);
    // With a tail of 1 this is 3: speech ending at step 40 keeps steps 40 to 42, and step 43
    // breaks off.
    const std::int64_t after = tailFrames + PocketTtsConstants::extraFramesAfterDetection;
    std::optional<std::int64_t> eosStep;
    for (std::int64_t s = 0; s < limit; ++s) {
        if (stop.stop_requested()) return;
        const auto outcome = step();
        if (!eosStep && outcome.logit > PocketTtsConstants::eosThreshold) {  // NaN never passes
            eosStep = s;
            onEndOfSpeech(s);
        }
        // The step itself has already run, but its latent was not asked for, so a dropped frame
        // draws no noise from rng.
        if (eosStep && s >= *eosStep + after) break;
        decode(outcome.latent(), s);
    }
    // Tested again so that a stop during the last step is not reported as an exhausted cache.
    if (stop.stop_requested()) return;
    // With room for 12 steps and after = 3, an end at step 9 passes (steps 9 to 11 were decoded)
    // and an end at step 10 throws (12 < 13). A smaller estimate ends the chunk quietly, even
    // without an end of speech.
    if (limit == room && (!eosStep || room < *eosStep + after)) {
        throw PocketTTSError::processingFailed(
            "PocketTTS generation exhausted the KV cache before completing the text: conditioning ended at position " +
            std::to_string(conditioned) + ", capacity " + std::to_string(PocketTtsConstants::kvCacheMaxLen));
    }
}

void runChunkSteps(const std::stop_token& stop, const ChunkStepInputs& inputs, KVCacheState& cache,
                   MimiState& mimiState, SeededRNG& rng,
                   const std::function<void(std::vector<float>, std::int64_t)>& emit,
                   const std::function<void(std::int64_t)>& onEndOfSpeech) {
    const auto& loaded = *inputs.loaded;
    const auto& flowKeys = *loaded.flowlmLayerKeys;
    const auto& mimiKeys = *loaded.mimiDecoderKeysCache;
    auto sequence = flowKeys.vCacheKeys ? makeSequenceInput(inputs.constants->bosEmbedding) : makeNaNSequenceInput();
    runStepLoop(
        stop, kvCachePosition(cache.positions), inputs.frameEstimate, inputs.tailFrames,
        [&] {
            auto [transformer, logit] = runFlowLMStep(sequence, inputs.bosEmb, cache, *loaded.flowlmStepModel, flowKeys);
            // The closure owns the transformer output, which must outlive this callback until the
            // loop asks for the latent.
            return ChunkStep{logit, [&, transformer = std::move(transformer)] {
                                 return runFlowDecoder(*transformer, *loaded.flowDecoderModel, rng, inputs.temperature);
                             }};
        },
        [&](std::vector<float> latent, std::int64_t s) {
            emit(runMimiDecoder(latent, mimiState, *loaded.mimiDecoderModel, mimiKeys.audioOutput,
                                mimiKeys.stateMapping),
                 s);
            sequence = makeSequenceInput(latent);
        },
        onEndOfSpeech);
}

}  // namespace ombrisonic::PocketTtsSynthesizer
