#include "FusedDecoderStep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "platform/ml/MultiArray.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/ANEMemoryUtils.h"

namespace ombrisonic {

using platform::ml::DataType;
using platform::ml::MultiArray;

namespace {

constexpr const char* kStepInputs[] = {"encoder_outputs", "targets", "target_length", "input_states_1",
                                       "input_states_2"};
constexpr const char* kStepOutputs[] = {"outputs", "output_states_1", "output_states_2"};

// The declared shape with symbolic dimensions taken as 1 (batch and time of one step).
std::vector<std::int64_t> oneStepShape(const std::vector<std::int64_t>& declared) {
    std::vector<std::int64_t> shape = declared;
    for (auto& dimension : shape) {
        if (dimension < 0) dimension = 1;
    }
    return shape;
}

const platform::ml::FeatureDescription& fusedFeature(const std::map<std::string, platform::ml::FeatureDescription>& features,
                                                     const char* name) {
    const auto found = features.find(name);
    if (found == features.end()) {
        throw ASRError::processingFailed(std::string("Fused decoder step lacks ") + name);
    }
    return found->second;
}

// Four floats as one vector of the compiler's (an SSE register on the
// baseline target), with the same-sized integer vector for masks: the
// baseline target does not vectorise the plain loops below on its own.
using Float4 = float __attribute__((vector_size(16)));
using Mask4 = std::int32_t __attribute__((vector_size(16)));
using Bits4 = std::uint32_t __attribute__((vector_size(16)));
using Double2 = double __attribute__((vector_size(16)));
constexpr std::ptrdiff_t kLanes = 16;  // four vectors per step

inline Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Float4 splat(float value) { return Float4{} + value; }

inline Float4 select(Mask4 mask, Float4 yes, Float4 no) {
    return reinterpret_cast<Float4>((reinterpret_cast<Mask4>(yes) & mask) | (reinterpret_cast<Mask4>(no) & ~mask));
}

// Each lane keeps its value unless a larger one comes, so a NaN in `v` is never taken.
inline Float4 larger(Float4 lanes, Float4 v) {
#if defined(__SSE__)
    // maxps gives its second operand unless the first is larger: one instruction.
    return reinterpret_cast<Float4>(_mm_max_ps(reinterpret_cast<__m128>(v), reinterpret_cast<__m128>(lanes)));
#else
    return select(v > lanes, v, lanes);
#endif
}

inline bool anyLane(Mask4 mask) {
#if defined(__SSE__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0;
#else
    std::uint64_t words[2];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1]) != 0;
#endif
}

// The first maximum of [begin, end) as std::max_element finds it (end for an
// empty range; NaNs are passed over, except a leading one, which stays): the
// maximum is found on sixteen lanes, then its first position sixteen values at a time.
const float* firstMaximum(const float* begin, const float* end) {
    if (begin == end) return end;
    if (*begin != *begin) return begin;
    const std::ptrdiff_t n = end - begin;
    // Lanes start below every number, so a NaN never gets into them.
    const Float4 none = splat(-std::numeric_limits<float>::infinity());
    Float4 lanes[4] = {none, none, none, none};
    std::ptrdiff_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (int j = 0; j < 4; ++j) lanes[j] = larger(lanes[j], load4(begin + i + 4 * j));
    }
    const Float4 all = larger(larger(lanes[0], lanes[1]), larger(lanes[2], lanes[3]));
    float maximum = *begin;
    for (int j = 0; j < 4; ++j) maximum = std::max(maximum, all[j]);
    for (; i < n; ++i) maximum = std::max(maximum, begin[i]);
    const Float4 wanted = splat(maximum);
    std::ptrdiff_t k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        const Mask4 hit = (load4(begin + k) == wanted) | (load4(begin + k + 4) == wanted) |
                          (load4(begin + k + 8) == wanted) | (load4(begin + k + 12) == wanted);
        if (anyLane(hit)) break;
    }
    // The maximum is one of the values (the front one is a number), so it is found.
    return std::find(begin + k, end, maximum);
}

