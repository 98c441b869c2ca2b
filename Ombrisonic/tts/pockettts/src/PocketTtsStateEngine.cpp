/*
 * Drives a prefill model and a generate model over one shared set of float16 key and value caches,
 * held in state_. prefill feeds conditioning rows in blocks and generate advances a single step;
 * both pass state_ and position_ to the model and then move position_ on. restore, reset and
 * snapshot copy whole caches in or out by layer name. They all hold mutex_ throughout, while
 * writeState, readState and currentPosition take no lock and are called with it held.
 * makeFp16Snapshot turns a float voice snapshot into the buffers and position that restore
 * accepts.
 */
#include "ombrisonic/tts/pockettts/PocketTtsStateEngine.h"

#include "ombrisonic/tts/pockettts/PocketTtsKVCache.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"
#include "platform/ml/Float16.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ombrisonic {

namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;

constexpr std::int64_t stateRowWidth = 1024;
// The prefill input always has this many rows. A shorter last block keeps the shape and reports
// its real row count through valid_len.
constexpr std::int64_t statePrefillRows = 256;

std::string stateCacheName(const char* kind, std::int64_t layer) {
    return std::string(kind) + "_cache" + std::to_string(layer);
}

// Copies as many values as fit the shape, so a longer span is cut. The copy keeps the array
// independent of its source, which matters for position_: it is passed in here and changed after
// the prediction.
std::shared_ptr<MultiArray> stateFloatArray(std::vector<std::int64_t> shape, std::span<const float> values) {
    auto array = std::make_shared<MultiArray>(std::move(shape), DataType::float32);
    const auto n = std::min<std::size_t>(values.size(), static_cast<std::size_t>(array->count()));
    if (n > 0) std::memcpy(array->data<float>(), values.data(), n * sizeof(float));
    return array;
}

// Calls f(bufferIndex, storageOffset) for every element of a four-dimensional
// strided array, last index fastest.
template <typename F>
void stateWalk4(const MultiArray& array, F&& f) {
    // Strides count elements, not bytes, and the caller must have checked that there are four
    // dimensions. With shape {1, 2, 1, 2} and strides {64, 32, 32, 1}, k runs 0, 1, 2, 3 while the
    // offsets are 0, 1, 32, 33.
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    std::size_t k = 0;
    for (std::int64_t a = 0; a < shape[0]; ++a)
        for (std::int64_t b = 0; b < shape[1]; ++b)
            for (std::int64_t c = 0; c < shape[2]; ++c)
                for (std::int64_t d = 0; d < shape[3]; ++d)
                    f(k++, a * strides[0] + b * strides[1] + c * strides[2] + d * strides[3]);
}

}  // namespace

// The base class is initialised before the members, so the message reads name before name_ takes
// its contents by move.
PocketTtsStateEngine::StateError::StateError(Kind kind, std::string name, std::int64_t expected, std::int64_t actual)
    : std::runtime_error("PocketTTS state error: " + name),
      kind_(kind),
      name_(std::move(name)),
      expected_(expected),
      actual_(actual) {}

PocketTtsStateEngine::StateError PocketTtsStateEngine::StateError::stateBufferMismatch(const std::string& name,
                                                                                       std::int64_t expected,
                                                                                       std::int64_t actual) {
    return {Kind::stateBufferMismatch, name, expected, actual};
}

PocketTtsStateEngine::StateError PocketTtsStateEngine::StateError::unsupportedStateLayout(const std::string& name) {
    return {Kind::unsupportedStateLayout, name, 0, 0};
}

PocketTtsStateEngine::StateError PocketTtsStateEngine::StateError::missingOutput(const std::string& name) {
    return {Kind::missingOutput, name, 0, 0};
}

PocketTtsStateEngine::PocketTtsStateEngine(PocketTtsStateModels models, std::int64_t layers)
    : models_(std::move(models)), layers_(layers) {
    if (!models_.prefill || !models_.generate) {
        throw PocketTTSError::processingFailed("PocketTTS state session missing multifunction models");
    }
    // One state serves both models, so the prefill model must use the same cache names and layout
    // as the generate model it is created from.
    state_ = models_.generate->makeState();
}

float PocketTtsStateEngine::position() const {
    const std::scoped_lock lock(mutex_);
    return position_;
}

// Turns the float counter into an integer index and throws when cachePositionIndex yields none, so
// prefill and generate stop before they touch the caches.
std::int64_t PocketTtsStateEngine::currentPosition() const {
    const auto index = PocketTtsSynthesizer::cachePositionIndex(position_);
    if (!index) throw PocketTTSError::processingFailed("PocketTTS KV cache position counter is not a valid position");
    return *index;
}

