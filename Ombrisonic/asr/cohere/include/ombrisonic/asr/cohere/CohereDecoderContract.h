#pragma once
// What a cache-external decoder declares: cache layers, key-value heads, head
// size and cache slots. Failures are CohereAsrError decodingFailed.

#include "ombrisonic/asr/cohere/CohereAsrConfig.h"
#include "platform/ml/ModelDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ombrisonic::CohereDecoderContract {

struct DecoderLayout {
    int64_t numDecoderLayers = 0;
    int64_t numKVHeads = 0;
    int64_t headDim = 0;
    bool operator==(const DecoderLayout&) const = default;
};

// Largest size the constraint allows dimension k; 0 for k outside the shape.
int64_t maxDimension(const std::vector<int64_t>& shape, const platform::ml::ShapeConstraint* constraint, int64_t k);
// Leading complete k_cache_<i>/v_cache_<i> pairs; a gap ends the count.
int64_t countCacheLayers(const std::vector<std::string>& inputNames);
// path is used only in messages.
DecoderLayout inspectDecoderLayout(const platform::ml::ModelDescription& decoder, const std::string& path);
int64_t inspectCacheLength(const platform::ml::ModelDescription& decoder, CohereDecoderVariant variant,
                           const std::string& path);

}  // namespace ombrisonic::CohereDecoderContract
