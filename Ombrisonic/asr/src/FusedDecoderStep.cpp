/*
 * Runs a model that joins decoder and joint, one encoder frame at a time, while keeping the LSTM
 * states before and after a step in separate arrays. The constructor checks the model against the
 * caller's state and allocates the arrays; the first joint() binds them into a prepared step. Each
 * joint() then writes the frame and target token, runs the step and passes the scores to decide().
 * The new states wait in nextHidden_ and nextCell_ until predict() copies them into the caller's
 * state, so a joint() not followed by predict() leaves that state unchanged.
 */
#include "FusedDecoderStep.h"

#include "ScoreRow.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>

#include "platform/ml/MultiArray.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/ANEMemoryUtils.h"

namespace ombrisonic {

using platform::ml::DataType;
using platform::ml::MultiArray;

namespace {

constexpr const char* kStepInputs[] = {"encoder_outputs", "targets", "target_length", "input_states_1",
                                       "input_states_2"};
// "prednet_lengths" is not listed because the step works without it.
constexpr const char* kStepOutputs[] = {"outputs", "output_states_1", "output_states_2"};

// The declared shape with symbolic dimensions taken as 1 (batch and time of one step).
std::vector<std::int64_t> oneStepShape(const std::vector<std::int64_t>& declared) {
    // A declared [2, -1, 640] becomes [2, 1, 640]; dimensions of zero or more are kept.
    std::vector<std::int64_t> shape = declared;
    for (auto& dimension : shape) {
        if (dimension < 0) dimension = 1;
    }
    return shape;
}

// The reference points into `features` and is valid only as long as that map.
const platform::ml::FeatureDescription& fusedFeature(const std::map<std::string, platform::ml::FeatureDescription>& features,
                                                     const char* name) {
    const auto found = features.find(name);
    if (found == features.end()) {
        throw ASRError::processingFailed(std::string("Fused decoder step lacks ") + name);
    }
    return found->second;
}

}  // namespace

// Two names are enough to recognise the model; the constructor checks the rest and throws if one
// is missing.
bool FusedDecoderStep::serves(const platform::ml::Model& model) {
    const auto& inputs = model.modelDescription().inputDescriptionsByName;
    return inputs.contains("encoder_outputs") && inputs.contains("targets");
}

// hidden_ and cell_ share the caller's arrays instead of copying them, so what predict() writes
// there shows up in the caller's state.
FusedDecoderStep::FusedDecoderStep(const platform::ml::Model& model, std::int64_t encoderHiddenSize,
                                   const TdtDecoderState& state, int blankId, int initialTarget)
    : model_(model), blankId_(blankId), target_(initialTarget), hidden_(state.hiddenState), cell_(state.cellState) {
    const auto& description = model.modelDescription();
    // The results are ignored: the calls are made for the exception on a missing name.
    for (const char* name : kStepInputs) fusedFeature(description.inputDescriptionsByName, name);
    for (const char* name : kStepOutputs) fusedFeature(description.outputDescriptionsByName, name);

    const auto& frame = fusedFeature(description.inputDescriptionsByName, "encoder_outputs").shape;
    // A negative, symbolic hidden size takes any encoder. With a declared [-1, 1024, -1], only
    // frames of 1024 pass.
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
    // The back() below relies on a shape that is not empty.
    if (scoreShape.size() != 4) {
        throw ASRError::processingFailed("Fused decoder step scores must have rank 4: " + platform::ml::shapeText(scoreShape));
    }
    // Dense, so that the runtime reads it as it is.
    encoderStep_ = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, encoderHiddenSize, 1}, DataType::float32);
    targets_ = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1}, DataType::int32);
    targetLength_ = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    // Each step feeds exactly one target, so this is written once and never changed.
    targetLength_->data<std::int32_t>()[0] = 1;
    // Separate from hidden_ and cell_, so that the result of a step can be dropped after a blank.
    // Writing over the inputs would advance the state on every frame.
    nextHidden_ = ANEMemoryUtils::createAlignedArray(stateShape, DataType::float32, true);
    nextCell_ = ANEMemoryUtils::createAlignedArray(stateShape, DataType::float32, true);
    // With a symbolic score width, oneStepShape() would leave room for a single score. scores_
    // then stays null and joint() reads the array the step provides.
    if (scoreShape.back() >= 0) scores_ = std::make_shared<MultiArray>(oneStepShape(scoreShape), DataType::float32);
    const auto lengths = description.outputDescriptionsByName.find("prednet_lengths");
    hasPrednetLengths_ = lengths != description.outputDescriptionsByName.end();
    if (hasPrednetLengths_) {
        prednetLengths_ = std::make_shared<MultiArray>(oneStepShape(lengths->second.shape), lengths->second.dataType);
    }
}

std::shared_ptr<MultiArray> FusedDecoderStep::predict(int token, TdtDecoderState& state) {
    // Compares the pointers, not the values. It comes before the commit below, so that the copy
    // lands in the arrays the state holds now.
    if (state.hiddenState != hidden_ || state.cellState != cell_) {
        // Other state arrays: the prepared step reads the old ones, so it is bound again.
        hidden_ = state.hiddenState;
        cell_ = state.cellState;
        step_.reset();
    }
    // After blank, blank, token, three steps have run from the same state, each overwriting the
    // next states, and this commits the last one only. Before the first joint(), or on a second
    // predict() in a row, there is nothing to commit.
    if (stepRan_) {
        // Copied in place because step_ is bound to these arrays; swapping the pointers would
        // leave it reading the old ones.
        MLMultiArray::copyContents(*hidden_, *nextHidden_);
        MLMultiArray::copyContents(*cell_, *nextCell_);
        stepRan_ = false;
    }
    target_ = token;
    // A fresh array rather than targets_, which later joint() calls overwrite.
    auto marker = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1}, DataType::int32);
    marker->data<std::int32_t>()[0] = token;
    return marker;
}

