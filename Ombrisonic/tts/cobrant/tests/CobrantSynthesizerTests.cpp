/*
 * Tests the synthesizer with fixture models whose output can be worked out by hand. Token ids give
 * log durations, which are scaled by speed and rounded up to whole frames; the total picks a
 * bucket, and each frame becomes 256 samples. One fixture writes the token id into the audio, so
 * the test can read back which token owns each frame; the other writes the noise, to check the
 * seeded stream. The last test covers the edge fades and clamping alone.
 */
#include "ombrisonic/tts/cobrant/CobrantManager.h"
#include "ombrisonic/tts/cobrant/CobrantModelStore.h"
#include "ombrisonic/tts/cobrant/CobrantSynthesizer.h"

#include "CobrantFixture.h"

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

using Ids = std::vector<std::int32_t>;
using Floats = std::vector<float>;
using platform::ml::ComputeUnits;

// The fixture writes id / 1000 over each frame's 256 samples; the middle
// sample is clear of the edge fades.
std::vector<int> frameIds(const Floats& audio) {
    // Expects whole frames, since it reads sample 128 of each one. Rounding takes off the float
    // error: 0.05 × 1000 gives 50.
    std::vector<int> ids;
    for (std::size_t f = 0; f * 256 < audio.size(); ++f) ids.push_back(int(std::lround(audio[f * 256 + 128] * 1000)));
    return ids;
}

class CobrantSynthesizerTest : public cobranttest::CobrantHubTest {
protected:
    std::shared_ptr<CobrantModelStore> load(const std::string& source) {
        // Whatever the source folder, its files go in as "micro", the variant the store and
        // synthesizer are built for.
        install(source, "micro");
        auto store = std::make_shared<CobrantModelStore>(CobrantVariant::micro, models, ComputeUnits::cpuOnly);
        store->loadIfNeeded();
        return store;
    }
};

TEST_F(CobrantSynthesizerTest, FramesPerTokenFromTheLogDurations) {
    const CobrantSynthesizer synthesizer(load("micro"), CobrantVariant::micro);
    const auto tokens = CobrantManager::intersperseBlanks(CobrantManager::symbolIds("h\u0259\u02C8lo\u028A"));
    ASSERT_EQ(tokens, (Ids{0, 50, 0, 83, 0, 156, 0, 54, 0, 57, 0, 135, 0}));
    // Frames (id mod 3) + 1: 50 and 83 take three, the rest one.
    const auto audio = synthesizer.synthesize(tokens, 1, 0.667f, 1.0f);
    // Seven blanks and four ids of one frame make 11, and 50 and 83 add three each: 17. At double
    // speed those two take two frames each, so 11 + 4 = 15.
    ASSERT_EQ(audio.size(), 17u * 256);
    EXPECT_EQ(frameIds(audio),
              (std::vector<int>{0, 50, 50, 50, 0, 83, 83, 83, 0, 156, 0, 54, 0, 57, 0, 135, 0}));

    // Twice the speed: ceil(2.5 / 2) = 2 and ceil(0.5 / 2) = 1 frames.
    EXPECT_EQ(synthesizer.synthesize(tokens, 1, 0.667f, 2.0f).size(), 15u * 256);
}

TEST_F(CobrantSynthesizerTest, LongestChunksUseTheLargestBucket) {
    const CobrantSynthesizer synthesizer(load("micro"), CobrantVariant::micro);
    // At speed 0.4 ids of rest 2 take ceil(6.25) = 7 frames and ids of rest 1 ceil(3.75) = 4.
    Ids fits(292, 2);
    // 292 × 7 = 2044, and this id adds 4, which fills the largest bucket exactly.
    fits.push_back(1);
    EXPECT_EQ(synthesizer.synthesize(fits, 1, 0.667f, 0.4f).size(), 2048u * 256);
    Ids over(291, 2);
    // 291 × 7 + 3 × 4 = 2049, one frame too many. With 294 tokens the input stays under the
    // 512-token limit, so only the duration can be refused.
    over.insert(over.end(), 3, 1);
    try {
        synthesizer.synthesize(over, 1, 0.667f, 0.4f);
        FAIL();
    } catch (const CobrantError& e) {
        EXPECT_STREQ(e.what(), "Predicted duration 2049 frames exceeds the largest bucket (2048); shorten the input chunk.");
    }
}

