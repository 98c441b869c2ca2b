/*
 * Runs the nano synthesizer from text to samples on fixture models whose output can be worked out
 * by hand. Text becomes ids, the ids drive prefill and decode to a predictable run of speech
 * tokens, and flow and vocoder turn these into samples that carry the token numbers. The tests use
 * this to check the token counts, the limits on text and speech, the order of the random draws and
 * the ways a pass can end. Limits are tested in pairs, the last value that fits and the first that
 * fails, and are counted with the tokenizer of the loaded models.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxNanoSynthesizer.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"
#include "ombrisonic/tts/frontend/SplitMix64.h"

#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Float16.h"

#include "ChatterboxFixtureSets.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace chatterbox_nano_synthesizer_tests {

namespace CN = ombrisonic::ChatterboxNanoConstants;
using chatterbox_fixture_sets::FixtureVoice;
using ombrisonic::ChatterboxError;
using ombrisonic::ChatterboxNanoModels;
using ombrisonic::ChatterboxNanoOutputCapacity;
using ombrisonic::ChatterboxNanoSynthesizer;
using ombrisonic::ChatterboxNanoTokenizer;
using ombrisonic::SplitMix64;

// run and the generator that replays its draws have to start from the same seed.
constexpr std::uint64_t kNanoSeed = 7;

class ChatterboxNanoSynthesizerTest : public ::testing::Test {
protected:
    ChatterboxNanoModels load(const FixtureVoice& voice = {},
                              ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard,
                              const std::string& decodeVariant = "") {
        // Each call writes into the same scratch folder, so a later load in a test replaces the
        // voice of an earlier one.
        chatterbox_fixture_sets::writeNanoFolder(scratch.path(), voice);
        auto models =
            ChatterboxNanoModels::load(scratch.path(), capacity, {}, {}, chatterbox_fixture_sets::fixtureGeometry());
        if (!decodeVariant.empty()) {
            // Swapped in after the regular load, so the variant replaces a decode model that was
            // already loaded with the rest of the set.
            models.decode =
                platform::ml::Model::load(tvtest::fixturePath("tts/chatterbox/nano-variants/" + decodeVariant));
        }
        return models;
    }
    // Normalises the punctuation before encoding, so that the count agrees with the one the
    // synthesizer reports in its errors.
    static std::int64_t idCount(const ChatterboxNanoModels& models, const std::string& text) {
        return static_cast<std::int64_t>(
            models.assets.tokenizer->encode(ChatterboxNanoTokenizer::normalizePunctuation(text)).size());
    }
    // "[x]" repeated until the text gives count ids.
    static std::string textOfCount(const ChatterboxNanoModels& models, std::int64_t count) {
        std::string text;
        while (idCount(models, text) < count) text += "[x]";
        // The loop stops at or above count. This check catches a step that jumps over the wanted
        // number, which would make the limit tests meaningless.
        EXPECT_EQ(idCount(models, text), count);
        return text;
    }
    static ChatterboxNanoSynthesizer::Result run(const ChatterboxNanoModels& models, const std::string& text,
                                                 std::stop_token stop = {}) {
        return ChatterboxNanoSynthesizer(models).synthesize(text, CN::topK, kNanoSeed, CN::temperature, CN::topP,
                                                            CN::repetitionPenalty, stop);
    }

    tvtest::ScratchDir scratch;
};

// Speech 100, 101, ... until the fixture's stop after the id count, then three
// silence tokens; frames 2j and 2j + 1 carry token j; the vocoder noise is the
// seeded stream after one draw per token, the flow noise and eight phases.
TEST_F(ChatterboxNanoSynthesizerTest, StopByTokenAtEitherCapacity) {
    const FixtureVoice voice{34, 10};
    for (const auto capacity : {ChatterboxNanoOutputCapacity::standard, ChatterboxNanoOutputCapacity::extended}) {
        SCOPED_TRACE(static_cast<int>(capacity));
        const auto models = load(voice, capacity);
        const std::string text = "[x][x][x][x]";
        const auto count = idCount(models, text);
        const auto result = run(models, text);
        // The stop token is sampled but not spoken, so count + 2 draws leave count + 1 speech
        // tokens.
        const std::int64_t speech = count + 1;
        EXPECT_EQ(result.sampledTokenCount, count + 2);
        EXPECT_EQ(result.speechTokenCount, speech + 3);
        // Each token gives two frames and each frame 480 samples, so one token covers 960 samples.
        const std::int64_t frames = 2 * (speech + 3);
        ASSERT_EQ(result.samples.size(), static_cast<std::size_t>(frames * 480));

        SplitMix64 generator(kNanoSeed);
        // The replay has to use up the draws in the synthesizer's own order: one uniform value per
        // sampled token, then 80 Gaussian values for each flow frame, prompt frames included, then
        // eight phases. One draw more or less would shift all the vocoder noise that follows.
        for (std::int64_t i = 0; i < result.sampledTokenCount; ++i) generator.uniform();
        for (std::int64_t i = 0; i < 80 * 2 * (voice.promptTokens + speech + 3); ++i) generator.gaussian();
        for (int i = 0; i < 8; ++i) generator.uniform();
        std::vector<float> noise;
        for (std::int64_t i = 0; i < frames * 480; ++i) noise.push_back(static_cast<float>(generator.gaussian()));

        // Frames 0 and 1 are changed by the fade-in, the first silenced and the second ramped, so
        // exact values start at frame 2.
        for (std::int64_t frame = 2; frame < frames; ++frame) {
            const std::int64_t j = frame / 2;
            // The fixture flow gives half floats: 4299 reads back as 4300.
            const auto token = platform::ml::float16ToFloat(
                platform::ml::floatToFloat16(static_cast<float>(j < speech ? 100 + j : CN::silenceToken)));
            // The fixture leaves the first sample of a frame free of noise, so it shows the token
            // by itself. The third sample adds the noise at the same position, which checks the
            // replayed stream.
            EXPECT_EQ(result.samples[static_cast<std::size_t>(frame * 480)], token) << frame;
            EXPECT_FLOAT_EQ(result.samples[static_cast<std::size_t>(frame * 480 + 2)],
                            token + noise[static_cast<std::size_t>(frame * 480 + 2)])
                << frame;
        }
        for (std::size_t i = 0; i < 480; ++i) ASSERT_EQ(result.samples[i], 0.0F);
    }
}

TEST_F(ChatterboxNanoSynthesizerTest, StepLimitEndsThePass) {
    const auto models = load({}, ChatterboxNanoOutputCapacity::standard, "decode-step-limit.onnx");
    const auto result = run(models, "[x][x]");
    EXPECT_EQ(result.sampledTokenCount, CN::maxNewTokens);
    // One token is spoken although many were sampled, so the two counts must be kept apart. The 3
    // is the silence added at the end.
    EXPECT_EQ(result.speechTokenCount, 1 + 3);
}

TEST_F(ChatterboxNanoSynthesizerTest, PrefillWindowBudget) {
    // With 40 as the first voice value, 471 ids fit and 472 do not. The short prompt of 10 tokens
    // leaves room for 487 speech tokens, so the speech limit does not interfere with the 472
    // spoken here.
    const auto models = load({40, 10});
    EXPECT_EQ(run(models, textOfCount(models, 471)).speechTokenCount, 472 + 3);
    try {
        run(models, textOfCount(models, 472));
        FAIL() << "synthesized";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.code(), ChatterboxError::Code::textTooLong);
        EXPECT_EQ(error.tokens(), 472);
        EXPECT_EQ(error.max(), 471);
    }
}

// The fixture speaks count + 1 tokens; the limit is the flow bucket minus the
// prompt and the three silence tokens.
TEST_F(ChatterboxNanoSynthesizerTest, SpeechLimit) {
    const std::string text = "[x][x][x]";
    // The prompt length below depends on the id count, so one model set is loaded first just to
    // use its tokenizer. The block releases it before the next load.
    std::int64_t count = 0;
    {
        const auto models = load();
        count = idCount(models, text);
    }
    // The room for speech is 497 - (496 - count) = count + 1, just what the fixture speaks. One
    // more prompt token in the next case leaves count, one too few. For a count of 3, the prompts
    // would be 493 and 494 tokens, with room for 4 and 3.
    EXPECT_EQ(run(load({34, 496 - count}), text).speechTokenCount, count + 1 + 3);
    try {
        run(load({34, 497 - count}), text);
        FAIL() << "synthesized";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.code(), ChatterboxError::Code::generationTooLong);
        EXPECT_EQ(error.tokens(), count + 1);
        EXPECT_EQ(error.max(), count);
    }
}

TEST_F(ChatterboxNanoSynthesizerTest, StopTokenFirstGivesNoSpeech) {
    auto models = load();
    // This prefill makes the stop token the first one sampled, so no speech is collected. That has
    // to end in an error and not in an empty result.
    models.prefill = platform::ml::Model::load(tvtest::fixturePath("tts/chatterbox/nano-variants/prefill-stop.onnx"));
    try {
        run(models, "[x]");
        FAIL() << "synthesized";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.code(), ChatterboxError::Code::processingFailed);
        EXPECT_EQ(error.payload(), "no speech tokens generated");
    }
}

TEST_F(ChatterboxNanoSynthesizerTest, StopRequestEndsThePass) {
    const auto models = load();
    std::stop_source source;
    // The stop is requested before the pass begins, so the result does not depend on timing
    // between threads.
    source.request_stop();
    EXPECT_THROW(run(models, "[x]", source.get_token()), platform::CancellationError);
}

}  // namespace chatterbox_nano_synthesizer_tests
