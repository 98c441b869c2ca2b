/*
 * Pins the value types the other parts build on: raw names of releases, voices, languages and
 * variants, the repository chosen for a release and precision, the voices of a release, and the
 * wording of errors. The names also form folder paths, so a changed string would change where
 * models are looked for.
 */
#include "ombrisonic/tts/morvane/MorvaneTypes.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

TEST(MorvaneTypesTest, RawValuesAreExact) {
    // Lookup is exact: an unknown release, a different letter case or a leading space gives
    // nullopt instead of the nearest match.
    EXPECT_EQ(MorvaneVersions::fromRawValue("1.1"), std::nullopt);
    EXPECT_EQ(MorvaneVersions::fromRawValue("1.3"), MorvaneVersion::v13);
    EXPECT_EQ(MorvaneVoices::fromRawValue("AF_HEART"), std::nullopt);
    EXPECT_EQ(MorvaneVoices::fromRawValue("em_alex"), MorvaneVoice::emAlex);
    EXPECT_EQ(MorvaneLanguages::fromRawValue("es"), MorvaneLanguage::spanish);
    EXPECT_EQ(MorvaneVariants::fromRawValue(" int8"), std::nullopt);
    // Running over allCases makes the round trip cover a newly added voice as well.
    for (const auto voice : MorvaneVoices::allCases) {
        EXPECT_EQ(MorvaneVoices::fromRawValue(MorvaneVoices::rawValue(voice)), voice);
    }
}

TEST(MorvaneTypesTest, RepositoriesPerReleaseAndPrecision) {
    EXPECT_EQ(MorvaneVariants::repo(MorvaneVariant::fp32, MorvaneVersion::v12), Repo::morvaneV12Fp32);
    // Leaving out the release selects the plain int8 repository, not the 1.3 one.
    EXPECT_EQ(MorvaneVariants::repo(MorvaneVariant::int8), Repo::morvaneInt8);
    EXPECT_EQ(MorvaneVariants::repo(MorvaneVariant::int8, MorvaneVersion::v13).folderName(),
              "morvane-8m-coreml/v1.3/int8");
    // The raw value keeps the owner in front, whereas folderName starts at the repository name.
    EXPECT_EQ(Repo::morvaneV13G2P.rawValue(), "Glimmerstrands/morvane-8m-coreml/v1.3/g2p");
}

TEST(MorvaneTypesTest, VoicesPerRelease) {
    EXPECT_EQ(MorvaneVersions::voices(MorvaneVersion::v10), std::vector{MorvaneVoice::afHeart});
    EXPECT_EQ(MorvaneVersions::voices(MorvaneVersion::v12).size(), 4U);
    EXPECT_EQ(MorvaneVersions::voices(MorvaneVersion::v13).size(), 8U);
    // The English voices must keep indices 0 to 3. The synthesis tests read the index back from
    // the audio, so reordering voices would change more than this check.
    for (const auto voice : MorvaneVoices::allCases) {
        EXPECT_EQ(MorvaneVoices::isEnglish(voice), MorvaneVoices::index(voice) < 4);
    }
    EXPECT_TRUE(MorvaneVoices::isBritish(MorvaneVoice::bmFable));
    EXPECT_EQ(MorvaneVoices::language(MorvaneVoice::ffSiwis), MorvaneLanguage::french);
}

TEST(MorvaneTypesTest, ErrorTexts) {
    EXPECT_STREQ(MorvaneError::unsupportedVoice("hf_alpha", "1.2").what(),
                 "Morvane 1.2 has no voice hf_alpha; its voices are af_heart, bf_isabella, am_puck, bm_fable.");
    // An unknown release must still produce a message, with a question mark in place of the voice
    // list.
    EXPECT_STREQ(MorvaneError::unsupportedVoice("hf_alpha", "2.0").what(),
                 "Morvane 2.0 has no voice hf_alpha; its voices are ?.");
    // The first argument is the predicted length and the second the limit; swapping them would
    // still compile.
    EXPECT_STREQ(MorvaneError::durationOverflow(4123, 4000).what(),
                 "Predicted duration 4123 frames exceeds the model limit (4000); shorten the input.");
    EXPECT_STREQ(MorvaneError::unsupportedComputeUnits("all").what(),
                 "Morvane does not support compute units all: the LSTMs abort on the GPU. "
                 "Use .cpuOnly or .cpuAndNeuralEngine.");
    EXPECT_EQ(MorvaneError::notInitialized().errorCase(), MorvaneError::Case::notInitialized);
}

}  // namespace
}  // namespace ombrisonic
