/*
 * Wraps ready-made multi-arrays as named feature values, so that a model can fetch its inputs by
 * string through the FeatureProvider interface. Each class serves one model: its constructor takes
 * the arrays, featureNames lists the names on offer and featureValue looks one up. There are no
 * setters, so a caller builds a new provider for another set of arrays.
 */
#pragma once
// The inputs of the unified encoder, prediction network and joint network under the
// names the models declare. Immutable after creation; thread-safe to read.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/ml/ML.h"

namespace ombrisonic {

// "mel", "mel_length" and, with a prompt, "prompt_id".
class UnifiedEncoderFeatureProvider : public platform::ml::FeatureProvider {
public:
    // promptId may be left out, for a model family without a prompt input; the streaming manager
    // passes its prompt array here as it stands.
    UnifiedEncoderFeatureProvider(std::shared_ptr<platform::ml::MultiArray> mel,
                                  std::shared_ptr<platform::ml::MultiArray> melLength,
                                  std::shared_ptr<platform::ml::MultiArray> promptId = nullptr);
    std::set<std::string> featureNames() const override { return featureNames_; }
    std::optional<platform::ml::FeatureValue> featureValue(const std::string& name) const override;

private:
    // Held as a member because the set depends on the constructor's arguments: two names without a
    // prompt, three with one.
    std::set<std::string> featureNames_;
    platform::ml::FeatureValue mel_;
    platform::ml::FeatureValue melLength_;
    // Empty without a prompt, which is why it is optional while mel_ and melLength_ are not.
    std::optional<platform::ml::FeatureValue> promptId_;
};

// "targets", "target_length", "h_in", "c_in".
class UnifiedDecoderFeatureProvider : public platform::ml::FeatureProvider {
public:
    UnifiedDecoderFeatureProvider(std::shared_ptr<platform::ml::MultiArray> hIn,
                                  std::shared_ptr<platform::ml::MultiArray> cIn,
                                  std::shared_ptr<platform::ml::MultiArray> targets,
                                  std::shared_ptr<platform::ml::MultiArray> targetLength);
    std::set<std::string> featureNames() const override;
    std::optional<platform::ml::FeatureValue> featureValue(const std::string& name) const override;

private:
    platform::ml::FeatureValue hIn_;
    platform::ml::FeatureValue cIn_;
    platform::ml::FeatureValue targets_;
    platform::ml::FeatureValue targetLength_;
};

// "encoder_step", "decoder_step".
class UnifiedJointDecisionFeatureProvider : public platform::ml::FeatureProvider {
public:
    UnifiedJointDecisionFeatureProvider(std::shared_ptr<platform::ml::MultiArray> encoderStep,
                                        std::shared_ptr<platform::ml::MultiArray> decoderStep);
    std::set<std::string> featureNames() const override;
    std::optional<platform::ml::FeatureValue> featureValue(const std::string& name) const override;

private:
    platform::ml::FeatureValue encoderStep_;
    platform::ml::FeatureValue decoderStep_;
};

}  // namespace ombrisonic
