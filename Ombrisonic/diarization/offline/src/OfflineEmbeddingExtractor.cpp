/*
 * Turns pieces of audio into speaker embeddings by running two models in sequence: the filter-bank
 * model makes features from samples, and the embedding model combines these with a per-frame
 * weight mask. The constructor checks the models' inputs and outputs and fixes the input shapes,
 * sample count, frame count and batch limit that later calls rely on. Arrays are built by
 * makeAudioArray and makeWeightArray, then pass through runFbankBatch and runEmbeddingBatch. The
 * span functions cut time ranges into windows and merge the window embeddings through
 * embedSampleRanges.
 */
#include "ombrisonic/diarization/offline/OfflineEmbeddingExtractor.h"

#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/clustering/PLDATransform.h"
#include "ombrisonic/foundation/AudioSampleSource.h"
#include "ombrisonic/foundation/ZeroCopyFeatureProvider.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Model.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {

namespace {

constexpr const char* extractorAudio = "audio";
constexpr const char* extractorFbank = "fbank_features";
constexpr const char* extractorWeights = "weights";
constexpr const char* extractorEmbedding = "embedding";

// Used for log text only; {1, 1, 160000} becomes "1×1×160000" and an empty shape becomes an empty
// string.
std::string extractorJoin(const std::vector<std::int64_t>& shape) {
    std::string text;
    for (const auto v : shape) text += (text.empty() ? "" : "\u00d7") + std::to_string(v);
    return text;
}

// The returned pointer refers into the map, so it is valid only as long as the model description
// that owns the map.
const platform::ml::FeatureDescription* extractorFind(const std::map<std::string, platform::ml::FeatureDescription>& map,
                                                      const char* name) {
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

// Logs and throws the same message. Being noreturn, it lets the constructor dereference a
// looked-up pointer right after the null check.
[[noreturn]] void extractorRefuse(const AppLogger& logger, const std::string& message) {
    logger.error(message);
    throw OfflineDiarizationError::modelNotLoaded(message);
}

}  // namespace

// Returns 0 instead of failing when the vectors are empty, differ in length or one has no
// magnitude, so callers comparing against a positive threshold see "not similar". For {3, 4} and
// {4, 3} the dot product is 24 and both norms are 5, giving 0.96.
float cosineSimilarity(std::span<const float> a, std::span<const float> b) {
    if (a.empty() || a.size() != b.size()) return 0.0F;
    float dot = 0.0F;
    float na = 0.0F;
    float nb = 0.0F;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    // Taking the roots before multiplying keeps the product in float range where na * nb could
    // overflow or underflow.
    const float d = std::sqrt(nb) * std::sqrt(na);
    return d > 0 ? dot / d : 0.0F;
}

// Dimensions below 1 count as unspecified. The last one is preferred, then the one before it, then
// the fallback: {1, 589, -1} gives 589, while {-1, -1} gives the fallback.
std::int64_t OfflineEmbeddingExtractor::resolvedLastDimension(const platform::ml::FeatureDescription& description,
                                                              std::int64_t fallback) {
    const auto& shape = description.shape;
    if (shape.empty()) return fallback;
    if (shape.back() >= 1) return shape.back();
    if (shape.size() >= 2) return shape[shape.size() - 2] >= 1 ? shape[shape.size() - 2] : fallback;
    return fallback;
}

// Looks at the first enumerated shape, then the plain shape, then the size ranges.
// chooseInputShape uses the same order, so a desired shape built with this rank has an entry for
// each dimension it will fill. The result can be 0, which is why the constructor raises it to a
// minimum.
std::size_t OfflineEmbeddingExtractor::constraintRank(const platform::ml::FeatureDescription& description) {
    const auto& constraint = description.shapeConstraint;
    if (!constraint.enumeratedShapes.empty() && !constraint.enumeratedShapes.front().empty()) {
        return constraint.enumeratedShapes.front().size();
    }
    if (!description.shape.empty()) return description.shape.size();
    return constraint.sizeRanges.size();
}

// Keeps the template's rank and its positive dimensions and fills the others from the same
// position in desired. Template {1, -1, -1} with desired {1, 1, 160000} gives {1, 1, 160000}.
// Positions past the end of desired repeat its last value, or take 1 if it is empty.
std::vector<std::int64_t> OfflineEmbeddingExtractor::fillShape(const std::vector<std::int64_t>& shapeTemplate,
                                                               const std::vector<std::int64_t>& desired) {
    if (shapeTemplate.empty()) return desired;
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < shapeTemplate.size(); ++i) {
        if (shapeTemplate[i] > 0) {
            out.push_back(shapeTemplate[i]);
        } else {
            out.push_back(i < desired.size() ? desired[i] : desired.empty() ? 1 : desired.back());
        }
    }
    return out;
}

