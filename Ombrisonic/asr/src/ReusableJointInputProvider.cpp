/*
 * Offers one encoder step array and one decoder step array as named model inputs, sharing
 * ownership of both for its lifetime. The constructor refuses a null array, so lookups wrap the
 * pointers unchecked. The names listed by featureNames must match those featureValue compares
 * against; another name gives nullopt.
 */
#include "ombrisonic/asr/ReusableJointInputProvider.h"

#include <utility>

#include "platform/ml/ModelError.h"

namespace ombrisonic {

ReusableJointInputProvider::ReusableJointInputProvider(std::shared_ptr<platform::ml::MultiArray> encoderStep,
                                                       std::shared_ptr<platform::ml::MultiArray> decoderStep)
    : encoderStep_(std::move(encoderStep)), decoderStep_(std::move(decoderStep)) {
    if (!encoderStep_ || !decoderStep_) {
        throw platform::ml::ModelError(platform::ml::ModelError::Code::invalidArray,
                                       "Joint input needs both step arrays");
    }
}

std::set<std::string> ReusableJointInputProvider::featureNames() const {
    return {"encoder_step", "decoder_step"};
}

std::optional<platform::ml::FeatureValue> ReusableJointInputProvider::featureValue(const std::string& name) const {
    if (name == "encoder_step") return platform::ml::FeatureValue(encoderStep_);
    if (name == "decoder_step") return platform::ml::FeatureValue(decoderStep_);
    return std::nullopt;
}

}  // namespace ombrisonic
