/*
 * Keeps the attention cache that a model takes in and hands back on each prediction. A state
 * starts empty or from a voice snapshot, then predictWithKVCache feeds its arrays in, runs the
 * model and puts the returned arrays in their place. Each layer has either one array with a key
 * plane and a value plane, or two separate arrays, and the presence of vCaches tells which.
 * Position counters travel with the caches and must agree across layers. Capacity is a separate
 * step: kvCachePosition and checkKVCapacity are not called by predictWithKVCache.
 */
#include "ombrisonic/tts/pockettts/PocketTtsKVCache.h"

#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"
#include "platform/ml/Float16.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ombrisonic::PocketTtsSynthesizer {

namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;

constexpr std::int64_t kKvPositions = PocketTtsConstants::kvCacheMaxLen;
// Floats that one position takes in one plane, 1024, matching the last two dimensions of the cache
// shapes below.
constexpr std::int64_t kKvRowWidth = 16 * 64;

ArrayRef kvZeroArray(std::vector<std::int64_t> shape, DataType type = DataType::float32) {
    return std::make_shared<MultiArray>(std::move(shape), type);
}

ArrayRef kvCounter(float value, DataType type) {
    auto array = kvZeroArray({1}, type);
    array->setValue(0, value);
    return array;
}

// count floats into the start of a float32 or float16 array.
void kvFill(MultiArray& array, std::size_t offset, const float* values, std::size_t count) {
    // An empty source may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count == 0) return;
    // The pointer is typed before offset is added, so offset counts elements and not bytes.
    // Float16 values are converted one by one; any other type takes the float32 path, so a cache
    // has to be one of these two.
    if (array.dataType() == DataType::float16) {
        auto* data = array.data<std::uint16_t>() + offset;
        for (std::size_t i = 0; i < count; ++i) data[i] = platform::ml::floatToFloat16(values[i]);
    } else {
        std::memcpy(array.data<float>() + offset, values, count * sizeof(float));
    }
}

ArrayRef kvOutput(const platform::ml::FeatureProvider& outputs, const std::string& name, const std::string& what) {
    auto array = outputs.multiArrayValue(name);
    // Stops a null array from getting into the state, where the next prediction would be fed with
    // it. The text in what ends with a separator, as the output name follows directly.
    if (!array) throw PocketTTSError::processingFailed("Missing " + what + name);
    return array;
}

}  // namespace

ArrayRef copyArray(const ArrayRef& source) {
    if (!source) return nullptr;
    // The copy takes over the strides as well, so both arrays lay out their storage alike and the
    // bytes can be copied in one block, any padding included.
    auto copy = std::make_shared<MultiArray>(source->shape(), source->dataType(), source->strides());
    std::memcpy(copy->dataPointer(), source->dataPointer(), source->storageByteLength());
    return copy;
}

// Layer 0 speaks for all layers here. If an input isn't found under the expected name, the default
// type of KVCacheTypes stays in force.
KVCacheTypes kvCacheTypes(const platform::ml::ModelDescription& description, bool split) {
    KVCacheTypes types;
    const auto& inputs = description.inputDescriptionsByName;
    if (const auto cache = inputs.find(split ? "k_cache0" : "cache0"); cache != inputs.end()) {
        types.cache = cache->second.dataType;
    }
    if (const auto position = inputs.find("position0"); position != inputs.end()) {
        types.position = position->second.dataType;
    }
    return types;
}

// An output array becomes the input of the next prediction without conversion, so each pair must
// have the same element type. A name missing on either side counts as a mismatch too. Types are
// compared within a layer's pairs, not between layers.
void checkKVCacheTypes(const platform::ml::ModelDescription& description, const PocketTtsLayerKeys& keys,
                       const std::string& modelName) {
    const auto same = [&](const std::string& input, const std::string& output) {
        const auto in = description.inputDescriptionsByName.find(input);
        const auto out = description.outputDescriptionsByName.find(output);
        return in != description.inputDescriptionsByName.end() && out != description.outputDescriptionsByName.end() &&
               in->second.dataType == out->second.dataType;
    };
    for (std::size_t i = 0; i < keys.cacheKeys.size(); ++i) {
        const auto index = std::to_string(i);
        bool matches = same("position" + index, keys.positionKeys.at(i));
        if (keys.vCacheKeys) {
            matches = matches && same("k_cache" + index, keys.cacheKeys[i]) &&
                      same("v_cache" + index, keys.vCacheKeys->at(i));
        } else {
            matches = matches && same("cache" + index, keys.cacheKeys[i]);
        }
        if (!matches) throw PocketTTSError::corruptedModel(modelName);
    }
}

