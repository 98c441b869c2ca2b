#pragma once
// One PocketTTS frame and its conditioning: the cache prefill (voice, then
// text rows), the flow language model step, the flow decoder that samples
// the frame's latent and the Mimi decoder that turns it into 1,920 samples.
// Stateless functions: the caller owns the cache, the Mimi state and the
// generator and runs one step at a time.

#include "ombrisonic/tts/pockettts/PocketTtsKVCache.h"
#include "ombrisonic/tts/pockettts/SeededRNG.h"
#include "platform/ml/Model.h"

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic::PocketTtsSynthesizer {

// The Mimi decoder's streaming state, keyed by state input name. Decoding
// writes the state outputs into the spare set and swaps it with the live one,
// so a frame neither allocates nor copies state. A copy has its own storage.
struct MimiState {
    std::map<std::string, ArrayRef> tensors;
    std::map<std::string, ArrayRef> spares;  // by state input name

    MimiState() = default;
    MimiState(const MimiState& other);
    MimiState& operator=(const MimiState& other);
    MimiState(MimiState&&) noexcept = default;
    MimiState& operator=(MimiState&&) noexcept = default;
};

// Sequence [1, 1, 32] and bos_emb [32] (bos only for the combined layout).
// Returns (transformer output, EOS logit); the state advances one position.
std::pair<ArrayRef, float> runFlowLMStep(const ArrayRef& sequence, const ArrayRef& bosEmbedding, KVCacheState& state,
                                         const platform::ml::Model& model, const PocketTtsLayerKeys& keys);

// Feeds rows, N of 1,024 floats, through "cond_prefill" in blocks of up to 256.
void runCondPrefill(std::span<const float> rows, std::size_t rowCount, KVCacheState& state,
                    const platform::ml::Model& blockModel, const PocketTtsLayerKeys& blockKeys);

// Feeds rows one per prediction through "cond_step".
void runCondSteps(std::span<const float> rows, std::size_t rowCount, KVCacheState& state,
                  const platform::ml::Model& stepModel, const PocketTtsLayerKeys& stepKeys);

struct PrefillModels {
    const platform::ml::Model* stepModel = nullptr;  // "cond_step"
    const PocketTtsLayerKeys* stepKeys = nullptr;
    const platform::ml::Model* blockModel = nullptr;  // "cond_prefill", optional
    const PocketTtsLayerKeys* blockKeys = nullptr;
    bool useBlockModel = false;
};

// Rows through the block model when it is to be used, else one per step.
void runCondRows(std::span<const float> rows, std::size_t rowCount, KVCacheState& state, const PrefillModels& models);

// The voice (snapshot, or BOS-before-voice plus prompt rows) and then the
// text rows (textRowCount rows of 1,024 floats, flat).
KVCacheState prefillKVCache(const PocketTtsVoiceData& voice, std::span<const float> textRows, std::size_t textRowCount,
                            const std::optional<std::vector<float>>& bosBeforeVoice, const PrefillModels& models);

// Zeros, or "<pack>/constants_bin/mimi_init_state/<name>.bin" when it holds
// exactly the tensor's bytes.
MimiState loadMimiState(const std::filesystem::path& packFolder,
                        const std::map<std::string, std::vector<std::int64_t>>& stateShapes);

// 32 noise values (64 draws) added by the model to the transformer output:
// the frame latent.
std::vector<float> runFlowDecoder(const platform::ml::MultiArray& transformerOut, const platform::ml::Model& model,
                                  SeededRNG& rng, float temperature);

// The frame's 1,920 samples; the state advances one frame.
std::vector<float> runMimiDecoder(std::span<const float> latent, MimiState& state, const platform::ml::Model& model,
                                  const std::string& audioOutput,
                                  const std::vector<PocketTtsMimiKeys::StatePair>& stateMapping);

}  // namespace ombrisonic::PocketTtsSynthesizer