// Picks the most specific shape information the model offers and falls back to the desired shape
// when there is none. Fixed dimensions from the model win over desired ones, so the result may
// hold fewer or more elements than the caller asked for; the array builders therefore bound their
// copies.
std::vector<std::int64_t> OfflineEmbeddingExtractor::chooseInputShape(
    const platform::ml::FeatureDescription& description, const std::vector<std::int64_t>& desired) {
    const auto& constraint = description.shapeConstraint;
    if (!constraint.enumeratedShapes.empty() && !constraint.enumeratedShapes.front().empty()) {
        return fillShape(constraint.enumeratedShapes.front(), desired);
    }
    if (!description.shape.empty()) return fillShape(description.shape, desired);
    std::vector<std::int64_t> out;
    if (!constraint.sizeRanges.empty()) {
        for (std::size_t i = 0; i < constraint.sizeRanges.size(); ++i) {
            const auto lower = constraint.sizeRanges[i].location;
            // A lower bound of at least 1 is taken as the size even if desired is larger. With a
            // bound of 0 the desired value is used, and the max on the next line keeps the
            // dimension at 1 or more.
            const auto value = lower >= 1 ? lower : i < desired.size() ? desired[i] : desired.empty() ? 1 : desired.back();
            out.push_back(std::max<std::int64_t>(value, 1));
        }
        return out;
    }
    for (const auto v : desired) out.push_back(std::max<std::int64_t>(v, 1));
    return out;
}

// Frame t covers samples 160t up to 160t + 400 and is silent when each of them is exactly zero;
// quiet noise does not count as silence. Prefix counts of non-zero samples make each frame a
// single comparison. With 1000 samples, frame 5 checks 800 to 1000, and frame 7 starts past the
// end, becomes an empty range and is flagged silent.
std::vector<bool> OfflineEmbeddingExtractor::silentFrameFlags(std::span<const float> audio, std::int64_t frames) {
    const auto N = static_cast<std::int64_t>(audio.size());
    std::vector<std::int64_t> prefix(audio.size() + 1, 0);
    for (std::size_t i = 0; i < audio.size(); ++i) prefix[i + 1] = prefix[i] + (audio[i] != 0.0F ? 1 : 0);
    std::vector<bool> silent(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)));
    for (std::int64_t t = 0; t < frames; ++t) {
        const std::int64_t a = std::min(N, 160 * t);
        const std::int64_t b = std::min(N, a + 400);
        silent[static_cast<std::size_t>(t)] = prefix[static_cast<std::size_t>(b)] == prefix[static_cast<std::size_t>(a)];
    }
    return silent;
}

