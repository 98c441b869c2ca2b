/*
 * Follows one chunk of text through the synthesizer: ids, predicted duration, noise latent,
 * estimator steps, vocoder, and trimming to the duration. The fixture models write what they
 * received into the samples, so slots 0 to 5 of a frame show the id and step counts, slot 6 the
 * latent length and slot 7 which estimator ran. Tests first call make, which loads a store and
 * keeps it in the fixture for tests that unload or reuse it. The last two tests cover the noise
 * and latent helpers without any model.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3ModelStore.h"
#include "ombrisonic/tts/supertonic3/Supertonic3Synthesizer.h"
#include "ombrisonic/tts/supertonic3/Supertonic3MultiArray.h"
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "platform/ml/MultiArray.h"

#include "Supertonic3TestSupport.h"

#include <cmath>

namespace ombrisonic {
namespace {

using platform::ml::ComputeUnits;
using supertonic3test::errorOf;
using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;
using Case = Supertonic3Error::Case;
using Synth = Supertonic3Synthesizer;

// Fixture geometry: 800 Hz, 8 samples per latent frame, 4 channels; the
// estimators write 60 (the id of "<") + 10 (last step + 1) + 1000 steps.
constexpr float kRate = 800.0f;
constexpr std::size_t kChunk = 8;
constexpr float kEightSteps = 60 + 80 + 8000;

// The cast drops a fraction of a sample; framesFor then rounds up to whole frames of 8, so 96
// samples give 12 frames and 97 give 13.
std::int64_t samplesFor(float duration) { return static_cast<std::int64_t>(duration * kRate); }
std::int64_t framesFor(float duration) { return (samplesFor(duration) + 7) / 8; }

class Supertonic3SynthesizerTest : public supertonic3test::Supertonic3HubTest {
protected:
    void SetUp() override {
        Supertonic3HubTest::SetUp();
        install();
        style = Supertonic3VoiceStyle::load(repoFolder() / "voice_styles" / "M1.json");
    }

    Synth make(VE option) {
        // The synthesizer shares this store, so unloading it through the member affects a
        // synthesizer already returned. Another call replaces the member, while earlier
        // synthesizers keep their own store.
        store = std::make_shared<Supertonic3ModelStore>(models, ComputeUnits::cpuOnly, option);
        store->loadIfNeeded();
        std::vector<std::int64_t> indexer(882, -1);
        for (std::size_t k = 0; k < 128; ++k) indexer[k] = static_cast<std::int64_t>(k);
        return Synth(store, Supertonic3UnicodeProcessor(indexer));
    }

    std::shared_ptr<Supertonic3ModelStore> store;
    Supertonic3VoiceStyle style;
};

TEST_F(Supertonic3SynthesizerTest, BucketedChunkIsTrimmedToItsDuration) {
    const auto synth = make(VE::defaultValue());
    const auto result = synth.synthesizeChunk("Hi", "en", style, 8, 1.0f);
    // The fixture predicts 0.01 s per id: 4 for the opening tag, 2 letters, an added full stop and
    // 5 for the closing tag.
    EXPECT_NEAR(result.duration, 0.12f, 1e-6);  // "<en>Hi.</en>": 12 ids
    const auto frames = framesFor(result.duration);
    // Whole frames can hold more than the duration asks for, so the shorter of the two lengths is
    // expected.
    ASSERT_EQ(static_cast<std::int64_t>(result.samples.size()), std::min<std::int64_t>(frames * 8, samplesFor(result.duration)));
    EXPECT_EQ(result.samples[0], kEightSteps);
    EXPECT_EQ(result.samples[5], kEightSteps);
    EXPECT_EQ(result.samples[6], static_cast<float>(frames));  // the vocoder got [1, C, L], not the bucket
    EXPECT_EQ(result.samples[7], 128.0f);                      // the L128 bucket ran
}

TEST_F(Supertonic3SynthesizerTest, BucketsFollowTheLatentLength) {
    const auto synth = make(VE::defaultValue());
    // Frames are ids * 0.01 / speed * 800 / 8. "Hi" has 12 ids: speed 0.1 gives 120 frames and
    // 0.05 gives 240. "Hello there" has 21 ids and gives 420. Speed -3 is raised to 0.05 and so
    // lands in the same bucket as the second row.
    const struct {
        const char* text;
        float speed;
        float marker;
    } rows[] = {{"Hi", 0.1f, 128}, {"Hi", 0.05f, 256}, {"Hello there", 0.05f, 512}, {"Hi", -3.0f, 256}};
    for (const auto& row : rows) {
        const auto result = synth.synthesizeChunk(row.text, "en", style, 2, row.speed);
        ASSERT_GE(result.samples.size(), kChunk);
        EXPECT_EQ(result.samples[7], row.marker) << row.text << " " << row.speed;
        EXPECT_EQ(result.samples[0], 60 + 20 + 2000);
        EXPECT_EQ(result.samples[6], static_cast<float>(framesFor(result.duration)));
        EXPECT_EQ(static_cast<std::int64_t>(result.samples.size()), samplesFor(result.duration));
    }
    // 110 ids at speed 0.05 last 22 s, which is 2200 frames and more than any bucket holds.
    const auto tooLong = errorOf([&] { synth.synthesizeChunk(std::string(100, 'a'), "en", style, 2, 0.05f); });
    EXPECT_EQ(tooLong.errorCase(), Case::inferenceFailed);
    EXPECT_NE(std::string(tooLong.what()).find("exceeds largest ANE bucket 512"), std::string::npos);
}

TEST_F(Supertonic3SynthesizerTest, DynamicEstimatorsKeepTheLength) {
    // The second value is the marker each fixture estimator leaves in slot 7.
    const std::pair<VE, float> rows[] = {{VE::dynamic(Q::int8), 8}, {VE::dynamic(Q::int4), 4}, {VE::fp16Dynamic(), 16}};
    for (const auto& [option, marker] : rows) {
        const auto synth = make(option);
        const auto result = synth.synthesizeChunk(std::string(100, 'a'), "en", style, 1, 0.05f);
        EXPECT_EQ(result.samples[7], marker);
        EXPECT_EQ(result.samples[0], 60 + 10 + 1000);
        EXPECT_EQ(result.samples[6], static_cast<float>(framesFor(result.duration)));
        EXPECT_EQ(static_cast<std::int64_t>(result.samples.size()), samplesFor(result.duration));
        // Confirms that the text is really longer than the largest bucket, so the test cannot pass
        // on a short latent.
        EXPECT_GT(framesFor(result.duration), 512);
    }
}

TEST_F(Supertonic3SynthesizerTest, SpeedAndSteps) {
    const auto synth = make(VE::dynamic(Q::int8));
    EXPECT_NEAR(synth.synthesizeChunk("Hi", "en", style, 1, 2.0f).duration, 0.06f, 1e-6);
    // Speed 0 is raised to 0.05 before dividing, giving 2.4 s instead of infinity.
    EXPECT_NEAR(synth.synthesizeChunk("Hi", "en", style, 1, 0.0f).duration, 0.12f / 0.05f, 1e-5);
    // 0.12 / 100 would be 0.0012 s; the duration does not drop below 0.05 s.
    EXPECT_EQ(synth.synthesizeChunk("Hi", "en", style, 1, 100.0f).duration, 0.05f);

    // No step: the noise itself reaches the vocoder.
    const auto raw = synth.synthesizeChunk("Hello there", "en", style, 0, 1.0f);
    ASSERT_GT(raw.samples.size(), 16u);
    std::size_t marked = 0;
    for (std::size_t i = 0; i < raw.samples.size(); ++i) {
        EXPECT_TRUE(std::isfinite(raw.samples[i]));
        // Slot 6 holds the frame count, 21 for this text, so it is left out of the bound on the
        // noise.
        if (i % 8 != 6) {
            EXPECT_LT(std::abs(raw.samples[i]), 10.0f);
        }
        // An 8 in another slot would be the int8 estimator's marker and mean that a step ran after
        // all.
        if (i % 8 != 6 && raw.samples[i] == 8.0f) ++marked;
    }
    EXPECT_EQ(marked, 0u);
    EXPECT_NE(raw.samples[0], synth.synthesizeChunk("Hello there", "en", style, 0, 1.0f).samples[0]);  // unseeded

    // Zero steps are valid, as shown above, but a negative count is refused.
    const auto negative = errorOf([&] { synth.synthesizeChunk("Hi", "en", style, -1, 1.0f); });
    EXPECT_EQ(negative.errorDescription(), "Supertonic3 vector_estimator inference failed: totalSteps must not be negative");
}

TEST_F(Supertonic3SynthesizerTest, Failures) {
    const auto synth = make(VE::defaultValue());
    EXPECT_EQ(errorOf([&] { synth.synthesizeChunk("Hi", "xx", style, 1, 1.0f); }).subject(), "xx");
    auto shortStyle = style;
    // The tensor needs 50 * 256 = 12800 values; 12544 is one row of 256 short.
    shortStyle.ttlValues.resize(12544);
    const auto shape = errorOf([&] { synth.synthesizeChunk("Hi", "en", shortStyle, 1, 1.0f); });
    EXPECT_EQ(std::string(shape.what()).rfind("Supertonic3 tensor tensor shape mismatch: expected [1, 1, 50, 256], got len=12544 (", 0), 0u)
        << shape.what();
    store->unload();
    EXPECT_EQ(errorOf([&] { synth.synthesizeChunk("Hi", "en", style, 1, 1.0f); }).errorCase(), Case::notInitialized);
}

TEST_F(Supertonic3SynthesizerTest, IdsOutsideInt32AreClamped) {
    // Called for the store it leaves in the fixture; the synthesizers below get their own
    // indexers.
    make(VE::dynamic(Q::int8));
    std::vector<std::int64_t> indexer(128, 1);
    indexer['<'] = std::int64_t{1} << 40;
    const Synth high(store, Supertonic3UnicodeProcessor(indexer));
    // The first id is held at the int32 maximum, and one step adds 10 + 1000. Floats of this size
    // lie 256 apart, hence the wide tolerance.
    EXPECT_NEAR(high.synthesizeChunk("Hi", "en", style, 1, 1.0f).samples[0], 2147483647.0 + 1010.0, 256.0);
    indexer['<'] = -(std::int64_t{1} << 40);
    const Synth low(store, Supertonic3UnicodeProcessor(indexer));
    EXPECT_NEAR(low.synthesizeChunk("Hi", "en", style, 1, 1.0f).samples[0], -2147483648.0 + 1010.0, 256.0);
    // NaN or infinite speed: refused, never an allocation from a wild duration.
    EXPECT_EQ(errorOf([&] { high.synthesizeChunk("Hi", "en", style, 1, std::nanf("")); }).subject(),
              "duration_predictor");
}

TEST_F(Supertonic3SynthesizerTest, PrepareChunksFitsTheWindow) {
    const auto synth = make(VE::defaultValue());
    EXPECT_TRUE(synth.prepareChunks("  \n ", "en", 100).empty());
    // A limit of 0 acts as 1. No word fits that, so words are cut apart but not split inside.
    EXPECT_EQ(synth.prepareChunks("Short one", "en", 0), (std::vector<std::string>{"Short", "one"}));
    std::string words;
    while (words.size() < 200) words += "abcd ";
    words.resize(200);
    // The limit of 200 alone would allow the text in one piece, so the cuts come from the 128
    // window. Tags and full stop add 10: 23 words make 114 + 10 = 124, while 24 would make 129.
    const auto chunks = synth.prepareChunks(words, "en", 200);
    ASSERT_GT(chunks.size(), 1u);
    for (const auto& chunk : chunks) {
        EXPECT_LE(chunk.size(), 121u);
        EXPECT_LE(unicodeScalarCount(Supertonic3UnicodeProcessor::preprocessText(chunk, "en")), 128u);
    }
    // Nothing to cut at: kept whole, and the call ends.
    const std::string solid(300, 'z');
    EXPECT_EQ(synth.prepareChunks(solid, "en", 400), (std::vector<std::string>{solid}));
    // The comma offers one place to cut, but the 200 letters after it still exceed the window with
    // nowhere to split. The check is that the call ends and returns something.
    const std::string commas = "aaaaaaaaaa," + std::string(200, 'b');
    EXPECT_FALSE(synth.prepareChunks(commas, "en", 400).empty());
}

TEST(Supertonic3NoiseTest, ShapesMasksAndTails) {
    // A frame covers 512 * 6 = 3072 samples and has 24 * 6 = 144 channels. The longest duration
    // sets the length for the batch: 44100 / 3072 = 14.4, rounded up to 15.
    const auto latent = Synth::sampleNoisyLatent({1.0f, 0.5f}, 44100, 512, 6, 24);
    EXPECT_EQ(latent.batch, 2);
    EXPECT_EQ(latent.channels, 144);
    EXPECT_EQ(latent.latentLength, 15);
    ASSERT_EQ(latent.noise.size(), 2u * 144u * 15u);
    ASSERT_EQ(latent.mask.size(), 30u);
    EXPECT_EQ(std::count(latent.mask.begin(), latent.mask.begin() + 15, 1.0f), 15);
    EXPECT_EQ(std::count(latent.mask.begin() + 15, latent.mask.end(), 1.0f), 8);  // ceil(22050 / 3072)
    for (std::size_t c = 0; c < 144; ++c) {
        // The second item has 8 valid frames, so its noise in frames 8 to 14 must be zero. The
        // index skips the first item's 144 rows of 15.
        for (std::size_t t = 8; t < 15; ++t) EXPECT_EQ(latent.noise[(144 + c) * 15 + t], 0.0f);
    }
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < 144 * 15; ++i) nonZero += latent.noise[i] != 0.0f ? 1 : 0;
    // Random noise may hit exactly 0 now and then, so a few zeros are tolerated.
    EXPECT_GT(nonZero, 144u * 15u - 5u);

    EXPECT_EQ(Synth::sampleNoisyLatent({}, 44100, 512, 6, 24).latentLength, 0);
    const auto wild = errorOf([] { Synth::sampleNoisyLatent({1.0e30f}, 44100, 512, 6, 24); });
    EXPECT_EQ(wild.subject(), "duration_predictor");
    // Finite but still refused: 2.0e6 s would be about 28.7 million frames of 144 channels, over 4
    // billion values.
    EXPECT_EQ(errorOf([] { Synth::sampleNoisyLatent({2.0e6f}, 44100, 512, 6, 24); }).errorCase(),
              Case::inferenceFailed);
    // Lengths beyond the maximum are cut to it, so 9 fills all three places.
    EXPECT_EQ(Synth::flatLengthMask({2, 9}, 3), (std::vector<float>{1, 1, 0, 1, 1, 1}));
}

TEST(Supertonic3NoiseTest, ConformLatent) {
    const std::vector<float> values(8, 1.5f);
    const auto same = Supertonic3MultiArray::makeFloat32(values, {1, 4, 2});
    // This compares pointers: an array that already has the right type and shape is passed through
    // without a copy.
    EXPECT_EQ(Synth::conformLatent(same, {1, 4, 2}), same);
    const auto flat = Supertonic3MultiArray::makeFloat32(values, {8});
    // The shape may differ as long as the count agrees: 1 * 4 * 2 = 8. Further down, [1, 4, 3]
    // needs 12 and is refused.
    const auto reshaped = Synth::conformLatent(flat, {1, 4, 2});
    EXPECT_EQ(reshaped->shape(), (std::vector<std::int64_t>{1, 4, 2}));
    auto doubles = std::make_shared<platform::ml::MultiArray>(std::vector<std::int64_t>{1, 4, 2},
                                                              platform::ml::DataType::float64);
    doubles->data<double>()[3] = 2.0;
    const auto converted = Synth::conformLatent(doubles, {1, 4, 2});
    EXPECT_EQ(converted->dataType(), platform::ml::DataType::float32);
    EXPECT_EQ(converted->data<float>()[3], 2.0f);
    const auto wrong = errorOf([&] { Synth::conformLatent(flat, {1, 4, 3}); });
    EXPECT_EQ(wrong.errorDescription(),
              "Supertonic3 vector_estimator tensor shape mismatch: expected [1, 4, 3], got count=8");
}

}  // namespace
}  // namespace ombrisonic
