/*
 * Runs whole syntheses on small fixture models whose audio can be worked out by hand, since it
 * depends on the prompt length and the number of the draw. A wrong prompt length or a lost draw
 * therefore shows up in the samples. Replacing the decode model changes when the end token comes,
 * or keeps it away, which lets the cases reach the limits on draws and codes. The later cases call
 * sampling, float conversion, cache copying and model opening directly, without a synthesizer.
 */
#include "ombrisonic/tts/neutts/NeuTtsSynthesizer.h"

#include "ombrisonic/tts/frontend/SplitMix64.h"
#include "ombrisonic/tts/neutts/NeuTtsPrompt.h"

#include "NeuTtsFixtures.h"

#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Float16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

using namespace neutts_test;
using platform::ml::DataType;
using platform::ml::MultiArray;

const NeuTtsGeometry kFixtureGeometry{2, 1, 2};

// A variant replaces the decode model alone; the other models, the tokenizer and the samples stay
// those of the fixture repository. Null keeps the fixture's own decoder.
NeuTtsModels fixtureModels(const char* decodeVariant = nullptr) {
    auto models = NeuTtsModels::open(repoFixture(), kFixtureGeometry);
    if (decodeVariant) models.decode = platform::ml::Model::load(variantFixture(decodeVariant));
    return models;
}

// Rebuilds the neutral prompt from the speaker's sample to get the length that expected audio
// starts from. Throws PromptError when the text does not fit the window, which the full-window
// case uses as its stop signal.
std::int64_t promptLength(const NeuTtsModels& models, const std::string& text, const std::string& speaker = "emily") {
    const auto sample = NeuTtsPrompt::SpeakerReference::read(models.repoDir / ("samples/" + speaker + ".json"));
    return static_cast<std::int64_t>(NeuTtsPrompt::build(*models.tokenizer, text, sample.codes, sample.text, "neutral").size());
}

// The fixture decoder's code of draw j: P + 3j.
std::vector<float> expectedAudio(std::int64_t p, std::int64_t draws) {
    // With a prompt of 10 ids and 3 draws this gives 10, 13, 16.
    std::vector<float> audio;
    for (std::int64_t j = 0; j < draws; ++j) audio.push_back(static_cast<float>(p + 3 * j));
    return audio;
}

TEST(NeuTtsSynthesizerTest, EndTokenFromStep60EndsAfter61Draws) {
    const NeuTtsSynthesizer synthesizer(fixtureModels());
    const auto p = promptLength(synthesizer.models(), "hello");
    const auto result = synthesizer.synthesize("hello", "emily", "neutral", 1.0F, 50, 7);
    // The end token counts as a draw but not as a code, hence 61 against 60.
    EXPECT_EQ(result.tokenCount, 61);
    EXPECT_EQ(result.codeCount, 60);
    EXPECT_EQ(result.samples, expectedAudio(p, 60));
    // Same seed, same tokens; float16 logits give the same answer.
    EXPECT_EQ(synthesizer.synthesize("hello", "emily", "neutral", 1.0F, 50, 7).samples, result.samples);
    const NeuTtsSynthesizer half(fixtureModels("decode-f16.onnx"));
    EXPECT_EQ(half.synthesize("hello", "emily", "neutral", 1.0F, 50, 7).samples, result.samples);
}

TEST(NeuTtsSynthesizerTest, EndTokenIsSuppressedUntilThe51stDraw) {
    const NeuTtsSynthesizer synthesizer(fixtureModels("decode-k10.onnx"));
    const auto p = promptLength(synthesizer.models(), "hello");
    const auto result = synthesizer.synthesize("hello", "emily", "neutral", 0.0F, 1, 3);
    // The first 50 draws cannot yield the end token, so the earliest possible end leaves 50 codes
    // and 51 tokens.
    EXPECT_EQ(result.tokenCount, 51);
    EXPECT_EQ(result.samples, expectedAudio(p, 50));
}

