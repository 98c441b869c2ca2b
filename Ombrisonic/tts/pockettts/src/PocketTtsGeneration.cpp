/*
 * Runs the PocketTTS models for one chunk. prefillKVCache builds a cache from the voice and then
 * the text; runFlowLMStep extends it by one position per step; runFlowDecoder turns that step's
 * transformer output and fresh noise into a latent; runMimiDecoder turns the latent into samples.
 * Two states are carried from call to call and changed in place: the key-value cache and the Mimi
 * tensors. Calls sharing a state or a generator must therefore run one after another, in
 * generation order.
 */
#include "ombrisonic/tts/pockettts/PocketTtsGeneration.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ombrisonic::PocketTtsSynthesizer {

namespace {

using platform::ml::DictionaryFeatureProvider;
using platform::ml::FeatureDictionary;

constexpr std::size_t kGenRowWidth = static_cast<std::size_t>(PocketTtsConstants::embeddingDim);
constexpr std::size_t kGenBlockRows = static_cast<std::size_t>(PocketTtsConstants::condPrefillMaxTokens);
constexpr std::size_t kGenLatent = static_cast<std::size_t>(PocketTtsConstants::latentDim);

const AppLogger& generationLogger() {
    static const AppLogger logger("PocketTtsSynthesizer");
    return logger;
}

// Feeds one row as its own prediction: row 3 starts at float 3,072. The capacity check comes
// first, so a full cache is noticed before the model runs.
void generationStepRow(std::span<const float> rows, std::size_t row, KVCacheState& state,
                       const platform::ml::Model& model, const PocketTtsLayerKeys& keys) {
    auto conditioning = makeConditioningArray(rows, row * kGenRowWidth, kGenRowWidth);
    checkKVCapacity(kvCachePosition(state.positions), 1);
    predictWithKVCache(model, FeatureDictionary{{"conditioning", conditioning}}, state, keys, "cond_step");
}

}  // namespace

std::pair<ArrayRef, float> runFlowLMStep(const ArrayRef& sequence, const ArrayRef& bosEmbedding, KVCacheState& state,
                                         const platform::ml::Model& model, const PocketTtsLayerKeys& keys) {
    checkKVCapacity(kvCachePosition(state.positions), 1);
    // Checked before the prediction, because both names are dereferenced after it.
    if (!keys.transformerOut || !keys.eosLogit) {
        throw PocketTTSError::processingFailed("flowlm_step layer keys missing transformer/eos outputs");
    }
    FeatureDictionary inputs{{"sequence", sequence}};
    // Without separate value-cache keys the model takes the start embedding as an extra input;
    // with them, runChunkSteps passes it as the first sequence instead.
    if (!keys.vCacheKeys) inputs.insert_or_assign("bos_emb", bosEmbedding);
    const auto outputs = predictWithKVCache(model, std::move(inputs), state, keys, "flowlm_step");
    auto transformer = outputs.multiArrayValue(*keys.transformerOut);
    if (!transformer) throw PocketTTSError::processingFailed("Missing flowlm_step transformer output");
    const auto eos = outputs.multiArrayValue(*keys.eosLogit);
    // The count is tested too, because value(0) below needs at least one element.
    if (!eos || eos->count() < 1) throw PocketTTSError::processingFailed("Missing flowlm_step EOS logit");
    return {std::move(transformer), static_cast<float>(eos->value(0))};
}

void runCondSteps(std::span<const float> rows, std::size_t rowCount, KVCacheState& state,
                  const platform::ml::Model& stepModel, const PocketTtsLayerKeys& stepKeys) {
    for (std::size_t row = 0; row < rowCount; ++row) generationStepRow(rows, row, state, stepModel, stepKeys);
}

