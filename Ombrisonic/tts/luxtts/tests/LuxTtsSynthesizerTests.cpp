/*
 * Runs the whole synthesis path on fixture models whose output can be computed by hand. Prompt
 * audio becomes mel frames, a length estimate spreads all frames over prompt and text tokens, and
 * the vocoder turns the frames after the prompt into 48 kHz samples. P stands for the prompt's
 * frames, F for the total and G = F - P for the generated part. The fixtures render a frame at the
 * constant level 10 * id / 256, so a sample reveals its token. Seeded noise and the reader for
 * model output are also tested on their own.
 */
#include "ombrisonic/tts/luxtts/LuxTtsSynthesizer.h"

#include "LogCapture.h"
#include "LuxTtsFixtures.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"
#include "platform/ml/MultiArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>

namespace ombrisonic {
namespace {

// P frames of prompt: P * 256 samples of a 440 Hz tone at `amplitude` (RMS amplitude / sqrt 2).
std::vector<float> promptOf(std::int64_t frames, double amplitude = 0.5) {
    // This length gives exactly `frames` mel frames by floor((samples + 128) / 256): 94 * 256 =
    // 24064 samples, and 24192 / 256 = 94.5.
    std::vector<float> out(static_cast<std::size_t>(frames * 256));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 24000.0));
    }
    return out;
}

// Ids cycle through 20 values, 2 to 21 by default, so even long sequences stay in a small id
// range.
std::vector<std::int64_t> ids(std::int64_t count, std::int64_t first = 2) {
    std::vector<std::int64_t> out(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = first + i % 20;
    return out;
}

// `store` must be declared before `synthesizer`: members are initialised in that order and the
// second takes the first. The synthesizer is built on a store that is still unloaded, and `SetUp`
// loads it before the test body runs.
class LuxTtsSynthesizerTest : public ::testing::Test {
protected:
    void SetUp() override { store->loadIfNeeded(); }

    // The store expects the folder that holds the model folder, hence `parent_path`.
    std::shared_ptr<LuxTtsModelStore> store =
        std::make_shared<LuxTtsModelStore>(luxtts_test::fixtureRepo().parent_path(), "gpu");
    LuxTtsSynthesizer synthesizer{store};
};

TEST_F(LuxTtsSynthesizerTest, TheAudioSpeaksTheTextTokensFrameByFrame) {
    // P = 94, 10 prompt tokens and 5 text tokens: F = 94 + ceil(5 * 9.4) = 141, G = 47,
    // 9 frames per token, frames 135 to 140 on the pad slot.
    const std::vector<std::int64_t> prompt = ids(10, 1);
    const std::vector<std::int64_t> text{11, 12, 13, 14, 15};
    dltest::LogCapture logs;
    const auto result = synthesizer.synthesize(prompt, text, promptOf(94), 1.0F, 42);
    EXPECT_EQ(result.promptFrames, 94);
    EXPECT_EQ(result.generatedFrames, 47);
    EXPECT_EQ(result.featuresLength, 141);
    EXPECT_EQ(result.sampleRate, 48000);
    // G frames give (G - 1) * 512 samples: 46 * 512 = 23552.
    ASSERT_EQ(result.samples.size(), 46U * 512U);
    // Token indices run over prompt ids followed by text ids, so index 10 is the first text token.
    std::vector<std::int64_t> all = prompt;
    all.insert(all.end(), text.begin(), text.end());
    // The fixture vocoder silences 100 ms from sample 5120 when the seed's noise
    // in value 99 of the first generated frame is positive, as it is for 42 here.
    ASSERT_GT(luxTtsNoise(42, 141 * 100)[94 * 100 + 99], 0.0F);
    // The stride 97 shares no factor with 512, so the checks fall at varying places within the
    // frames.
    for (std::size_t i = 0; i < result.samples.size(); i += 97) {
        // Sample 0 belongs to frame 94 of the utterance, and 94 / 9 = 10 picks id 11. That token
        // covers frames 90 to 98, so only its last five are heard. From frame 135 on the index is
        // 15, the pad slot, which comes out as silence.
        const std::int64_t frame = 94 + static_cast<std::int64_t>(i / 512);
        const std::int64_t token = frame < 135 ? frame / 9 : 15;
        const bool silenced = i >= 5120 && i < 5120 + 4800;
        // The prompt's RMS, 0.5 / sqrt 2 = 0.35, is above the 0.1 target, so the output is not
        // scaled: id 11 gives 110 / 256 = 0.43.
        const float expected = token < 15 && !silenced
                                   ? 10.0F * static_cast<float>(all[static_cast<std::size_t>(token)]) / 256.0F
                                   : 0.0F;
        ASSERT_NEAR(result.samples[i], expected, 1e-5F) << "sample " << i;
    }
    // No prompt frame reaches the audio: it opens on the first text token.
    EXPECT_NEAR(result.samples.front(), 10.0F * 11.0F / 256.0F, 1e-5F);
    EXPECT_TRUE(logs.contains("LuxTTS synth: prompt 94 frames, generated 47 frames (bucket 282), 23552 samples @48kHz"));
}

TEST_F(LuxTtsSynthesizerTest, BucketsFollowTheGeneratedFrames) {
    struct Row {
        std::int64_t promptFrames;
        std::int64_t textTokens;
        std::int64_t generated;
        const char* bucketLine;
    };
    // One prompt token: G = textTokens * P.
    const Row rows[] = {{141, 2, 282, "(bucket 282)"}, {283, 1, 283, "(bucket 555)"}, {185, 3, 555, "(bucket 555)"}};
    // The smallest bucket that holds G is chosen: 282 fits exactly, 283 moves up to 555, and 555
    // is still accepted. The totals F, 423, 566 and 740, stay under the 1024 limit.
    for (const Row& row : rows) {
        dltest::LogCapture logs;
        const auto result = synthesizer.synthesize(std::vector<std::int64_t>{3}, ids(row.textTokens),
                                                   promptOf(row.promptFrames), 1.0F, 7);
        EXPECT_EQ(result.generatedFrames, row.generated);
        EXPECT_EQ(static_cast<std::int64_t>(result.samples.size()), (row.generated - 1) * 512);
        const auto lines = logs.messages();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(row.bucketLine) != std::string::npos; }))
            << row.generated;
    }
}

