/*
 * Checks how a decoder's declared inputs are turned into layer count, head layout and cache
 * length, and which declarations are refused. The descriptions are built in memory, so no model is
 * loaded and the path arguments serve only as text for the messages. Cache shapes read as batch,
 * heads, slots, head size. A shape constraint can raise the slot count above the default shape,
 * and a fixed attention mask then has to agree with the raised value.
 */
#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/asr/cohere/CohereDecoderContract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrisonic {
namespace {

using platform::ml::FeatureDescription;
using platform::ml::ModelDescription;
using platform::ml::ShapeConstraint;

// Fills the name list and the map together, so that a name found in one can be looked up in the
// other.
void addContractInput(ModelDescription& model, const std::string& name, std::vector<int64_t> shape,
                      ShapeConstraint constraint = {}) {
    FeatureDescription feature;
    feature.name = name;
    feature.dataType = platform::ml::DataType::float16;
    feature.shape = std::move(shape);
    feature.shapeConstraint = std::move(constraint);
    model.inputNames.push_back(name);
    model.inputDescriptionsByName[name] = feature;
}

// Zero layers gives a model without cache inputs, and an empty maskShape leaves attention_mask out
// entirely.
ModelDescription decoderWith(int64_t layers, std::vector<int64_t> kShape, std::vector<int64_t> maskShape,
                             ShapeConstraint kConstraint = {}) {
    ModelDescription model;
    for (int64_t i = 0; i < layers; ++i) {
        // Only k_cache_0 gets the real shape and constraint. The later k inputs are 1 x 1 x 1 x 1,
        // so code that read the layout from one of them would report 1 head and 1 slot and fail
        // the tests.
        addContractInput(model, "k_cache_" + std::to_string(i), i == 0 ? kShape : std::vector<int64_t>{1, 1, 1, 1},
                         i == 0 ? kConstraint : ShapeConstraint{});
        addContractInput(model, "v_cache_" + std::to_string(i), kShape);
    }
    if (!maskShape.empty()) addContractInput(model, "attention_mask", maskShape);
    return model;
}

// Returns the bare message so that several refusals can be compared in one test. Other exception
// types pass through and fail the calling test.
std::string decodingMessage(const auto& call) {
    try {
        call();
    } catch (const CohereAsrError& error) {
        EXPECT_EQ(error.code(), CohereAsrError::Code::decodingFailed);
        return error.message();
    }
    return "no error";
}

TEST(CohereDecoderContract, CountsLeadingCompletePairs) {
    using CohereDecoderContract::countCacheLayers;
    // Counting stops at the first index lacking either half: layer 1 has no v_cache_1, so
    // v_cache_2 is not considered.
    EXPECT_EQ(countCacheLayers({"k_cache_0", "v_cache_0", "k_cache_1", "v_cache_2"}), 1);
    EXPECT_EQ(countCacheLayers({"v_cache_1", "k_cache_1", "v_cache_0", "k_cache_0"}), 2);
    // Pairs must start at index 0.
    EXPECT_EQ(countCacheLayers({"k_cache_1", "v_cache_1"}), 0);
}

TEST(CohereDecoderContract, MaxDimensionFollowsTheConstraint) {
    using CohereDecoderContract::maxDimension;
    ShapeConstraint enumerated;
    enumerated.type = ShapeConstraint::Type::enumerated;
    // The largest value on the axis wins, so axis 2 gives 1024 although the default shape says
    // 448.
    enumerated.enumeratedShapes = {{1, 8, 448, 64}, {1, 8, 1024, 64}};
    ShapeConstraint ranged;
    ranged.type = ShapeConstraint::Type::range;
    // Ranges read as start and length: {8, 1} is just 8, and {1, 1024} ends at 1 + 1024 - 1 =
    // 1024. Axis 3 has no range and falls back to the shape's 64.
    ranged.sizeRanges = {{1, 1}, {8, 1}, {1, 1024}};
    const std::vector<int64_t> shape{1, 8, 448, 64};
    EXPECT_EQ(maxDimension(shape, &enumerated, 2), 1024);
    EXPECT_EQ(maxDimension(shape, &ranged, 2), 1024);
    EXPECT_EQ(maxDimension(shape, &ranged, 3), 64);
    EXPECT_EQ(maxDimension(shape, nullptr, 1), 8);
    // An axis outside the shape, on either side, yields 0 rather than an out-of-bounds read.
    EXPECT_EQ(maxDimension(shape, nullptr, 4), 0);
    EXPECT_EQ(maxDimension(shape, nullptr, -1), 0);
}

TEST(CohereDecoderContract, LayoutAndCacheLength) {
    // Four pairs, 4 heads and head size 2 give the layout {4, 4, 2}. The 108 on axis 2 is the
    // cache length, which the mask's last axis matches.
    const auto decoder = decoderWith(4, {1, 4, 108, 2}, {1, 1, 1, 108});
    EXPECT_EQ(CohereDecoderContract::inspectDecoderLayout(decoder, "d"),
              (CohereDecoderContract::DecoderLayout{4, 4, 2}));
    EXPECT_EQ(CohereDecoderContract::inspectCacheLength(decoder, CohereDecoderVariant::v4, "d"), 108);
    // The v1 variant is accepted without an attention_mask input.
    const auto v1 = decoderWith(2, {1, 4, 108, 2}, {});
    EXPECT_EQ(CohereDecoderContract::inspectCacheLength(v1, CohereDecoderVariant::v1, "d"), 108);
}

TEST(CohereDecoderContract, RefusalMessages) {
    ShapeConstraint wide;
    wide.type = ShapeConstraint::Type::enumerated;
    wide.enumeratedShapes = {{1, 8, 448, 64}, {1, 8, 1024, 64}};
    // The constraint lifts the cache to 1024 slots while the mask stays at 448, so the lengths
    // disagree.
    const auto maskTooShort = decoderWith(1, {1, 8, 448, 64}, {1, 1, 1, 448}, wide);
    const auto rank3 = decoderWith(1, {1, 8, 64}, {1, 1, 1, 448});
    // Both zeros matter: head size 0 on axis 3 stops the layout check, and 0 slots on axis 2 stops
    // the cache length check.
    const auto emptyHeads = decoderWith(1, {1, 8, 0, 0}, {1, 1, 1, 448});
    const auto noPairs = decoderWith(0, {}, {1, 1, 1, 448});
    using namespace CohereDecoderContract;
    EXPECT_EQ(decodingMessage([&] { inspectCacheLength(maskTooShort, CohereDecoderVariant::v3, "/m/dec"); }),
              "Decoder at /m/dec: static attention_mask length does not match the 1024-slot KV cache (variant v3).");
    EXPECT_EQ(decodingMessage([&] { inspectCacheLength(rank3, CohereDecoderVariant::v4, "/m/dec"); }),
              "Decoder at /m/dec is not cache-external (missing rank-4 k_cache_0).");
    EXPECT_EQ(decodingMessage([&] { inspectDecoderLayout(rank3, "/m/dec"); }),
              "Decoder at /m/dec is not cache-external (missing rank-4 k_cache_0).");
    EXPECT_EQ(decodingMessage([&] { inspectDecoderLayout(emptyHeads, "/m/dec"); }),
              "Decoder at /m/dec declares an empty KV head layout (k_cache_0 shape [1, 8, 0, 0]).");
    EXPECT_EQ(decodingMessage([&] { inspectCacheLength(emptyHeads, CohereDecoderVariant::v1, "/m/dec"); }),
              "Decoder at /m/dec declares an empty KV cache (k_cache_0 shape [1, 8, 0, 0]).");
    // The missing pairs are reported as such, ahead of the complaint about k_cache_0's rank.
    EXPECT_EQ(decodingMessage([&] { inspectDecoderLayout(noPairs, "/m/dec"); }),
              "Decoder at /m/dec declares no k_cache_N/v_cache_N input pairs.");
}

}  // namespace
}  // namespace ombrisonic