// Block variant of runCondSteps: up to 256 rows per prediction instead of one. 300 rows run as a
// block of 256 and a block of 44, the second with valid_len 44 and 212 zero rows behind it.
void runCondPrefill(std::span<const float> rows, std::size_t rowCount, KVCacheState& state,
                    const platform::ml::Model& blockModel, const PocketTtsLayerKeys& blockKeys) {
    if (rowCount < 1) return;
    // Checks the room for all rows at once, before the first block, so an oversized request does
    // not leave the cache partly filled.
    checkKVCapacity(kvCachePosition(state.positions), static_cast<std::int64_t>(rowCount));
    // The copies below read rowCount full rows, so a shorter span has to be refused here.
    if (rows.size() < rowCount * kGenRowWidth) {
        throw PocketTTSError::processingFailed("PocketTTS conditioning holds " + std::to_string(rows.size()) +
                                               " floats for " + std::to_string(rowCount) + " rows");
    }
    for (std::size_t offset = 0; offset < rowCount;) {
        const std::size_t blockRows = std::min(rowCount - offset, kGenBlockRows);
        // The input has a fixed 256-row shape. A new zeroed array per block keeps rows of the
        // previous block out of the padding.
        auto [conditioning, data] = makeZeroedArray({1, static_cast<std::int64_t>(kGenBlockRows),
                                                     static_cast<std::int64_t>(kGenRowWidth)});
        std::memcpy(data, rows.data() + offset * kGenRowWidth, blockRows * kGenRowWidth * sizeof(float));
        auto [validLength, lengthData] = makeZeroedArray({1});
        lengthData[0] = static_cast<float>(blockRows);
        predictWithKVCache(blockModel, FeatureDictionary{{"conditioning", conditioning}, {"valid_len", validLength}},
                           state, blockKeys, "cond_prefill");
        offset += blockRows;
    }
}

// The block path needs the flag, the model and its keys; if one is missing, rows go through the
// step model, which must then be set.
void runCondRows(std::span<const float> rows, std::size_t rowCount, KVCacheState& state, const PrefillModels& models) {
    if (models.useBlockModel && models.blockModel && models.blockKeys) {
        runCondPrefill(rows, rowCount, state, *models.blockModel, *models.blockKeys);
    } else {
        runCondSteps(rows, rowCount, state, *models.stepModel, *models.stepKeys);
    }
}

// Order matters: the voice takes the first positions and the text follows. A cloned voice of 125
// rows plus its leading row takes 126 positions, and 50 text rows bring that to 176. stepModel and
// stepKeys are needed even when the block model does the work, since the cache layout and element
// types are taken from them.
KVCacheState prefillKVCache(const PocketTtsVoiceData& voice, std::span<const float> textRows, std::size_t textRowCount,
                            const std::optional<std::vector<float>>& bosBeforeVoice, const PrefillModels& models) {
    const auto& stepKeys = *models.stepKeys;
    // Separate value-cache keys mean keys and values live in separate arrays; the flag has to
    // match when the state is built.
    const bool split = stepKeys.vCacheKeys.has_value();
    const auto layers = static_cast<std::int64_t>(stepKeys.cacheKeys.size());
    if (textRows.size() != textRowCount * kGenRowWidth) {
        throw PocketTTSError::processingFailed("PocketTTS text conditioning rows must be 1024 floats wide");
    }
    // The arrays take the element types the conditioning model declares.
    const auto types = kvCacheTypes(models.stepModel->modelDescription(), split);
    KVCacheState state = voice.cacheSnapshot ? restoreKVCacheState(*voice.cacheSnapshot, layers, split, types)
                                             : makeEmptyKVCacheState(layers, split, types);
    // A stored cache takes precedence and any prompt rows beside it are ignored. A voice with
    // neither starts from an empty cache and needs no bos_before_voice.
    if (!voice.cacheSnapshot && voice.promptLength >= 1) {
        if (!bosBeforeVoice) {
            throw PocketTTSError::processingFailed(
                "PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. Re-download the language pack "
                "to get constants_bin/bos_before_voice.bin (added in the Ombrisonic #592 fix).");
        }
        if (bosBeforeVoice->size() != kGenRowWidth) {
            throw PocketTTSError::processingFailed("bos_before_voice has " + std::to_string(bosBeforeVoice->size()) +
                                                   " floats, expected 1024");
        }
        const auto promptRows = static_cast<std::size_t>(voice.promptLength);
        if (voice.audioPrompt.size() < promptRows * kGenRowWidth) {
            throw PocketTTSError::processingFailed("PocketTTS voice prompt holds " +
                                                   std::to_string(voice.audioPrompt.size()) + " floats for " +
                                                   std::to_string(promptRows) + " rows");
        }
        // The leading row and the prompt are joined into one run, so they share blocks: 126 rows
        // fit a single prediction.
        std::vector<float> rows;
        rows.reserve((promptRows + 1) * kGenRowWidth);
        rows.insert(rows.end(), bosBeforeVoice->begin(), bosBeforeVoice->end());
        rows.insert(rows.end(), voice.audioPrompt.begin(),
                    voice.audioPrompt.begin() + static_cast<std::ptrdiff_t>(promptRows * kGenRowWidth));
        runCondRows(rows, promptRows + 1, state, models);
    }
    if (textRowCount > 0) runCondRows(textRows, textRowCount, state, models);
    const auto position = state.positions.empty() ? 0 : kvCachePosition(state.positions);
    generationLogger().info("KV cache prefilled to position " + std::to_string(position));
    return state;
}