// Early rows carry later faults too, so the message reveals which check comes first: the first row
// has no ids, no audio and zero speed, yet the prompt ids are blamed. Whole messages are compared,
// which fixes the number formatting as well.
TEST_F(LuxTtsSynthesizerTest, ChecksRunInOrderBeforeAnyModel) {
    struct Row {
        const char* name;
        std::vector<std::int64_t> prompt;
        std::vector<std::int64_t> text;
        std::vector<float> audio;
        float speed;
        std::string description;
    };
    // 2560 samples, loud and long enough to pass the audio checks, so rows that use it fail for
    // another reason.
    const std::vector<float> audio = promptOf(10);
    // NaN compares false with everything, so the speed check has to reject whatever is not > 0; a
    // test for <= 0 would let it through. The 127 samples at 0.5 are loud but one short of a
    // frame. 1 + 255 = 256 tokens leave no room for the pad slot. 4294967298 is 2^32 + 2, which
    // would wrap to the ordinary id 2 if narrowed unchecked.
    const std::vector<Row> rows = {
        {"no prompt ids", {}, {}, {}, 0.0F, "LuxTTS tokenizer failure: prompt produced no tokens"},
        {"no text ids", {1}, {}, {}, 0.0F, "LuxTTS tokenizer failure: text produced no tokens"},
        {"no samples", {1}, {2}, {}, 0.0F, "LuxTTS prompt audio invalid: no samples"},
        {"zero speed", {1}, {2}, audio, 0.0F, "LuxTTS prompt audio invalid: speed must be > 0 (got 0.0)"},
        {"negative speed", {1}, {2}, audio, -1.5F, "LuxTTS prompt audio invalid: speed must be > 0 (got -1.5)"},
        {"nan speed", {1}, {2}, audio, std::nanf(""), "LuxTTS prompt audio invalid: speed must be > 0 (got nan)"},
        {"silent", {1}, {2}, std::vector<float>(1000, 0.0F), 1.0F, "LuxTTS prompt audio invalid: prompt audio is silent"},
        {"short", {1}, {2}, std::vector<float>(127, 0.5F), 1.0F,
         "LuxTTS prompt audio invalid: prompt too short for one mel frame"},
        {"256 tokens", {1}, ids(255), audio, 1.0F,
         "LuxTTS input exceeds the fixed CoreML shape bucket: prompt + text tokens 256 + pad slot > 256"},
        // P = 205, four text tokens on one prompt token: F = 1025.
        {"1025 frames", {1}, ids(4), promptOf(205), 1.0F,
         "LuxTTS input exceeds the fixed CoreML shape bucket: features length 1025 > 1024 frames (shorter text or "
         "shorter prompt required)"},
        // P = 1 on two prompt tokens: G = ceil(0.5) = 1.
        {"one frame", {1, 2}, {3}, promptOf(1), 1.0F,
         "LuxTTS tokenizer failure: estimated only 1 generated frames \u2014 text too short"},
        // F = 1024 passes its check; G = 768 fails the bucket one.
        {"1024 frames", {1}, ids(3), promptOf(256), 1.0F,
         "LuxTTS input exceeds the fixed CoreML shape bucket: generated frames 768 exceed the largest vocoder bucket "
         "(555)"},
        {"556 generated", {1}, ids(4), promptOf(139), 1.0F,
         "LuxTTS input exceeds the fixed CoreML shape bucket: generated frames 556 exceed the largest vocoder bucket "
         "(555)"},
        // Fewer frames than tokens: F = 1 + ceil(8 / 4) = 3 for 12 tokens, found after the text encoder.
        {"degenerate", {1, 2, 3, 4}, ids(8), promptOf(1), 1.0F,
         "LuxTTS duration estimate is degenerate: features length 3 < token count 12 yields < 1 frame per token, "
         "which would collapse every frame onto the pad slot (prompt too short or too many tokens)"},
        {"id beyond int32", {1}, {4294967298LL, 2}, audio, 1.0F,
         "LuxTTS tokenizer failure: token id 4294967298 is outside the int32 range"},
    };
    for (const Row& row : rows) {
        try {
            (void)synthesizer.synthesize(row.prompt, row.text, row.audio, row.speed, 42);
            ADD_FAILURE() << row.name;
        } catch (const LuxTtsError& error) {
            EXPECT_EQ(error.errorDescription(), row.description) << row.name;
        }
    }
}

