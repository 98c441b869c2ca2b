/*
 * Pins down the fixed values of the Canary configuration: prompt ids, language codes, precision
 * names and speech segmentation settings. Most tests run a small table of inputs against literal
 * results, so a changed id or file name shows up as a failing row. Conversions from raw text are
 * checked in both directions, including input that must be refused. The tests share no state and
 * load no models.
 */
#include "ombrisonic/asr/canary/CanaryConfig.h"

#include "ombrisonic/asr/ASRError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace canary_config_tests {

using ombrisonic::ASRError;
using ombrisonic::CanaryLanguage;
using ombrisonic::CanaryPrecision;
namespace CanaryConfig = ombrisonic::CanaryConfig;
using Ids = std::vector<std::int32_t>;

// Only slots 4 to 6, counted from 0, vary between the rows: source language, target language, then
// 5 with punctuation or 6 without. French to English with punctuation gives 71, 64, 5 there.
TEST(CanaryConfig, AllowedPairsFillLanguagesAndPunctuation) {
    struct Case {
        CanaryLanguage source, target;
        bool pnc;
        Ids expected;
    };
    const Case cases[] = {
        {CanaryLanguage::english, CanaryLanguage::english, true, {16053, 7, 4, 16, 64, 64, 5, 9, 11, 13}},
        {CanaryLanguage::german, CanaryLanguage::german, false, {16053, 7, 4, 16, 78, 78, 6, 9, 11, 13}},
        {CanaryLanguage::french, CanaryLanguage::english, true, {16053, 7, 4, 16, 71, 64, 5, 9, 11, 13}},
        {CanaryLanguage::english, CanaryLanguage::ukrainian, false, {16053, 7, 4, 16, 64, 192, 6, 9, 11, 13}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanaryConfig::makePrompt(c.source, c.target, c.pnc), c.expected);
    }
    // The ready-made English prompt must equal the built one, or callers using the constant would
    // ask for a different task.
    EXPECT_EQ(CanaryConfig::makePrompt(CanaryLanguage::english, CanaryLanguage::english, true),
              Ids(CanaryConfig::promptEnTranscribePnc.begin(), CanaryConfig::promptEnTranscribePnc.end()));
}

// Both directions of one pair are tried, since the message names source before target and a
// swapped order would otherwise pass unnoticed.
TEST(CanaryConfig, PairsWithoutEnglishAreRefusedWhateverThePunctuation) {
    struct Case {
        CanaryLanguage source, target;
        const char* pair;
    };
    for (const Case& c : {Case{CanaryLanguage::polish, CanaryLanguage::german, "pl\u2192de"},
                          Case{CanaryLanguage::german, CanaryLanguage::polish, "de\u2192pl"}}) {
        for (bool pnc : {true, false}) {
            // The failure line is reached only if makePrompt returns; another exception type
            // escapes the handler and fails the test as well.
            try {
                CanaryConfig::makePrompt(c.source, c.target, pnc);
                ADD_FAILURE() << c.pair << " was accepted";
            } catch (const ASRError& error) {
                EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
                EXPECT_EQ(error.detail().value_or(""),
                          std::string("canary-1b-v2 only supports translation to or from English; ") + c.pair +
                              " is not a trained task");
            }
        }
    }
}

// Equal languages in slots 4 and 5 mean plain transcription, and differing ones mean translation.
TEST(CanaryConfig, TranslationPromptsDifferInTheLanguageSlots) {
    EXPECT_FALSE(CanaryConfig::isTranslationPrompt(Ids(CanaryConfig::promptEnTranscribePnc.begin(),
                                                       CanaryConfig::promptEnTranscribePnc.end())));
    EXPECT_TRUE(CanaryConfig::isTranslationPrompt(
        CanaryConfig::makePrompt(CanaryLanguage::spanish, CanaryLanguage::english, true)));
    // Five ids end at slot 4, so there is no target slot to compare and the answer is false.
    EXPECT_FALSE(CanaryConfig::isTranslationPrompt({1, 2, 3, 4, 5}));
}

