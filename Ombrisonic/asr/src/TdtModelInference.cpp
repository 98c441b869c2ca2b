/*
 * Runs the joint network for one encoder frame and checks its outputs before the decoder uses
 * them. A caller first copies the prediction network's output into the decoder step with
 * prepareDecoderStep, then calls runJoint, which copies the frame into the encoder step, runs the
 * model and reads the decision. One runJoint builds its output bindings on each call; the other
 * reuses a PreparedJoint made once by prepareJoint. Both end in readDecision, so missing, mistyped
 * or mismatched outputs are reported alike.
 */
#include "ombrisonic/asr/TdtModelInference.h"

#include <algorithm>
#include <string>

#include "TdtIntRange.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/TdtDecoderState.h"
#include "ombrisonic/foundation/ANEMemoryUtils.h"

namespace ombrisonic {

using platform::ml::DataType;
using platform::ml::MultiArray;
using tdt::fitsInt32;
using platform::ml::shapeText;

namespace {

constexpr std::int64_t kInferencePredictionHidden = TdtDecoderState::predictionHiddenSize;

template <typename T>
std::vector<T> readValues(const MultiArray& array) {
    const T* data = array.data<T>();
    std::vector<T> values;
    values.reserve(static_cast<std::size_t>(array.count()));
    // Contiguous storage is copied in one go. Otherwise each element is looked up by its strides:
    // three values with a stride of 2 come from positions 0, 2 and 4.
    if (array.isContiguous()) return std::vector<T>(data, data + array.count());
    // Logical order; equal to storage order for the dense arrays models return.
    for (std::int64_t i = 0; i < array.count(); ++i) values.push_back(data[array.storageOffset(i)]);
    return values;
}

// Backings only for outputs the model has, so that a missing output is
// reported as such rather than as an unknown backing.
OutputBackings jointBackings(const platform::ml::Model& jointModel, const std::shared_ptr<MultiArray>& tokenIdBacking,
                             const std::shared_ptr<MultiArray>& tokenProbBacking,
                             const std::shared_ptr<MultiArray>& durationBacking, const OutputBackings& topKBackings) {
    const auto& declared = jointModel.modelDescription().outputDescriptionsByName;
    OutputBackings backings;
    const auto back = [&](const std::string& name, const std::shared_ptr<MultiArray>& array) {
        if (declared.contains(name)) backings[name] = array;
    };
    back("token_id", tokenIdBacking);
    back("token_prob", tokenProbBacking);
    back("duration", durationBacking);
    for (const auto& [name, array] : topKBackings) back(name, array);
    return backings;
}

std::optional<std::vector<int>> int32Values(const std::shared_ptr<MultiArray>& array, const std::string& name) {
    // An absent output is allowed and gives nullopt; one that is present with the wrong element
    // type is an error.
    if (!array) return std::nullopt;
    if (array->dataType() != DataType::int32) {
        throw ASRError::processingFailed("Expected Int32 for " + name + ", got " +
                                         std::to_string(platform::ml::rawValue(array->dataType())));
    }
    const auto values = readValues<std::int32_t>(*array);
    return std::vector<int>(values.begin(), values.end());
}

std::optional<std::vector<float>> float32Values(const std::shared_ptr<MultiArray>& array, const std::string& name) {
    if (!array) return std::nullopt;
    if (array->dataType() != DataType::float32) {
        throw ASRError::processingFailed("Expected Float32 for " + name + ", got " +
                                         std::to_string(platform::ml::rawValue(array->dataType())));
    }
    return readValues<float>(*array);
}

// Steps 4 to 7 of a joint evaluation, over outputs fetched by name.
template <typename Fetch>
JointDecision readDecision(Fetch&& fetch, bool readTopK) {
    // The three decision outputs are mandatory, unlike the top-K pair further down.
    const auto require = [&](const char* name) {
        auto array = fetch(name);
        if (!array) throw ASRError::processingFailed(std::string("Joint decision output missing ") + name);
        return array;
    };
    const auto token = require("token_id");
    const auto probability = require("token_prob");
    const auto duration = require("duration");
    // Only the element count matters, so shapes such as {1} and {1, 1, 1} both pass. More than one
    // element would mean a batch or several frames, of which only the first would be read.
    if (token->count() != 1 || probability->count() != 1 || duration->count() != 1) {
        throw ASRError::processingFailed("Joint decision returned unexpected tensor shapes");
    }

    JointDecision decision;
    decision.token = token->template data<std::int32_t>()[0];
    decision.probability = probability->template data<float>()[0];
    decision.durationBin = duration->template data<std::int32_t>()[0];
    // Without a language filter the top-K fields stay empty and their outputs are not even
    // fetched.
    if (!readTopK) return decision;

    auto ids = int32Values(fetch("top_k_ids"), "top_k_ids");
    auto logits = float32Values(fetch("top_k_logits"), "top_k_logits");
    // Both absent is fine, since a model may offer no candidates. One without the other is not,
    // because an id has no score, or a score no id.
    if (ids.has_value() != logits.has_value()) {
        throw ASRError::processingFailed(
            "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
    }
    // Entry i of the ids belongs to entry i of the logits, so the lengths must agree.
    if (ids && ids->size() != logits->size()) {
        throw ASRError::processingFailed("Joint decision top-K length mismatch: " + std::to_string(ids->size()) +
                                         " vs " + std::to_string(logits->size()));
    }
    decision.topKIds = std::move(ids);
    decision.topKLogits = std::move(logits);
    return decision;
}

}  // namespace

// The two unnamed arrays are not read: the model gets its inputs through input. encoderStepData
// must therefore point into the encoder array that input hands to the model, or the copied frame
// would not reach it.
JointDecision TdtModelInference::runJoint(const EncoderFrameView& frames, std::int64_t frameIndex,
                                          const std::shared_ptr<MultiArray>& /*decoderStep*/,
                                          const platform::ml::Model& jointModel,
                                          const std::shared_ptr<MultiArray>& /*encoderStep*/, float* encoderStepData,
                                          std::int64_t destinationStride, const ReusableJointInputProvider& input,
                                          const std::shared_ptr<MultiArray>& tokenIdBacking,
                                          const std::shared_ptr<MultiArray>& tokenProbBacking,
                                          const std::shared_ptr<MultiArray>& durationBacking,
                                          const OutputBackings& topKBackings, bool readTopK,
                                          platform::ml::PredictionOptions& options) {
    frames.copyFrame(frameIndex, encoderStepData, destinationStride);
    // Rebuilt for each evaluation, replacing whatever backings the caller's options held.
    options.outputBackings = jointBackings(jointModel, tokenIdBacking, tokenProbBacking, durationBacking, topKBackings);
    const auto output = jointModel.prediction(input, options);
    return readDecision([&](const char* name) { return output.multiArrayValue(name); }, readTopK);
}

// Does the work that need not be repeated per frame: binding the inputs and outputs and finding
// the output positions. The arrays are bound here, so later frames must be written into those same
// arrays.
PreparedJoint TdtModelInference::prepareJoint(const platform::ml::Model& jointModel,
                                              const ReusableJointInputProvider& input,
                                              const std::shared_ptr<MultiArray>& tokenIdBacking,
                                              const std::shared_ptr<MultiArray>& tokenProbBacking,
                                              const std::shared_ptr<MultiArray>& durationBacking,
                                              const OutputBackings& topKBackings) {
    platform::ml::PredictionOptions options;
    options.outputBackings = jointBackings(jointModel, tokenIdBacking, tokenProbBacking, durationBacking, topKBackings);
    PreparedJoint joint{platform::ml::PreparedPrediction(jointModel, input, options)};
    // Positions are looked up once, so that an evaluation does not have to search the model's
    // outputs by name.
    joint.tokenId = joint.prediction.outputIndex("token_id");
    joint.tokenProb = joint.prediction.outputIndex("token_prob");
    joint.duration = joint.prediction.outputIndex("duration");
    joint.topKIds = joint.prediction.outputIndex("top_k_ids");
    joint.topKLogits = joint.prediction.outputIndex("top_k_logits");
    return joint;
}

JointDecision TdtModelInference::runJoint(const EncoderFrameView& frames, std::int64_t frameIndex,
                                          PreparedJoint& joint, float* encoderStepData,
                                          std::int64_t destinationStride, bool readTopK) {
    // The frame has to be in the bound encoder array before the run. The decoder half of the input
    // must already be there from prepareDecoderStep; it stays valid over several frames, which is
    // what lets blanks reuse it.
    frames.copyFrame(frameIndex, encoderStepData, destinationStride);
    joint.prediction.run();
    const auto& p = joint.prediction;
    return readDecision(
        [&](std::string_view name) -> const std::shared_ptr<MultiArray>& {
            if (name == "token_id") return p.output(joint.tokenId);
            if (name == "token_prob") return p.output(joint.tokenProb);
            if (name == "duration") return p.output(joint.duration);
            if (name == "top_k_ids") return p.output(joint.topKIds);
            // The only name left that readDecision asks for is top_k_logits.
            return p.output(joint.topKLogits);
        },
        readTopK);
}

// An empty result means that no top-K backings are bound, and the model's own arrays are read
// instead if it has such outputs. That is the case when either output is undeclared, as the two
// are useful only together.
OutputBackings TdtModelInference::makeTopKOutputBackings(const platform::ml::Model& jointModel) {
    const auto& outputs = jointModel.modelDescription().outputDescriptionsByName;
    const auto ids = outputs.find("top_k_ids");
    const auto logits = outputs.find("top_k_logits");
    if (ids == outputs.end() || logits == outputs.end()) return {};
    // A negative dimension stands for one not known in advance: {1, 1, 64} can be allocated, {1,
    // 1, -1} cannot.
    const auto known = [](const std::vector<std::int64_t>& shape) {
        return std::all_of(shape.begin(), shape.end(), [](std::int64_t d) { return d >= 0; });
    };
    // A dimension fixed only at run time cannot be preallocated.
    if (!known(ids->second.shape) || !known(logits->second.shape)) return {};
    OutputBackings backings;
    backings["top_k_ids"] = std::make_shared<MultiArray>(ids->second.shape, ids->second.dataType);
    backings["top_k_logits"] = std::make_shared<MultiArray>(logits->second.shape, logits->second.dataType);
    return backings;
}

// Copies one step of the prediction network's output into the {1, hidden, 1} layout the joint
// network takes. A given destination is filled in place, so a joint input already bound to it sees
// the new values; with none, a new array is made. The returned pointer is the array that was
// filled.
std::shared_ptr<MultiArray> TdtModelInference::prepareDecoderStep(const MultiArray& projection,
                                                                  std::shared_ptr<MultiArray> destination) {
    const auto& shape = projection.shape();
    if (shape.size() != 3) throw ASRError::processingFailed("Invalid decoder projection rank: " + shapeText(shape));
    if (shape[0] != 1) {
        throw ASRError::processingFailed("Unsupported decoder batch dimension: " + std::to_string(shape[0]));
    }
    if (projection.dataType() != DataType::float32) {
        throw ASRError::processingFailed("Unsupported decoder projection type: " +
                                         std::string(platform::ml::dataTypeName(projection.dataType())));
    }
    // The output may be {1, 1, hidden} or {1, hidden, 1}, and the hidden axis is recognized by its
    // size.
    std::size_t hiddenAxis = 0;
    if (shape[2] == kInferencePredictionHidden) {
        hiddenAxis = 2;
    } else if (shape[1] == kInferencePredictionHidden) {
        hiddenAxis = 1;
    } else {
        throw ASRError::processingFailed("Decoder projection hidden size mismatch: " + shapeText(shape));
    }
    // The remaining axis is time: 3 - 2 = 1 when hidden is axis 2, and 3 - 1 = 2 when it is axis
    // 1. More than one step is refused, because only the first would be copied.
    if (shape[3 - hiddenAxis] != 1) {
        throw ASRError::processingFailed("Decoder projection time axis must be 1: " + shapeText(shape));
    }

    if (destination) {
        const auto& d = destination->shape();
        // Checked before any write, since the copy below fills the full hidden size whatever the
        // array's real extent.
        if (destination->dataType() != DataType::float32 || d != std::vector<std::int64_t>{1, kInferencePredictionHidden, 1}) {
            std::string dims;
            for (std::size_t i = 0; i < d.size(); ++i) dims += (i > 0 ? "x" : "") + std::to_string(d[i]);
            throw ASRError::processingFailed("Prepared decoder step shape mismatch: " + dims);
        }
    } else {
        destination = ANEMemoryUtils::createAlignedArray({1, kInferencePredictionHidden, 1}, DataType::float32, true);
    }

    // Strides are read from the arrays rather than assumed to be 1, as aligned arrays may be
    // padded. With a source stride of 1 and a destination stride of 16, element 2 goes from
    // position 2 to position 32.
    const std::int64_t sourceStride = projection.strides()[hiddenAxis];
    const std::int64_t destinationStride = destination->strides()[1];
    if (!fitsInt32(sourceStride)) throw ASRError::processingFailed("Decoder projection stride exceeds supported range");
    if (!fitsInt32(destinationStride)) {
        throw ASRError::processingFailed("Decoder destination stride exceeds supported range");
    }
    const float* source = projection.data<float>();
    float* target = destination->data<float>();
    for (std::int64_t i = 0; i < kInferencePredictionHidden; ++i) target[i * destinationStride] = source[i * sourceStride];
    return destination;
}

std::optional<std::vector<int>> TdtModelInference::optionalInt32Array(const platform::ml::FeatureProvider& provider,
                                                                      const std::string& name) {
    // Shares the rules of the joint reader: nullopt when the output is absent, an error naming it
    // when the type is wrong.
    return int32Values(provider.multiArrayValue(name), name);
}

std::optional<std::vector<float>> TdtModelInference::optionalFloat32Array(const platform::ml::FeatureProvider& provider,
                                                                          const std::string& name) {
    return float32Values(provider.multiArrayValue(name), name);
}

}  // namespace ombrisonic
