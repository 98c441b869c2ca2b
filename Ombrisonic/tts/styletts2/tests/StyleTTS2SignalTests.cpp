/*
 * Tests the numeric parts around the StyleTTS2 models without running a model: mel extraction, the
 * diffusion noise schedule, seeded noise, duration rounding, alignment, style blending and tensor
 * conversion. Longer results are compared with stored reference values, smaller ones with numbers
 * that can be worked out by hand. Matrices are flat row-major vectors throughout, so the sizes
 * passed beside them must match their length. Error cases separate badly shaped input
 * (invalidTensorShape) from values that cannot be used (inferenceFailed).
 */
#include "ombrisonic/tts/styletts2/StyleTTS2Constants.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "ombrisonic/tts/styletts2/StyleTTS2MelExtractor.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Signal.h"
#include "platform/ml/MultiArray.h"

#include "StyleTTS2Fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>

namespace ombrisonic {
namespace {

namespace G = StyleTTS2GlueOps;
namespace A = StyleTTS2MultiArray;
using Floats = std::vector<float>;

TEST(StyleTTS2MelExtractorTest, MatchesTheNumpyReference) {
    const auto& ref = styletts2test::referenceValues()["mel"];
    // The settings come from the same record as the expected values, so both sides describe the
    // same transform. The tolerance of 2e-3 leaves room for single-precision arithmetic.
    const StyleTTS2MelExtractor extractor(ref["nFFT"], ref["winLength"], ref["hopLength"], ref["nMels"], ref["rate"],
                                          -4.0f, 4.0f, 1e-5f);
    const auto signal = ref["signal"].get<Floats>();
    const auto mel = extractor.compute(signal);
    ASSERT_EQ(mel.frames, ref["frames"].get<int>());
    const auto expected = ref["values"].get<std::vector<double>>();
    ASSERT_EQ(mel.mel.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(mel.mel[i], expected[i], 2e-3) << i;
}

TEST(StyleTTS2MelExtractorTest, EmptyAudio) {
    // Padding adds half the FFT size on each side. For 64 that is 32 + 32 = 64 zeros, exactly one
    // frame.
    const StyleTTS2MelExtractor even(64, 48, 16, 8, 16000, -4.0f, 4.0f, 1e-5f);
    const auto mel = even.compute({});
    ASSERT_EQ(mel.frames, 1);
    ASSERT_EQ(mel.mel.size(), 8u);
    // Silence is raised to the floor 1e-5 before the logarithm and then normalized with mean -4
    // and deviation 4: (ln(1e-5) + 4) / 4 = (-11.512925 + 4) / 4 = -1.878231.
    for (float v : mel.mel) EXPECT_NEAR(v, -1.878231f, 1e-5f);

    // 63 halves to 31, so the padding makes 62 samples, one short of a frame.
    const StyleTTS2MelExtractor odd(63, 48, 16, 8, 16000, -4.0f, 4.0f, 1e-5f);
    EXPECT_EQ(odd.compute({}).frames, 0);
    EXPECT_TRUE(odd.compute({}).mel.empty());
}

TEST(StyleTTS2MelExtractorTest, WindowPaddingAndFilters) {
    // Mirrors around the edge sample without repeating it: 3, 2 come before the 1. The next two
    // rows are the cases with nothing to mirror, where a single sample is repeated and empty input
    // turns into zeros.
    EXPECT_EQ(StyleTTS2MelExtractor::reflectPad(Floats{1, 2, 3, 4}, 2), (Floats{3, 2, 1, 2, 3, 4, 3, 2}));
    EXPECT_EQ(StyleTTS2MelExtractor::reflectPad(Floats{5}, 2), (Floats{5, 5, 5, 5, 5}));
    EXPECT_EQ(StyleTTS2MelExtractor::reflectPad(Floats{}, 2), (Floats{0, 0, 0, 0}));
    EXPECT_EQ(StyleTTS2MelExtractor::reflectPad(Floats{1, 2}, 0), (Floats{1, 2}));

    const auto window = StyleTTS2MelExtractor::hannWindow(4, 8);
    // The 4-point window sits in the middle of 8 with two zeros on either side. It is the periodic
    // form 0, 0.5, 1, 0.5; a symmetric one would end in 0 again.
    const Floats expectedWindow{0, 0, 0, 0.5f, 1.0f, 0.5f, 0, 0};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(window[i], expectedWindow[i], 1e-6f) << i;

    const auto bank = StyleTTS2MelExtractor::melFilterbank(80, 2048, 16000);
    // One row per filter with 2048 / 2 + 1 = 1025 frequency bins. Below, each row must peak above
    // 0, since an empty filter would leave its mel band at the floor whatever the audio.
    ASSERT_EQ(bank.size(), 80u * 1025u);
    for (int m = 0; m < 80; ++m) {
        const auto row = bank.begin() + m * 1025;
        EXPECT_LE(*std::max_element(row, row + 1025), 1.0f);
        EXPECT_GT(*std::max_element(row, row + 1025), 0.0f) << m;
    }
}

TEST(StyleTTS2MelExtractorTest, RefusesImpossibleSettings) {
    // In order: a window longer than the FFT, a hop of zero, and an FFT size of zero. The
    // constructor itself throws, so a bad extractor never exists.
    const std::function<void()> rows[] = {
        [] { StyleTTS2MelExtractor(64, 65, 16, 8, 16000, 0, 1, 1e-5f); },
        [] { StyleTTS2MelExtractor(64, 48, 0, 8, 16000, 0, 1, 1e-5f); },
        [] { StyleTTS2MelExtractor(0, 0, 16, 8, 16000, 0, 1, 1e-5f); },
    };
    for (const auto& row : rows) EXPECT_EQ(styletts2test::errorCaseOf(row), StyleTTS2Error::Case::invalidTensorShape);
}

TEST(StyleTTS2SignalTest, KarrasSchedule) {
    const auto sigmas = StyleTTS2DiffusionSchedule::karrasSigmas(5, 0.0001, 3.0, 9.0);
    const auto expected = styletts2test::referenceValues()["karras_5"].get<std::vector<double>>();
    ASSERT_EQ(sigmas.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(sigmas[i], expected[i], 1e-12);
    // Second of the 5 steps: (3^(1/9) + 1/4 · (0.0001^(1/9) - 3^(1/9)))^9 = (1.12983 - 0.19261)^9,
    // about 0.5579. The fraction divides by steps minus one, so a single step is refused below.
    EXPECT_NEAR(sigmas[1], 0.557915, 1e-6);
    EXPECT_EQ(styletts2test::errorCaseOf([] { StyleTTS2DiffusionSchedule::karrasSigmas(1, 0.1, 1, 9); }),
              StyleTTS2Error::Case::invalidTensorShape);
}

TEST(StyleTTS2SignalTest, NoiseSourceStream) {
    StyleTTS2NoiseSource source(42);
    const auto expected = styletts2test::referenceValues()["styletts2_noise_seed42"].get<Floats>();
    for (float value : expected) EXPECT_NEAR(source.nextGaussian(), value, 1e-6f);
    // Seed 0 is replaced by this constant, so the two seeds give the same stream.
    EXPECT_EQ(StyleTTS2NoiseSource(0).nextGaussianArray(16),
              StyleTTS2NoiseSource(0xDEADBEEFCAFEBABEULL).nextGaussianArray(16));
    StyleTTS2NoiseSource idle(9);
    EXPECT_TRUE(idle.nextGaussianArray(0).empty());
    // The seed is the initial state, and asking for zero values does not advance it.
    EXPECT_EQ(idle.state(), 9u);
}

TEST(StyleTTS2SignalTest, RoundsDurations) {
    // Logits whose sigmoid sums are 0.4, 1.5 and 2.5 over three classes.
    const auto logit = [](double p) { return static_cast<float>(std::log(p / (1 - p))); };
    const Floats values{logit(0.2), logit(0.1), logit(0.1), logit(0.5), logit(0.5), logit(0.5),
                        logit(0.9), logit(0.9), logit(0.7)};
    const auto logits = A::makeFloat32(values, {1, 3, 3});
    // 0.4 would round to 0 but is raised to 1, so no token vanishes from the speech; 1.5 gives 2
    // and 2.5 gives 3.
    EXPECT_EQ(G::roundDurations(*logits), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(G::roundDurations(*A::makeFloat32(Floats{}, {1, 0, 3})).empty());

    try {
        G::roundDurations(*A::makeFloat32(Floats{1, 2}, {1, 2}));
        FAIL();
    } catch (const StyleTTS2Error& e) {
        EXPECT_STREQ(e.what(), "StyleTTS2 duration_logits tensor shape mismatch: expected [1, T, C], got [1, 2]");
    }
    // The shape is valid here and the value is not, so the error is inferenceFailed. A NaN cannot
    // be turned into a frame count.
    const auto nan = A::makeFloat32(Floats{std::nanf("")}, {1, 1, 1});
    EXPECT_EQ(styletts2test::errorCaseOf([&] { G::roundDurations(*nan); }), StyleTTS2Error::Case::inferenceFailed);
}

TEST(StyleTTS2SignalTest, AlignmentAndProducts) {
    const auto alignment = G::buildAlignmentMatrix(std::vector<int>{2, 1});
    EXPECT_EQ(alignment.totalFrames, 3);
    // One row per token, one column per frame: token 0 covers frames 0 and 1, token 1 covers frame
    // 2. Multiplying by it repeats each token's column for its duration.
    EXPECT_EQ(alignment.matrix, (Floats{1, 1, 0, 0, 0, 1}));
    // Two channels of two tokens expand to three frames.
    EXPECT_EQ(G::matmulAligned(Floats{1, 2, 3, 4}, 2, 2, alignment.matrix, 3), (Floats{1, 1, 2, 3, 3, 4}));
    EXPECT_EQ(G::transposeLast2D(Floats{1, 2, 3, 4, 5, 6}, 2, 3), (Floats{1, 4, 2, 5, 3, 6}));
    // Each row moves right by one frame, repeating its first value and dropping its last: 1, 2, 3
    // becomes 1, 1, 2.
    EXPECT_EQ(G::hifiganShift(Floats{1, 2, 3, 4, 5, 6}, 2, 3), (Floats{1, 1, 2, 4, 4, 5}));
    EXPECT_TRUE(G::hifiganShift(Floats{}, 0, 0).empty());

    // Each call breaks one size rule, for instance three values for a 2 x 2 matrix, a negative
    // duration, or a style of 255 values in place of 256.
    const std::function<void()> broken[] = {
        [] { G::matmulAligned(Floats{1, 2, 3}, 2, 2, Floats{1, 0, 0, 1}, 2); },
        [] { G::matmulAligned(Floats{1, 2, 3, 4}, 2, 2, Floats{1, 0, 0}, 2); },
        [] { G::transposeLast2D(Floats{1, 2, 3}, 2, 2); },
        [] { G::hifiganShift(Floats{1, 2}, 1, 3); },
        [] { G::hifiganShift(Floats{}, 1, 0); },
        [] { G::buildAlignmentMatrix(std::vector<int>{1, -1}); },
        [] { G::blendStyle(Floats(255), Floats(256), 0, 0); },
        [] { A::makeFloat32(Floats{1, 2}, {1, 3}); },
    };
    for (const auto& call : broken) EXPECT_EQ(styletts2test::errorCaseOf(call), StyleTTS2Error::Case::invalidTensorShape);
    // 1024 x F past the int32 range: the decoder could not take it.
    EXPECT_EQ(styletts2test::errorCaseOf([] { G::buildAlignmentMatrix(std::vector<int>{3'000'000}); }),
              StyleTTS2Error::Case::inferenceFailed);
}

TEST(StyleTTS2SignalTest, BlendsStyleHalves) {
    Floats predicted(256), reference(256);
    for (int i = 0; i < 256; ++i) {
        // The two ramps never share a value, so a swapped half or a mixed-up source would show at
        // once.
        predicted[i] = float(i);
        reference[i] = float(1000 + i);
    }
    const auto fromReference = G::blendStyle(predicted, reference, 0, 0);
    EXPECT_EQ(fromReference.ref128, Floats(reference.begin(), reference.begin() + 128));
    EXPECT_EQ(fromReference.s128, Floats(reference.begin() + 128, reference.end()));
    const auto fromSampler = G::blendStyle(predicted, reference, 1, 1);
    EXPECT_EQ(fromSampler.ref128, Floats(predicted.begin(), predicted.begin() + 128));
    EXPECT_EQ(fromSampler.s128, Floats(predicted.begin() + 128, predicted.end()));
    const auto mixed = G::blendStyle(predicted, reference, 0.25f, 0.5f);
    // The weight belongs to the prediction. Alpha 0.25 gives 0.25 · 0 + 0.75 · 1000 = 750 for the
    // first half, and beta 0.5 gives 0.5 · 128 + 0.5 · 1128 = 628 for the second.
    EXPECT_FLOAT_EQ(mixed.ref128[0], 750.0f);
    EXPECT_FLOAT_EQ(mixed.s128[0], 628.0f);
}

TEST(StyleTTS2SignalTest, MultiArrays) {
    const auto array = A::makeFloat32(Floats{1, 2, 3}, {1, 3});
    EXPECT_EQ(array->dataType(), platform::ml::DataType::float32);
    EXPECT_EQ(A::shape(*array), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(A::extractFloats(*array), (Floats{1, 2, 3}));
    const auto ints = A::makeInt32(std::vector<std::int32_t>{1, 2}, {2});
    EXPECT_EQ(A::extractFloats(*ints), (Floats{1, 2}));
    // 0.5 and -2 are exact in half precision, so the widened floats can be compared for equality.
    platform::ml::MultiArray halves({2}, platform::ml::DataType::float16);
    halves.setValue(0, 0.5);
    halves.setValue(1, -2);
    EXPECT_EQ(A::extractFloats(halves), (Floats{0.5f, -2}));
    // An empty shape is a scalar, which holds one value, not none.
    EXPECT_EQ(A::extractFloats(*A::makeFloat32(Floats{7}, {})), Floats{7});
}

}  // namespace
}  // namespace ombrisonic