KVCacheState makeEmptyKVCacheState(std::int64_t layers, bool split, KVCacheTypes types) {
    KVCacheState state;
    // The combined shape has a leading dimension of 2, keys in plane 0 and values in plane 1. The
    // split shape drops it, as each plane gets its own array.
    const std::vector<std::int64_t> shape =
        split ? std::vector<std::int64_t>{1, kKvPositions, 16, 64} : std::vector<std::int64_t>{2, 1, kKvPositions, 16, 64};
    std::vector<ArrayRef> values;
    for (std::int64_t i = 0; i < layers; ++i) {
        state.caches.push_back(kvZeroArray(shape, types.cache));
        if (split) values.push_back(kvZeroArray(shape, types.cache));
        state.positions.push_back(kvCounter(0, types.position));
    }
    // Set even when there are no layers, because other functions read the layout from whether
    // vCaches is present.
    if (split) state.vCaches = std::move(values);
    return state;
}

// Expands a snapshot, which stores only the positions in use, into arrays of full capacity. Each
// snapshot layer is one packed run of floats: the whole key plane, then the whole value plane.
// With cacheSeqLen 125 a plane has 125 * 1024 = 128000 floats, so the layer must hold exactly
// 256000.
KVCacheState restoreKVCacheState(const PocketTtsVoiceCacheSnapshot& snapshot, std::int64_t modelLayers, bool split,
                                 KVCacheTypes types) {
    const auto layers = static_cast<std::int64_t>(snapshot.layers.size());
    if (layers != modelLayers) {
        throw PocketTTSError::processingFailed("voice snapshot layer count " + std::to_string(layers) +
                                               " != model layer count " + std::to_string(modelLayers));
    }
    const std::int64_t length = snapshot.cacheSeqLen;
    if (length > kKvPositions) {
        throw PocketTTSError::processingFailed("voice snapshot seqLen " + std::to_string(length) +
                                               " exceeds model capacity " + std::to_string(kKvPositions));
    }
    // Must come before the cast to size_t below, which would turn a negative length into a huge
    // count.
    if (length < 0) throw PocketTTSError::processingFailed("voice snapshot seqLen " + std::to_string(length) + " is negative");
    const auto planeFloats = static_cast<std::size_t>(length * kKvRowWidth);
    KVCacheState state;
    std::vector<ArrayRef> values;
    for (std::size_t i = 0; i < snapshot.layers.size(); ++i) {
        const auto& layer = snapshot.layers[i];
        if (layer.cache.size() != 2 * planeFloats) {
            throw PocketTTSError::processingFailed("voice snapshot layer " + std::to_string(i) + " has " +
                                                   std::to_string(layer.cache.size()) + " floats, expected " +
                                                   std::to_string(2 * planeFloats));
        }
        const auto* keys = layer.cache.data();
        const auto* vals = keys + planeFloats;
        if (split) {
            auto k = kvZeroArray({1, kKvPositions, 16, 64}, types.cache);
            auto v = kvZeroArray({1, kKvPositions, 16, 64}, types.cache);
            kvFill(*k, 0, keys, planeFloats);
            kvFill(*v, 0, vals, planeFloats);
            state.caches.push_back(std::move(k));
            values.push_back(std::move(v));
        } else {
            auto both = kvZeroArray({2, 1, kKvPositions, 16, 64}, types.cache);
            kvFill(*both, 0, keys, planeFloats);
            // The value plane starts after the full capacity of the key plane, not after the
            // restored length. For length 125 the values are read from float 128000 of the
            // snapshot but written at kKvPositions * 1024; packing them directly behind the keys
            // would make the model read them as later key positions.
            kvFill(*both, static_cast<std::size_t>(kKvPositions * kKvRowWidth), vals, planeFloats);
            state.caches.push_back(std::move(both));
        }
        // The counter comes from the layer's own offset, not from cacheSeqLen. Layers with
        // different offsets are accepted here and rejected by kvCachePosition.
        state.positions.push_back(kvCounter(static_cast<float>(layer.offset), types.position));
    }
    if (split) state.vCaches = std::move(values);
    return state;
}