// Both model pointers must be non-null because they are dereferenced at once. The PLDA transform
// may be null here; extractEmbeddings throws only when it first needs it.
OfflineEmbeddingExtractor::OfflineEmbeddingExtractor(std::shared_ptr<const platform::ml::Model> fbankModel,
                                                     std::shared_ptr<const platform::ml::Model> embeddingModel,
                                                     std::shared_ptr<PLDATransform> pldaTransform,
                                                     OfflineDiarizerConfig config)
    : fbankModel_(std::move(fbankModel)),
      embeddingModel_(std::move(embeddingModel)),
      pldaTransform_(std::move(pldaTransform)),
      config_(std::move(config)) {
    const auto& fbankDescription = fbankModel_->modelDescription();
    const auto& embeddingDescription = embeddingModel_->modelDescription();
    const std::int64_t windowSamples = config_.samplesPerWindow();

    const auto* audio = extractorFind(fbankDescription.inputDescriptionsByName, extractorAudio);
    if (!audio) extractorRefuse(logger_, "FBANK model is missing `audio` multiarray input; required for offline pipeline");
    // Uses the smaller of the model's size and the configured window, so no more than one window
    // is ever copied, and at least 1 so the shape stays usable.
    audioSampleCount_ = std::max<std::int64_t>(std::min(resolvedLastDimension(*audio, windowSamples), windowSamples), 1);
    // All dimensions but the last are 1, and the rank is at least 3, so a model without shape
    // information gets {1, 1, samples}.
    std::vector<std::int64_t> desiredAudio(std::max<std::size_t>(constraintRank(*audio), 3), 1);
    desiredAudio.back() = audioSampleCount_;
    fbankInputShape_ = chooseInputShape(*audio, desiredAudio);

    if (!extractorFind(fbankDescription.outputDescriptionsByName, extractorFbank)) {
        extractorRefuse(logger_, "FBANK model missing `fbank_features` multiarray output");
    }
    if (!extractorFind(embeddingDescription.inputDescriptionsByName, extractorFbank)) {
        extractorRefuse(logger_, "Embedding model missing `fbank_features` multiarray input");
    }
    const auto* weights = extractorFind(embeddingDescription.inputDescriptionsByName, extractorWeights);
    if (!weights) extractorRefuse(logger_, "Embedding model missing `weights` multiarray input");
    // 589 frames is assumed when the model leaves the mask length open. This count is also the
    // length that masks are resampled to.
    weightFrameCount_ = std::max<std::int64_t>(resolvedLastDimension(*weights, 589), 1);
    std::vector<std::int64_t> desiredWeights(std::max<std::size_t>(constraintRank(*weights), 2), 1);
    desiredWeights.back() = weightFrameCount_;
    weightInputShape_ = chooseInputShape(*weights, desiredWeights);
    modelBatchLimit_ = std::clamp<std::int64_t>(config_.embedding.batchSize, 1, 32);
    if (!extractorFind(embeddingDescription.outputDescriptionsByName, extractorEmbedding)) {
        extractorRefuse(logger_, "Embedding model missing `embedding` multiarray output");
    }
    logger_.debug("Offline embedding configured with FBANK input audio[" + extractorJoin(fbankInputShape_) +
                  "] \u2192 fbank_features; embedding consumes fbank_features + weights[" +
                  extractorJoin(weightInputShape_) + "] (frames=" + std::to_string(weightFrameCount_) +
                  "), maxBatch=" + std::to_string(modelBatchLimit_) + ", output=embedding");
}

// Copies no more than the array holds, the model expects or the caller supplies. Elements past
// that point stay as createAlignedArray delivered them.
OfflineEmbeddingExtractor::Array OfflineEmbeddingExtractor::makeAudioArray(std::span<const float> samples) {
    auto array = memoryOptimizer_->createAlignedArray(fbankInputShape_, platform::ml::DataType::float32);
    const auto count = std::min({array->count(), audioSampleCount_, static_cast<std::int64_t>(samples.size())});
    std::copy_n(samples.begin(), count, array->data<float>());
    return array;
}

OfflineEmbeddingExtractor::Array OfflineEmbeddingExtractor::makeWeightArray(std::span<const float> weights) {
    auto array = memoryOptimizer_->createAlignedArray(weightInputShape_, platform::ml::DataType::float32);
    const auto count = std::min({array->count(), weightFrameCount_, static_cast<std::int64_t>(weights.size())});
    std::copy_n(weights.begin(), count, array->data<float>());
    return array;
}

