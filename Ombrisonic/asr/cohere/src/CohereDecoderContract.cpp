/*
 * Reads a decoder's declared inputs to learn how many cache layers, heads and slots it has, and
 * rejects models whose declarations do not fit the cache scheme. Both inspect functions look at
 * k_cache_0 as the sample for all layers and size its axes through maxDimension, so flexible
 * shapes count at their largest. Failures surface as decodingFailed errors that name the model
 * path.
 */
#include "ombrisonic/asr/cohere/CohereDecoderContract.h"

#include "ombrisonic/asr/cohere/CohereAsrError.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <unordered_set>

namespace ombrisonic::CohereDecoderContract {
namespace {

// The returned pointer refers into the description's own map, so it is valid only as long as that
// description lives unchanged.
const platform::ml::FeatureDescription* cohereContractInput(const platform::ml::ModelDescription& decoder,
                                                            const std::string& name) {
    const auto found = decoder.inputDescriptionsByName.find(name);
    return found == decoder.inputDescriptionsByName.end() ? nullptr : &found->second;
}

std::string cohereShapeText(const std::vector<int64_t>& shape) { return fmt::format("[{}]", fmt::join(shape, ", ")); }

CohereAsrError cohereNotCacheExternal(const std::string& path) {
    return CohereAsrError::decodingFailed("Decoder at " + path + " is not cache-external (missing rank-4 k_cache_0).");
}

}  // namespace

// Largest size axis k may take. Enumerated shapes give their maximum, ranges give their upper
// bound, and anything else falls back to the plain shape.
int64_t maxDimension(const std::vector<int64_t>& shape, const platform::ml::ShapeConstraint* constraint, int64_t k) {
    using Type = platform::ml::ShapeConstraint::Type;
    // An axis outside the shape yields 0, which the callers reject through their "less than 1"
    // checks.
    if (k < 0 || k >= static_cast<int64_t>(shape.size())) return 0;
    const auto index = static_cast<size_t>(k);
    if (constraint && constraint->type == Type::enumerated) {
        bool any = false;
        int64_t largest = 0;
        for (const auto& enumerated : constraint->enumeratedShapes) {
            if (enumerated.size() <= index) continue;
            // The first usable entry replaces the initial 0 outright, so that placeholder never
            // competes with declared sizes.
            largest = any ? std::max(largest, enumerated[index]) : enumerated[index];
            any = true;
        }
        return any ? largest : shape[index];
    }
    if (constraint && constraint->type == Type::range) {
        if (index < constraint->sizeRanges.size()) return constraint->sizeRanges[index].upperBound();
        return shape[index];
    }
    return shape[index];
}

// Counts complete pairs numbered without a gap from 0. With pairs 0, 1 and 3 the result is 2, and
// a k_cache_2 lacking its v_cache_2 also stops the count at 2.
int64_t countCacheLayers(const std::vector<std::string>& inputNames) {
    const std::unordered_set<std::string> names(inputNames.begin(), inputNames.end());
    for (int64_t i = 0;; ++i) {
        if (!names.contains(fmt::format("k_cache_{}", i))) return i;
        if (!names.contains(fmt::format("v_cache_{}", i))) return i;
    }
}

DecoderLayout inspectDecoderLayout(const platform::ml::ModelDescription& decoder, const std::string& path) {
    std::vector<std::string> names;
    for (const auto& [name, description] : decoder.inputDescriptionsByName) names.push_back(name);
    const int64_t layers = countCacheLayers(names);
    if (layers < 1)
        throw CohereAsrError::decodingFailed("Decoder at " + path + " declares no k_cache_N/v_cache_N input pairs.");
    const auto* kCache = cohereContractInput(decoder, "k_cache_0");
    // The rank check must come first, because axes 1 and 3 are read as heads and head dimension of
    // a four-axis cache.
    if (!kCache || kCache->shape.size() != 4) throw cohereNotCacheExternal(path);
    const int64_t heads = maxDimension(kCache->shape, &kCache->shapeConstraint, 1);
    const int64_t headDim = maxDimension(kCache->shape, &kCache->shapeConstraint, 3);
    if (heads < 1 || headDim < 1)
        throw CohereAsrError::decodingFailed("Decoder at " + path +
                                             " declares an empty KV head layout (k_cache_0 shape " +
                                             cohereShapeText(kCache->shape) + ").");
    return {layers, heads, headDim};
}

// Returns the slot count from axis 2. Variants other than v1 must also declare an attention_mask
// whose last axis has that same size: a 108-slot cache with a 108-long mask returns 108, and a
// 107-long mask throws.
int64_t inspectCacheLength(const platform::ml::ModelDescription& decoder, CohereDecoderVariant variant,
                           const std::string& path) {
    const auto* kCache = cohereContractInput(decoder, "k_cache_0");
    if (!kCache || kCache->shape.size() != 4) throw cohereNotCacheExternal(path);
    const int64_t slots = maxDimension(kCache->shape, &kCache->shapeConstraint, 2);
    if (slots < 1)
        throw CohereAsrError::decodingFailed("Decoder at " + path + " declares an empty KV cache (k_cache_0 shape " +
                                             cohereShapeText(kCache->shape) + ").");
    // v1 leaves before the mask is looked at, so its mask length is not constrained here.
    if (variant == CohereDecoderVariant::v1) return slots;
    const auto* mask = cohereContractInput(decoder, "attention_mask");
    if (mask && !mask->shape.empty() &&
        maxDimension(mask->shape, &mask->shapeConstraint, static_cast<int64_t>(mask->shape.size()) - 1) == slots)
        return slots;
    throw CohereAsrError::decodingFailed(fmt::format(
        "Decoder at {}: static attention_mask length does not match the {}-slot KV cache (variant {}).", path, slots,
        toString(variant)));
}

}  // namespace ombrisonic::CohereDecoderContract
