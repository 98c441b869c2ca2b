/*
 * Tests the path from token ids to audio for a single chunk: durations become frame counts, text
 * features are repeated per frame, and the acoustic model turns them and seeded noise into
 * samples. The helper functions are tested on plain vectors first, then the whole path on fixture
 * models whose output reveals token, voice and noise. The remaining tests cover the limits on
 * tokens, frames and speed and the error each one gives.
 */
#include "ombrisonic/tts/morvane/MorvaneSynthesis.h"

#include "ombrisonic/tts/frontend/SplitMix64Gaussian.h"
#include "platform/ml/Model.h"

#include "MorvaneFixture.h"

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

using Ids = std::vector<std::int32_t>;
using platform::ml::Model;

// Owns both models for the length of a test, since synthesis takes them by reference.
struct MorvaneSynthesisModels {
    std::shared_ptr<Model> text;
    std::shared_ptr<Model> acoustic;
};

MorvaneSynthesisModels loadSet(const std::string& sub) {
    const auto folder = morvanetest::fixtureRepo() / sub;
    return {Model::load(folder / "MorvaneText.onnx"), Model::load(folder / "MorvaneAcoustic.onnx")};
}

// The fixture writes (token id) + voice / 100 + the frame's first noise value
// over all 600 samples of a frame.
std::vector<float> frameValues(const std::vector<float>& audio) {
    // The length must be a multiple of 600, because a partial last frame would still be indexed up
    // to its 600th sample. Both users assert the size beforehand.
    std::vector<float> values;
    for (std::size_t f = 0; f * 600 < audio.size(); ++f) {
        for (std::size_t k = 1; k < 600; ++k) EXPECT_EQ(audio[f * 600 + k], audio[f * 600]);
        values.push_back(audio[f * 600]);
    }
    return values;
}

TEST(MorvaneSynthesisTest, FrameCountsRoundHalfToEvenAndNeverFallBelowOne) {
    const std::vector<float> durations{0.4f, 2.5f, 3.5f, -2.0f, 0.0f, 7.0f};
    // Ties go to the even number: 2.5 gives 2 and 3.5 gives 4, while 0.4 and -2 are raised to 1.
    EXPECT_EQ(morvaneFrameCounts(durations, 1.0f), (std::vector<std::int64_t>{1, 2, 4, 1, 1, 7}));
    // Division by speed comes before rounding: 7 / 2 = 3.5 gives 4, whereas halving the rounded
    // count could not tell these steps apart for 2.5, where 1.25 gives 1.
    EXPECT_EQ(morvaneFrameCounts(durations, 2.0f), (std::vector<std::int64_t>{1, 1, 2, 1, 1, 4}));
}

TEST(MorvaneSynthesisTest, DurationsWithoutAFrameCountAreRefusedNamingTheToken) {
    // 1e19 is finite but above the largest 64-bit signed integer, about 9.22e18, so a test for
    // infinity and NaN alone would let it through. The message counts tokens from 0.
    for (const float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e19f}) {
        const std::vector<float> durations{1.0f, bad};
        const auto text = morvanetest::errorTextOf([&] { morvaneFrameCounts(durations, 1.0f); });
        EXPECT_EQ(text, "Morvane input processing failed: duration of token 1 has no frame count");
    }
    // The duration is finite by itself; dividing by the tiny speed gives about 3e48, so the check
    // has to look at the quotient.
    const std::vector<float> tiny{3.0e38f};
    EXPECT_EQ(morvanetest::errorCaseOf([&] { morvaneFrameCounts(tiny, 1e-10f); }),
              MorvaneError::Case::inputProcessingFailed);
}

TEST(MorvaneSynthesisTest, ExpandRepeatsEachColumnPerRow) {
    // Two rows of three columns, stored row by row. The counts 2, 1 and 3 widen each row to six
    // values, and the first row is completed before the second begins.
    const std::vector<float> values{1, 2, 3, 10, 20, 30};
    const std::vector<std::int64_t> frames{2, 1, 3};
    EXPECT_EQ(expandMorvaneFrames(values, 2, frames),
              (std::vector<float>{1, 1, 2, 3, 3, 3, 10, 10, 20, 30, 30, 30}));
}

TEST(MorvaneSynthesisTest, SpeedText) {
    // Whole values keep one decimal. The speed messages tested further down contain the same
    // forms.
    EXPECT_EQ(morvaneFloatText(0.0f), "0.0");
    EXPECT_EQ(morvaneFloatText(-1.0f), "-1.0");
    EXPECT_EQ(morvaneFloatText(0.1f), "0.1");
    EXPECT_EQ(morvaneFloatText(std::nanf("")), "nan");
}

TEST(MorvaneSynthesisTest, ChunkReadsBackTokensVoiceAndNoisePerFrame) {
    const auto models = loadSet("v1.3/int8");
    // Frames (id mod 3) + 1: 0 -> 1, 5 -> 3, 7 -> 2.
    const Ids ids{0, 5, 7, 0};
    const auto audio = synthesizeMorvaneChunk(ids, MorvaneVoice::ffSiwis, 42, *models.text, *models.acoustic, 1.0f);
    ASSERT_EQ(audio.size(), 7U * 600U);
    SplitMix64SpareGaussian noise(42);
    // Noise is drawn for all 7 * 600 samples in frame order, so frame f starts at draw f * 600.
    // Drawing one value per frame would compare the wrong numbers.
    std::vector<float> draws(7 * 600);
    for (auto& d : draws) d = noise.next();
    const std::vector<int> tokenPerFrame{0, 5, 5, 5, 7, 7, 0};
    const auto values = frameValues(audio);
    for (std::size_t f = 0; f < 7; ++f) {
        // 0.06 is voice index 6 divided by 100. Frame 4, for example, must be 7 + 0.06 + draw
        // 2400.
        EXPECT_NEAR(values[f], float(tokenPerFrame[f]) + 0.06f + draws[f * 600], 1e-4) << f;
    }
}

