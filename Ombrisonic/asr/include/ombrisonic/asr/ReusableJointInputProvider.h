#pragma once
// The joint network's input for every joint evaluation of one decode: the two
// step arrays, whose contents the decoder rewrites between predictions.
// Immutable after creation (the arrays it points at are not).

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/ml/FeatureProvider.h"

namespace ombrisonic {

class ReusableJointInputProvider : public platform::ml::FeatureProvider {
public:
    ReusableJointInputProvider() = delete;
    // Throws ModelError(invalidArray) for a null array.
    ReusableJointInputProvider(std::shared_ptr<platform::ml::MultiArray> encoderStep,
                               std::shared_ptr<platform::ml::MultiArray> decoderStep);

    // {"decoder_step", "encoder_step"}.
    std::set<std::string> featureNames() const override;
    // "encoder_step" -> encoderStep, "decoder_step" -> decoderStep, anything else none.
    std::optional<platform::ml::FeatureValue> featureValue(const std::string& name) const override;

    const std::shared_ptr<platform::ml::MultiArray>& encoderStep() const noexcept { return encoderStep_; }
    const std::shared_ptr<platform::ml::MultiArray>& decoderStep() const noexcept { return decoderStep_; }

private:
    std::shared_ptr<platform::ml::MultiArray> encoderStep_;
    std::shared_ptr<platform::ml::MultiArray> decoderStep_;
};

}  // namespace ombrisonic
