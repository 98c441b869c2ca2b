/*
 * Describes the inputs, outputs and states the engines expect of each compiled model and compares
 * a loaded model with that. The spec builders derive the sizes from the geometry, the constants
 * and the buckets; checkModel refuses a model that differs, and requireOutput repeats the size
 * check on real outputs during a pass. A change to a model's interface therefore needs the same
 * change in its builder.
 */
#include "ChatterboxModelShapes.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include <set>

namespace ombrisonic::chatterbox_shapes {

namespace {

using platform::ml::DataType;

std::string chatterboxShapesTypedShape(DataType type, const std::vector<std::int64_t>& shape) {
    return std::string(platform::ml::dataTypeName(type)) + " " + platform::ml::shapeText(shape);
}

// -1 when a dimension is symbolic.
std::int64_t chatterboxShapesKnownCount(const std::vector<std::int64_t>& shape) {
    // An empty shape counts as 1. {2, -1, 8} gives -1, while {2, 0, 8} gives 0, which is a known
    // count.
    std::int64_t count = 1;
    for (const auto dimension : shape) {
        if (dimension < 0) return -1;
        count *= dimension;
    }
    return count;
}

}  // namespace

// Number of values in one layer's key or value cache, not bytes: 2 rows, 4 heads, 10 positions and
// a head width of 8 give 2 * 4 * 10 * 8 = 640.
std::int64_t cacheBlock(const ChatterboxGeometry& geometry, std::int64_t rows, std::int64_t context) {
    return rows * geometry.kvHeads * context * geometry.headDim;
}

// The caches leave this model as two outputs that span all layers, kv_k and kv_v, whereas the
// decode model holds them as states per layer. Both sides use the same block size, so the cache of
// one fits the other.
ModelSpec multilingualPrefill(const ChatterboxGeometry& geometry) {
    namespace C = ChatterboxConstants;
    const auto block = cacheBlock(geometry, 2, C::maxContext);
    return {{{"inputs_embeds", DataType::float32, {2, C::prefillLength, geometry.hiddenSize}},
             {"input_len", DataType::int32, {1}}},
            {{"logits", 2 * C::outputVocabSize},
             {"align_attn", 3 * 2 * C::maxContext},
             {"kv_k", geometry.layerCount * block},
             {"kv_v", geometry.layerCount * block}}};
}

// The last two values are the state layers and the size of each state. The align_attn minimum is
// half that of the prefill, so the two outputs can't be read with one fixed size.
ModelSpec multilingualDecode(const ChatterboxGeometry& geometry) {
    namespace C = ChatterboxConstants;
    return {{{"inputs_embeds", DataType::float32, {2, 1, geometry.hiddenSize}}, {"cur_len", DataType::int32, {1}}},
            {{"logits", 2 * C::outputVocabSize}, {"align_attn", 3 * C::maxContext}},
            geometry.layerCount,
            cacheBlock(geometry, 2, C::maxContext)};
}

// One row instead of two and no align_attn output. C names the Nano constants here, so equal names
// may stand for other values than in the multilingual builders.
ModelSpec nanoPrefill(const ChatterboxGeometry& geometry) {
    namespace C = ChatterboxNanoConstants;
    const auto block = cacheBlock(geometry, 1, C::maxContext);
    return {{{"inputs_embeds", DataType::float32, {1, C::prefillLength, geometry.hiddenSize}},
             {"input_len", DataType::int32, {1}}},
            {{"logits", C::outputVocabSize},
             {"kv_k", geometry.layerCount * block},
             {"kv_v", geometry.layerCount * block}}};
}

ModelSpec nanoDecode(const ChatterboxGeometry& geometry) {
    namespace C = ChatterboxNanoConstants;
    return {{{"inputs_embeds", DataType::float32, {1, 1, geometry.hiddenSize}}, {"cur_len", DataType::int32, {1}}},
            {{"logits", C::outputVocabSize}},
            geometry.layerCount,
            cacheBlock(geometry, 1, C::maxContext)};
}

// prompt_feat has frames before the 80 bins, z has them after. Shapes are compared exactly, so the
// two orders must not be swapped. With 1000 frames, mel must hold at least 80,000 values.
ModelSpec flow(std::int64_t tokenBucket, std::int64_t frameBucket) {
    return {{{"tokens", DataType::int32, {1, tokenBucket}},
             {"token_len", DataType::int32, {1}},
             {"prompt_len", DataType::int32, {1}},
             {"prompt_feat", DataType::float32, {1, frameBucket, 80}},
             {"embedding", DataType::float32, {1, 192}},
             {"z", DataType::float32, {1, 80, frameBucket}}},
            {{"mel", 80 * frameBucket}}};
}

// The mel input holds 80 * frameBucket values, the minimum flow asks of its own mel output, so
// both need the same frame bucket. A minimum of 0 for audio leaves its length unchecked; its
// presence and type still count.
ModelSpec vocoder(std::int64_t frameBucket, std::int64_t harmonics) {
    return {{{"mel", DataType::float32, {1, 80, frameBucket}},
             {"phase_vec", DataType::float32, {1, harmonics, 1}},
             {"noise", DataType::float32, {1, harmonics, frameBucket * ChatterboxConstants::samplesPerMelFrame}}},
            {{"audio", 0}}};
}

// Inputs must match exactly in name, type and shape, states in name, type and value count. Outputs
// are looser: either float type will do, more values than the minimum pass, and extra outputs are
// ignored. The first mismatch ends the check with malformedAsset.
void checkModel(const platform::ml::Model& model, const ModelSpec& spec) {
    const auto& description = model.modelDescription();
    const std::string file = model.path().filename().string();
    // Never returns, so the lookups below may use found->second right after a refused end().
    const auto refuse = [&](const std::string& what) { throw ChatterboxError::malformedAsset(file + ": " + what); };

    std::set<std::string> expectedInputs;
    for (const auto& input : spec.inputs) {
        expectedInputs.insert(input.name);
        const auto found = description.inputDescriptionsByName.find(input.name);
        if (found == description.inputDescriptionsByName.end()) refuse("input " + input.name + " missing");
        const auto& declared = found->second;
        if (declared.dataType != input.dataType || declared.shape != input.shape) {
            refuse("input " + input.name + " is " + chatterboxShapesTypedShape(declared.dataType, declared.shape) +
                   ", expected " + chatterboxShapesTypedShape(input.dataType, input.shape));
        }
    }
    // The reverse check: an input the spec doesn't list would get no value from an engine that
    // follows the spec.
    for (const auto& name : description.inputNames) {
        if (!expectedInputs.contains(name)) refuse("unexpected input " + name);
    }

    for (const auto& output : spec.outputs) {
        const auto found = description.outputDescriptionsByName.find(output.name);
        if (found == description.outputDescriptionsByName.end()) refuse("output " + output.name + " missing");
        const auto& declared = found->second;
        if (declared.dataType != DataType::float16 && declared.dataType != DataType::float32) {
            refuse("output " + output.name + " is " + chatterboxShapesTypedShape(declared.dataType, declared.shape) +
                   ", expected float16 or float32");
        }
        // A symbolic shape is re-checked when the output is read.
        const auto count = chatterboxShapesKnownCount(declared.shape);
        if (count >= 0 && count < output.minCount) {
            refuse("output " + output.name + " is " + chatterboxShapesTypedShape(declared.dataType, declared.shape) +
                   ", expected at least " + std::to_string(output.minCount) + " values");
        }
    }

    std::set<std::string> expectedStates;
    for (std::int64_t layer = 0; layer < spec.stateLayers; ++layer) {
        // Two layers give kv_k_0, kv_v_0, kv_k_1 and kv_v_1. With zero layers the set stays empty,
        // and the last loop then refuses a model that has states.
        for (const char* kind : {"kv_k_", "kv_v_"}) expectedStates.insert(kind + std::to_string(layer));
    }
    for (const auto& name : expectedStates) {
        const auto found = description.stateDescriptionsByName.find(name);
        if (found == description.stateDescriptionsByName.end()) refuse("state " + name + " missing");
        const auto& declared = found->second;
        // Compares the value count, not the layout. A symbolic dimension counts as -1 and is
        // refused here, unlike for outputs, since no later check in checkModel would catch it.
        if (declared.dataType != DataType::float16 || chatterboxShapesKnownCount(declared.shape) != spec.stateCount) {
            refuse("state " + name + " is " + chatterboxShapesTypedShape(declared.dataType, declared.shape) +
                   ", expected float16 of " + std::to_string(spec.stateCount) + " values");
        }
    }
    for (const auto& [name, declared] : description.stateDescriptionsByName) {
        if (!expectedStates.contains(name)) refuse("unexpected state " + name);
    }
}

// Covers the outputs whose symbolic shape checkModel let through. A failure is processingFailed,
// not malformedAsset, because it arises during a pass. More values than minCount are accepted, so
// callers must not take the array's count as the expected size.
std::shared_ptr<platform::ml::MultiArray> requireOutput(const platform::ml::FeatureProvider& outputs,
                                                        const std::string& name, std::int64_t minCount,
                                                        const std::string& missingMessage) {
    auto array = outputs.multiArrayValue(name);
    if (!array) throw ChatterboxError::processingFailed(missingMessage);
    if (array->count() < minCount) {
        throw ChatterboxError::processingFailed(name + " holds " + std::to_string(array->count()) +
                                                " values, expected at least " + std::to_string(minCount));
    }
    return array;
}

}  // namespace ombrisonic::chatterbox_shapes