// Runs one prediction per input and keeps the order, so output j belongs to input j; a missing
// output throws instead of leaving a gap. Callers rely on this to pair features with chunks and
// slots.
std::vector<OfflineEmbeddingExtractor::Array> OfflineEmbeddingExtractor::runFbankBatch(
    const std::vector<Array>& audio) const {
    std::vector<Array> outputs;
    for (std::size_t j = 0; j < audio.size(); ++j) {
        const auto result = fbankModel_->prediction(ZeroCopyDiarizerFeatureProvider({{extractorAudio, audio[j]}}));
        auto features = result.multiArrayValue(extractorFbank);
        if (!features) {
            throw OfflineDiarizationError::processingFailed(std::string("FBANK model missing ") + extractorFbank +
                                                            " output at batch index " + std::to_string(j));
        }
        const auto& shape = features->shape();
        // The correction below addresses raw floats as rows by frames in the last two dimensions,
        // so other types and ranks are passed through unchanged.
        if (features->dataType() == platform::ml::DataType::float32 &&
            audio[j]->dataType() == platform::ml::DataType::float32 && shape.size() == 4) {
            const std::int64_t R = shape[2];
            const std::int64_t T = shape[3];
            const auto silent =
                silentFrameFlags(std::span<const float>(audio[j]->data<float>(), static_cast<std::size_t>(audio[j]->count())), T);
            const auto voiced = static_cast<std::int64_t>(std::count(silent.begin(), silent.end(), false));
            // Needs a mix of silent and voiced frames: with none voiced the mean would divide by
            // zero, and with none silent the features are left as the model made them.
            if (voiced > 0 && voiced < T) {
                float* data = features->data<float>();
                const auto rowStride = features->strides()[2];
                const auto frameStride = features->strides()[3];
                for (std::int64_t r = 0; r < R; ++r) {
                    float sum = 0.0F;
                    for (std::int64_t t = 0; t < T; ++t) {
                        if (!silent[static_cast<std::size_t>(t)]) sum += data[r * rowStride + t * frameStride];
                    }
                    const float mean = sum / static_cast<float>(voiced);
                    // The mean comes from voiced frames alone but is subtracted from all of them.
                    // A row of 2, 4 and a silent -14 has mean 3 and becomes -1, 1 and -17. This
                    // rewrites the model's output array in place.
                    for (std::int64_t t = 0; t < T; ++t) data[r * rowStride + t * frameStride] -= mean;
                }
            }
        }
        outputs.push_back(std::move(features));
    }
    return outputs;
}