// The speed is positive, so it passes its own check. The estimate exceeds int64 (about 9.2e18) and
// even float (about 3.4e38), so it has to reach the length check as a double.
TEST_F(LuxTtsSynthesizerTest, AnEstimateBeyondInt64IsTooLongNotWrapped) {
    // 40 frames of text at speed 1e-38: about 4e39 frames, checked in double before any conversion.
    try {
        (void)synthesizer.synthesize(std::vector<std::int64_t>{1}, ids(4), promptOf(10), 1e-38F, 42);
        ADD_FAILURE();
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.code(), LuxTtsError::Code::inputTooLong);
        const std::string text = error.payload();
        // Only the leading digit is pinned: 1e-38 lies below the normal float range, so the stored
        // speed and the quotient are inexact.
        EXPECT_EQ(text.rfind("features length 4.", 0), 0U) << text;
        EXPECT_NE(text.find("e+39 > 1024 frames (shorter text or shorter prompt required)"), std::string::npos) << text;
    }
}

// 255 tokens and the pad slot fill the 256 positions exactly, and one frame per token is the least
// the mapping accepts.
TEST_F(LuxTtsSynthesizerTest, TwoHundredFiftyFiveTokensPass) {
    // P = 1: F = 1 + 254 = 255 frames for 255 tokens, one each.
    const auto result = synthesizer.synthesize(std::vector<std::int64_t>{1}, ids(254), promptOf(1), 1.0F, 42);
    EXPECT_EQ(result.featuresLength, 255);
    EXPECT_EQ(result.generatedFrames, 254);
}

