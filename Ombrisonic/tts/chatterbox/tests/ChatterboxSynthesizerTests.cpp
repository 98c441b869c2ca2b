/*
 * Runs the synthesizer end to end on small fixture models whose tokens are predictable, so counts,
 * samples and errors can be worked out by hand. load() writes a model folder into the scratch
 * directory and loads it, textCount() and textOfCount() tie a text to its token count, and run()
 * synthesizes with the shared constants. The noise test rebuilds the random stream from the seed
 * and so depends on the order of draws. The last test calls the static sampling step directly,
 * without models.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxSynthesizer.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Float16.h"

#include "ChatterboxFixtureSets.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace chatterbox_synthesizer_tests {

namespace C = ombrisonic::ChatterboxConstants;
using chatterbox_fixture_sets::FixtureVoice;
using ombrisonic::ChatterboxError;
using ombrisonic::ChatterboxModels;
using ombrisonic::ChatterboxSynthesizer;
using ombrisonic::ChatterboxTokenizer;
using ombrisonic::SplitMix64;

constexpr std::uint64_t kSeed = 42;

class ChatterboxSynthesizerTest : public ::testing::Test {
protected:
    // Each call writes the same scratch folder again, so a test can load several voices in turn. A
    // decodeVariant replaces only the decode model, after the folder has loaded.
    ChatterboxModels load(const FixtureVoice& voice = {}, const std::string& decodeVariant = "") {
        chatterbox_fixture_sets::writeMultilingualFolder(scratch.path(), voice);
        auto models = ChatterboxModels::load(scratch.path(), {}, {}, chatterbox_fixture_sets::fixtureGeometry());
        if (!decodeVariant.empty()) {
            models.decode = platform::ml::Model::load(
                tvtest::fixturePath("tts/chatterbox/multilingual-variants/" + decodeVariant));
        }
        return models;
    }
    // Text tokens with the start and stop tokens.
    static std::int64_t textCount(const ChatterboxModels& models, const std::string& text) {
        return static_cast<std::int64_t>(
                   models.assets.tokenizer->encode(ChatterboxTokenizer::normalizePunctuation(text), "en").size()) +
               2;
    }
    // A text of a's giving exactly count text tokens.
    static std::string textOfCount(const ChatterboxModels& models, std::int64_t count) {
        // Grows the text by one letter at a time; the check after the loop catches a step that
        // jumps past count.
        std::string text = "a";
        while (textCount(models, text) < count) text += "a";
        EXPECT_EQ(textCount(models, text), count);
        return text;
    }
    static ChatterboxSynthesizer::Result run(const ChatterboxModels& models, const std::string& text,
                                             std::uint64_t seed = kSeed, const std::string& language = "en") {
        return ChatterboxSynthesizer(models).synthesize(text, language, seed, C::cfgWeight, C::temperature,
                                                        C::repetitionPenalty, C::minP, C::topP);
    }

    tvtest::ScratchDir scratch;
};

// The fixture decode gives 100, 101, ... and stops after the text-token count;
// the long-tail variant never stops by itself, so the analyzer forces the stop
// five rows after the attention reached the last text column; the step-limit
// variant feeds back non-speech ids until the step limit.
TEST_F(ChatterboxSynthesizerTest, EachWayOfEndingTheLoop) {
    struct Case {
        std::string variant;
        std::int64_t sampledMinusCount;  // -1: the step limit
        std::int64_t speechMinusCount;   // -1: one speech token
    };
    // The sampled count includes the stop token. With a count of 10, the plain fixture samples 12
    // tokens and speaks 11, and the long-tail one samples 14 and speaks 13.
    for (const auto& [variant, sampledMinusCount, speechMinusCount] :
         {Case{"", 2, 1}, Case{"decode-long-tail.onnx", 4, 3}, Case{"decode-step-limit.onnx", -1, -1}}) {
        SCOPED_TRACE(variant);
        const auto models = load({}, variant);
        const std::string text = "abab ab";
        const auto count = textCount(models, text);
        ASSERT_GT(count, 5);
        const auto result = run(models, text);
        // For a count of 10 this is 46, and the step limit is min(1023 - 46, 1000) = 977. With
        // count above 5 the length is at least 42, so the 1000 is never the smaller.
        const std::int64_t length = 34 + count + 2;
        const std::int64_t speech = speechMinusCount < 0 ? 1 : count + speechMinusCount;
        EXPECT_EQ(result.sampledTokenCount, sampledMinusCount < 0 ? std::min<std::int64_t>(1023 - length, 1000)
                                                                   : count + sampledMinusCount);
        EXPECT_EQ(result.speechTokenCount, speech);
        ASSERT_EQ(result.samples.size(), static_cast<std::size_t>(2 * speech * 480));
        // Frames 2j and 2j + 1 carry speech token j = 100 + j.
        for (std::int64_t frame = 2; frame < 2 * speech; ++frame) {
            // Frames 0 and 1 are left out because they are silent or fading in. Frame 5, for
            // instance, belongs to token 102, whose bare value stands at offsets 0 and 479.
            const auto expected = static_cast<float>(100 + frame / 2);
            EXPECT_EQ(result.samples[static_cast<std::size_t>(frame * 480)], expected) << frame;
            EXPECT_EQ(result.samples[static_cast<std::size_t>(frame * 480 + 479)], expected) << frame;
        }
    }
}

TEST_F(ChatterboxSynthesizerTest, NoiseAndFadeAreTheSeededStream) {
    const FixtureVoice voice{34, 10};
    const auto models = load(voice);
    const std::string text = "abab ab";
    const auto count = textCount(models, text);
    const auto result = run(models, text);
    const std::int64_t speech = count + 1;
    const std::int64_t total = voice.promptTokens + speech;

    // The draws must come in this order: one uniform per sampled token, the stop token included,
    // then the gaussians of z, eight uniforms, and the output noise. A draw too many or too few
    // shifts the values after it.
    SplitMix64 generator(kSeed);
    for (std::int64_t i = 0; i < result.sampledTokenCount; ++i) generator.uniform();
    std::vector<float> z;
    for (std::int64_t i = 0; i < 80 * 2 * total; ++i) z.push_back(static_cast<float>(generator.gaussian()));
    const auto u = static_cast<float>(generator.uniform());
    const float phase = (u + u) * 3.1415925F - 3.1415925F;
    // Only the first of the eight uniforms is checked, but the other seven must be drawn to keep
    // the noise in step.
    for (int i = 1; i < 8; ++i) generator.uniform();
    std::vector<float> noise;
    for (std::int64_t i = 0; i < 480 * 2 * speech; ++i) noise.push_back(static_cast<float>(generator.gaussian()));

    // The first frame is silent and the second fades in. Its ramp runs from sample 480 to 959 with
    // the middle at 719.5, and the tolerance at 720 covers that half step.
    for (std::size_t i = 0; i < 480; ++i) ASSERT_EQ(result.samples[i], 0.0F) << i;
    EXPECT_NEAR(result.samples[480], 0.0F, 1e-5F);
    EXPECT_NEAR(result.samples[720], 100.0F * 0.5F, 0.2F);
    EXPECT_FLOAT_EQ(result.samples[959], 100.0F);
    for (std::int64_t frame = 2; frame < 2 * speech; ++frame) {
        const auto token = static_cast<float>(100 + frame / 2);
        const auto at = [&](std::int64_t offset) {
            return result.samples[static_cast<std::size_t>(frame * 480 + offset)];
        };
        // Offsets 1, 2 and 3 of a frame each show one random input: z, noise and phase. Frames run
        // fastest in z, so with 10 prompt tokens frame 2 reads z[22]. The round trip reproduces
        // the half-precision rounding seen in the output.
        const float zHalf = platform::ml::float16ToFloat(
            platform::ml::floatToFloat16(z[static_cast<std::size_t>(2 * voice.promptTokens + frame)]));
        EXPECT_FLOAT_EQ(at(1), token + zHalf) << frame;
        EXPECT_FLOAT_EQ(at(2), token + noise[static_cast<std::size_t>(frame * 480 + 2)]) << frame;
        EXPECT_FLOAT_EQ(at(3), token + phase) << frame;
    }

    EXPECT_EQ(run(models, text).samples, result.samples);
    const auto other = run(models, text, kSeed + 1);
    EXPECT_EQ(other.speechTokenCount, result.speechTokenCount);
    EXPECT_NE(other.samples, result.samples);
}

TEST_F(ChatterboxSynthesizerTest, PrefillWindowBudget) {
    const auto models = load({34, 10});
    // 34 + 220 + 2 = 256 positions still run; one more text token is refused.
    const auto fits = textOfCount(models, 220);
    EXPECT_EQ(run(models, fits).speechTokenCount, 221);
    try {
        run(models, textOfCount(models, 221));
        FAIL() << "synthesized";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.code(), ChatterboxError::Code::textTooLong);
        EXPECT_EQ(error.tokens(), 221);
        EXPECT_EQ(error.max(), 220);
    }
}

// The fixture speaks count + 1 tokens; prompt tokens move the flow budget around it.
TEST_F(ChatterboxSynthesizerTest, FlowBucketBudget) {
    const std::string text = "abab ab";
    std::int64_t count = 0;
    {
        const auto models = load();
        count = textCount(models, text);
    }
    // Prompt and speech tokens share 500 places. With a count of 10, 489 prompt tokens leave room
    // for the 11 spoken ones; 490 leave 10, which is what max() reports.
    const std::int64_t prompt = 500 - (count + 1);
    EXPECT_EQ(run(load({34, prompt}), text).speechTokenCount, count + 1);
    try {
        run(load({34, prompt + 1}), text);
        FAIL() << "synthesized";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.code(), ChatterboxError::Code::generationTooLong);
        EXPECT_EQ(error.tokens(), count + 1);
        EXPECT_EQ(error.max(), count);
    }
}

TEST_F(ChatterboxSynthesizerTest, LanguageIsLowercasedThenChecked) {
    const auto models = load();
    EXPECT_GT(run(models, "ab", kSeed, "EN").speechTokenCount, 0);
    // Both spellings give the payload "ja", so the error carries the lowercased code.
    for (const std::string language : {"ja", "JA"}) {
        try {
            run(models, "ab", kSeed, language);
            ADD_FAILURE() << language;
        } catch (const ChatterboxError& error) {
            EXPECT_EQ(error.code(), ChatterboxError::Code::unsupportedLanguage);
            EXPECT_EQ(error.payload(), "ja");
        }
    }
}

TEST_F(ChatterboxSynthesizerTest, StopTokenFirstGivesNoSpeech) {
    auto models = load();
    models.prefill =
        platform::ml::Model::load(tvtest::fixturePath("tts/chatterbox/multilingual-variants/prefill-stop.onnx"));
    try {
        run(models, "a");
        FAIL() << "synthesized";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.code(), ChatterboxError::Code::processingFailed);
        EXPECT_EQ(error.payload(), "no speech tokens generated");
    }
}

// A shape left open at load is checked when the output is read.
TEST_F(ChatterboxSynthesizerTest, ShortOutputIsRefusedBeforeItIsRead) {
    const auto models = load({}, "decode-short-logits.onnx");
    try {
        run(models, "ab");
        FAIL() << "synthesized";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.code(), ChatterboxError::Code::processingFailed);
        EXPECT_EQ(error.payload(), "logits holds 20 values, expected at least 16388");
    }
}

TEST_F(ChatterboxSynthesizerTest, StopRequestEndsThePass) {
    const auto models = load();
    std::stop_source source;
    // Stop is requested before the call, so the result does not depend on timing.
    source.request_stop();
    EXPECT_THROW(ChatterboxSynthesizer(models).synthesize("ab", "en", kSeed, C::cfgWeight, C::temperature,
                                                          C::repetitionPenalty, C::minP, C::topP, source.get_token()),
                 platform::CancellationError);
}

// Penalty, then temperature, change the logits in place; min-p and top-p cut
// what the draw may reach.
TEST(ChatterboxSamplerTest, StepsInOrder) {
    SplitMix64 generator(7);
    std::vector<float> logits{-1.0F, 2.0F, 4.0F};
    const std::vector<std::int64_t> history{0, 0, 1};
    // Token 0 is penalized once although the history holds it twice: -1 * 2 / 0.5 = -4. A positive
    // logit is divided instead: 2 / 2 / 0.5 = 2. Token 2 is not in the history and goes from 4 to
    // 8, so far ahead that min-p leaves no other choice.
    EXPECT_EQ(ChatterboxSynthesizer::sample(logits, history, generator, 0.5F, 2.0F, 0.5F, 1.0F), 2);
    EXPECT_EQ(logits, (std::vector<float>{-4.0F, 2.0F, 8.0F}));

    std::set<std::int64_t> drawn;
    for (int i = 0; i < 200; ++i) {
        // sample() alters its logits, so each draw needs a fresh vector. Four equal logits have
        // probability 0.25 each, and a top-p of 0.5 keeps the first two.
        std::vector<float> flat(4, 0.0F);
        drawn.insert(ChatterboxSynthesizer::sample(flat, {}, generator, 1.0F, 1.0F, 0.0F, 0.5F));
    }
    EXPECT_EQ(drawn, (std::set<std::int64_t>{0, 1}));

    // Everything off: the softmax itself.
    std::vector<float> forced(5, -32768.0F);
    // The gap of 65536 makes the other weights underflow to zero, so the draw is certain.
    forced[3] = 32768.0F;
    EXPECT_EQ(ChatterboxSynthesizer::sample(forced, {}, generator, 1.0F, 1.0F, 0.0F, 1.0F), 3);
}

}  // namespace chatterbox_synthesizer_tests
