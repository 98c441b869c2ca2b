/*
 * Adapts prepared arrays to the named inputs that the encoder, decoder and joint models ask for.
 * Each provider announces its names and answers lookups with the values it holds, without
 * computing anything.
 */
#include "ombrisonic/asr/unified/UnifiedFeatureProviders.h"

namespace ombrisonic {

namespace ml = platform::ml;

UnifiedEncoderFeatureProvider::UnifiedEncoderFeatureProvider(std::shared_ptr<ml::MultiArray> mel,
                                                             std::shared_ptr<ml::MultiArray> melLength,
                                                             std::shared_ptr<ml::MultiArray> promptId)
    : featureNames_{"mel", "mel_length"}, mel_(std::move(mel)), melLength_(std::move(melLength)) {
    // The prompt input is announced only when an array was given, so the name set and the values
    // agree for models with and without it.
    if (promptId) {
        promptId_.emplace(std::move(promptId));
        featureNames_.insert("prompt_id");
    }
}

std::optional<ml::FeatureValue> UnifiedEncoderFeatureProvider::featureValue(const std::string& name) const {
    if (name == "mel") return mel_;
    if (name == "mel_length") return melLength_;
    if (name == "prompt_id") return promptId_;
    return std::nullopt;
}

UnifiedDecoderFeatureProvider::UnifiedDecoderFeatureProvider(std::shared_ptr<ml::MultiArray> hIn,
                                                             std::shared_ptr<ml::MultiArray> cIn,
                                                             std::shared_ptr<ml::MultiArray> targets,
                                                             std::shared_ptr<ml::MultiArray> targetLength)
    : hIn_(std::move(hIn)), cIn_(std::move(cIn)), targets_(std::move(targets)), targetLength_(std::move(targetLength)) {}

std::set<std::string> UnifiedDecoderFeatureProvider::featureNames() const {
    return {"targets", "target_length", "h_in", "c_in"};
}

// Called once per input per step: told apart by length and first letter only.
std::optional<ml::FeatureValue> UnifiedDecoderFeatureProvider::featureValue(const std::string& name) const {
    // "targets" has seven characters, "h_in" and "c_in" have four, and everything else is answered
    // with the target length. Renaming or adding an input therefore means rechecking these tests,
    // as an unknown name is not rejected.
    if (name.size() == 7) return targets_;
    if (name.size() == 4) return name.front() == 'h' ? hIn_ : cIn_;
    return targetLength_;
}

UnifiedJointDecisionFeatureProvider::UnifiedJointDecisionFeatureProvider(std::shared_ptr<ml::MultiArray> encoderStep,
                                                                         std::shared_ptr<ml::MultiArray> decoderStep)
    : encoderStep_(std::move(encoderStep)), decoderStep_(std::move(decoderStep)) {}

std::set<std::string> UnifiedJointDecisionFeatureProvider::featureNames() const {
    return {"encoder_step", "decoder_step"};
}

std::optional<ml::FeatureValue> UnifiedJointDecisionFeatureProvider::featureValue(const std::string& name) const {
    // Any name that does not begin with 'e', even an empty one, gets the decoder step, so this
    // relies on being asked only for the two announced names.
    return !name.empty() && name.front() == 'e' ? encoderStep_ : decoderStep_;
}

}  // namespace ombrisonic
