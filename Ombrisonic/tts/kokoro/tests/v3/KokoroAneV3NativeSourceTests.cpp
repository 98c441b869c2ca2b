/*
 * Tests the native source stage, which turns F0 frames into a waveform of 300 samples each and
 * then turns a waveform into harmonic features. The features are 22 rows, 11 magnitudes followed
 * by 11 phases, with a column every 5 samples and one more. Some tests compare against stored
 * reference data, and others against values worked out from the parameters. Parameters are checked
 * when the source is constructed, inputs when a method is called.
 */
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3NativeSource.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>

namespace ombrisonic {
namespace {

nlohmann::json nativeReference() {
    std::ifstream in(tvtest::fixturePath("tts/kokoro_v3/reference.json"));
    return nlohmann::json::parse(in);
}

KokoroAneV3NativeSource fixtureSource() {
    return KokoroAneV3NativeSource::load(tvtest::fixturePath("tts/kokoro_v3/fast/native-source.json"));
}

// Checks both the error case and the exact message. FAIL() needs a function that returns void, and
// it leaves only this helper, so the calling test goes on.
void expectInvalid(const std::function<void()>& call, const std::string& message) {
    try {
        call();
        FAIL() << "no error, expected " << message;
    } catch (const KokoroAneV3Error& e) {
        EXPECT_EQ(e.errorCase(), KokoroAneV3Error::Case::invalidInput);
        EXPECT_EQ(e.message(), message);
    }
}

TEST(KokoroAneV3Error, TextualFormIsCaseAndQuotedMessage) {
    // what() gives the case name and the quoted message, while message() gives the bare text that
    // the other tests compare.
    EXPECT_STREQ(KokoroAneV3Error::invalidInput("Invalid resize shape").what(), "invalidInput(\"Invalid resize shape\")");
    EXPECT_STREQ(KokoroAneV3Error::missingModel("Vocoder").what(), "missingModel(\"Vocoder\")");
}

TEST(KokoroAneV3NativeSource, MatchesTheFloat32Reference) {
    const auto source = fixtureSource();
    const auto ref = nativeReference();
    const auto f0 = ref.at("f0").get<std::vector<float>>();
    const auto wantWave = ref.at("waveform").get<std::vector<float>>();
    const auto wantFeatures = ref.at("features").get<std::vector<float>>();

    const auto wave = source.sourceWaveform(f0);
    ASSERT_EQ(wave.size(), wantWave.size());
    for (std::size_t i = 0; i < wave.size(); ++i) ASSERT_NEAR(wave[i], wantWave[i], 1e-4) << "sample " << i;

    // Uses the reference waveform and not the computed one, so an error in the first step can't
    // hide or cause one here.
    const auto features = source.harmonicFeatures(wantWave);
    ASSERT_EQ(features.size(), 22u * (wave.size() / 5 + 1));
    const std::size_t e = wave.size() / 5 + 1;
    for (std::size_t i = 0; i < features.size(); ++i) {
        // Phases of near-zero bins are ill-conditioned; compare them by the vector they describe.
        if (i >= 11 * e) continue;
        ASSERT_NEAR(features[i], wantFeatures[i], 1e-4) << "feature " << i;
    }
    for (std::size_t k = 0; k < 11; ++k) {
        for (std::size_t c = 0; c < e; ++c) {
            // Scaling by the magnitude makes phases of nearly silent bins irrelevant, and
            // comparing cosine and sine treats -pi and pi as the same angle.
            const float mag = wantFeatures[k * e + c];
            const float a = features[(11 + k) * e + c];
            const float b = wantFeatures[(11 + k) * e + c];
            ASSERT_NEAR(mag * std::cos(a), mag * std::cos(b), 1e-4);
            ASSERT_NEAR(mag * std::sin(a), mag * std::sin(b), 1e-4);
        }
    }
}

TEST(KokoroAneV3NativeSource, FrameCountLimits) {
    const auto source = fixtureSource();
    EXPECT_EQ(source.sourceWaveform({100.0f}).size(), 300u);
    // The longest input allowed: 4000 frames x 300 samples = 1,200,000.
    EXPECT_EQ(source.sourceWaveform(std::vector<float>(4000, 0.0f)).size(), 1'200'000u);
    const std::string message = "Expected 1...4000 finite F0 frames";
    expectInvalid([&] { source.sourceWaveform({}); }, message);
    expectInvalid([&] { source.sourceWaveform(std::vector<float>(4001, 0.0f)); }, message);
    expectInvalid([&] { source.sourceWaveform({100.0f, std::numeric_limits<float>::quiet_NaN()}); }, message);
    expectInvalid([&] { source.sourceWaveform({std::numeric_limits<float>::infinity()}); }, message);
}

TEST(KokoroAneV3NativeSource, UnvoicedIsTheConstantTerm) {
    const auto source = fixtureSource();
    const auto& p = source.parameters();
    const float sum = std::accumulate(p.linearWeights.begin(), p.linearWeights.end(), 0.0f);
    // Without a sinusoid each weight is multiplied by the same small constant, so the result
    // depends only on the bias and the sum of the weights.
    const float want = std::tanh(p.linearBias + 0.00033333335f * sum);
    // 10 Hz exactly is unvoiced, like 0.
    for (const float f : {0.0f, 10.0f}) {
        for (const float v : source.sourceWaveform({f, f})) ASSERT_NEAR(v, want, 1e-6);
    }
    // Just above 10 Hz a sinusoid appears.
    const auto voiced = source.sourceWaveform({10.0001f, 10.0001f});
    EXPECT_TRUE(std::any_of(voiced.begin(), voiced.end(), [&](float v) { return std::abs(v - want) > 1e-5; }));
}

TEST(KokoroAneV3NativeSource, SingleFrameUsesOnePhasePair) {
    auto p = fixtureSource().parameters();
    // Keeping only the first of nine weights, with no bias, leaves a single sinusoid that can be
    // worked out by hand.
    p.linearWeights = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    p.linearBias = 0;
    const KokoroAneV3NativeSource source(p);
    const auto wave = source.sourceWaveform({240.0f});
    // i0 = i1 = 0: the phase is the frame's end phase for every sample.
    const float phase = static_cast<float>(static_cast<double>(240.0f / 24000.0f)) * 6.283185f * 300.0f;
    const float want = std::tanh(std::sin(phase) * 0.1f + 0.003f * 0.01f);
    for (const float v : wave) ASSERT_NEAR(v, want, 1e-5);
}

TEST(KokoroAneV3NativeSource, FeatureFrameCounts) {
    const auto source = fixtureSource();
    struct Case {
        std::size_t samples;
        std::size_t frames;
    };
    // The count is samples / 5 + 1 in whole numbers: 4 samples give 1 column, 5 give 2 and 600
    // give 121.
    for (const auto c : {Case{1, 1}, Case{4, 1}, Case{5, 2}, Case{600, 121}, Case{1200, 241}}) {
        EXPECT_EQ(source.harmonicFeatures(std::vector<float>(c.samples, 0.25f)).size(), 22 * c.frames) << c.samples;
    }
    expectInvalid([&] { source.harmonicFeatures({}); }, "Expected finite nonempty waveform");
    expectInvalid([&] { source.harmonicFeatures({0.1f, std::numeric_limits<float>::infinity()}); },
                  "Expected finite nonempty waveform");
}

TEST(KokoroAneV3NativeSource, SilenceHasTheMagnitudeFloorAndEdgeBinsRealPhase) {
    const auto source = fixtureSource();
    const auto silent = source.harmonicFeatures(std::vector<float>(600, 0.0f));
    // The floor is added under the square root, so silence gives a magnitude of 1e-7 and never
    // zero.
    for (std::size_t i = 0; i < 11 * 121; ++i) ASSERT_FLOAT_EQ(silent[i], std::sqrt(1e-14f));
    const auto features = source.harmonicFeatures(source.sourceWaveform({150.0f, 90.0f}));
    const std::size_t e = 121;
    // Bins 0 and 10 are the lowest and highest of a 20-point transform of real samples. They have
    // no imaginary part, so their phase can only be 0 or pi, with either sign.
    for (const std::size_t bin : {0u, 10u}) {
        for (std::size_t c = 0; c < e; ++c) {
            const float phase = features[(11 + bin) * e + c];
            ASSERT_TRUE(phase == 0.0f || std::abs(std::abs(phase) - float(M_PI)) < 1e-6) << phase;
        }
    }
}

TEST(KokoroAneV3NativeSource, RefusesBadParameters) {
    const auto good = fixtureSource().parameters();
    // Each copy gets exactly one fault, so each check has to work on its own.
    auto tenWeights = good;
    tenWeights.linearWeights.push_back(0);
    auto shortBasis = good;
    shortBasis.realBasis.pop_back();
    auto nanBias = good;
    nanBias.linearBias = std::numeric_limits<float>::quiet_NaN();
    auto nanImag = good;
    nanImag.imagBasis[7] = std::numeric_limits<float>::quiet_NaN();
    for (const auto& p : {tenWeights, shortBasis, nanBias, nanImag}) {
        // The braces matter: with parentheses this statement would declare a new variable named p
        // and not use the parameters.
        expectInvalid([&] { KokoroAneV3NativeSource{p}; }, "Invalid native source parameters");
    }
}

TEST(KokoroAneV3NativeSource, MissingKeyIsTheJsonError) {
    tvtest::ScratchDir dir;
    // The weights and the bias are present but the basis keys are not. The JSON library's
    // exception comes through unchanged, not as a KokoroAneV3Error.
    std::ofstream(dir / "native-source.json") << R"({"linear_weights": [1,2,3,4,5,6,7,8,9], "linear_bias": 0})";
    EXPECT_THROW(KokoroAneV3NativeSource::load(dir / "native-source.json"), nlohmann::json::exception);
}

}  // namespace
}  // namespace ombrisonic