// Fills one named cache from raw float16 bits in dense order, last index fastest. Each check
// throws before the first element is written, so a refused buffer leaves that array as it was.
void PocketTtsStateEngine::writeState(const std::string& name, std::span<const std::uint16_t> buffer) {
    const auto array = state_->multiArrayForState(name);
    if (array->dataType() != DataType::float16) throw StateError::unsupportedStateLayout(name);
    const auto expected = static_cast<std::int64_t>(buffer.size());
    if (array->count() != expected) throw StateError::stateBufferMismatch(name, expected, array->count());
    auto* out = array->data<std::uint16_t>();
    if (array->isContiguous()) {
        if (!buffer.empty()) std::memcpy(out, buffer.data(), buffer.size() * sizeof(std::uint16_t));
    } else if (array->shape().size() == 4) {
        stateWalk4(*array, [&](std::size_t k, std::int64_t offset) { out[offset] = buffer[k]; });
    } else {
        throw StateError::unsupportedStateLayout(name);
    }
}

// The inverse of writeState. The result is dense whatever the array's strides are, so it can be
// written back into an array with different padding.
std::vector<std::uint16_t> PocketTtsStateEngine::readState(const std::string& name) {
    const auto array = state_->multiArrayForState(name);
    if (array->dataType() != DataType::float16) throw StateError::unsupportedStateLayout(name);
    std::vector<std::uint16_t> buffer(static_cast<std::size_t>(array->count()));
    const auto* in = array->data<std::uint16_t>();
    if (array->isContiguous()) {
        if (!buffer.empty()) std::memcpy(buffer.data(), in, buffer.size() * sizeof(std::uint16_t));
    } else if (array->shape().size() == 4) {
        stateWalk4(*array, [&](std::size_t k, std::int64_t offset) { buffer[k] = in[offset]; });
    } else {
        throw StateError::unsupportedStateLayout(name);
    }
    return buffer;
}

void PocketTtsStateEngine::restore(const std::vector<std::vector<std::uint16_t>>& kBuffers,
                                   const std::vector<std::vector<std::uint16_t>>& vBuffers, float position) {
    const std::scoped_lock lock(mutex_);
    const auto layers = static_cast<std::size_t>(layers_);
    // Extra buffers are ignored; too few are refused here, before any cache is overwritten.
    if (kBuffers.size() < layers || vBuffers.size() < layers) {
        throw PocketTTSError::processingFailed("PocketTTS state snapshot has " + std::to_string(kBuffers.size()) +
                                               " key and " + std::to_string(vBuffers.size()) + " value buffers for " +
                                               std::to_string(layers_) + " layers");
    }
    for (std::size_t i = 0; i < layers; ++i) {
        writeState(stateCacheName("k", static_cast<std::int64_t>(i)), kBuffers[i]);
        writeState(stateCacheName("v", static_cast<std::int64_t>(i)), vBuffers[i]);
    }
    // Set last, so the position changes only after all layers have been written.
    position_ = position;
}

void PocketTtsStateEngine::reset() {
    const std::scoped_lock lock(mutex_);
    // writeState demands an exact element count, so each cache must hold cacheElements values for
    // this to pass.
    const std::vector<std::uint16_t> zeros(static_cast<std::size_t>(cacheElements), 0);
    for (std::int64_t i = 0; i < layers_; ++i) {
        writeState(stateCacheName("k", i), zeros);
        writeState(stateCacheName("v", i), zeros);
    }
    position_ = 0;
}

PocketTtsStateEngine::Fp16Snapshot PocketTtsStateEngine::snapshot() {
    // One lock spans all layers and the position, so the copy can't mix two generation steps.
    const std::scoped_lock lock(mutex_);
    Fp16Snapshot result;
    for (std::int64_t i = 0; i < layers_; ++i) {
        result.kBuffers.push_back(readState(stateCacheName("k", i)));
        result.vBuffers.push_back(readState(stateCacheName("v", i)));
    }
    result.position = position_;
    return result;
}

// count is in rows and conditioning is a flat list of rows. A count of 600 runs as blocks of 256,
// 256 and 88; a count below one does nothing.
void PocketTtsStateEngine::prefill(std::span<const float> conditioning, std::int64_t count) {
    const std::scoped_lock lock(mutex_);
    if (count < 1) return;
    PocketTtsSynthesizer::checkKVCapacity(currentPosition(), count);
    for (std::int64_t offset = 0; offset < count;) {
        const auto chunk = std::min(count - offset, statePrefillRows);
        auto rows = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, statePrefillRows, stateRowWidth},
                                                 DataType::float32);
        const auto start = offset * stateRowWidth;
        // Negative once start lies past the end of conditioning. n is then not positive and the
        // copy is skipped, which also keeps the cast to size_t from wrapping.
        const auto available = static_cast<std::int64_t>(conditioning.size()) - start;
        const auto n = std::min(available, chunk * stateRowWidth);
        if (n > 0) std::memcpy(rows->data<float>(), conditioning.data() + start, static_cast<std::size_t>(n) * 4);
        const float valid = static_cast<float>(chunk);
        platform::ml::FeatureDictionary inputs{
            {"conditioning", rows},
            {"valid_len", stateFloatArray({1}, std::span(&valid, 1))},
            {"position", stateFloatArray({1}, std::span(&position_, 1))},
        };
        const auto outputs = models_.prefill->prediction(platform::ml::DictionaryFeatureProvider(std::move(inputs)),
                                                         *state_);
        const auto newPosition = outputs.multiArrayValue("new_position");
        // The model's own count wins; adding the chunk length is the fallback when it returns
        // none. Either way position_ must move before the next pass, as it is that block's
        // position input.
        if (newPosition && newPosition->count() > 0) {
            position_ = static_cast<float>(newPosition->value(0));
        } else {
            position_ += static_cast<float>(chunk);
        }
        offset += chunk;
    }
}