// Applies one weight array to each feature array, which suits embedSampleRanges, where all windows
// share a mask of ones.
std::vector<std::vector<float>> OfflineEmbeddingExtractor::runEmbeddingBatch(const std::vector<Array>& features,
                                                                             const Array& weights) const {
    std::vector<std::vector<float>> embeddings;
    for (const auto& feature : features) {
        const auto result = embeddingModel_->prediction(
            ZeroCopyDiarizerFeatureProvider({{extractorFbank, feature}, {extractorWeights, weights}}));
        const auto embedding = result.multiArrayValue(extractorEmbedding);
        if (!embedding) {
            throw OfflineDiarizationError::processingFailed(std::string("Embedding model missing ") +
                                                            extractorEmbedding + " output");
        }
        std::vector<float> values(static_cast<std::size_t>(embedding->count()));
        // Reads through value() instead of a float pointer, so the output's element type need not
        // be float32.
        for (std::int64_t i = 0; i < embedding->count(); ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(embedding->value(i));
        embeddings.push_back(std::move(values));
    }
    return embeddings;
}

OfflineEmbeddingExtractor::Array OfflineEmbeddingExtractor::runFbank(const Array& audio) const {
    auto outputs = runFbankBatch({audio});
    if (outputs.empty()) throw OfflineDiarizationError::processingFailed("FBANK model produced no output");
    return outputs.front();
}

std::vector<float> OfflineEmbeddingExtractor::runEmbedding(const Array& features, const Array& weights) const {
    auto outputs = runEmbeddingBatch({features}, weights);
    if (outputs.empty()) throw OfflineDiarizationError::processingFailed("Embedding model produced no output");
    return outputs.front();
}

// Pushes one dummy window through both models with a zero mask and discards the result. Model
// errors propagate from here; extractEmbeddings catches them.
void OfflineEmbeddingExtractor::warmUp() {
    const auto audio = memoryOptimizer_->createAlignedArray(fbankInputShape_, platform::ml::DataType::float32);
    const auto features = runFbank(audio);
    const std::vector<float> zeros(static_cast<std::size_t>(weightFrameCount_), 0.0F);
    runEmbedding(features, makeWeightArray(zeros));
}

// Each item pairs a result slot with a sample range, and items sharing a slot are summed and then
// averaged, which is how a long span ends up as one embedding. Cancellation is checked once per
// batch.
std::vector<std::vector<float>> OfflineEmbeddingExtractor::embedSampleRanges(
    const AudioSampleSource& source, const std::vector<std::pair<std::int64_t, SampleRange>>& items,
    std::int64_t slots, std::stop_token stop) {
    const std::int64_t W = config_.samplesPerWindow();
    if (W < 1) {
        throw OfflineDiarizationError::invalidConfiguration(
            "segmentation.windowDurationSeconds must be positive to embed spans");
    }
    // Full weight on each frame: these ranges come without a speaker mask, so the whole window
    // counts.
    const std::vector<float> ones(static_cast<std::size_t>(weightFrameCount_), 1.0F);
    const auto weights = makeWeightArray(ones);
    std::vector<std::vector<float>> sums(static_cast<std::size_t>(std::max<std::int64_t>(slots, 0)));
    std::vector<std::int64_t> counts(sums.size(), 0);
    const auto batchSize = static_cast<std::size_t>(std::min<std::int64_t>(modelBatchLimit_, 32));
    for (std::size_t first = 0; first < items.size(); first += batchSize) {
        platform::checkCancellation(stop);
        const std::size_t last = std::min(items.size(), first + batchSize);
        std::vector<Array> audio;
        for (std::size_t i = first; i < last; ++i) {
            const auto range = items[i].second;
            std::vector<float> piece(static_cast<std::size_t>(std::max<std::int64_t>(range.length(), 0)), 0.0F);
            if (!piece.empty()) source.copySamples(piece.data(), range.start, range.length());
            audio.push_back(makeAudioArray(repeatToWindow(piece, W)));
        }
        const auto embeddings = runEmbeddingBatch(runFbankBatch(audio), weights);
        for (std::size_t i = 0; i < embeddings.size(); ++i) {
            const auto slot = items[first + i].first;
            // An item with a slot outside the result is still embedded, but its embedding is
            // dropped.
            if (slot < 0 || static_cast<std::size_t>(slot) >= sums.size()) continue;
            auto& sum = sums[static_cast<std::size_t>(slot)];
            if (sum.empty()) {
                sum = embeddings[i];
            } else {
                // Should lengths differ, the sum shrinks to the shorter one so that no read runs
                // past either vector.
                const std::size_t length = std::min(sum.size(), embeddings[i].size());
                sum.resize(length);
                for (std::size_t x = 0; x < length; ++x) sum[x] += embeddings[i][x];
            }
            ++counts[static_cast<std::size_t>(slot)];
        }
    }
    return averageEmbeddings(sums, counts);
}

std::vector<std::vector<float>> OfflineEmbeddingExtractor::embedSpans(
    const AudioSampleSource& source, const std::vector<std::pair<double, double>>& spans, std::stop_token stop) {
    const auto rate = static_cast<double>(config_.segmentation.sampleRate);
    const std::int64_t W = config_.samplesPerWindow();
    std::vector<std::pair<std::int64_t, SampleRange>> items;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto range = spanSampleRange(rate, source.sampleCount(), spans[i].first, spans[i].second);
        // Pieces carry the index of their span as slot, so the windows of one long span are merged
        // while separate spans stay apart.
        for (const auto& piece : splitIntoWindows(range, W)) items.emplace_back(static_cast<std::int64_t>(i), piece);
    }
    return embedSampleRanges(source, items, static_cast<std::int64_t>(spans.size()), std::move(stop));
}

// Embeds at most the first window of the span and ignores the rest, unlike embedSpans, which
// averages over all pieces. Throws if no embedding comes back.
std::vector<float> OfflineEmbeddingExtractor::embedSpan(const AudioSampleSource& source, double start, double end,
                                                        std::stop_token stop) {
    const auto rate = static_cast<double>(config_.segmentation.sampleRate);
    const auto range = spanSampleRange(rate, source.sampleCount(), start, end);
    const SampleRange first{range.start, std::min(range.start + config_.samplesPerWindow(), range.end)};
    auto results = embedSampleRanges(source, {{0, first}}, 1, std::move(stop));
    if (results.empty() || results.front().empty()) {
        throw OfflineDiarizationError::processingFailed("embedSpan: no embedding produced");
    }
    return std::move(results.front());
}

}  // namespace ombrisonic
