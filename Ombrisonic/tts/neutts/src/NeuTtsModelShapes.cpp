/*
 * Compares the tensors a model declares with those the decoder geometry calls for, so that a
 * misfit stops the opening of the set and not a later synthesis. check chooses its rules by file
 * name, and its helpers all report through refuse, which throws. A negative dimension means an
 * open size: inputs and outputs may have one, cache states may not. Since open outputs cannot be
 * judged in advance, requireOutput tests type and count again on the real array.
 */
#include "NeuTtsModelShapes.h"

#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/tts/neutts/NeuTtsSynthesisError.h"

#include <set>
#include <utility>
#include <vector>

namespace ombrisonic::neutts_shapes {

namespace {

using platform::ml::DataType;

// -1 when any dimension is symbolic.
std::int64_t neuTtsShapesKnownCount(const std::vector<std::int64_t>& shape) {
    // {1, 4, 128} gives 512, {1, -1, 128} gives -1, and an empty shape gives 1, the empty product.
    std::int64_t count = 1;
    for (const auto d : shape) {
        if (d < 0) return -1;
        count *= d;
    }
    return count;
}

bool neuTtsShapesIsFloat(DataType type) { return type == DataType::float16 || type == DataType::float32; }

}  // namespace

void check(const platform::ml::Model& model, const std::string& file, const NeuTtsGeometry& geometry) {
    namespace NN = ModelNames::NeuTts;
    const auto& description = model.modelDescription();
    // This always throws, so the code after a failed lookup in the helpers below may use the
    // iterator without a further test.
    const auto refuse = [&](const std::string& tensor) { throw NeuTtsSynthesisError::missingOutput(file + " " + tensor); };
    const auto input = [&](const std::string& name, std::vector<std::int64_t> shape) {
        const auto found = description.inputDescriptionsByName.find(name);
        if (found == description.inputDescriptionsByName.end() || found->second.dataType != DataType::int32) refuse(name);
        const auto& declared = found->second.shape;
        if (declared.size() != shape.size()) refuse(name);
        for (std::size_t i = 0; i < shape.size(); ++i) {
            // A negative size on either side matches anything: for {1, -1}, a declared {1, 2000}
            // passes and {2, 2000} is refused.
            if (shape[i] >= 0 && declared[i] >= 0 && declared[i] != shape[i]) refuse(name);
        }
    };
    const auto output = [&](const std::string& name, std::int64_t minCount) {
        const auto found = description.outputDescriptionsByName.find(name);
        if (found == description.outputDescriptionsByName.end() || !neuTtsShapesIsFloat(found->second.dataType)) {
            refuse(name);
        }
        const auto count = neuTtsShapesKnownCount(found->second.shape);
        // This is a lower bound: larger outputs pass, and so does an open size, for which the
        // count is -1.
        if (count >= 0 && count < minCount) refuse(name);
    };
    // With the default geometry this is 4 * 2048 * 128 = 1048576 values, so each prefill cache
    // must hold 28 times that, 29360128.
    const std::int64_t block = geometry.cacheBlock();
    if (file == NN::prefillFile) {
        input("input_ids", {1, NeuTtsConstants::prefillLength});
        input("input_len", {1});
        output("logits_last", 1);
        output("kv_k", geometry.layerCount * block);
        output("kv_v", geometry.layerCount * block);
    } else if (file == NN::decodeFile) {
        input("input_ids", {1, 1});
        input("cur_len", {1});
        output("logits", 1);
        // Two names per layer, 56 at 28 layers, from "kv_k_0" to "kv_v_27". They are collected
        // first because the states are compared in both directions.
        std::set<std::string> expected;
        for (std::int64_t layer = 0; layer < geometry.layerCount; ++layer) {
            for (const char* kind : {"kv_k_", "kv_v_"}) expected.insert(kind + std::to_string(layer));
        }
        for (const auto& name : expected) {
            const auto found = description.stateDescriptionsByName.find(name);
            if (found == description.stateDescriptionsByName.end() || found->second.dataType != DataType::float16 ||
                neuTtsShapesKnownCount(found->second.shape) != block) {
                // The -1 of an open shape never equals block, so a state must declare its full
                // size.
                refuse(name);
            }
        }
        for (const auto& [name, declared] : description.stateDescriptionsByName) {
            // Extra states are refused as well: a "kv_k_28" at 28 layers shows that the model is
            // deeper than the geometry.
            if (!expected.contains(name)) refuse(name);
        }
    } else if (file == NN::codecFile) {
        input("codes", {1, -1});
        output("audio", 1);
    }
}

std::shared_ptr<platform::ml::MultiArray> requireOutput(const platform::ml::FeatureProvider& outputs,
                                                        const std::string& name, std::int64_t minCount,
                                                        const std::string& missingName) {
    auto array = outputs.multiArrayValue(name);
    // The null test must come first, as the others read the array. The error carries missingName,
    // so a caller can report more than the name looked up.
    if (!array || !neuTtsShapesIsFloat(array->dataType()) || array->count() < minCount) {
        throw NeuTtsSynthesisError::missingOutput(missingName);
    }
    return array;
}

}  // namespace ombrisonic::neutts_shapes