// Copies the arrays themselves, since copying the shared pointers would let two states hold the
// same memory. The spares are left out: they are only buffers for coming outputs, and a new state
// gets its own when it first predicts.
KVCacheState::KVCacheState(const KVCacheState& other) : reuseOutputs(other.reuseOutputs) {
    for (const auto& array : other.caches) caches.push_back(copyArray(array));
    if (other.vCaches) {
        vCaches.emplace();
        for (const auto& array : *other.vCaches) vCaches->push_back(copyArray(array));
    }
    for (const auto& array : other.positions) positions.push_back(copyArray(array));
}

KVCacheState& KVCacheState::operator=(const KVCacheState& other) {
    // The copy is finished before the target is touched, so a failed allocation leaves the target
    // as it was. The temporary has to reach a move assignment; without one this line would call
    // itself endlessly.
    if (this != &other) *this = KVCacheState(other);
    return *this;
}

KVCacheState copyKVCacheState(const KVCacheState& state) { return KVCacheState(state); }

// Makes target equal to source while keeping target's memory where it can, which spares an
// allocation per array. The target's reuseOutputs and spares stay as they are.
void assignKVCacheState(KVCacheState& target, const KVCacheState& source) {
    const auto assign = [](std::vector<ArrayRef>& to, const std::vector<ArrayRef>& from) {
        to.resize(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) {
            auto& array = to[i];
            const auto& value = from[i];
            // Writing in place is allowed only if no one else holds the array, or their data would
            // change as well. Shape, type and strides must match for the block copy to fit. In all
            // other cases, a null on either side included, the slot gets a new copy or null.
            if (array && value && array.use_count() == 1 && array->shape() == value->shape() &&
                array->dataType() == value->dataType() && array->strides() == value->strides()) {
                std::memcpy(array->dataPointer(), value->dataPointer(), value->storageByteLength());
            } else {
                array = copyArray(value);
            }
        }
    };
    assign(target.caches, source.caches);
    if (source.vCaches) {
        if (!target.vCaches) target.vCaches.emplace();
        assign(*target.vCaches, *source.vCaches);
    } else {
        target.vCaches.reset();
    }
    assign(target.positions, source.positions);
}

// Returns the position shared by all layers. Each counter is read and compared with the first,
// because layers that disagree would attend to different lengths of history.
std::int64_t kvCachePosition(const std::vector<ArrayRef>& positions) {
    if (positions.empty()) throw PocketTTSError::processingFailed("PocketTTS KV cache state has no position counters");
    const auto read = [](const ArrayRef& counter) {
        // An empty counter is passed on as NaN, so it goes through the same validity check as a
        // bad stored value.
        const double value = counter->count() > 0 ? counter->value(0) : std::nan("");
        const auto index = cachePositionIndex(value);
        if (!index) throw PocketTTSError::processingFailed("PocketTTS KV cache position counter is not a valid position");
        return *index;
    };
    const auto first = read(positions.front());
    for (std::size_t i = 1; i < positions.size(); ++i) {
        if (read(positions[i]) != first) {
            throw PocketTTSError::processingFailed("PocketTTS KV cache layer positions are inconsistent");
        }
    }
    return first;
}

void checkKVCapacity(std::int64_t position, std::int64_t added) {
    // Filling the cache exactly is allowed: with 3 positions left, adding 3 passes and adding 4
    // throws. Adding 0 to a full cache passes as well.
    if (position >= 0 && position <= kKvPositions && added >= 0 && position + added <= kKvPositions) return;
    throw PocketTTSError::processingFailed("PocketTTS KV cache capacity exceeded: position " + std::to_string(position) +
                                           ", requested " + std::to_string(added) +
                                           " additional position(s), capacity " + std::to_string(kKvPositions));
}