TEST(MorvaneSynthesisTest, ReleaseOneSendsNoVoiceAndSpeedHalvesDurations) {
    const auto models = loadSet("int8");
    // 5 lasts 3 frames at speed 1, round(1.5) = 2 at speed 2; 4 lasts 2 then 1.
    const Ids ids{0, 5, 4, 0};
    // At speed 1 the frames are 1 + 3 + 2 + 1 = 7. At speed 2 they are 1 + 2 + 1 + 1 = 5, as the
    // boundaries cannot fall below one frame.
    EXPECT_EQ(synthesizeMorvaneChunk(ids, std::nullopt, 1, *models.text, *models.acoustic, 1.0f).size(), 7U * 600U);
    const auto fast = synthesizeMorvaneChunk(ids, std::nullopt, 1, *models.text, *models.acoustic, 2.0f);
    ASSERT_EQ(fast.size(), 5U * 600U);
    SplitMix64SpareGaussian noise(1);
    // 601 draws are enough to reach index 600, the first value of frame 1, which belongs to token
    // 5.
    std::vector<float> draws(601);
    for (auto& d : draws) d = noise.next();
    EXPECT_NEAR(frameValues(fast)[1], 5.0f + draws[600], 1e-4);
    // A voice sent to a model without the input is a failed prediction.
    EXPECT_EQ(morvanetest::errorCaseOf([&] {
                  synthesizeMorvaneChunk(ids, MorvaneVoice::afHeart, 1, *models.text, *models.acoustic, 1.0f);
              }),
              MorvaneError::Case::predictionFailed);
}

TEST(MorvaneSynthesisTest, SeedZeroIsTheGoldenSeed) {
    const auto models = loadSet("v1.2/fp32");
    const Ids ids{0, 1, 0};
    // Seed 0 must behave exactly like the constant in the second call, so the whole outputs are
    // compared without tolerance.
    EXPECT_EQ(synthesizeMorvaneChunk(ids, MorvaneVoice::afHeart, 0, *models.text, *models.acoustic, 1.0f),
              synthesizeMorvaneChunk(ids, MorvaneVoice::afHeart, 0x9E3779B97F4A7C15ULL, *models.text,
                                     *models.acoustic, 1.0f));
}

TEST(MorvaneSynthesisTest, FrameLimitIsInclusive) {
    const auto models = loadSet("v1.2/fp32");
    // Ids of 1000 and up last id - 1000 frames; the two boundaries one each.
    const Ids exact{0, 1000 + 3998, 0};
    // 3998 frames and the two boundaries make exactly 4000, which is still accepted.
    EXPECT_EQ(synthesizeMorvaneChunk(exact, MorvaneVoice::amPuck, 3, *models.text, *models.acoustic, 1.0f).size(),
              4000U * 600U);
    // One frame more makes 4001, and the message gives this total, boundaries included.
    const Ids over{0, 1000 + 3999, 0};
    EXPECT_EQ(morvanetest::errorTextOf([&] {
                  synthesizeMorvaneChunk(over, MorvaneVoice::amPuck, 3, *models.text, *models.acoustic, 1.0f);
              }),
              "Predicted duration 4001 frames exceeds the model limit (4000); shorten the input.");
}

TEST(MorvaneSynthesisTest, TokenCountAndSpeedAreCheckedBeforeAnyPrediction) {
    const auto models = loadSet("v1.2/fp32");
    const struct {
        std::size_t count;
        float speed;
        const char* text;
    } cases[] = {
        {2, 1.0f, "Morvane input processing failed: token count 2 out of range (3...512)"},
        {513, 1.0f, "Morvane input processing failed: token count 513 out of range (3...512)"},
        {3, 0.0f, "Morvane input processing failed: speed must be > 0, got 0.0"},
        {3, -1.0f, "Morvane input processing failed: speed must be > 0, got -1.0"},
        {3, std::nanf(""), "Morvane input processing failed: speed must be > 0, got nan"},
    };
    for (const auto& c : cases) {
        // The ids are valid in themselves, so only the count or the speed can cause the refusal.
        const Ids ids(c.count, 1);
        EXPECT_EQ(morvanetest::errorTextOf([&] {
                      synthesizeMorvaneChunk(ids, MorvaneVoice::afHeart, 1, *models.text, *models.acoustic, c.speed);
                  }),
                  c.text);
    }
    // Must stay ahead of the successful run below, which would raise the call count.
    EXPECT_EQ(models.text->runStatistics().calls, 0U);
    const Ids most(512, 1);
    // The upper token limit is inclusive as well: 512 tokens of id 1 last two frames each.
    EXPECT_EQ(synthesizeMorvaneChunk(most, MorvaneVoice::afHeart, 1, *models.text, *models.acoustic, 1.0f).size(),
              512U * 2U * 600U);
}

TEST(MorvaneSynthesisTest, MisshapenOutputsAreNamed) {
    // The acoustic model as a text model: none of the text outputs exists.
    const auto models = loadSet("v1.2/fp32");
    // A missing output has to surface as a failed prediction. Only the start of the message is
    // fixed, as the rest depends on the output concerned.
    const auto text = morvanetest::errorTextOf([&] {
        synthesizeMorvaneChunk(Ids{0, 1, 0}, MorvaneVoice::afHeart, 1, *models.acoustic, *models.acoustic, 1.0f);
    });
    EXPECT_EQ(text.rfind("Morvane CoreML prediction failed: ", 0), 0U) << text;
}

}  // namespace
}  // namespace ombrisonic
