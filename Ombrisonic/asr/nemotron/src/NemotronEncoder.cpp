/*
 * Runs the multilingual encoder either as one model or as three chained models: a front end, the
 * lower layers and the upper layers. The split form cuts the incoming caches in two along the
 * layer axis, gives each half to its own model, and joins the updated halves again, so its caller
 * sees one set of cache inputs and outputs. Every slice and join is a fresh copy, and no stream
 * state is kept here: the caches arrive with the input and leave with the result. Only the single
 * form can hand out a model state.
 */
#include "ombrisonic/asr/nemotron/NemotronEncoder.h"

#include "ombrisonic/asr/ASRError.h"
#include "platform/ml/DataType.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace ombrisonic {

namespace ml = platform::ml;

const std::string splitEncoderSubdirectory = "encoder-split/2240ms";

namespace {

// Turns an absent input or output into an error that names the feature, so the code after it can
// dereference the array without a check.
std::shared_ptr<ml::MultiArray> splitEncoderTake(const ml::FeatureProvider& provider, const std::string& name) {
    auto array = provider.multiArrayValue(name);
    if (!array) throw ASRError::processingFailed("Split encoder: missing " + name);
    return array;
}

}  // namespace

NemotronSplitEncoder::NemotronSplitEncoder(std::shared_ptr<ml::Model> frontend, std::shared_ptr<ml::Model> lowerLayers,
                                           std::shared_ptr<ml::Model> upperLayers)
    : frontend_(std::move(frontend)), lowerLayers_(std::move(lowerLayers)), upperLayers_(std::move(upperLayers)) {}

// The file names fix the split at layers 0 to 11 and 12 to 23, which agrees with prediction()
// halving a 24-layer cache.
std::shared_ptr<NemotronSplitEncoder> NemotronSplitEncoder::load(const std::filesystem::path& folder,
                                                                 const ml::ModelConfiguration& configuration) {
    return std::make_shared<NemotronSplitEncoder>(ml::Model::load(folder / "encoder_frontend.mlmodelc", configuration),
                                                  ml::Model::load(folder / "encoder_body_0_11.mlmodelc", configuration),
                                                  ml::Model::load(folder / "encoder_body_12_23.mlmodelc", configuration));
}

