#pragma once
// The public export's fused decoder-and-joint step ("decoder_joint") serving
// the greedy decoder in both the prediction-network and the joint roles.
//
// One step takes an encoder frame, the previous token ("targets") and the LSTM
// states, and gives the joint's scores [1, 1, 1, V + 1 + D] (V + 1 token
// scores with the blank at V, then D duration scores) and the states after
// consuming "targets". The decoder state keeps the states *before* the last
// token: a step's states are committed only when the decoder goes on to feed
// a new token, that is after a non-blank decision, so blank frames leave the
// state as it was (lastToken, timeJump and reset behave as with separate models).
//
// Bound by the names the session declares; the score width, state shape and
// hidden size come from the model. The step is a prepared prediction, bound
// at the first joint call and again only if the state's arrays are replaced.
// Frames reach its input through an EncoderFrameBlocks over the joint's frames.
// One instance serves one decode.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "EncoderFrameBlocks.h"
#include "ombrisonic/asr/EncoderFrameView.h"
#include "ombrisonic/asr/TdtDecoderState.h"
#include "ombrisonic/asr/TdtModelInference.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"
#include "platform/ml/PreparedPrediction.h"

namespace ombrisonic {

class FusedDecoderStep {
public:
    // Candidates read for the script filters when a language is given.
    static constexpr std::size_t topK = 8;

    // True for a model with the fused step's inputs ("encoder_outputs", "targets").
    static bool serves(const platform::ml::Model& model);

    // Checks the step's inputs and outputs and that the state arrays and the
    // frames' hidden size fit the model; ASRError processingFailed names what does not.
    // `initialTarget` is the token the state was left after (the last token, else the blank).
    FusedDecoderStep(const platform::ml::Model& model, std::int64_t encoderHiddenSize, const TdtDecoderState& state,
                     int blankId, int initialTarget);

    // Prediction-network role: commits the states of the step that ran since
    // the last call, if any, into `state` (in place) and makes `token` the next
    // target. Returns a stand-in for the "decoder" output (the token as Int32 [1, 1]).
    std::shared_ptr<platform::ml::MultiArray> predict(int token, TdtDecoderState& state);

    // Joint role: runs the step on frame `frame` and reads the decision.
    JointDecision joint(const EncoderFrameView& frames, std::int64_t frame, bool readTopK);

    // The decision in a score row of `count` values whose token scores end at
    // the blank id: token = argmax of the token scores (the first on ties),
    // duration bin = argmax of the rest; for a token other than the blank also
    // probability = its softmax share among the token scores and, when asked,
    // the topK best token ids with their scores (a blank's confidence is never
    // recorded: its probability stays 0 and no top-K is read).
    // ASRError processingFailed when the row has no duration scores.
    static JointDecision decide(const float* scores, std::int64_t count, int blankId, bool readTopK);

private:
    void bind();

    const platform::ml::Model& model_;
    int blankId_ = 0;
    int target_ = 0;
    bool stepRan_ = false;
    std::shared_ptr<platform::ml::MultiArray> hidden_;
    std::shared_ptr<platform::ml::MultiArray> cell_;
    std::shared_ptr<platform::ml::MultiArray> encoderStep_;
    std::shared_ptr<platform::ml::MultiArray> targets_;
    std::shared_ptr<platform::ml::MultiArray> targetLength_;
    std::shared_ptr<platform::ml::MultiArray> nextHidden_;
    std::shared_ptr<platform::ml::MultiArray> nextCell_;
    std::shared_ptr<platform::ml::MultiArray> scores_;  // null when the width is known only at run time
    std::shared_ptr<platform::ml::MultiArray> prednetLengths_;
    bool hasPrednetLengths_ = false;
    std::optional<platform::ml::PreparedPrediction> step_;  // bound to the arrays above
    std::optional<EncoderFrameBlocks> frames_;              // the frames the last joint read
    std::size_t scoresIndex_ = platform::ml::PreparedPrediction::npos;
};

}  // namespace ombrisonic
