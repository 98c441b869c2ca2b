#pragma once
// What each Chatterbox network must declare, at a given token-model geometry,
// checked once when a model set loads; and the re-check of an output before
// it is read.

#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"

#include "platform/ml/ML.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ombrisonic::chatterbox_shapes {

struct Input {
    std::string name;
    platform::ml::DataType dataType;
    std::vector<std::int64_t> shape;
};

// A float output (float16 or float32) holding at least minCount values.
struct Output {
    std::string name;
    std::int64_t minCount;
};

struct ModelSpec {
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    // States "kv_k_<l>" and "kv_v_<l>" for l < stateLayers, float16, stateCount
    // values each; none when stateLayers is 0.
    std::int64_t stateLayers = 0;
    std::int64_t stateCount = 0;
};

// Values of one layer's key (or value) cache: both guidance rows for the
// multilingual model, one for Nano.
std::int64_t cacheBlock(const ChatterboxGeometry& geometry, std::int64_t rows, std::int64_t context);

ModelSpec multilingualPrefill(const ChatterboxGeometry& geometry);
ModelSpec multilingualDecode(const ChatterboxGeometry& geometry);
ModelSpec nanoPrefill(const ChatterboxGeometry& geometry);
ModelSpec nanoDecode(const ChatterboxGeometry& geometry);
ModelSpec flow(std::int64_t tokenBucket, std::int64_t frameBucket);
ModelSpec vocoder(std::int64_t frameBucket, std::int64_t harmonics);

// Refuses a model whose declared inputs, outputs or states differ from the
// spec: malformedAsset naming the file and the tensor.
void checkModel(const platform::ml::Model& model, const ModelSpec& spec);

// The named output of a prediction, holding at least minCount values; else
// processingFailed with missingMessage, or naming the short output.
std::shared_ptr<platform::ml::MultiArray> requireOutput(const platform::ml::FeatureProvider& outputs,
                                                        const std::string& name, std::int64_t minCount,
                                                        const std::string& missingMessage);

}  // namespace ombrisonic::chatterbox_shapes