TEST(NeuTtsSynthesizerTest, AFullWindowAllows1279Draws) {
    const NeuTtsSynthesizer synthesizer(fixtureModels("decode-endless.onnx"));
    std::string text;
    // Grows the text by one letter until one more would overflow the window. The PromptError is
    // the only way out of the loop.
    for (;;) {
        try {
            promptLength(synthesizer.models(), text + "a");
        } catch (const NeuTtsPrompt::PromptError&) {
            break;
        }
        text += "a";
    }
    // A letter need not add exactly one id, so the fill is confirmed before the draw count is
    // relied on: 2047 - 768 = 1279.
    ASSERT_EQ(promptLength(synthesizer.models(), text), 768);
    const auto result = synthesizer.synthesize(text, "emily", "neutral", 1.0F, 50, 1);
    EXPECT_EQ(result.tokenCount, 1279);
    EXPECT_EQ(result.codeCount, 1279);
    EXPECT_EQ(result.samples, expectedAudio(768, 1279));
}

TEST(NeuTtsSynthesizerTest, TheCodecGetsAtMost2000Codes) {
    const NeuTtsSynthesizer synthesizer(fixtureModels("decode-endless.onnx"));
    // An empty text with this speaker keeps the prompt short. It must stay below 47 ids, or 2047
    // minus its length would not exceed 2000 and the codec limit would go untested.
    const auto p = promptLength(synthesizer.models(), "", "steven");
    const auto result = synthesizer.synthesize("", "steven", "neutral", 1.0F, 50, 1);
    // The count reports all codes drawn; the cut to 2000 shows only in the samples.
    EXPECT_EQ(result.codeCount, 2047 - p);
    EXPECT_GT(result.codeCount, 2000);
    EXPECT_EQ(result.samples, expectedAudio(p, 2000));
    const std::vector<std::int64_t> codes(2500, 9);
    EXPECT_EQ(synthesizer.decodeAudio(codes), std::vector<float>(2000, 9.0F));
}

TEST(NeuTtsSynthesizerTest, ErrorsOfTheRequest) {
    const NeuTtsSynthesizer synthesizer(fixtureModels());
    EXPECT_THROW(synthesizer.synthesize("x", "narrator", "neutral", 1.0F, 50, 1), NeuTtsPrompt::PromptError);
    EXPECT_THROW(synthesizer.synthesize("x", "emily", "Happy", 1.0F, 50, 1), NeuTtsPrompt::PromptError);
    std::stop_source stop;
    // Stop is requested before the call, so the result does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(synthesizer.synthesize("x", "emily", "neutral", 1.0F, 50, 1, stop.get_token()),
                 platform::CancellationError);
}

TEST(NeuTtsSynthesizerTest, SamplingTable) {
    // Takes the logits by value so that the cases below can pass plain brace lists.
    const auto draw = [](std::vector<float> logits, std::int64_t topK, std::optional<std::int64_t> suppressed,
                         std::uint64_t& state, float temperature) {
        return NeuTtsSynthesizer::sampleToken(logits, topK, suppressed, state, temperature);
    };
    // [1, 3, 2] with topK 2: slots (2, 2), (1, 3); the walk meets id 2 first.
    const float w2 = std::exp(-1.0F) / (std::exp(-1.0F) + 1.0F);
    // w2 is about 0.269, the softmax share of logit 2 against logit 3. A uniform value up to that
    // picks id 2, a larger one id 1, so both ids should turn up among 40 seeds.
    int twos = 0;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        std::uint64_t state = seed;
        // A second generator with the same seed foretells the uniform value. Equal states
        // afterwards show that sampling took exactly one value, which keeps later tokens
        // reproducible.
        SplitMix64 reference(seed);
        const auto u = static_cast<float>(reference.uniform());
        const auto token = draw({1, 3, 2}, 2, std::nullopt, state, 1.0F);
        EXPECT_EQ(token, u - w2 <= 0.0F ? 2 : 1) << seed;
        EXPECT_EQ(state, reference.state());
        twos += token == 2;
    }
    EXPECT_GT(twos, 0);
    EXPECT_LT(twos, 40);

    std::uint64_t state = 5;
    // topK 1: the first largest, one draw per token.
    EXPECT_EQ(draw({1, 3, 3}, 1, std::nullopt, state, 1.0F), 1);
    // A value is used up even when just one candidate is left, so the random sequence does not
    // depend on topK.
    EXPECT_NE(state, 5U);
    // Temperature 0 keeps only the largest; NaN never enters; suppressed skipped.
    EXPECT_EQ(draw({1, 3, 2.99F}, 3, std::nullopt, state, 0.0F), 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(draw({nan, 1, nan}, 2, std::nullopt, state, 1.0F), 1);
    // Id 0 has the largest logit but is suppressed, so the single slot goes to id 2, the larger of
    // the rest.
    EXPECT_EQ(draw({9, 1, 2}, 1, 0, state, 1.0F), 2);
    // topK clamped: 0 acts as 1, more than the logits as their count (no -1 id).
    EXPECT_EQ(draw({1, 3, 2}, 0, std::nullopt, state, 1.0F), 1);
    // Asking for 10 of 3 logits must not leave empty slots that the walk could land on, which
    // would return -1 for some seeds.
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        state = seed;
        EXPECT_GE(draw({1, 3, 2}, 10, std::nullopt, state, 1.0F), 0);
    }
    // Nothing can enter: slot 0 (empty) without a draw.
    state = 11;
    EXPECT_EQ(draw({nan, nan}, 2, std::nullopt, state, 1.0F), -1);
    EXPECT_EQ(state, 11U);
}

