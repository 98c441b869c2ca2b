/*
 * Runs the whole synthesizer on small fixture models whose waveform spells out what reached them.
 * Each audio frame repeats a token id, and a short tail carries style, noise and marker values, so
 * decode() can turn audio back into the inputs of the stages. The tests use this to check frame
 * timing, style blending, noise order, bucket choice and error reports. The store must be loaded
 * before a call to run(), which the fixture's SetUp takes care of.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "ombrisonic/tts/styletts2/StyleTTS2ModelStore.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Synthesizer.h"

#include "LogCapture.h"
#include "StyleTTS2Fixture.h"

namespace ombrisonic {
namespace {

using Ids = std::vector<std::int32_t>;
using Floats = std::vector<float>;

// The fixture's waveform: per frame 300 samples of the shifted token id, then
// ref[0:6], the first F0 and noise frames and the first harmonic value.
struct Decoded {
    std::vector<int> frames;
    // Nine values: 0 to 5 are the style entries, 6 is F0, 7 is the noise frame and 8 the harmonic
    // value.
    Floats tail;
};

Decoded decode(const Floats& audio) {
    Decoded out;
    // Rounds down to whole frames; what remains is the tail. This relies on the tail being shorter
    // than 300 samples, as its 9 values are.
    const std::size_t body = (audio.size() / 300) * 300;
    for (std::size_t f = 0; f < body; f += 300) {
        // All 300 samples of a frame have to agree, so a waveform cut or shifted by part of a
        // frame is reported here and not misread as another token.
        for (std::size_t i = 1; i < 300; ++i) EXPECT_EQ(audio[f + i], audio[f]) << f;
        out.frames.push_back(static_cast<int>(audio[f]));
    }
    out.tail.assign(audio.begin() + static_cast<std::ptrdiff_t>(body), audio.end());
    return out;
}

class StyleTTS2SynthesizerTest : public styletts2test::StyleTTS2HubTest {
protected:
    void SetUp() override {
        StyleTTS2HubTest::SetUp();
        installStages(true);
        store->loadIfNeeded();
    }

    Floats run(const Ids& ids, float alpha, float beta, std::uint64_t seed = 42) {
        return synthesizer.synthesize(ids, mel, 2, alpha, beta, seed);
    }

    // 80 bands times the 2 frames that run() passes. Being constant, its mean is 0.25 too, the
    // number that marks the reference style in the tail.
    Floats mel = Floats(160, 0.25f);
    // Declared before the synthesizer, whose initializer uses it; members are initialized in
    // declaration order.
    std::shared_ptr<StyleTTS2ModelStore> store =
        std::make_shared<StyleTTS2ModelStore>(models, platform::ml::ComputeUnits::all);
    StyleTTS2Synthesizer synthesizer{store};
};

TEST_F(StyleTTS2SynthesizerTest, FramesFollowTheDurationsOneFrameLate) {
    dltest::LogCapture logs;
    // Durations (id mod 3) + 1: 1, 3, 3, 2 -> F = 9.
    const auto audio = run({0, 50, 83, 4}, 1, 1);
    ASSERT_EQ(audio.size(), 300u * 9 + 9);
    const auto decoded = decode(audio);
    // Unshifted, the frames would be 0, 50, 50, 50, 83, 83, 83, 4, 4. The one-frame shift repeats
    // the first and drops the last, so token 4 keeps one of its two frames.
    EXPECT_EQ(decoded.frames, (std::vector<int>{0, 0, 50, 50, 50, 83, 83, 83, 4}));
    EXPECT_TRUE(logs.contains("StyleTTS2 alignment: 4 tokens \u2192 9 frames"));
    for (float v : decoded.tail) EXPECT_NE(v, -7.0f);  // the 50-sample tail is cut
}

TEST_F(StyleTTS2SynthesizerTest, StylesBlendWithAlphaAndBeta) {
    const auto noise = styletts2test::referenceValues()["styletts2_noise_seed42"].get<Floats>();
    // alpha = beta = 1: both halves from the sampler (default file, marker 57).
    const auto fromSampler = decode(run({0, 3}, 1, 1)).tail;
    ASSERT_EQ(fromSampler.size(), 9u);
    EXPECT_EQ(fromSampler[0], 57.0f);
    EXPECT_FLOAT_EQ(fromSampler[1], noise[0]);
    EXPECT_FLOAT_EQ(fromSampler[4], 0.25f);  // the reference style reached the sampler
    EXPECT_EQ(fromSampler[5], 0.0f);         // BERT's last position is padding
    EXPECT_EQ(fromSampler[6], 0.0f);         // F0 of frame 0: token 0
    EXPECT_EQ(fromSampler[7], 57.0f);        // BERT marker + prosodic style 0
    // alpha = beta = 0: both halves from the reference encoder (the mel's mean).
    const auto fromReference = decode(run({0, 3}, 0, 0)).tail;
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(fromReference[i], 0.25f) << i;
    // The BERT marker 57 plus 0.25 from the reference. With beta 1 the same entry was 57, because
    // the sampler's prosodic half starts with 0.
    EXPECT_FLOAT_EQ(fromReference[7], 57.25f);
}

TEST_F(StyleTTS2SynthesizerTest, NoiseIsTheSeededStream) {
    const auto values = styletts2test::referenceValues()["styletts2_noise_seed7_1280"].get<Floats>();
    // One stream feeds both arrays: the first 256 values are the initial noise and the following
    // 1024 the auxiliary noise. Drawing them in the other order would change the audio for a given
    // seed.
    const auto noise = StyleTTS2Synthesizer::samplerNoise(7);
    ASSERT_EQ(noise.noiseInit.size(), 256u);
    ASSERT_EQ(noise.noisesAux.size(), 1024u);
    for (std::size_t i = 0; i < 256; ++i) ASSERT_NEAR(noise.noiseInit[i], values[i], 1e-6f) << i;
    for (std::size_t i = 0; i < 1024; ++i) ASSERT_NEAR(noise.noisesAux[i], values[256 + i], 1e-6f) << i;

    const auto tail = decode(run({1, 2}, 1, 1, 7)).tail;
    // Entries 2 and 3 are the first and last auxiliary values, at stream positions 256 and 256 +
    // 1023 = 1279, so the full array reached the sampler in order.
    EXPECT_FLOAT_EQ(tail[2], values[256]);
    EXPECT_FLOAT_EQ(tail[3], values[1279]);
    EXPECT_EQ(run({1, 2}, 1, 1, 0), run({1, 2}, 1, 1, 0xDEADBEEFCAFEBABEULL));
    EXPECT_EQ(run({1, 2}, 1, 1, 9), run({1, 2}, 1, 1, 9));
}

TEST_F(StyleTTS2SynthesizerTest, TokenCountsPickTheBuckets) {
    const struct {
        int tokens;
        float marker;
    } rows[] = {{57, 57}, {58, 64}, {64, 64}, {65, 128}, {256, 256}};
    for (const auto& row : rows) {
        Ids ids(static_cast<std::size_t>(row.tokens), 1);
        const auto audio = run(ids, 1, 1);
        // Token 1 lasts two frames.
        ASSERT_EQ(audio.size(), 600u * static_cast<std::size_t>(row.tokens) + 9) << row.tokens;
        const auto tail = decode(audio).tail;
        EXPECT_EQ(tail[0], row.marker) << row.tokens;
        // The last position holds a token exactly when the tokens fill the axis.
        EXPECT_EQ(tail[5], row.tokens == 57 || row.tokens == 64 || row.tokens == 256 ? 1.0f : 0.0f) << row.tokens;
        EXPECT_EQ(tail[7], row.marker) << row.tokens;
    }
    try {
        run(Ids(257, 1), 1, 1);
        FAIL();
    } catch (const StyleTTS2Error& e) {
        EXPECT_STREQ(e.what(), "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");
    }
}

TEST_F(StyleTTS2SynthesizerTest, BrokenArgumentsAndUnloadedStores) {
    using C = StyleTTS2Error::Case;
    EXPECT_EQ(styletts2test::errorCaseOf([&] { synthesizer.synthesize(Ids{}, mel, 2, 1, 1, 0); }),
              C::invalidTensorShape);
    // Three frames would need 240 mel values, and the array has 160.
    EXPECT_EQ(styletts2test::errorCaseOf([&] { synthesizer.synthesize(Ids{1}, mel, 3, 1, 1, 0); }),
              C::invalidTensorShape);
    store->unload();
    EXPECT_EQ(styletts2test::errorCaseOf([&] { run({1}, 1, 1); }), C::notInitialized);
}

TEST_F(StyleTTS2SynthesizerTest, StageFailuresNameTheStage) {
    // A decoder front part that takes other inputs fails at prediction.
    std::filesystem::copy_file(styletts2test::stageFixtures() / "text_encoder_fp16.onnx",
                               repoFolder() / "decoder_pre_fp16.onnx", std::filesystem::copy_options::overwrite_existing);
    // The fixture's store loaded its models in SetUp and would go on using the old decoder, so the
    // replaced file needs a store of its own.
    auto other = std::make_shared<StyleTTS2ModelStore>(models, platform::ml::ComputeUnits::all);
    other->loadIfNeeded();
    try {
        StyleTTS2Synthesizer(other).synthesize(Ids{1, 2}, mel, 2, 1, 1, 0);
        FAIL();
    } catch (const StyleTTS2Error& e) {
        EXPECT_EQ(e.errorCase(), StyleTTS2Error::Case::inferenceFailed);
        EXPECT_EQ(std::string(e.what()).rfind("StyleTTS2 decoder_pre inference failed: ", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace ombrisonic