// The order is forced by the data: the front end's pre_encoded feeds the lower layers, whose
// hidden feeds the upper ones. All cache and prompt inputs are fetched first, so a missing one
// fails before any model has run.
ml::DictionaryFeatureProvider NemotronSplitEncoder::prediction(const ml::FeatureProvider& input) const {
    const auto cacheChannel = splitEncoderTake(input, "cache_channel");
    const auto cacheTime = splitEncoderTake(input, "cache_time");
    const auto cacheLen = splitEncoderTake(input, "cache_len");
    const auto promptId = splitEncoderTake(input, "prompt_id");
    const auto& channelShape = cacheChannel->shape();
    // Axis 1 is read as the layer count just below, so a shape with fewer than two axes has to be
    // refused first.
    if (channelShape.size() < 2) {
        throw ASRError::processingFailed("Split encoder: unexpected cache layout " + ml::shapeText(channelShape));
    }
    const std::int64_t layers = channelShape[1];
    // An odd layer count would leave the last layer in neither half.
    if (layers % 2 != 0) {
        throw ASRError::processingFailed("Split encoder: unexpected cache layout " + ml::shapeText(channelShape));
    }
    // For 24 layers half is 12: the lower model gets cache layers 0 to 11 and the upper one 12 to
    // 23. The same bounds cut the time cache, and the slicing throws if that cache has fewer
    // layers.
    const std::int64_t half = layers / 2;

    // The front end sees only the mel and its length; the caches enter with the layers that own
    // them.
    const ml::DictionaryFeatureProvider front(
        {{"mel", splitEncoderTake(input, "mel")}, {"mel_length", splitEncoderTake(input, "mel_length")}});
    const auto frontOut = frontend_->prediction(front);
    const auto preEncoded = splitEncoderTake(frontOut, "pre_encoded");
    const auto preEncodedLength = splitEncoderTake(frontOut, "pre_encoded_length");

    // cache_len is the same array for both halves, because it describes the stream and not a range
    // of layers.
    const ml::DictionaryFeatureProvider lower({{"pre_encoded", preEncoded},
                                               {"pre_encoded_length", preEncodedLength},
                                               {"cache_channel", sliceCacheLayers(*cacheChannel, 0, half)},
                                               {"cache_time", sliceCacheLayers(*cacheTime, 0, half)},
                                               {"cache_len", cacheLen}});
    const auto lowerOut = lowerLayers_->prediction(lower);

    // The prompt id goes to the upper half alone, together with the length from the front end,
    // since the lower half is asked only for hidden and its two caches.
    const ml::DictionaryFeatureProvider upper({{"hidden", splitEncoderTake(lowerOut, "hidden")},
                                               {"pre_encoded_length", preEncodedLength},
                                               {"cache_channel", sliceCacheLayers(*cacheChannel, half, 2 * half)},
                                               {"cache_time", sliceCacheLayers(*cacheTime, half, 2 * half)},
                                               {"cache_len", cacheLen},
                                               {"prompt_id", promptId}});
    const auto upperOut = upperLayers_->prediction(upper);

    // Lower before upper restores the original layer order, so layer 12 of the result is the upper
    // model's layer 0. Swapped arguments would still pass the shape checks but give each half the
    // other's cache on the next chunk.
    auto channelOut = stackCaches(*splitEncoderTake(lowerOut, "cache_channel_out"),
                                  *splitEncoderTake(upperOut, "cache_channel_out"));
    auto timeOut =
        stackCaches(*splitEncoderTake(lowerOut, "cache_time_out"), *splitEncoderTake(upperOut, "cache_time_out"));
    // The cache length is taken from the upper model only; whatever the lower one may report is
    // not read.
    ml::FeatureDictionary outputs{{"encoded", splitEncoderTake(upperOut, "encoded")},
                                  {"encoded_length", splitEncoderTake(upperOut, "encoded_length")},
                                  {"cache_channel_out", std::move(channelOut)},
                                  {"cache_time_out", std::move(timeOut)},
                                  {"cache_len_out", splitEncoderTake(upperOut, "cache_len_out")}};
    // The joint's encoder-side projection, when the upper half computes it.
    if (auto projection = upperOut.multiArrayValue("encoder_proj")) outputs.emplace("encoder_proj", std::move(projection));
    return ml::DictionaryFeatureProvider(std::move(outputs));
}

// Copies layers [start, end) of a [1, layers, rows, columns] cache into a new array whose layers
// count from 0. With start 12 and end 24, source layer 15 lands at target layer 3.
std::shared_ptr<ml::MultiArray> NemotronSplitEncoder::sliceCacheLayers(const ml::MultiArray& cache, std::int64_t start,
                                                                       std::int64_t end) {
    const auto& shape = cache.shape();
    // The rank test has to come first, as shape[1] is read later in the same condition. An empty
    // range, start equal to end, is accepted.
    if (shape.size() != 4 || cache.dataType() != ml::DataType::float32 || shape[1] < end || start < 0 ||
        end < start) {
        throw ASRError::processingFailed("Split encoder: unexpected cache layout " + ml::shapeText(shape));
    }
    auto slice = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, end - start, shape[2], shape[3]},
                                                  ml::DataType::float32);
    // A cache with zero layers gives empty halves, and there is then nothing to copy.
    if (start == end) return slice;
    const float* source = cache.data<float>();
    float* target = slice->data<float>();
    const auto& from = cache.strides();
    const auto& to = slice->strides();
    for (std::int64_t layer = start; layer < end; ++layer) {
        for (std::int64_t row = 0; row < shape[2]; ++row) {
            const float* in = source + layer * from[1] + row * from[2];
            float* out = target + (layer - start) * to[1] + row * to[2];
            // Whole rows can be copied as bytes only when the source's columns are adjacent;
            // otherwise each column is fetched through its stride.
            if (from[3] == 1) {
                std::memcpy(out, in, static_cast<std::size_t>(shape[3]) * sizeof(float));
            } else {
                for (std::int64_t column = 0; column < shape[3]; ++column) out[column * to[3]] = in[column * from[3]];
            }
        }
    }
    return slice;
}