// exp(x) on four lanes for x <= 0, within one unit in the last place of the
// float exponential: 2^n times a degree-7 polynomial of the remainder
// x - n ln 2, |x - n ln 2| <= ln 2 / 2, with ln 2 split in two so that the
// remainder is exact. x is taken as at least -87 (the float exponential is
// under 2^-125 there, nothing beside the maximum's term 1); a NaN stays a NaN.
inline Float4 exponential4(Float4 x) {
    // maxps keeps its second operand, the NaN, when one is there.
#if defined(__SSE__)
    const Float4 clamped = reinterpret_cast<Float4>(_mm_max_ps(reinterpret_cast<__m128>(splat(-87.0F)),
                                                               reinterpret_cast<__m128>(x)));
#else
    const Float4 clamped = select(x < splat(-87.0F), splat(-87.0F), x);
#endif
    // n = x / ln 2 rounded to the nearest integer by adding 1.5 * 2^23, whose
    // float then holds n in its low bits.
    constexpr float kRounder = 12582912.0F;
    const Float4 shifted = clamped * 1.44269504088896341F + kRounder;
    const Float4 n = shifted - kRounder;
    const Float4 r = (clamped - n * 0.693359375F) - n * -2.12194440e-4F;
    Float4 p = splat(1.9875691500e-4F);
    p = p * r + 1.3981999507e-3F;
    p = p * r + 8.3334519073e-3F;
    p = p * r + 4.1665795894e-2F;
    p = p * r + 1.6666665459e-1F;
    p = p * r + 5.0000001201e-1F;
    p = p * (r * r) + r + 1.0F;
    // 2^n for -126 <= n <= 0 in the exponent bits: the low bits of the
    // rounder's float plus the bias, moved up; the rounder's own bits fall off the top.
    const Bits4 power = (reinterpret_cast<Bits4>(shifted) + 127U) << 23U;
    return p * reinterpret_cast<Float4>(power);
}

// The halves of four floats as doubles.
inline Double2 lowHalf(Float4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), Double2); }
inline Double2 highHalf(Float4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), Double2); }

// Sum of exp(score - best) over [begin, end) in double, best being the
// maximum: each term is a float exponential, eight summed side by side.
double exponentialSum(const float* begin, const float* end, float best) {
    const Float4 shift = splat(best);
    Double2 partial[4] = {};
    const float* p = begin;
    for (; p + 8 <= end; p += 8) {
        const Float4 low = exponential4(load4(p) - shift);
        const Float4 high = exponential4(load4(p + 4) - shift);
        partial[0] += lowHalf(low);
        partial[1] += highHalf(low);
        partial[2] += lowHalf(high);
        partial[3] += highHalf(high);
    }
    double tail = 0;
    for (; p != end; ++p) tail += std::exp(*p - best);
    const Double2 sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    return (sum[0] + sum[1]) + tail;
}

}  // namespace

bool FusedDecoderStep::serves(const platform::ml::Model& model) {
    const auto& inputs = model.modelDescription().inputDescriptionsByName;
    return inputs.contains("encoder_outputs") && inputs.contains("targets");
}

FusedDecoderStep::FusedDecoderStep(const platform::ml::Model& model, std::int64_t encoderHiddenSize,
                                   const TdtDecoderState& state, int blankId, int initialTarget)
    : model_(model), blankId_(blankId), target_(initialTarget), hidden_(state.hiddenState), cell_(state.cellState) {
    const auto& description = model.modelDescription();
    for (const char* name : kStepInputs) fusedFeature(description.inputDescriptionsByName, name);
    for (const char* name : kStepOutputs) fusedFeature(description.outputDescriptionsByName, name);

    const auto& frame = fusedFeature(description.inputDescriptionsByName, "encoder_outputs").shape;
    if (frame.size() != 3 || (frame[1] >= 0 && frame[1] != encoderHiddenSize)) {
        throw ASRError::processingFailed("Fused decoder step frame shape " + platform::ml::shapeText(frame) +
                                         " does not take encoder frames of " + std::to_string(encoderHiddenSize));
    }
    const auto stateShape = oneStepShape(fusedFeature(description.inputDescriptionsByName, "input_states_1").shape);
    for (const auto& array : {hidden_, cell_}) {
        if (!array || array->shape() != stateShape || array->dataType() != DataType::float32) {
            throw ASRError::processingFailed("Decoder state " + (array ? platform::ml::shapeText(array->shape()) : "none") +
                                             " does not fit the fused decoder step's states " +
                                             platform::ml::shapeText(stateShape));
        }
    }
    const auto& scoreShape = fusedFeature(description.outputDescriptionsByName, "outputs").shape;
    if (scoreShape.size() != 4) {
        throw ASRError::processingFailed("Fused decoder step scores must have rank 4: " + platform::ml::shapeText(scoreShape));
    }
    // Dense, so that the runtime reads it as it is.
    encoderStep_ = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, encoderHiddenSize, 1}, DataType::float32);
    targets_ = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1}, DataType::int32);
    targetLength_ = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    targetLength_->data<std::int32_t>()[0] = 1;
    stateShape_ = stateShape;
}