// Builds one zero-filled tensor per entry of stateShapes and overlays the stored values where a
// matching file exists. A missing file or one of another length is no error; the tensor stays
// zero. A shape of 1 x 4 x 8 needs a file of 128 bytes.
MimiState loadMimiState(const std::filesystem::path& packFolder,
                        const std::map<std::string, std::vector<std::int64_t>>& stateShapes) {
    const auto folder = packFolder / "constants_bin" / "mimi_init_state";
    MimiState state;
    for (const auto& [name, shape] : stateShapes) {
        auto [array, data] = makeZeroedArray(shape);
        const auto count = array->count();
        if (count > 0) {
            const auto file = folder / (name + ".bin");
            std::error_code error;
            // Sized first: a file of the wrong length is ignored unread.
            if (std::filesystem::exists(file, error) &&
                std::filesystem::file_size(file) == static_cast<std::uintmax_t>(count) * 4) {
                const auto bytes = safetensors::readWholeFile(file.string());
                // The length is compared again after reading, because the copy must not run past
                // the tensor if the file changed in between.
                if (bytes.size() == static_cast<std::size_t>(count) * 4) std::memcpy(data, bytes.data(), bytes.size());
            }
        }
        state.tensors.emplace(name, std::move(array));
    }
    return state;
}

// Draws exactly 32 noise values per call, in index order. The sequence of calls thus decides which
// noise a frame gets, and an additional or skipped call changes all later frames of the same seed.
std::vector<float> runFlowDecoder(const platform::ml::MultiArray& transformerOut, const platform::ml::Model& model,
                                  SeededRNG& rng, float temperature) {
    std::vector<float> noise(kGenLatent);
    for (auto& value : noise) value = rng.gaussian(temperature);
    FeatureDictionary inputs{
        {"transformer_out", makeRowArray(transformerOut, static_cast<std::size_t>(PocketTtsConstants::transformerDim))},
        {"latent_init", [&] {
             auto [array, data] = makeZeroedArray({1, static_cast<std::int64_t>(kGenLatent)});
             std::memcpy(data, noise.data(), kGenLatent * sizeof(float));
             return array;
         }()}};
    const auto outputs = model.prediction(DictionaryFeatureProvider(std::move(inputs)));
    const auto names = outputs.featureNames();
    // Prefers latent_final and otherwise takes the first output name the model reports.
    const std::string chosen = names.count("latent_final") ? "latent_final" : (names.empty() ? "" : *names.begin());
    const auto latent = outputs.multiArrayValue(chosen);
    if (!latent) throw PocketTTSError::processingFailed("Missing fused flow decoder latent_final output");
    if (latent->dataType() != platform::ml::DataType::float32) {
        throw PocketTTSError::processingFailed("PocketTTS flow decoder latent must be float32");
    }
    return readFloats(*latent, kGenLatent);
}

// Gives the copy its own arrays, so decoding with one state does not alter the other. Spares are
// left out; the copy allocates its own on its next frame.
MimiState::MimiState(const MimiState& other) {
    for (const auto& [name, array] : other.tensors) tensors.emplace(name, copyArray(array));
}