// Runs one step and returns 32 latent values with the raw is_eos number; no threshold is applied
// here. Values past the first 32 in either input are ignored.
std::pair<std::vector<float>, float> PocketTtsStateEngine::generate(std::span<const float> sequence,
                                                                    std::span<const float> initialLatent) {
    const std::scoped_lock lock(mutex_);
    PocketTtsSynthesizer::checkKVCapacity(currentPosition(), 1);
    constexpr std::size_t latentValues = 32;
    if (sequence.size() < latentValues || initialLatent.size() < latentValues) {
        throw PocketTTSError::processingFailed("PocketTTS state generate needs 32 sequence and latent values");
    }
    platform::ml::FeatureDictionary inputs{
        {"sequence", stateFloatArray({1, 1, 32}, sequence.first(latentValues))},
        {"latent_init", stateFloatArray({1, 32}, initialLatent.first(latentValues))},
        {"position", stateFloatArray({1}, std::span(&position_, 1))},
    };
    const auto outputs =
        models_.generate->prediction(platform::ml::DictionaryFeatureProvider(std::move(inputs)), *state_);
    // Both outputs are looked up and measured before position_ moves, so a throw here leaves the
    // counter where it was.
    const auto latentArray = outputs.multiArrayValue("latent_final");
    if (!latentArray) throw StateError::missingOutput("latent_final");
    const auto eosArray = outputs.multiArrayValue("is_eos");
    if (!eosArray) throw StateError::missingOutput("is_eos");
    // Short outputs are outside the model contract; refuse them rather than read past the end.
    if (latentArray->count() < static_cast<std::int64_t>(latentValues) || eosArray->count() < 1) {
        throw PocketTTSError::processingFailed("PocketTTS state generate outputs are too short");
    }
    position_ += 1;
    std::vector<float> latent(latentValues);
    for (std::size_t i = 0; i < latentValues; ++i) {
        latent[i] = static_cast<float>(latentArray->value(static_cast<std::int64_t>(i)));
    }
    return {std::move(latent), static_cast<float>(eosArray->value(0))};
}

// Each layer's cache holds all keys first and then all values, both with cacheSeqLen rows. For a
// length of 125, half is 125 * 1024 = 128000 and the layer must have exactly 256000 floats.
PocketTtsStateEngine::Fp16Snapshot PocketTtsStateEngine::makeFp16Snapshot(
    const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers, std::int64_t cacheSeqLen,
    std::int64_t modelLayers) {
    if (static_cast<std::int64_t>(layers.size()) != modelLayers) {
        throw PocketTTSError::processingFailed("voice snapshot layer count " + std::to_string(layers.size()) +
                                               " != model layer count " + std::to_string(modelLayers));
    }
    if (cacheSeqLen > 512) {
        throw PocketTTSError::processingFailed("voice snapshot seqLen " + std::to_string(cacheSeqLen) +
                                               " exceeds capacity 512");
    }
    // A negative length is no length at all.
    const auto rows = std::max<std::int64_t>(cacheSeqLen, 0);
    const auto half = static_cast<std::size_t>(rows * stateRowWidth);
    Fp16Snapshot result;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const auto& cache = layers[i].cache;
        if (cache.size() != half * 2) {
            throw PocketTTSError::processingFailed("voice snapshot layer " + std::to_string(i) + " has " +
                                                   std::to_string(cache.size()) + " floats, expected " +
                                                   std::to_string(half * 2));
        }
        // Allocated at full cache size, because writeState refuses a shorter buffer. Only the rows
        // the voice has are converted; the positions after them stay zero.
        std::vector<std::uint16_t> keys(static_cast<std::size_t>(cacheElements), 0);
        std::vector<std::uint16_t> values(static_cast<std::size_t>(cacheElements), 0);
        platform::ml::convertFloatToFloat16(cache.data(), keys.data(), half);
        platform::ml::convertFloatToFloat16(cache.data() + half, values.data(), half);
        result.kBuffers.push_back(std::move(keys));
        result.vBuffers.push_back(std::move(values));
    }
    // Taken from the first layer's offset, not from cacheSeqLen, so the two may differ. With no
    // layers the position is zero.
    result.position = layers.empty() ? 0.0F : static_cast<float>(layers.front().offset);
    return result;
}

}  // namespace ombrisonic
