#pragma once
// The external key-value cache of the PocketTTS transformer models: per-layer
// cache arrays and position counters that go into each prediction and come
// back advanced. A prediction writes the cache outputs into the state's spare
// set and swaps it with the live one; copying a state duplicates storage. Not
// synchronised: a state belongs to the one synthesis that runs it.

#include "ombrisonic/tts/pockettts/PocketTtsKeys.h"
#include "ombrisonic/tts/pockettts/PocketTtsVoiceData.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic::PocketTtsSynthesizer {

using ArrayRef = std::shared_ptr<platform::ml::MultiArray>;

struct KVCacheState {
    std::vector<ArrayRef> caches;                 // [2, 1, 512, 16, 64], or [1, 512, 16, 64] key caches
    std::optional<std::vector<ArrayRef>> vCaches;  // split layout only
    std::vector<ArrayRef> positions;              // [1] float counters, all equal

    // The spare set a prediction writes its cache outputs into; the replaced
    // arrays become the next spares, so a step neither allocates nor copies a
    // cache. Off: every prediction's own outputs are adopted.
    bool reuseOutputs = true;
    std::map<std::string, ArrayRef> spares;  // by output name

    // A copy has its own storage (copyKVCacheState) and no spares.
    KVCacheState() = default;
    KVCacheState(const KVCacheState& other);
    KVCacheState& operator=(const KVCacheState& other);
    KVCacheState(KVCacheState&&) noexcept = default;
    KVCacheState& operator=(KVCacheState&&) noexcept = default;
};

// Same shape, element type and strides, own storage; null stays null.
ArrayRef copyArray(const ArrayRef& source);

// Element types of the arrays a model takes; the runtime converts nothing.
struct KVCacheTypes {
    platform::ml::DataType cache = platform::ml::DataType::float32;
    platform::ml::DataType position = platform::ml::DataType::float32;
};
// From the inputs "cache0" (or "k_cache0") and "position0"; float32 when absent.
KVCacheTypes kvCacheTypes(const platform::ml::ModelDescription& description, bool split);
// Throws PocketTTSError::corruptedModel(modelName) unless every cache,
// value-cache and position output has the element type of its input.
void checkKVCacheTypes(const platform::ml::ModelDescription& description, const PocketTtsLayerKeys& keys,
                       const std::string& modelName);

KVCacheState makeEmptyKVCacheState(std::int64_t layers, bool split, KVCacheTypes types = {});
// The snapshot's L positions copied to the start of each plane; counters hold
// each layer's stored offset. Throws PocketTTSError::processingFailed.
KVCacheState restoreKVCacheState(const PocketTtsVoiceCacheSnapshot& snapshot, std::int64_t modelLayers, bool split,
                                 KVCacheTypes types = {});
// Same shapes and element types, own storage.
KVCacheState copyKVCacheState(const KVCacheState& state);
// The source's values copied into the target's own arrays where they match
// and nobody else holds them (new arrays elsewhere); the target keeps its spares.
void assignKVCacheState(KVCacheState& target, const KVCacheState& source);
// The common counter value. A counter that is not finite or outside int32,
// or counters that differ, throw processingFailed.
std::int64_t kvCachePosition(const std::vector<ArrayRef>& positions);

// A position counter as a cache index, or nothing when it is not finite or lies
// outside int32: never a cast of NaN or a huge value.
template <typename Number>
std::optional<std::int64_t> cachePositionIndex(Number value) {
    if (!std::isfinite(value) || value <= static_cast<Number>(-2147483649.0) ||
        value >= static_cast<Number>(2147483648.0)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(value));
}

// 0 <= position <= 512, n >= 0 and position + n <= 512.
void checkKVCapacity(std::int64_t position, std::int64_t added);
// "cache<i>"/"position<i>", or "k_cache<i>"/"v_cache<i>"/"position<i>" when
// split. A state with fewer arrays than layers throws processingFailed.
void addKVCacheInputs(platform::ml::FeatureDictionary& inputs, const KVCacheState& state, std::size_t layers);
// Adopts the outputs named by the keys; "Missing <model> cache output: <name>".
void updateKVCacheState(const platform::ml::FeatureProvider& outputs, const PocketTtsLayerKeys& keys,
                        const std::string& modelName, KVCacheState& state);

// Runs the model on inputs plus the cache inputs and refreshes the state from
// its outputs, the cache outputs written into the state's spares.
platform::ml::DictionaryFeatureProvider predictWithKVCache(const platform::ml::Model& model,
                                                           platform::ml::FeatureDictionary inputs, KVCacheState& state,
                                                           const PocketTtsLayerKeys& keys, const std::string& modelName);

// [1, 1, n] from values[start, start + n); a range past the list throws.
ArrayRef makeConditioningArray(std::span<const float> values, std::size_t start, std::size_t n);
// [1, n] from the first n float32 values of the source; a shorter or non-float32 source throws.
ArrayRef makeRowArray(const platform::ml::MultiArray& source, std::size_t n);
// A zero float32 array and its storage.
std::pair<ArrayRef, float*> makeZeroedArray(std::vector<std::int64_t> shape);
// The first n values as floats (float16 converted); fewer than n throws.
std::vector<float> readFloats(const platform::ml::MultiArray& array, std::size_t n);

}  // namespace ombrisonic::PocketTtsSynthesizer
