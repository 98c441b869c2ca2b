/*
 * Checks that the input providers for the encoder, decoder and joint models list the right feature
 * names and hand back the very arrays they were built with. The names are the contract with the
 * models, so they are compared as exact strings.
 */
#include <gtest/gtest.h>

#include "ombrisonic/asr/unified/UnifiedFeatureProviders.h"

namespace ombrisonic {
namespace {

namespace ml = platform::ml;

std::shared_ptr<ml::MultiArray> unifiedProviderArray() {
    // Each call makes a separate array, and the tests compare shared pointers, so equality means
    // the same object and not equal contents.
    return std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
}

TEST(UnifiedFeatureProvidersTest, EncoderNamesThePromptOnlyWhenGiven) {
    const auto mel = unifiedProviderArray(), length = unifiedProviderArray(), prompt = unifiedProviderArray();
    const UnifiedEncoderFeatureProvider plain(mel, length);
    EXPECT_EQ(plain.featureNames(), (std::set<std::string>{"mel", "mel_length"}));
    EXPECT_EQ(plain.multiArrayValue("mel"), mel);
    EXPECT_EQ(plain.multiArrayValue("mel_length"), length);
    // Without a prompt the name is neither listed nor answered. Unknown names give null instead of
    // throwing, and matching is case-sensitive, as "Mel" shows.
    EXPECT_EQ(plain.multiArrayValue("prompt_id"), nullptr);
    EXPECT_EQ(plain.multiArrayValue("Mel"), nullptr);

    const UnifiedEncoderFeatureProvider prompted(mel, length, prompt);
    EXPECT_EQ(prompted.featureNames(), (std::set<std::string>{"mel", "mel_length", "prompt_id"}));
    EXPECT_EQ(prompted.multiArrayValue("prompt_id"), prompt);
}

TEST(UnifiedFeatureProvidersTest, DecoderAndJointAnswerTheirDeclaredNames) {
    const auto h = unifiedProviderArray(), c = unifiedProviderArray(), targets = unifiedProviderArray(),
               length = unifiedProviderArray();
    // All four arguments have the same type, so swapping two would still compile. Distinct arrays
    // make such a mix-up fail in the checks below.
    const UnifiedDecoderFeatureProvider decoder(h, c, targets, length);
    EXPECT_EQ(decoder.featureNames(), (std::set<std::string>{"targets", "target_length", "h_in", "c_in"}));
    EXPECT_EQ(decoder.multiArrayValue("targets"), targets);
    EXPECT_EQ(decoder.multiArrayValue("target_length"), length);
    EXPECT_EQ(decoder.multiArrayValue("h_in"), h);
    EXPECT_EQ(decoder.multiArrayValue("c_in"), c);

    const auto encoderStep = unifiedProviderArray(), decoderStep = unifiedProviderArray();
    const UnifiedJointDecisionFeatureProvider joint(encoderStep, decoderStep);
    EXPECT_EQ(joint.featureNames(), (std::set<std::string>{"encoder_step", "decoder_step"}));
    EXPECT_EQ(joint.multiArrayValue("encoder_step"), encoderStep);
    EXPECT_EQ(joint.multiArrayValue("decoder_step"), decoderStep);
}

}  // namespace
}  // namespace ombrisonic
