/*
 * Checks the sliding window settings, the error texts that go with them and the token list of a
 * transcription update. validationMessage turns the outcome of validate into a string, so tests
 * can compare a whole message or just ask whether there is one. Most numbers rest on 16000 samples
 * per second and a largest window of 240000 samples, which is 15 seconds.
 */
#include "ombrisonic/asr/streaming/SlidingWindowAsrConfig.h"
#include "ombrisonic/asr/streaming/SlidingWindowAsrError.h"
#include "ombrisonic/asr/streaming/SlidingWindowTranscriptionUpdate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace sliding_window_config_tests {

using ombrisonic::SlidingWindowAsrConfig;
using ombrisonic::SlidingWindowAsrError;

// An empty result means the configuration was accepted. Exceptions of another type are not caught
// and fail the calling test.
std::string validationMessage(const SlidingWindowAsrConfig& config) {
    try {
        config.validate();
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_EQ(error.code(), SlidingWindowAsrError::Code::invalidConfiguration);
        return error.what();
    }
    return "";
}

TEST(SlidingWindowAsrConfig, PresetsFillTheLargestWindow) {
    // Taking addresses works because both presets are returned by reference.
    for (const SlidingWindowAsrConfig* config :
         {&SlidingWindowAsrConfig::defaultConfig(), &SlidingWindowAsrConfig::streaming()}) {
        EXPECT_EQ(config->windowSamples(), 240000);
        EXPECT_NO_THROW(config->validate());
        EXPECT_FALSE(config->tdtConfig.has_value());
        EXPECT_FALSE(config->language.has_value());
    }
    EXPECT_DOUBLE_EQ(SlidingWindowAsrConfig::defaultConfig().confirmationThreshold, 0.85);
    EXPECT_DOUBLE_EQ(SlidingWindowAsrConfig::defaultConfig().hypothesisChunkSeconds, 2.0);
    EXPECT_DOUBLE_EQ(SlidingWindowAsrConfig::streaming().confirmationThreshold, 0.8);
    EXPECT_DOUBLE_EQ(SlidingWindowAsrConfig::streaming().hypothesisChunkSeconds, 1.0);
}

TEST(SlidingWindowAsrConfig, CustomDerivesTheHypothesisChunk) {
    struct Case {
        double chunk;
        double hypothesis;
        std::int64_t samples;
    };
    // The expected hypothesis chunk is half the chunk but at most one second: 1.5 gives 0.75,
    // while 4.0 and 12.0 give 1.0. The samples include four seconds of context, so 1.5 + 4 = 5.5
    // seconds is 88000. The 12 second case is too large for validate, yet custom still builds it.
    for (const Case& c : {Case{12.0, 1.0, 256000}, Case{1.5, 0.75, 88000}, Case{4.0, 1.0, 128000}}) {
        const auto config = SlidingWindowAsrConfig::custom(c.chunk, 0.9);
        EXPECT_DOUBLE_EQ(config.hypothesisChunkSeconds, c.hypothesis) << c.chunk;
        EXPECT_EQ(config.windowSamples(), c.samples) << c.chunk;
        EXPECT_DOUBLE_EQ(config.confirmationThreshold, 0.9);
        EXPECT_DOUBLE_EQ(config.minContextForConfirmation, 10.0);
    }
}

TEST(SlidingWindowAsrConfig, ValidateReportsAnOversizedWindow) {
    EXPECT_EQ(validationMessage(SlidingWindowAsrConfig::custom(12.0, 0.9)),
              "Invalid configuration: leftContextSeconds + chunkSeconds + rightContextSeconds = 16.0s (256000 "
              "samples) exceeds the model's maximum input of 15.0s (240000 samples at 16 kHz)");
    // 11 + 4 seconds fills the window exactly, so the limit itself is allowed.
    EXPECT_EQ(validationMessage(SlidingWindowAsrConfig::custom(11.0, 0.9)), "");
}