// Ties the step to the arrays, not to their present values: later steps write new values into the
// same arrays and run again without binding.
void FusedDecoderStep::bind() {
    const platform::ml::DictionaryFeatureProvider input({{"encoder_outputs", encoderStep_},
                                                         {"targets", targets_},
                                                         {"target_length", targetLength_},
                                                         {"input_states_1", hidden_},
                                                         {"input_states_2", cell_}});
    // Every output is backed by an array of ours, written in place by the
    // runtime (the backings' shapes fix the export's symbolic dimensions), so
    // a step allocates and copies nothing.
    platform::ml::PredictionOptions options;
    options.outputBackings = {{"output_states_1", nextHidden_}, {"output_states_2", nextCell_}};
    if (scores_) options.outputBackings["outputs"] = scores_;
    if (hasPrednetLengths_) options.outputBackings["prednet_lengths"] = prednetLengths_;
    step_.emplace(model_, input, options);
    // Looked up once here, so that joint() can fetch the scores by index on each frame.
    scoresIndex_ = step_->outputIndex("outputs");
}

JointDecision FusedDecoderStep::joint(const EncoderFrameView& frames, std::int64_t frame, bool readTopK) {
    if (!step_) bind();
    // Consecutive calls over the same frames keep one block reader. A change of array, start
    // address or frame count means other frames and builds a new one.
    if (!frames_ || frames_->frames().array() != frames.array() ||
        frames_->frames().basePointer() != frames.basePointer() || frames_->frames().count() != frames.count()) {
        frames_.emplace(frames);
    }
    frames_->copyFrame(frame, encoderStep_->data<float>());  // the step's input is dense
    // Written on each call, since target_ may have changed in predict(); after a blank it is the
    // same token again.
    targets_->data<std::int32_t>()[0] = target_;
    step_->run();
    // Set only once run() has returned, so a step that threw is not committed by the next
    // predict().
    stepRan_ = true;

    const std::shared_ptr<MultiArray>& scores = step_->output(scoresIndex_);
    if (!scores || scores->dataType() != DataType::float32) {
        throw ASRError::processingFailed("Fused decoder step gave no Float32 scores");
    }
    // One step of a batch of one: the scores are the last axis.
    return decide(scores->data<float>(), scores->shape().empty() ? 0 : scores->shape().back(), blankId_, readTopK);
}

// With blankId 3 and the six scores 0.1, 2.0, 0.5, 1.0, 0.2, 0.9, the first four belong to tokens
// and the last two to durations: token is 1 and durationBin is 1. A row of four would be refused,
// as no duration score is left.
JointDecision FusedDecoderStep::decide(const float* scores, std::int64_t count, int blankId, bool readTopK) {
    // The blank is the last token score, hence one more than its id.
    const std::int64_t tokenCount = static_cast<std::int64_t>(blankId) + 1;
    if (blankId < 0 || count <= tokenCount) {
        throw ASRError::processingFailed("Fused decoder step scores (" + std::to_string(count) +
                                         ") leave no duration scores after blank id " + std::to_string(blankId));
    }
    const float* tokenEnd = scores + tokenCount;
    const float* best = scorerow::firstMaximum(scores, tokenEnd);
    JointDecision decision;
    decision.token = static_cast<int>(best - scores);
    // An index counted from the first duration score, not from the start of the row; the first
    // wins on ties.
    decision.durationBin = static_cast<int>(std::max_element(tokenEnd, scores + count) - tokenEnd);
    // The decoder records a confidence and consults the top-K only for tokens,
    // so a blank decision skips the softmax over the whole vocabulary.
    if (decision.token == blankId) return decision;
    // 8193 terms: a float sum would be off in the fourth digit.
    const double sum = scorerow::exponentialSum(scores, tokenEnd, *best);
    // exp(best) / sum of exp(score) equals 1 / sum of exp(score - best). Two tied leaders far
    // above the rest give about 0.5 each.
    decision.probability = static_cast<float>(1.0 / sum);
    if (readTopK) {
        std::vector<int> ids(static_cast<std::size_t>(tokenCount));
        std::iota(ids.begin(), ids.end(), 0);
        // A vocabulary smaller than topK gives all its ids, and partial_sort must not be given a
        // middle past the end.
        const auto k = std::min<std::size_t>(topK, ids.size());
        // Sorts ids rather than scores, so each score can still be traced to its token. Ties go to
        // the lower id, as in the argmax, which puts decision.token first.
        std::partial_sort(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(k), ids.end(), [&](int a, int b) {
            return scores[a] > scores[b] || (scores[a] == scores[b] && a < b);
        });
        ids.resize(k);
        std::vector<float> logits;
        logits.reserve(k);
        // Keeps the order of ids, so that entry i of both lists is the same token.
        for (const int id : ids) logits.push_back(scores[id]);
        decision.topKIds = std::move(ids);
        decision.topKLogits = std::move(logits);
    }
    return decision;
}

}  // namespace ombrisonic