// Count, first and last entry guard the list itself, and the loop then checks that each code leads
// back to its own language.
TEST(CanaryLanguage, RawValuesAreExactTwoLetterCodes) {
    ASSERT_EQ(ombrisonic::allCanaryLanguages().size(), 25u);
    EXPECT_EQ(ombrisonic::allCanaryLanguages().front(), CanaryLanguage::bulgarian);
    EXPECT_EQ(ombrisonic::allCanaryLanguages().back(), CanaryLanguage::ukrainian);
    for (CanaryLanguage language : ombrisonic::allCanaryLanguages()) {
        EXPECT_EQ(ombrisonic::canaryLanguageFromRawValue(ombrisonic::rawValue(language)), language);
    }
    EXPECT_EQ(ombrisonic::canaryLanguageFromRawValue("en"), CanaryLanguage::english);
    // Matching is exact: upper case, a three-letter code and empty text are all refused.
    for (const char* bad : {"EN", "eng", ""}) EXPECT_FALSE(ombrisonic::canaryLanguageFromRawValue(bad)) << bad;
    EXPECT_EQ(ombrisonic::tokenId(CanaryLanguage::maltese), 127);
    EXPECT_EQ(ombrisonic::rawValue(CanaryLanguage::greek), "el");
}

// The three name tables run parallel to allCanaryPrecisions, so their order matters. Note that
// fp16 has file names without a suffix.
TEST(CanaryPrecision, RawValuesAndFileNames) {
    // Stops the test on a wrong size, before the loop indexes the list.
    ASSERT_EQ(ombrisonic::allCanaryPrecisions.size(), 3u);
    const char* raws[] = {"int4", "fp16", "int8"};
    const char* encoders[] = {"EncoderInt4", "Encoder", "EncoderInt8"};
    const char* decoders[] = {"DecoderInt4", "Decoder", "DecoderInt8"};
    for (std::size_t i = 0; i < 3; ++i) {
        const CanaryPrecision precision = ombrisonic::allCanaryPrecisions[i];
        EXPECT_EQ(ombrisonic::rawValue(precision), raws[i]);
        EXPECT_EQ(ombrisonic::canaryPrecisionFromRawValue(raws[i]), precision);
        EXPECT_EQ(ombrisonic::canaryEncoderName(precision), encoders[i]);
        EXPECT_EQ(ombrisonic::canaryDecoderName(precision), decoders[i]);
    }
    // Covers an unsupported precision and a supported one in the wrong case.
    EXPECT_FALSE(ombrisonic::canaryPrecisionFromRawValue("fp32"));
    EXPECT_FALSE(ombrisonic::canaryPrecisionFromRawValue("INT8"));
}

// The requested silence passes through unchanged when it is zero or more, while -1.0 and NaN
// become 0.0. Speech length is unlimited, so a long stretch is not cut by the segmentation itself.
TEST(CanaryConfig, VadSegmentationHasNoSpeechLengthLimit) {
    const auto defaults = ombrisonic::VadSegmentationConfig::defaultConfig();
    const struct {
        double minSilence;
        double expected;
    } cases[] = {{0.5, 0.5}, {0.0, 0.0}, {2.25, 2.25}, {-1.0, 0.0}, {std::nan(""), 0.0}};
    for (const auto& c : cases) {
        const auto config = CanaryConfig::vadSegmentation(c.minSilence);
        EXPECT_EQ(config.minSilenceDuration(), c.expected) << c.minSilence;
        EXPECT_EQ(config.maxSpeechDuration(), std::numeric_limits<double>::infinity());
        // The remaining settings are compared with the defaults object instead of literals, so the
        // test still holds if a default changes.
        EXPECT_EQ(config.minSpeechDuration(), defaults.minSpeechDuration());
        EXPECT_EQ(config.speechPadding(), defaults.speechPadding());
        EXPECT_EQ(config.silenceThresholdForSplit(), defaults.silenceThresholdForSplit());
        EXPECT_EQ(config.negativeThreshold(), defaults.negativeThreshold());
        EXPECT_EQ(config.negativeThresholdOffset(), defaults.negativeThresholdOffset());
        EXPECT_EQ(config.minSilenceAtMaxSpeech(), defaults.minSilenceAtMaxSpeech());
        EXPECT_EQ(config.useMaxPossibleSilenceAtMaxSpeech(), defaults.useMaxPossibleSilenceAtMaxSpeech());
    }
}

}  // namespace canary_config_tests
