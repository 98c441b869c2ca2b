/*
 * Pins the code, the wording and the stored values that the error type's factory functions
 * produce. A table test builds the errors and compares each one's code and full description, so a
 * change of wording shows up as a failing row. A second test reads the arguments of two factories
 * back through their accessors.
 */
#include "ombrisonic/tts/luxtts/LuxTtsError.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

TEST(LuxTtsErrorTest, DescriptionsReadAsTheCasesSay) {
    struct Row {
        LuxTtsError error;
        LuxTtsError::Code code;
        const char* text;
    };
    // The degenerate case takes numbers instead of text: 30 feature frames for 40 tokens is 0.75
    // frame per token, below the 1 that its message names, and both numbers must appear in the
    // description.
    const Row rows[] = {
        {LuxTtsError::downloadFailed("offline"), LuxTtsError::Code::downloadFailed,
         "LuxTTS model download failed: offline"},
        {LuxTtsError::modelFileNotFound("gpu/TextEncoder.mlmodelc"), LuxTtsError::Code::modelFileNotFound,
         "LuxTTS model file not found: gpu/TextEncoder.mlmodelc"},
        {LuxTtsError::corruptedModel("gpu/FmDecoder.mlmodelc", "bad graph"), LuxTtsError::Code::corruptedModel,
         "LuxTTS model gpu/FmDecoder.mlmodelc failed to load: bad graph"},
        {LuxTtsError::tokenizerFailed("text produced no tokens"), LuxTtsError::Code::tokenizerFailed,
         "LuxTTS tokenizer failure: text produced no tokens"},
        {LuxTtsError::invalidPromptAudio("no samples"), LuxTtsError::Code::invalidPromptAudio,
         "LuxTTS prompt audio invalid: no samples"},
        {LuxTtsError::inputTooLong("features length 1025"), LuxTtsError::Code::inputTooLong,
         "LuxTTS input exceeds the fixed CoreML shape bucket: features length 1025"},
        {LuxTtsError::degenerateDuration(30, 40), LuxTtsError::Code::degenerateDuration,
         "LuxTTS duration estimate is degenerate: features length 30 < token count 40 yields < 1 frame per token, "
         "which would collapse every frame onto the pad slot (prompt too short or too many tokens)"},
        {LuxTtsError::inferenceFailed("TextEncoder", "no token_embeds"), LuxTtsError::Code::inferenceFailed,
         "LuxTTS inference failed at TextEncoder: no token_embeds"},
        {LuxTtsError::notInitialized(), LuxTtsError::Code::notInitialized,
         "LuxTTS is not initialized. Call initialize() first."},
    };
    for (const Row& row : rows) {
        // These expectations do not stop the loop, so one run reports every bad row, and the
        // streamed text tells which row it was.
        EXPECT_EQ(row.error.code(), row.code) << row.text;
        EXPECT_EQ(row.error.errorDescription(), row.text);
    }
}

TEST(LuxTtsErrorTest, CasesKeepTheirPayloads) {
    // Unequal arguments make a swap of the two lengths visible.
    const LuxTtsError degenerate = LuxTtsError::degenerateDuration(3, 4);
    EXPECT_EQ(degenerate.featuresLength(), 3);
    EXPECT_EQ(degenerate.tokensCount(), 4);
    // The first argument comes back as the payload and the second as the underlying message, apart
    // from the joined description.
    const LuxTtsError inference = LuxTtsError::inferenceFailed("Vocoder282", "no audio output");
    EXPECT_EQ(inference.payload(), "Vocoder282");
    EXPECT_EQ(inference.underlying(), "no audio output");
}

}  // namespace
}  // namespace ombrisonic