// Joins two four-axis float caches along the layer axis; the halves may differ in layer count but
// must agree on every other axis. Shapes [1, 12, 56, 1024] and [1, 12, 56, 1024] become [1, 24,
// 56, 1024].
std::shared_ptr<ml::MultiArray> NemotronSplitEncoder::stackCaches(const ml::MultiArray& lower,
                                                                  const ml::MultiArray& upper) {
    const auto& a = lower.shape();
    const auto& b = upper.shape();
    if (a.size() != 4 || b.size() != 4 || a[0] != b[0] || a[2] != b[2] || a[3] != b[3] ||
        lower.dataType() != ml::DataType::float32 || upper.dataType() != ml::DataType::float32) {
        throw ASRError::processingFailed("Split encoder: cannot stack caches " + ml::shapeText(a) + " and " +
                                         ml::shapeText(b));
    }
    auto stacked = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{a[0], a[1] + b[1], a[2], a[3]},
                                                    ml::DataType::float32);
    float* out = stacked->data<float>();
    const auto& to = stacked->strides();
    // Copied along axis 1 (lower first), each source read through its own strides.
    auto copyInto = [&](const ml::MultiArray& part, std::int64_t layerOffset) {
        const float* in = part.data<float>();
        const auto& shape = part.shape();
        const auto& from = part.strides();
        for (std::int64_t batch = 0; batch < shape[0]; ++batch) {
            for (std::int64_t layer = 0; layer < shape[1]; ++layer) {
                for (std::int64_t row = 0; row < shape[2]; ++row) {
                    const float* src = in + batch * from[0] + layer * from[1] + row * from[2];
                    // layerOffset shifts only the target, so the upper part's layer 0 is written
                    // right after the last lower layer.
                    float* dst = out + batch * to[0] + (layer + layerOffset) * to[1] + row * to[2];
                    if (from[3] == 1) {
                        std::memcpy(dst, src, static_cast<std::size_t>(shape[3]) * sizeof(float));
                    } else {
                        // The target is written with a column step of 1, as in the memcpy branch;
                        // this relies on the newly made array being dense along its last axis.
                        for (std::int64_t c = 0; c < shape[3]; ++c) dst[c] = src[c * from[3]];
                    }
                }
            }
        }
    };
    copyInto(lower, 0);
    // The offset is the lower part's real layer count, not an assumed half, so uneven parts also
    // join without overlap or gap.
    copyInto(upper, a[1]);
    return stacked;
}

// The split form is tried first; with the single form in place, get_if returns null and the input
// goes unchanged to that one model.
ml::DictionaryFeatureProvider NemotronMultilingualEncoder::prediction(const ml::FeatureProvider& input) const {
    if (const auto* split = std::get_if<Split>(&form_)) return (*split)->prediction(input);
    return std::get<Single>(form_)->prediction(input);
}

// Null means there is no model state to carry: the form is split, the single model pointer is
// empty, or its description is not stateful. The tests run in that order because each one guards
// the dereference in the next.
std::unique_ptr<ml::ModelState> NemotronMultilingualEncoder::makeModelStateIfStateful() const {
    const auto* single = std::get_if<Single>(&form_);
    if (single == nullptr || !*single || !(*single)->modelDescription().isStateful()) return nullptr;
    return (*single)->makeState();
}

}  // namespace ombrisonic
