#include "PocketTtsChunkSteps.h"

#include "ombrisonic/tts/pockettts/PocketTtsInputArrays.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include <algorithm>

namespace ombrisonic::PocketTtsSynthesizer {

void runChunkSteps(const std::stop_token& stop, const ChunkStepInputs& inputs, KVCacheState& cache,
                   MimiState& mimiState, SeededRNG& rng,
                   const std::function<void(std::vector<float>, std::int64_t)>& emit,
                   const std::function<void(std::int64_t)>& onEndOfSpeech) {
    const auto& loaded = *inputs.loaded;
    const auto conditioned = kvCachePosition(cache.positions);
    const std::int64_t room = std::max<std::int64_t>(PocketTtsConstants::kvCacheMaxLen - conditioned, 0);
    const std::int64_t limit = std::min(room, inputs.frameEstimate);
    const auto& flowKeys = *loaded.flowlmLayerKeys;
    const auto& mimiKeys = *loaded.mimiDecoderKeysCache;
    auto sequence = flowKeys.vCacheKeys ? makeSequenceInput(inputs.constants->bosEmbedding) : makeNaNSequenceInput();
    const std::int64_t after = inputs.tailFrames + PocketTtsConstants::extraFramesAfterDetection;
    std::optional<std::int64_t> eosStep;
    for (std::int64_t step = 0; step < limit; ++step) {
        if (stop.stop_requested()) return;
        const auto [transformer, logit] = runFlowLMStep(sequence, inputs.bosEmb, cache, *loaded.flowlmStepModel, flowKeys);
        if (!eosStep && logit > PocketTtsConstants::eosThreshold) {  // NaN never passes
            eosStep = step;
            onEndOfSpeech(step);
        }
        if (eosStep && step >= *eosStep + after) break;
        const auto latent = runFlowDecoder(*transformer, *loaded.flowDecoderModel, rng, inputs.temperature);
        emit(runMimiDecoder(latent, mimiState, *loaded.mimiDecoderModel, mimiKeys.audioOutput, mimiKeys.stateMapping),
             step);
        sequence = makeSequenceInput(latent);
    }
    if (stop.stop_requested()) return;
    if (limit == room && (!eosStep || room < *eosStep + after)) {
        throw PocketTTSError::processingFailed(
            "PocketTTS generation exhausted the KV cache before completing the text: conditioning ended at position " +
            std::to_string(conditioned) + ", capacity " + std::to_string(PocketTtsConstants::kvCacheMaxLen));
    }
}

}  // namespace ombrisonic::PocketTtsSynthesizer