// A prompt below RMS 0.1 is raised to it and the output lowered by the same factor, rms / 0.1,
// about 0.5 here; the louder prompt is left alone. Both runs share seed and lengths, hence the
// same noise, so samples can be compared one by one.
TEST_F(LuxTtsSynthesizerTest, AQuietPromptIsRaisedAndTheOutputLoweredAlike) {
    const std::vector<std::int64_t> prompt{1, 2};
    const std::vector<std::int64_t> text{20, 21, 22};
    // A tone of amplitude a has RMS a / sqrt 2: 0.05 is half the target, 0.2 twice it.
    const auto loud = synthesizer.synthesize(prompt, text, promptOf(60, 0.2 * std::numbers::sqrt2), 1.0F, 5);
    const auto quiet = synthesizer.synthesize(prompt, text, promptOf(60, 0.05 * std::numbers::sqrt2), 1.0F, 5);
    ASSERT_EQ(loud.samples.size(), quiet.samples.size());
    // P = 60 on two prompt tokens gives G = 90 and 150 / 5 = 30 frames per token, so frame 60
    // opens token 2, id 20.
    EXPECT_NEAR(loud.samples.front(), 10.0F * 20.0F / 256.0F, 1e-5F);
    const std::vector<float> quietPrompt = promptOf(60, 0.05 * std::numbers::sqrt2);
    // RMS is measured rather than assumed: 15360 samples hold 281.6 periods, so it is not exactly
    // 0.05.
    double energy = 0.0;
    for (const float s : quietPrompt) energy += static_cast<double>(s) * s;
    const float rms = std::sqrt(static_cast<float>(energy / static_cast<double>(quietPrompt.size())));
    ASSERT_NEAR(rms, 0.05F, 1e-3F);
    for (std::size_t i = 0; i < loud.samples.size(); i += 101) {
        ASSERT_NEAR(quiet.samples[i], loud.samples[i] * rms / 0.1F, 1e-5F) << i;
    }
}

TEST_F(LuxTtsSynthesizerTest, PromptsAreCutToFiveSeconds) {
    // 508 frames are 130048 samples; the cut at 5 * 24000 = 120000 leaves 469 frames. Ten prompt
    // tokens keep G at ceil(46.9) = 47, well within a bucket.
    const auto result = synthesizer.synthesize(std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                               std::vector<std::int64_t>{4}, promptOf(508), 1.0F, 42);
    EXPECT_EQ(result.promptFrames, 469);
}

TEST(LuxTtsNoiseTest, SeededStandardNormalValues) {
    // Fixed values catch a change in the generator, which would alter the audio produced for a
    // given seed.
    const auto seeded = luxTtsNoise(42, 4);
    const std::vector<float> expected{0.41471976F, -0.89188623F, 1.7295930F, 0.54562044F};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(seeded[i], expected[i], 1e-6F) << i;
    const auto zero = luxTtsNoise(0, 2);
    EXPECT_NEAR(zero[0], -0.53838283F, 1e-6F);
    EXPECT_NEAR(zero[1], 0.87157243F, 1e-6F);
    // Seed 0 yields the same stream as this constant, value for value.
    EXPECT_EQ(luxTtsNoise(0, 300), luxTtsNoise(0xDEADBEEFCAFEBABEULL, 300));
}

TEST(LuxTtsReadOutputTest, RefusesLayoutsItCannotRead) {
    platform::ml::MultiArray half({1, 256, 100}, platform::ml::DataType::float16);
    // Shape and strides are ordinary and 256 rows cover the 101 asked for, so the float16 type
    // alone causes the refusal.
    std::vector<float> rows(101 * 100);
    try {
        LuxTtsSynthesizer::readOutput(half, rows.data(), 101, 100, "TextEncoder");
        ADD_FAILURE();
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "LuxTTS inference failed at TextEncoder: unexpected output layout: shape [1, 256, 100] strides "
                  "[25600, 100, 1] dtype 65552 for 101\u00D7100 read");
    }
    // 512 floats would cover 1 x 10 values, but a one-dimensional array has no row axis, so it is
    // refused.
    platform::ml::MultiArray flat({512}, platform::ml::DataType::float32);
    EXPECT_THROW(LuxTtsSynthesizer::readOutput(flat, rows.data(), 1, 10, "Vocoder282"), LuxTtsError);

    // Padded rows are read row by row.
    platform::ml::MultiArray padded({1, 2, 3}, platform::ml::DataType::float32, {16, 8, 1});
    for (std::int64_t r = 0; r < 2; ++r) {
        for (std::int64_t c = 0; c < 3; ++c) padded.setValue({0, r, c}, static_cast<double>(r * 10 + c));
    }
    std::vector<float> out(6);
    // With stride 8, row 1 starts at offset 8, not 3; copying six values in one run would pick up
    // padding in place of 10, 11 and 12.
    LuxTtsSynthesizer::readOutput(padded, out.data(), 2, 3, "x");
    EXPECT_EQ(out, (std::vector<float>{0, 1, 2, 10, 11, 12}));
}

}  // namespace
}  // namespace ombrisonic