TEST(NeuTtsSynthesizerTest, FloatValuesAndCacheCopy) {
    MultiArray half({3}, DataType::float16);
    // These values are exact in half precision, so the round trip can be compared for equality.
    const float values[] = {1.5F, -2.0F, 0.25F};
    platform::ml::convertFloatToFloat16(values, half.data<std::uint16_t>(), 3);
    EXPECT_EQ(NeuTtsSynthesizer::floatValues(half), (std::vector<float>{1.5F, -2.0F, 0.25F}));
    MultiArray ints({2}, DataType::int32);
    try {
        NeuTtsSynthesizer::floatValues(ints);
        ADD_FAILURE();
    } catch (const NeuTtsSynthesisError& error) {
        EXPECT_STREQ(error.what(), "Model output 'unexpected dataType 131104' missing or has unexpected type");
    }

    const auto models = fixtureModels();
    const auto state = models.decode->makeState();
    const std::int64_t block = kFixtureGeometry.cacheBlock();
    MultiArray keys({2 * block}, DataType::float32);
    // One element short, with valid keys, so the error has to name the values tensor.
    MultiArray shortValues({2 * block - 1}, DataType::float32);
    // Values below 100 are exact in float16, and the repeating pattern tells neighbouring elements
    // apart.
    for (std::int64_t i = 0; i < 2 * block; ++i) keys.data<float>()[i] = static_cast<float>(i % 100);
    try {
        NeuTtsSynthesizer::copyPrefillCache(*state, keys, shortValues, kFixtureGeometry);
        ADD_FAILURE();
    } catch (const NeuTtsSynthesisError& error) {
        EXPECT_STREQ(error.what(), "Model output 'kv_v' missing or has unexpected type");
    }
    NeuTtsSynthesizer::copyPrefillCache(*state, keys, keys, kFixtureGeometry);
    // The second layer starts one block into the flat array, so its element 5 is source element
    // block + 5. Were a block 512 long, that is 517 and the value 17.
    const auto layer1 = state->multiArrayForState("kv_k_1");
    EXPECT_EQ(platform::ml::float16ToFloat(layer1->data<std::uint16_t>()[5]), static_cast<float>((block + 5) % 100));
    // A geometry larger than the state is refused before any copy.
    EXPECT_THROW(NeuTtsSynthesizer::copyPrefillCache(*state, keys, keys, NeuTtsGeometry{1, 2, 2}), NeuTtsSynthesisError);
}

TEST(NeuTtsSynthesizerTest, ModelsThatDoNotFitTheGeometryAreRefused) {
    try {
        // The mismatch is reported on opening, before a synthesizer exists, and the message names
        // both the model file and the tensor.
        NeuTtsModels::open(repoFixture(), NeuTtsGeometry{3, 1, 2});
        ADD_FAILURE();
    } catch (const NeuTtsSynthesisError& error) {
        EXPECT_STREQ(error.what(), "Model output 'LM-Prefill-T768-M2048-fp16.onnx kv_k' missing or has unexpected type");
    }
}

}  // namespace
}  // namespace ombrisonic