MimiState& MimiState::operator=(const MimiState& other) {
    // Copies into a temporary first, so a failed copy leaves this state unchanged. The temporary
    // must bind to the move assignment, or this operator would call itself.
    if (this != &other) *this = MimiState(other);
    return *this;
}

// Decodes one latent and advances the state by a frame, using two sets of arrays that trade
// places. If a tensor's live array is A and its spare B, this frame reads A and writes B; then B
// is live and A is the spare the next frame writes to.
std::vector<float> runMimiDecoder(std::span<const float> latent, MimiState& state, const platform::ml::Model& model,
                                  const std::string& audioOutput,
                                  const std::vector<PocketTtsMimiKeys::StatePair>& stateMapping) {
    if (latent.size() < kGenLatent) throw PocketTTSError::processingFailed("PocketTTS latent needs 32 values");
    auto [latentArray, data] = makeZeroedArray({1, static_cast<std::int64_t>(kGenLatent)});
    std::memcpy(data, latent.data(), kGenLatent * sizeof(float));
    FeatureDictionary inputs{{"latent", latentArray}};
    for (const auto& pair : stateMapping) {
        const auto found = state.tensors.find(pair.input);
        if (found == state.tensors.end()) {
            throw PocketTTSError::processingFailed("Mimi state missing tensor '" + pair.input + "'");
        }
        inputs.insert_or_assign(pair.input, found->second);
    }
    // The state outputs go into the spare set (sized from the declared outputs).
    platform::ml::PredictionOptions options;
    const auto& declared = model.modelDescription().outputDescriptionsByName;
    for (const auto& pair : stateMapping) {
        const auto output = declared.find(pair.output);
        // An output that is undeclared, or has a negative dimension and so no fixed size, gets no
        // backing; the prediction provides its array.
        if (output == declared.end()) continue;
        const auto& shape = output->second.shape;
        if (std::any_of(shape.begin(), shape.end(), [](std::int64_t d) { return d < 0; })) continue;
        auto& spare = state.spares[pair.input];
        // An array held elsewhere must not be overwritten, so a shared spare is replaced, as is
        // one that is absent or has another shape or element type.
        if (!spare || spare.use_count() > 1 || spare->shape() != shape || spare->dataType() != output->second.dataType) {
            spare = std::make_shared<platform::ml::MultiArray>(shape, output->second.dataType);
        }
        options.outputBackings.emplace(pair.output, spare);
    }
    const auto outputs = model.prediction(DictionaryFeatureProvider(std::move(inputs)), options);
    const auto audio = outputs.multiArrayValue(audioOutput);
    if (!audio) throw PocketTTSError::processingFailed("Missing Mimi audio output");
    auto samples = readFloats(*audio, static_cast<std::size_t>(PocketTtsConstants::samplesPerFrame));
    // Collects all new tensors before touching the live ones. A missing output then throws with
    // state.tensors still at the previous frame.
    std::vector<ArrayRef> next;
    next.reserve(stateMapping.size());
    for (const auto& pair : stateMapping) {
        next.push_back(outputs.multiArrayValue(pair.output));
        if (!next.back()) {
            throw PocketTTSError::processingFailed("Missing Mimi state output: " + pair.output + " (for " + pair.input +
                                                   ")");
        }
    }
    // Swap: the replaced arrays are the next frame's spares when nobody else holds them.
    std::map<std::string, ArrayRef> replaced;
    for (std::size_t i = 0; i < stateMapping.size(); ++i) {
        auto& live = state.tensors[stateMapping[i].input];
        replaced[stateMapping[i].input] = std::exchange(live, std::move(next[i]));
    }
    // The old spares may be the arrays that have just become live. Dropping them here keeps an
    // array from being input and output of the next prediction.
    state.spares.clear();
    for (auto& [name, array] : replaced) {
        // A count of 1 means the replaced map is the sole owner. Arrays still referenced elsewhere
        // are let go, and the next frame allocates in their place.
        if (array.use_count() == 1) state.spares.emplace(name, std::move(array));
    }
    return samples;
}

}  // namespace ombrisonic::PocketTtsSynthesizer