TEST_F(CobrantSynthesizerTest, RefusedInputs) {
    using C = CobrantError::Case;
    const CobrantSynthesizer synthesizer(load("micro"), CobrantVariant::micro);
    // All the refusals here share one case, so two are checked by message to pin down the reason.
    try {
        synthesizer.synthesize(Ids{}, 1, 0.667f, 1);
        FAIL();
    } catch (const CobrantError& e) {
        EXPECT_STREQ(e.what(), "Cobrant input processing failed: token count 0 out of range (1...512)");
    }
    EXPECT_EQ(cobranttest::errorCaseOf([&] { synthesizer.synthesize(Ids(513, 1), 1, 0.667f, 1); }),
              C::inputProcessingFailed);
    // Speed 0 makes every duration infinite; a negative speed makes them all zero.
    EXPECT_EQ(cobranttest::errorCaseOf([&] { synthesizer.synthesize(Ids{1, 2}, 1, 0.667f, 0); }),
              C::inputProcessingFailed);
    try {
        synthesizer.synthesize(Ids{1, 2}, 1, 0.667f, -1);
        FAIL();
    } catch (const CobrantError& e) {
        EXPECT_STREQ(e.what(), "Cobrant input processing failed: predicted zero total duration");
    }
}

TEST_F(CobrantSynthesizerTest, NoiseIsTheSeededStream) {
    const CobrantSynthesizer synthesizer(load("micro_noise"), CobrantVariant::micro);
    const auto stream = cobranttest::referenceValues()["cobrant_noise_seed5"].get<Floats>();
    // Five blanks of one frame: channel 0 of frame f draws value f * 192.
    const Ids tokens(5, 0);
    // The stream is drawn frame by frame with 192 channels in each, so frame 2 starts at value
    // 384. The 0.5 passed here is the noise scale, which the comparison applies to the reference
    // values.
    const auto audio = synthesizer.synthesize(tokens, 5, 0.5f, 1.0f);
    for (std::size_t f = 0; f < 5; ++f) {
        EXPECT_NEAR(audio[f * 256 + 128] * 1000.0f, stream[f * 192] * 0.5f, 1e-3f) << f;
    }
    EXPECT_EQ(synthesizer.synthesize(tokens, 5, 0.5f, 1.0f), audio);
    // Seed 0 gives the same stream as this constant, so the two must match.
    EXPECT_EQ(synthesizer.synthesize(tokens, 0, 0.5f, 1.0f),
              synthesizer.synthesize(tokens, 0x9E3779B97F4A7C15ULL, 0.5f, 1.0f));
    EXPECT_NE(synthesizer.synthesize(tokens, 6, 0.5f, 1.0f), audio);
}

TEST(CobrantEdgesTest, FadesAndClamp) {
    // A fade covers at most half the buffer, so 100 samples fade over 50 at each end: sample 25 is
    // 0.5 × 25 / 50 = 0.25, and sample 50, 49 from the end, is 0.5 × 49 / 50 = 0.49.
    Floats hundred(100, 0.5f);
    CobrantSynthesizer::finishEdges(hundred);
    EXPECT_EQ(hundred[0], 0.0f);
    EXPECT_FLOAT_EQ(hundred[25], 0.25f);
    EXPECT_FLOAT_EQ(hundred[99 - 25], 0.25f);
    EXPECT_FLOAT_EQ(hundred[50], 0.49f);  // sample 99 - 49
    EXPECT_EQ(hundred[99], 0.0f);

    // Half of one sample rounds down to no fade, so the sample is kept.
    Floats one{0.5f};
    CobrantSynthesizer::finishEdges(one);
    EXPECT_EQ(one, Floats{0.5f});

    // With 400 samples the fades take 120 at each end, so samples 200 and 201 are changed by the
    // clamp to -1...1 alone.
    Floats loud(400, 0.0f);
    loud[200] = 1.5f;
    loud[201] = -3.0f;
    CobrantSynthesizer::finishEdges(loud);
    EXPECT_EQ(loud[200], 1.0f);
    EXPECT_EQ(loud[201], -1.0f);
    EXPECT_FLOAT_EQ(Floats(loud)[0], 0.0f);
}

}  // namespace
}  // namespace ombrisonic