void addKVCacheInputs(platform::ml::FeatureDictionary& inputs, const KVCacheState& state, std::size_t layers) {
    // Checked for all layers before the first insert, so a state that is too small doesn't leave
    // the inputs half filled.
    if (state.caches.size() < layers || state.positions.size() < layers ||
        (state.vCaches && state.vCaches->size() < layers)) {
        throw PocketTTSError::processingFailed("PocketTTS KV cache state holds fewer arrays than the model's " +
                                               std::to_string(layers) + " layers");
    }
    for (std::size_t i = 0; i < layers; ++i) {
        const auto index = std::to_string(i);
        // The state's layout picks the input names, so it must be built with the same split
        // setting as the model. An entry already present under one of these names is replaced.
        if (state.vCaches) {
            inputs.insert_or_assign("k_cache" + index, state.caches[i]);
            inputs.insert_or_assign("v_cache" + index, (*state.vCaches)[i]);
        } else {
            inputs.insert_or_assign("cache" + index, state.caches[i]);
        }
        inputs.insert_or_assign("position" + index, state.positions[i]);
    }
}

void updateKVCacheState(const platform::ml::FeatureProvider& outputs, const PocketTtsLayerKeys& keys,
                        const std::string& modelName, KVCacheState& state) {
    const auto layers = keys.cacheKeys.size();
    if (keys.positionKeys.size() < layers || (keys.vCacheKeys && keys.vCacheKeys->size() < layers)) {
        throw PocketTTSError::processingFailed("PocketTTS " + modelName + " layer keys are incomplete");
    }
    // The lists only ever grow here, so a state without arrays can be filled from outputs, and
    // entries beyond the model's layers are kept.
    if (state.caches.size() < layers) state.caches.resize(layers);
    if (state.positions.size() < layers) state.positions.resize(layers);
    if (state.vCaches && state.vCaches->size() < layers) state.vCaches->resize(layers);
    for (std::size_t i = 0; i < layers; ++i) {
        // Both outputs are fetched before either is stored. A missing position output then throws
        // without leaving a new cache next to an old counter in this layer.
        auto cache = kvOutput(outputs, keys.cacheKeys[i], modelName + " cache output: ");
        auto position = kvOutput(outputs, keys.positionKeys[i], modelName + " position output: ");
        state.caches[i] = std::move(cache);
        state.positions[i] = std::move(position);
        if (keys.vCacheKeys) {
            auto value = kvOutput(outputs, (*keys.vCacheKeys)[i], modelName + " v-cache output: ");
            // The value output is required whenever the keys name it, but is dropped if the state
            // has the combined layout.
            if (state.vCaches) (*state.vCaches)[i] = std::move(value);
        }
    }
}

// Runs one step and moves the state forward. With reuseOutputs set, two sets of arrays take turns:
// the first call reads set A and writes a new set B, A becomes the spares, and the second call
// reads B and writes A. This holds as long as the model writes to the backings it is given and no
// one else keeps the arrays.
platform::ml::DictionaryFeatureProvider predictWithKVCache(const platform::ml::Model& model,
                                                           platform::ml::FeatureDictionary inputs, KVCacheState& state,
                                                           const PocketTtsLayerKeys& keys, const std::string& modelName) {
    const auto layers = keys.cacheKeys.size();
    addKVCacheInputs(inputs, state, layers);
    std::vector<std::string> names(keys.cacheKeys.begin(), keys.cacheKeys.end());
    names.insert(names.end(), keys.positionKeys.begin(), keys.positionKeys.end());
    if (keys.vCacheKeys) names.insert(names.end(), keys.vCacheKeys->begin(), keys.vCacheKeys->end());
    platform::ml::PredictionOptions options;
    if (state.reuseOutputs) {
        const auto& outputs = model.modelDescription().outputDescriptionsByName;
        for (const auto& name : names) {
            const auto declared = outputs.find(name);
            if (declared == outputs.end()) continue;
            const auto& shape = declared->second.shape;
            // A negative dimension has no fixed size, so no buffer can be made ahead and the
            // output goes without a backing.
            if (std::any_of(shape.begin(), shape.end(), [](std::int64_t d) { return d < 0; })) continue;
            auto& spare = state.spares[name];
            // Indexing the map creates a null entry for a name seen for the first time, which is
            // then filled here. A spare that doesn't fit the declared shape or type is replaced.
            if (!spare || spare->shape() != shape || spare->dataType() != declared->second.dataType) {
                spare = std::make_shared<MultiArray>(shape, declared->second.dataType);
            }
            options.outputBackings.emplace(name, spare);
        }
    }
    // The arrays this prediction replaces, by the output that replaces them.
    std::map<std::string, ArrayRef> replaced;
    // Has to happen before updateKVCacheState overwrites the slots, as these references are what
    // keeps the old arrays alive. Indexing up to layers is covered by the size check in
    // addKVCacheInputs.
    for (std::size_t i = 0; i < layers; ++i) {
        replaced[keys.cacheKeys[i]] = state.caches[i];
        replaced[keys.positionKeys[i]] = state.positions[i];
        if (keys.vCacheKeys && state.vCaches) replaced[(*keys.vCacheKeys)[i]] = (*state.vCaches)[i];
    }
    // The inputs are moved into a temporary that ends with this statement and gives up its
    // references to the old arrays. Held any longer, they would keep use_count above 1 below and
    // nothing would be reused. If the prediction throws, the state still has its previous caches
    // and positions.
    auto result = model.prediction(platform::ml::DictionaryFeatureProvider(std::move(inputs)), options);
    updateKVCacheState(result, keys, modelName, state);
    // The old spares may by now be the state's current arrays. Keeping them listed would let the
    // next prediction write to the memory it is reading from.
    state.spares.clear();
    if (state.reuseOutputs) {
        for (auto& [name, array] : replaced) {
            // Only arrays nobody else holds may be written over later.
            if (array.use_count() == 1) state.spares.emplace(name, std::move(array));
        }
    }
    return result;
}