std::shared_ptr<MultiArray> FusedDecoderStep::predict(int token, TdtDecoderState& state) {
    if (state.hiddenState != hidden_ || state.cellState != cell_) {
        // Other state arrays: the prepared step reads the old ones, so it is bound again.
        hidden_ = state.hiddenState;
        cell_ = state.cellState;
        step_.reset();
    }
    if (stepRan_) {
        for (const auto& next : {ranHidden_, ranCell_}) {
            if (!next || next->shape() != stateShape_ || next->dataType() != DataType::float32) {
                throw ASRError::processingFailed("Fused decoder step gave states " +
                                                 (next ? platform::ml::shapeText(next->shape()) : "none") +
                                                 ", expected " + platform::ml::shapeText(stateShape_));
            }
        }
        MLMultiArray::copyContents(*hidden_, *ranHidden_);
        MLMultiArray::copyContents(*cell_, *ranCell_);
        stepRan_ = false;
    }
    target_ = token;
    auto marker = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1}, DataType::int32);
    marker->data<std::int32_t>()[0] = token;
    return marker;
}

void FusedDecoderStep::bind() {
    const platform::ml::DictionaryFeatureProvider input({{"encoder_outputs", encoderStep_},
                                                         {"targets", targets_},
                                                         {"target_length", targetLength_},
                                                         {"input_states_1", hidden_},
                                                         {"input_states_2", cell_}});
    // No output backings: the export declares its outputs with symbolic
    // dimensions, and a backing of such an output is copied into after every
    // run, while the runtime's own buffer is read in place (a fixed shape gets
    // an array of the binding's, written in place).
    step_.emplace(model_, input);
    scoresIndex_ = step_->outputIndex("outputs");
    hiddenIndex_ = step_->outputIndex("output_states_1");
    cellIndex_ = step_->outputIndex("output_states_2");
}

JointDecision FusedDecoderStep::joint(const EncoderFrameView& frames, std::int64_t frame, bool readTopK) {
    if (!step_) bind();
    if (!frames_ || frames_->frames().array() != frames.array() ||
        frames_->frames().basePointer() != frames.basePointer() || frames_->frames().count() != frames.count()) {
        frames_.emplace(frames);
    }
    frames_->copyFrame(frame, encoderStep_->data<float>());  // the step's input is dense
    targets_->data<std::int32_t>()[0] = target_;
    step_->run();
    stepRan_ = true;
    // Kept until a token commits them: the step may be bound again before that.
    ranHidden_ = step_->output(hiddenIndex_);
    ranCell_ = step_->output(cellIndex_);

    const std::shared_ptr<MultiArray>& scores = step_->output(scoresIndex_);
    if (!scores || scores->dataType() != DataType::float32) {
        throw ASRError::processingFailed("Fused decoder step gave no Float32 scores");
    }
    // One step of a batch of one: the scores are the last axis.
    return decide(scores->data<float>(), scores->shape().empty() ? 0 : scores->shape().back(), blankId_, readTopK);
}

JointDecision FusedDecoderStep::decide(const float* scores, std::int64_t count, int blankId, bool readTopK) {
    const std::int64_t tokenCount = static_cast<std::int64_t>(blankId) + 1;
    if (blankId < 0 || count <= tokenCount) {
        throw ASRError::processingFailed("Fused decoder step scores (" + std::to_string(count) +
                                         ") leave no duration scores after blank id " + std::to_string(blankId));
    }
    const float* tokenEnd = scores + tokenCount;
    const float* best = firstMaximum(scores, tokenEnd);
    JointDecision decision;
    decision.token = static_cast<int>(best - scores);
    decision.durationBin = static_cast<int>(std::max_element(tokenEnd, scores + count) - tokenEnd);
    // The decoder records a confidence and consults the top-K only for tokens,
    // so a blank decision skips the softmax over the whole vocabulary.
    if (decision.token == blankId) return decision;
    // 8193 terms: a float sum would be off in the fourth digit.
    const double sum = exponentialSum(scores, tokenEnd, *best);
    decision.probability = static_cast<float>(1.0 / sum);
    if (readTopK) {
        std::vector<int> ids(static_cast<std::size_t>(tokenCount));
        std::iota(ids.begin(), ids.end(), 0);
        const auto k = std::min<std::size_t>(topK, ids.size());
        std::partial_sort(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(k), ids.end(), [&](int a, int b) {
            return scores[a] > scores[b] || (scores[a] == scores[b] && a < b);
        });
        ids.resize(k);
        std::vector<float> logits;
        logits.reserve(k);
        for (const int id : ids) logits.push_back(scores[id]);
        decision.topKIds = std::move(ids);
        decision.topKLogits = std::move(logits);
    }
    return decision;
}

}  // namespace ombrisonic
