#pragma once
// Greedy transducer decoding over a single-step prediction network and an argmax joint.
// The state runs across windows of one stream. Owned by one engine; not thread-safe
// (its input arrays and output backings are reused by every step).

#include <cstdint>
#include <memory>
#include <vector>

#include "ombrisonic/asr/unified/UnifiedConfig.h"
#include "platform/ml/ML.h"

namespace ombrisonic {

class UnifiedRnntDecoder {
public:
    struct Emission {
        std::int64_t token;
        std::int64_t frame;  // on the caller's timeline (window frame + frameOffset)
        float prob;          // 0 when the joint gives no "token_prob"
        bool operator==(const Emission&) const = default;
    };

    // Throws platform::ml::ModelError when an array or output backing cannot be made.
    UnifiedRnntDecoder(std::shared_ptr<platform::ml::Model> decoderModel,
                       std::shared_ptr<platform::ml::Model> jointDecisionModel, UnifiedConfig config);

    // A new stream: zero state, the blank as the last token.
    void reset();

    // Decodes window frames [startFrame, endFrame) of encoderOutput (float32 [1, D, T],
    // read through its strides). Throws ASRError(processingFailed) for missing outputs or a
    // state of the wrong layout, and passes model errors through; on any failure the
    // committed state and last token are those from before the call.
    std::vector<Emission> decode(const platform::ml::MultiArray& encoderOutput, std::int64_t startFrame,
                                 std::int64_t endFrame, std::int64_t frameOffset);

    std::int32_t lastToken() const noexcept { return lastToken_; }
    const std::shared_ptr<platform::ml::MultiArray>& hState() const noexcept { return hState_; }
    const std::shared_ptr<platform::ml::MultiArray>& cState() const noexcept { return cState_; }

private:
    struct DecoderStep {
        std::shared_ptr<platform::ml::MultiArray> output;
        std::shared_ptr<platform::ml::MultiArray> h;
        std::shared_ptr<platform::ml::MultiArray> c;
    };

    std::shared_ptr<platform::ml::MultiArray> zeroState() const;
    DecoderStep decoderStep(std::int32_t token);
    const std::shared_ptr<platform::ml::MultiArray>& encoderStep(const platform::ml::MultiArray& encoderOutput,
                                                                 std::int64_t frame);

    std::shared_ptr<platform::ml::Model> decoderModel_;
    std::shared_ptr<platform::ml::Model> jointDecisionModel_;
    UnifiedConfig config_;
    std::shared_ptr<platform::ml::MultiArray> hState_;
    std::shared_ptr<platform::ml::MultiArray> cState_;
    std::int32_t lastToken_;
    std::shared_ptr<platform::ml::MultiArray> targets_;
    std::shared_ptr<platform::ml::MultiArray> targetLength_;
    std::shared_ptr<platform::ml::MultiArray> workH_;
    std::shared_ptr<platform::ml::MultiArray> workC_;
    std::shared_ptr<platform::ml::MultiArray> encoderStep_;
    platform::ml::PredictionOptions decoderOptions_;
    platform::ml::PredictionOptions jointOptions_;
};

// Copies one float32 array into another of the same shape: one block move when both are
// dense, else element by element through each one's strides. Nothing when they are the
// same array. Throws ASRError(processingFailed) for another type or shape.
void copyUnifiedState(const platform::ml::MultiArray& source, platform::ml::MultiArray& destination);

}  // namespace ombrisonic
