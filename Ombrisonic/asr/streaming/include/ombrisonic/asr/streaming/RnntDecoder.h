#pragma once
// Greedy RNN-transducer decoding of a streaming encoder's output, chunk by
// chunk, stopping at the end-of-utterance token. Carries the prediction
// network's state and last token between calls.
// Not thread-safe: one owner calls it, one call at a time.

#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

// "RNNT decoder missing expected output: " + the output's name.
class RnntDecoderError : public std::runtime_error {
public:
    enum class Code { missingOutput };

    static RnntDecoderError missingOutput(const std::string& name);

    Code code() const noexcept { return Code::missingOutput; }
    const std::string& outputName() const noexcept { return name_; }

private:
    explicit RnntDecoderError(std::string name);
    std::string name_;
};

class RnntDecoder {
public:
    static constexpr std::int32_t blankId = 1026;
    static constexpr std::int32_t eouId = 1024;
    static constexpr std::int64_t maxSymbolsPerStep = 2;
    static constexpr std::int64_t hiddenSize = 640;
    static constexpr std::int64_t layers = 1;

    struct DecodeResult {
        std::vector<std::int64_t> tokenIds;
        // Encoder frame of each token, counted from this output's first frame.
        std::vector<std::int64_t> tokenFrames;
        bool eouDetected = false;
        bool operator==(const DecodeResult&) const = default;
    };

    // The split layout: "decoder" (prediction network) and "joint_decision".
    // With `fusedModel` the fused network does both and the other two are not run.
    RnntDecoder(std::shared_ptr<platform::ml::Model> decoderModel, std::shared_ptr<platform::ml::Model> jointModel,
                std::shared_ptr<platform::ml::Model> fusedModel = nullptr);

    // Zero states [1, 1, 640] and the blank as last token.
    void resetState();

    // `encoderOutput`: float32 [1, H, T], read through its strides. Frames
    // before `skipFrames` are not decoded; `validOutLen` caps the frames
    // considered. `timeOffset` does not change the result (frames are indices
    // into this output). Model errors pass through; a missing output is
    // RnntDecoderError; a malformed encoder output or a negative `skipFrames`
    // is std::invalid_argument. Tokens emitted before a failure keep their
    // effect on the state.
    DecodeResult decodeWithEOU(const platform::ml::MultiArray& encoderOutput, std::int64_t timeOffset,
                               std::int64_t skipFrames, std::optional<std::int64_t> validOutLen = std::nullopt);

    const std::shared_ptr<platform::ml::MultiArray>& hState() const noexcept { return hState_; }
    const std::shared_ptr<platform::ml::MultiArray>& cState() const noexcept { return cState_; }
    std::int32_t lastToken() const noexcept { return lastToken_; }

private:
    struct StepResult {
        std::int32_t token = 0;
        std::shared_ptr<platform::ml::MultiArray> h;
        std::shared_ptr<platform::ml::MultiArray> c;
    };

    static StepResult stepFrom(const platform::ml::FeatureProvider& tokenOutput,
                               const platform::ml::FeatureProvider& stateOutput);
    StepResult step(const std::shared_ptr<platform::ml::MultiArray>& encoderStep) const;
    StepResult fusedStep(const std::shared_ptr<platform::ml::MultiArray>& encoderStep) const;
    StepResult splitStep(const std::shared_ptr<platform::ml::MultiArray>& encoderStep) const;
    std::shared_ptr<platform::ml::MultiArray> targetsArray() const;

    std::shared_ptr<platform::ml::Model> decoderModel_;
    std::shared_ptr<platform::ml::Model> jointModel_;
    std::shared_ptr<platform::ml::Model> fusedModel_;
    std::shared_ptr<platform::ml::MultiArray> hState_;
    std::shared_ptr<platform::ml::MultiArray> cState_;
    std::int32_t lastToken_ = blankId;
};

}  // namespace ombrisonic