ArrayRef makeConditioningArray(std::span<const float> values, std::size_t start, std::size_t n) {
    // Compares n with what is left after start instead of adding the two, since start + n could
    // wrap around. With 100 values and start 90, n = 20 is more than the 10 left and throws.
    if (start > values.size() || n > values.size() - start) {
        throw PocketTTSError::processingFailed("PocketTTS conditioning range " + std::to_string(start) + "+" +
                                               std::to_string(n) + " is past the " + std::to_string(values.size()) +
                                               " values given");
    }
    auto [array, data] = makeZeroedArray({1, 1, static_cast<std::int64_t>(n)});
    if (n) std::memcpy(data, values.data() + start, n * sizeof(float));
    return array;
}

ArrayRef makeRowArray(const platform::ml::MultiArray& source, std::size_t n) {
    // The raw copy below needs plain float32 values without gaps. Arrays of other types or layouts
    // can be read through readFloats.
    if (source.dataType() != DataType::float32 || !source.isContiguous() ||
        static_cast<std::size_t>(source.count()) < n) {
        throw PocketTTSError::processingFailed("PocketTTS row needs " + std::to_string(n) +
                                               " float32 values, the output holds " + std::to_string(source.count()));
    }
    auto [array, data] = makeZeroedArray({1, static_cast<std::int64_t>(n)});
    if (n) std::memcpy(data, source.data<float>(), n * sizeof(float));
    return array;
}

std::pair<ArrayRef, float*> makeZeroedArray(std::vector<std::int64_t> shape) {
    auto array = kvZeroArray(std::move(shape));
    auto* data = array->data<float>();
    // The pointer stays valid after the move, since only the handle moves and not the array. It
    // must not be used once the last handle is gone.
    return {std::move(array), data};
}

// Returns the first n values as float, whatever the array's type or strides. Contiguous float32
// data is copied as a block; anything else, such as float16, is read and converted element by
// element.
std::vector<float> readFloats(const platform::ml::MultiArray& array, std::size_t n) {
    if (n == 0) return {};
    if (static_cast<std::size_t>(array.count()) < n) {
        throw PocketTTSError::processingFailed("PocketTTS output holds " + std::to_string(array.count()) +
                                               " values, expected at least " + std::to_string(n));
    }
    std::vector<float> out(n);
    if (array.dataType() == DataType::float32 && array.isContiguous()) {
        std::memcpy(out.data(), array.data<float>(), n * sizeof(float));
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(array.value(static_cast<std::int64_t>(i)));
    }
    return out;
}

}  // namespace ombrisonic::PocketTtsSynthesizer