TEST(SlidingWindowAsrConfig, ValidateRefusesSecondsThatCannotBeCounted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN needs a check of its own kind, since every ordering comparison with it is false and a
    // plain upper limit would let it through. 1e300 is finite but far beyond any 64-bit sample
    // count.
    for (double bad : {nan, inf, -inf, -1.0, 1e300}) {
        // Each field is spoiled alone in a fresh valid preset, so a message can only be due to
        // that field.
        SlidingWindowAsrConfig chunk = SlidingWindowAsrConfig::defaultConfig();
        chunk.chunkSeconds = bad;
        EXPECT_NE(validationMessage(chunk), "") << bad;
        SlidingWindowAsrConfig left = SlidingWindowAsrConfig::defaultConfig();
        left.leftContextSeconds = bad;
        EXPECT_NE(validationMessage(left), "") << bad;
        SlidingWindowAsrConfig right = SlidingWindowAsrConfig::defaultConfig();
        right.rightContextSeconds = bad;
        EXPECT_NE(validationMessage(right), "") << bad;
    }
    // A chunk without one sample would never move the window loop.
    EXPECT_NE(validationMessage(SlidingWindowAsrConfig::custom(0.0, 0.9)), "");
}

TEST(SlidingWindowAsrConfig, ApplyingReplacesOneField) {
    ombrisonic::TdtConfig tdt = ombrisonic::TdtConfig::defaultConfig();
    tdt.maxSymbolsPerStep = 3;
    const auto withLanguage = SlidingWindowAsrConfig::defaultConfig().applying(ombrisonic::Language::german);
    EXPECT_EQ(withLanguage.language, ombrisonic::Language::german);
    // Setting the second field must keep the language set before it, and asrConfig has to pass the
    // new value on.
    const auto withTdt = withLanguage.applying(tdt);
    EXPECT_EQ(withTdt.language, ombrisonic::Language::german);
    EXPECT_EQ(withTdt.asrConfig().tdtConfig.maxSymbolsPerStep, 3);
    // An empty optional is a value too: it clears the language instead of leaving it alone.
    EXPECT_FALSE(withTdt.applying(std::optional<ombrisonic::Language>{}).language.has_value());
    // With no tdtConfig set, asrConfig falls back to the default one. This also shows that the
    // calls above left the shared preset's result unchanged.
    EXPECT_EQ(SlidingWindowAsrConfig::defaultConfig().asrConfig(), [] {
        ombrisonic::ASRConfig config = ombrisonic::ASRConfig::defaultConfig();
        config.tdtConfig = ombrisonic::TdtConfig::defaultConfig();
        return config;
    }());
}

TEST(SlidingWindowAsrError, DescriptionsCarryTheirPayload) {
    EXPECT_STREQ(SlidingWindowAsrError::modelsNotLoaded().what(), "ASR models have not been loaded");
    EXPECT_STREQ(SlidingWindowAsrError::bufferOverflow().what(), "Audio buffer overflow occurred");
    EXPECT_STREQ(SlidingWindowAsrError::invalidConfiguration("x").what(), "Invalid configuration: x");
    EXPECT_STREQ(SlidingWindowAsrError::streamAlreadyExists(ombrisonic::AudioSource::system).what(),
                 "A stream already exists for source: system");
    EXPECT_STREQ(SlidingWindowAsrError::audioBufferProcessingFailed("bad").what(),
                 "Audio buffer processing failed: bad");
    EXPECT_STREQ(SlidingWindowAsrError::audioConversionFailed("bad").what(), "Audio conversion failed: bad");
    EXPECT_STREQ(SlidingWindowAsrError::modelProcessingFailed("bad").what(), "Model processing failed: bad");
}

TEST(SlidingWindowTranscriptionUpdate, TokensComeFromTheTimingsOnly) {
    ombrisonic::SlidingWindowTranscriptionUpdate update;
    // Ids without timings give no tokens. The ids here also disagree with the timings set below (2
    // against 6), which must not affect the result; the word mark stays in the token text.
    update.tokenIds = {1, 2};
    EXPECT_TRUE(update.tokens().empty());
    update.tokenTimings = {{.token = "\u2581the", .tokenId = 1}, {.token = "s", .tokenId = 6}};
    EXPECT_EQ(update.tokens(), (std::vector<std::string>{"\u2581the", "s"}));
}

}  // namespace sliding_window_config_tests
