#pragma once
// Tensor checks and copies around the prediction-network and joint-network
// predictions of the TDT decoder. The prediction options are mutated before
// every prediction, so one value serves one decode at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ombrisonic/asr/EncoderFrameView.h"
#include "ombrisonic/asr/ReusableJointInputProvider.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"
#include "platform/ml/PredictionOptions.h"
#include "platform/ml/PreparedPrediction.h"

namespace ombrisonic {

using OutputBackings = std::map<std::string, std::shared_ptr<platform::ml::MultiArray>>;

// One joint-network decision.
struct JointDecision {
    int token = 0;
    float probability = 0;
    int durationBin = 0;
    // Present (and of equal length) only when top-K reading was asked for and
    // the model produced both outputs.
    std::optional<std::vector<int>> topKIds;
    std::optional<std::vector<float>> topKLogits;
};

// The joint network bound once per decode to its two step arrays and its
// output backings (see TdtModelInference::prepareJoint).
struct PreparedJoint {
    platform::ml::PreparedPrediction prediction;
    // Output indices in `prediction`; PreparedPrediction::npos when the model lacks one.
    std::size_t tokenId = platform::ml::PreparedPrediction::npos;
    std::size_t tokenProb = platform::ml::PreparedPrediction::npos;
    std::size_t duration = platform::ml::PreparedPrediction::npos;
    std::size_t topKIds = platform::ml::PreparedPrediction::npos;
    std::size_t topKLogits = platform::ml::PreparedPrediction::npos;
};

struct TdtModelInference {
    // Output backings of every decoder and joint prediction are set here.
    platform::ml::PredictionOptions predictionOptions;

    // Copies frame `frameIndex` of `frames` into the encoder step (at
    // encoderStepData with destinationStride), sets the output backings
    // (token_id, token_prob, duration, then the top-K backings; each only for
    // an output the model declares) on `options`,
    // runs the joint model on `input` and reads the three single-element
    // outputs and, when readTopK, the optional top-K pair. ASRError
    // processingFailed for missing or malformed outputs; ModelError from the
    // prediction propagates.
    static JointDecision runJoint(const EncoderFrameView& frames, std::int64_t frameIndex,
                                  const std::shared_ptr<platform::ml::MultiArray>& decoderStep,
                                  const platform::ml::Model& jointModel,
                                  const std::shared_ptr<platform::ml::MultiArray>& encoderStep,
                                  float* encoderStepData, std::int64_t destinationStride,
                                  const ReusableJointInputProvider& input,
                                  const std::shared_ptr<platform::ml::MultiArray>& tokenIdBacking,
                                  const std::shared_ptr<platform::ml::MultiArray>& tokenProbBacking,
                                  const std::shared_ptr<platform::ml::MultiArray>& durationBacking,
                                  const OutputBackings& topKBackings, bool readTopK,
                                  platform::ml::PredictionOptions& options);

    // Binds the joint model to `input` (the step arrays) and to the backings
    // (each only for an output the model declares), once for every joint
    // evaluation of a decode. ModelError from the binding propagates.
    static PreparedJoint prepareJoint(const platform::ml::Model& jointModel, const ReusableJointInputProvider& input,
                                      const std::shared_ptr<platform::ml::MultiArray>& tokenIdBacking,
                                      const std::shared_ptr<platform::ml::MultiArray>& tokenProbBacking,
                                      const std::shared_ptr<platform::ml::MultiArray>& durationBacking,
                                      const OutputBackings& topKBackings);

    // runJoint on a prepared joint: the same copy, checks, errors and result.
    static JointDecision runJoint(const EncoderFrameView& frames, std::int64_t frameIndex, PreparedJoint& joint,
                                  float* encoderStepData, std::int64_t destinationStride, bool readTopK);

    // Backings for "top_k_ids" and "top_k_logits" shaped as the joint model
    // declares them; empty when either output is missing or its shape has an
    // unknown dimension (the runtime then allocates those outputs).
    static OutputBackings makeTopKOutputBackings(const platform::ml::Model& jointModel);

    // Copies the 640 hidden values of a prediction-network "decoder" output
    // ([1, 640, 1] or [1, 1, 640], Float32) into destination, a Float32
    // [1, 640, 1] array (created 64-byte aligned and zero-filled when null),
    // and returns it. ASRError processingFailed names the offending shape or type.
    static std::shared_ptr<platform::ml::MultiArray> prepareDecoderStep(
        const platform::ml::MultiArray& projection, std::shared_ptr<platform::ml::MultiArray> destination);

    // The named feature's values in storage order, none when the feature is
    // absent; ASRError processingFailed "Expected Int32 for <name>, got <raw type>"
    // for another element type.
    static std::optional<std::vector<int>> optionalInt32Array(const platform::ml::FeatureProvider& provider,
                                                              const std::string& name);
    // The same for Float32 ("Expected Float32 for ...").
    static std::optional<std::vector<float>> optionalFloat32Array(const platform::ml::FeatureProvider& provider,
                                                                  const std::string& name);
};

}  // namespace ombrisonic
