/*
 * Tests the folded generator, which cuts a long utterance into overlapping rows, runs them as one
 * batch and joins the results into audio. Geometry sets the number of rows, the core frames per
 * row and the halo on either side; the masks, the model inputs and the stitching all have to agree
 * on those three numbers. Most expected values are worked out in the tests, while packages and the
 * inverse STFT reference come from fixture files. The last group checks whether packages run well
 * enough on the Neural Engine, using an injected planner and a cache file in a scratch directory.
 */
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3FoldedGenerator.h"
#include "platform/concurrency/CancellationError.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <numbers>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using Fold = KokoroAneV3FoldedGenerator;
using Geometry = Fold::Geometry;

// The switch is on unless the value is a known word for off. Case and surrounding blanks don't
// matter, and an unknown word such as "disabled" leaves it on, as does an empty value.
TEST(KokoroAneV3FoldedGenerator, SwitchReadsTheEnvironment) {
    struct Case {
        std::optional<std::string> value;
        bool enabled;
    };
    for (const auto& c : {Case{std::nullopt, true}, Case{" \tOFF ", false}, Case{"0", false}, Case{"No", false},
                          Case{"false", false}, Case{"disabled", true}, Case{"", true}}) {
        std::map<std::string, std::string> table;
        // An unset variable is left out of the table, which keeps it apart from one set to an
        // empty string.
        if (c.value) table["OMBRISONIC_KOKORO_FOLDED_GENERATOR"] = *c.value;
        ScopedEnvironment env(table);
        EXPECT_EQ(Fold::isEnabled(), c.enabled) << c.value.value_or("(unset)");
    }
}

TEST(KokoroAneV3FoldedGenerator, FoldDirectoryByVariant) {
    using V = KokoroAneVariant::Case;
    const fs::path release = "/release";
    {
        // The inner block ends this empty environment before the override below is installed.
        ScopedEnvironment env({});
        for (const auto v : {V::english, V::spanish, V::french}) {
            EXPECT_EQ(Fold::resolveFoldDirectory(release, v, true), release / "fold");
        }
        EXPECT_EQ(Fold::resolveFoldDirectory(release, V::japanese, true), std::nullopt);
        EXPECT_EQ(Fold::resolveFoldDirectory(release, V::english, false), std::nullopt);
    }
    ScopedEnvironment env({{"OMBRISONIC_KOKORO_FOLD_DIR", "/elsewhere"}});
    // The override gives Japanese a fold directory it lacks by default. Mandarin still gets none,
    // and a false last argument wins over the override.
    EXPECT_EQ(Fold::resolveFoldDirectory(release, V::japanese, true), fs::path("/elsewhere"));
    EXPECT_EQ(Fold::resolveFoldDirectory(release, V::mandarin, true), std::nullopt);
    EXPECT_EQ(Fold::resolveFoldDirectory(release, V::english, false), std::nullopt);
}

TEST(KokoroAneV3FoldedGenerator, DiscoveryNeverFails) {
    tvtest::ScratchDir dir;
    // Only the first two names count. The others have a number that can't be parsed, a wrong
    // extension or a wrong prefix.
    for (const auto* name : {"KokoroGeneratorFold_120.onnx", "KokoroGeneratorFold_100.onnx",
                             "KokoroGeneratorFold_abc.onnx", "KokoroGeneratorFold_90.bin", "Other_80.onnx"}) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // discovery runs.
        std::ofstream(dir / name) << "x";
    }
    fs::create_directory(dir / "KokoroGeneratorFold_140.onnx");  // not a file
    // The buckets come back in ascending order although 120 was created first.
    EXPECT_EQ(Fold::discoverBuckets(dir.path()), (std::vector<std::int64_t>{100, 120}));
    EXPECT_TRUE(Fold::discoverBuckets(dir / "missing").empty());
}

// A bucket of T frames stands for 2T input frames, split evenly into rows of at most 240. Bucket
// 140 has 280 frames and needs two rows of 140; bucket 360 has 720 and needs three of 240. Bucket
// 250 has 500, which needs three rows but doesn't divide by three, so it has no geometry.
TEST(KokoroAneV3FoldedGenerator, GeometryTable) {
    EXPECT_EQ(Fold::geometry(100), (Geometry{1, 200, 10}));
    EXPECT_EQ(Fold::geometry(120), (Geometry{1, 240, 10}));
    EXPECT_EQ(Fold::geometry(140), (Geometry{2, 140, 10}));
    EXPECT_EQ(Fold::geometry(240), (Geometry{2, 240, 10}));
    EXPECT_EQ(Fold::geometry(121), (Geometry{2, 121, 10}));
    EXPECT_EQ(Fold::geometry(360), (Geometry{3, 240, 10}));
    EXPECT_EQ(Fold::geometry(250), std::nullopt);
    EXPECT_EQ(Fold::geometry(0), std::nullopt);
}

TEST(KokoroAneV3FoldedGenerator, LoadsAndChecksPackages) {
    const auto folds = tvtest::fixturePath("tts/kokoro_v3/fold");
    const Fold generator(folds, {100, 140});
    EXPECT_EQ(generator.models().size(), 2u);
    EXPECT_EQ(generator.geometries().at(140), (Geometry{2, 140, 10}));
    EXPECT_EQ(generator.compiledURLs().at(100), folds / "KokoroGeneratorFold_100.onnx");
    // An empty bucket list is valid and loads nothing.
    EXPECT_TRUE(Fold(folds, {}).models().empty());
    try {
        Fold(tvtest::fixturePath("tts/kokoro_v3/badfold"), {120});
        FAIL();
    } catch (const KokoroAneV3Error& e) {
        // The width in the message is the core plus both halos: bucket 120 has one row of 240, so
        // 240 + 2 x 10 = 260.
        EXPECT_EQ(e, KokoroAneV3Error::invalidInput(
                         "KokoroGeneratorFold_120 input 'x_pre' does not match geometry [1, 512, 1, 260]"));
    }
    try {
        // Bucket 250 has no geometry, and the constructor reports that as a missing model.
        Fold(folds, {250});
        FAIL();
    } catch (const KokoroAneV3Error& e) {
        EXPECT_EQ(e, KokoroAneV3Error::missingModel("KokoroGeneratorFold_250"));
    }
}

TEST(KokoroAneV3FoldedGenerator, MasksOwnEveryPositionOnce) {
    // Stage 2 ownership passes from fold 0 to fold 1 at 60 x core: 14,400 for
    // bucket 240, 8,400 for bucket 140; the last fold owns the extra final frame.
    for (const std::int64_t core : {240, 140}) {
        // At this stage one input frame becomes 60. The two rows hold 2 x core input frames, hence
        // 120 x core + 1 valid positions, and each row is 60 x (core + 20) + 5 long with its
        // halos.
        const std::int64_t valid = 120 * core + 1, g = 5 + 60 * (core + 20);
        const auto m = Fold::foldMasks(60, 5, valid, 2, core, 10);
        std::vector<int> owners(static_cast<std::size_t>(valid), 0);
        for (std::int64_t i = 0; i < 2; ++i) {
            for (std::int64_t j = 0; j < g; ++j) {
                // Maps offset j in row i to its place in the utterance. Row 0 begins 600 positions
                // before the start, so its first 600 offsets are padding and must be marked
                // invalid.
                const std::int64_t pos = 60 * (i * core - 10) + j;
                ASSERT_EQ(m.validity[i * g + j], (pos >= 0 && pos < valid) ? 1.0f : 0.0f);
                if (m.ownership[i * g + j] == 1.0f) {
                    ++owners[pos];
                    EXPECT_EQ(i, pos < 60 * core ? 0 : 1) << pos;
                }
            }
        }
        // A position without an owner would leave a gap in the audio, and one with two owners
        // would be counted twice.
        EXPECT_TRUE(std::all_of(owners.begin(), owners.end(), [](int n) { return n == 1; })) << core;
        // Fold 1 starts owning at its own offset 600 (its halo at stage 2).
        EXPECT_EQ(m.ownership[g + 599], 0.0f);
        EXPECT_EQ(m.ownership[g + 600], 1.0f);
    }
    // One row: every valid position is owned.
    const auto single = Fold::foldMasks(10, 0, 20 * 120, 1, 240, 10);
    EXPECT_EQ(single.ownership, single.validity);
}

TEST(KokoroAneV3FoldedGenerator, InputsOfTwoRows) {
    const std::int64_t t = 140;  // geometry rows 2, core 140
    std::vector<float> x(512 * 2 * t);
    for (std::int64_t c = 0; c < 512; ++c) {
        // Each value encodes its own frame number, and channel 1 adds a half, so a wrong offset or
        // a mixed-up channel shows in the value read back.
        for (std::int64_t f = 0; f < 2 * t; ++f) x[c * 2 * t + f] = float(f % 1000) + (c == 1 ? 0.5f : 0.0f);
    }
    const auto features = KokoroAneArrays::float32({1, 512, 2 * t}, x);
    // The harmonic input has 60 frames for each of the 2T input frames, plus a final one.
    const std::int64_t h = 120 * t + 1;
    std::vector<float> har(22 * h);
    for (std::int64_t i = 0; i < 22 * h; ++i) har[i] = float((i % h) % 2000);
    const auto inputs = Fold::makeInputs(*features, har, std::vector<float>(128, 0.25f), t, 2, 140, 10);
    const auto xPre = inputs.at("x_pre").multiArrayValue();
    // Two rows of 140 core frames with a halo of 10 on each side: 160 frames wide.
    ASSERT_EQ(xPre->shape(), (std::vector<std::int64_t>{2, 512, 1, 160}));
    // Fold 0 starts 10 frames before the utterance; fold 1 runs 10 past it.
    for (std::int64_t j = 0; j < 10; ++j) {
        EXPECT_EQ(xPre->value({0, 0, 0, j}), 0);
        EXPECT_EQ(xPre->value({1, 0, 0, 150 + j}), 0);
    }
    EXPECT_EQ(xPre->value({0, 0, 0, 10}), 0);
    // Row 1 begins at frame 140 - 10 = 130, and channel 1 adds 0.5.
    EXPECT_EQ(xPre->value({1, 1, 0, 0}), 130.5);
    const auto s2d = inputs.at("har_s2d").multiArrayValue();
    // The 22 channels times a block of 6 give 132. Each row has 60 x 160 + 5 = 9605 harmonic
    // frames, and 1603 blocks of 6 cover them along with the padding at both ends.
    EXPECT_EQ(s2d->shape(), (std::vector<std::int64_t>{2, 132, 1, 1603}));
    const auto harIn = inputs.at("har").multiArrayValue();
    // Space to depth: (i, 6k + p, 0, j) = har (i, k, 0, 6j + p - 3).
    EXPECT_EQ(s2d->value({1, 6 * 2 + 4, 0, 7}), harIn->value({1, 2, 0, 6 * 7 + 4 - 3}));
    // Block 0 starts three frames before the row, so its first entry is padding.
    EXPECT_EQ(s2d->value({0, 0, 0, 0}), 0);
    EXPECT_EQ(inputs.at("sm2").multiArrayValue()->shape(), (std::vector<std::int64_t>{2, 1, 1, 9605}));

    // 2T one past what the folds hold, and a short har, are refused.
    try {
        // Features and harmonics agree with each other for 141 frames, so the refusal comes only
        // from the rows, which hold 2 x 140 = 280 input frames and not 282.
        Fold::makeInputs(*KokoroAneArrays::float32({1, 512, 2 * t + 2}, std::vector<float>(512 * (2 * t + 2))),
                         std::vector<float>(22 * (h + 120)), std::vector<float>(128), t + 1, 2, 140, 10);
        FAIL();
    } catch (const KokoroAneV3Error& e) {
        EXPECT_EQ(e.message(), "Folded generator holds 280 x_pre frames; got 282 with features [1, 512, 282], har " +
                                   std::to_string(22 * (h + 120)) + ", style 128");
    }
    // One missing value is enough to be refused; the input is not padded.
    har.pop_back();
    EXPECT_THROW(Fold::makeInputs(*features, har, std::vector<float>(128), t, 2, 140, 10), KokoroAneV3Error);
}

TEST(KokoroAneV3FoldedGenerator, StitchTakesEachFoldsOwnFrames) {
    // Bucket 240: logits whose log-magnitude rows hold the fold index and frame.
    const std::int64_t t = 240, rows = 2, l = 60 * 260 + 5, h = 120 * t + 1;
    // The 22 channels are 11 log-magnitudes followed by 11 phases. A log-magnitude of -30 is about
    // 1e-13, which is silent for this test.
    std::vector<float> logits(rows * 22 * l, -30.0f);
    // Offset 600 is the first position past the halo. In row 0 that is frame 0; row 1 begins at 60
    // x 230 = 13,800, so there it is frame 14,400.
    for (std::int64_t i = 0; i < rows; ++i) logits[(i * 22 + 0) * l + 600] = 0.0f;  // bin 0 at fold offset 600
    const auto audio = Fold::stitch(logits, t, rows, 240, 10);
    // The joined spectrum has 120 x 240 + 1 = 28,801 frames, and 5 x 28,801 - 5 = 144,000 samples.
    EXPECT_EQ(audio.size(), 144000u);
    // Fold 0 contributes frame 0, fold 1 frame 14,400: each a window at 5 x frame - 10.
    const auto spectrumImpulse = [&](std::int64_t frame, std::int64_t n) { return audio[5 * frame + n - 10]; };
    // Sample 10 is the middle of the 20-sample window, where it peaks. Frame 7000 lies well inside
    // row 0 and must stay silent.
    EXPECT_GT(spectrumImpulse(14400, 10), 0.01f);
    EXPECT_NEAR(spectrumImpulse(7000, 10), 0.0f, 1e-6);
    (void)h;
}

TEST(KokoroAneV3FoldedGenerator, InverseStftMatchesTheReference) {
    std::ifstream in(tvtest::fixturePath("tts/kokoro_v3/reference.json"));
    const auto ref = nlohmann::json::parse(in);
    const auto a = ref.at("spectrum_frames").get<std::int64_t>();
    const auto audio = Fold::inverseSTFT(ref.at("spectrum").get<std::vector<float>>(), a);
    const auto want = ref.at("istft").get<std::vector<float>>();
    // With a hop of 5 and a window of 20, a frames span 5 x (a - 1) + 20 samples. Trimming 10 at
    // each end leaves 5a - 5.
    ASSERT_EQ(audio.size(), static_cast<std::size_t>(5 * a - 5));
    for (std::size_t i = 0; i < audio.size(); ++i) ASSERT_NEAR(audio[i], want[i], 1e-4) << i;
}

TEST(KokoroAneV3FoldedGenerator, InverseStftEdgeCases) {
    const std::int64_t a = 9;
    // Zero log-magnitudes and phases: unit impulses at sample 0, where the window is 0.
    for (const float v : Fold::inverseSTFT(std::vector<float>(22 * a, 0.0f), a)) EXPECT_NEAR(v, 0.0f, 1e-6);
    // Only bin 0 of frame 4 with magnitude 1.5: 0.05 w[n] at n + 5 x 4 - 10.
    std::vector<float> spec(22 * a, 0.0f);
    // Minus infinity becomes a magnitude of exactly zero, so no other bin adds to the output.
    std::fill_n(spec.begin(), 11 * a, -INFINITY);
    spec[0 * a + 4] = std::log(1.5f);
    const auto audio = Fold::inverseSTFT(spec, a);
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(audio.size()); ++i) {
        // Output sample i is sample i + 10 before trimming, and frame 4 starts at 4 x 5 = 20.
        const std::int64_t n = i + 10 - 20;
        // A periodic Hann window: the divisor is 20, not 19.
        const double w = (n >= 0 && n < 20) ? 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / 20) : 0.0;
        // The factor follows from 1.5 / 20 = 0.075, divided by 1.5, the sum of the squared windows
        // that overlap at a hop of 5.
        EXPECT_NEAR(audio[i], 0.05 * w, 1e-6) << i;
    }
}

TEST(KokoroAneV3FoldedGenerator, PredictChecksTheLogits) {
    const Fold generator(tvtest::fixturePath("tts/kokoro_v3/fold"), {100});
    const auto features = KokoroAneArrays::float32({1, 512, 200}, std::vector<float>(512 * 200, 0.0f));
    // Bucket 100 needs 120 x 100 + 1 = 12,001 harmonic frames in each of 22 channels.
    std::vector<float> har(22 * 12001);
    for (std::size_t i = 0; i < har.size(); ++i) har[i] = float(i % 7) * 0.25f;
    const auto inputs = Fold::makeInputs(*features, har, std::vector<float>(128), 100, 1, 200, 10);
    const auto logits = generator.predict(100, inputs);
    // The fixture returns its "har" input.
    EXPECT_EQ(logits, KokoroAneArrays::floats(*inputs.at("har").multiArrayValue()));
    // Bucket 140 was not loaded in this test, so asking for it is an error even though the fixture
    // folder has that package.
    EXPECT_THROW(generator.predict(140, inputs), KokoroAneV3Error);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(generator.predict(100, inputs, stop.get_token()), platform::CancellationError);
}

// --- placement ---

struct PlacementFixture : ::testing::Test {
    tvtest::ScratchDir dir;
    std::map<std::string, Fold::Placement> plans;
    std::vector<std::string> measured;
    // The planner takes three functions: one that measures a package and two that name the system
    // and the hardware. This one records each measurement, so tests can tell a fresh plan from a
    // remembered one, and throws for a package without a plan.
    Fold::PlacementPlanner planner{
        [this](const fs::path& url, platform::ml::ComputeUnits, std::stop_token) {
            measured.push_back(url.filename().string());
            const auto it = plans.find(url.filename().string());
            if (it == plans.end()) throw std::runtime_error("no plan");
            return it->second;
        },
        [] { return std::string("test-os 1"); }, [] { return std::string("test-hw"); }};

    // The size is adjustable because it is part of the key under which a result is remembered.
    // Calling this again for the same bucket overwrites the package.
    fs::path package(std::int64_t frames, std::size_t bytes = 100) {
        const auto path = dir / ("KokoroGeneratorFold_" + std::to_string(frames) + ".onnx");
        std::ofstream(path) << std::string(bytes, 'x');
        return path;
    }
    // Returns the refusal text or "accepted". The cache file goes into the scratch directory, so
    // results carry over between calls in one test.
    std::string refusal(const std::map<std::int64_t, fs::path>& urls) {
        try {
            Fold::checkPlacement(urls, dir.path(), &planner);
        } catch (const Fold::PlacementRefusal& r) {
            return r.what();
        }
        return "accepted";
    }
};

TEST_F(PlacementFixture, ThresholdAndRefusalText) {
    const auto url = package(140);
    struct Case {
        Fold::Placement placement;
        std::string outcome;
    };
    // The first number counts Neural Engine operations and the third CPU ones. The fifth is left
    // out of the total: 900 with 100 of those is still 100%. Exactly 95% passes, and an empty
    // total is refused as 0.0%.
    for (const auto& c :
         {Case{{950, 0, 50, 0, 0}, "accepted"}, Case{{900, 0, 0, 0, 100}, "accepted"},
          Case{{949, 0, 51, 0, 0},
               "KokoroGeneratorFold_140 places 94.9% of its ops on the Neural Engine (51 CPU, 0 GPU of 1000), below 95%"},
          Case{{0, 0, 0, 0, 7},
               "KokoroGeneratorFold_140 places 0.0% of its ops on the Neural Engine (0 CPU, 0 GPU of 0), below 95%"}}) {
        // The package is the same in each round, so without this the first result would be
        // remembered and the new plan never read.
        fs::remove(dir / "placement-cache.json");
        plans["KokoroGeneratorFold_140.onnx"] = c.placement;
        EXPECT_EQ(refusal({{140, url}}), c.outcome);
    }
}

TEST_F(PlacementFixture, RememberedUntilThePackageChanges) {
    const auto a = package(100), b = package(140);
    plans["KokoroGeneratorFold_100.onnx"] = {1000, 0, 0, 0, 0};
    plans["KokoroGeneratorFold_140.onnx"] = {10, 0, 990, 0, 0};
    EXPECT_NE(refusal({{100, a}, {140, b}}), "accepted");
    // Both packages are measured, and both results are stored although the check as a whole
    // refuses.
    EXPECT_EQ(measured.size(), 2u);
    // The refusal was remembered too: no new plan.
    measured.clear();
    EXPECT_NE(refusal({{100, a}, {140, b}}), "accepted");
    EXPECT_TRUE(measured.empty());
    // A check using only remembered records leaves the file alone.
    const auto before = fs::last_write_time(dir / "placement-cache.json");
    EXPECT_EQ(refusal({{100, a}}), "accepted");
    EXPECT_EQ(fs::last_write_time(dir / "placement-cache.json"), before);
    // A changed size is measured again; the other record survives the rewrite.
    package(140, 200);
    // The new plan is read only because the size has changed; the old refusal would otherwise
    // still hold.
    plans["KokoroGeneratorFold_140.onnx"] = {1000, 0, 0, 0, 0};
    EXPECT_EQ(refusal({{140, b}}), "accepted");
    // The list was cleared before the repeated check, so it also shows that the checks in between
    // measured nothing.
    EXPECT_EQ(measured, (std::vector<std::string>{"KokoroGeneratorFold_140.onnx"}));
    std::ifstream in(dir / "placement-cache.json");
    const auto json = nlohmann::json::parse(in);
    EXPECT_TRUE(json.contains("KokoroGeneratorFold_100"));
    EXPECT_EQ(json["KokoroGeneratorFold_140"]["key"]["bytes"], 200);
    EXPECT_EQ(json["KokoroGeneratorFold_140"]["key"]["hardware"], "test-hw");
}

TEST_F(PlacementFixture, NoPlanIsARefusalAndNoPlannerAcceptsAll) {
    const auto url = package(100);
    // The planner's own error text appears in parentheses. The same package is accepted when no
    // planner is given.
    EXPECT_EQ(refusal({{100, url}}), "KokoroGeneratorFold_100 has no compute plan (no plan)");
    EXPECT_NO_THROW(Fold::checkPlacement({{100, url}}, dir.path(), nullptr));
    EXPECT_EQ(refusal({}), "accepted");
}

TEST_F(PlacementFixture, LogLinesOnlyForOne) {
    const auto url = package(100);
    plans["KokoroGeneratorFold_100.onnx"] = {1000, 0, 0, 0, 0};
    // Only "1" turns the log on. It comes last, when the result is already remembered, so the line
    // is written for remembered results as well as for new ones.
    for (const auto& [value, lines] : std::vector<std::pair<std::string, std::size_t>>{{"true", 0}, {"yes", 0}, {"1", 1}}) {
        dltest::LogCapture log;
        ScopedEnvironment env({{"OMBRISONIC_KOKORO_FOLD_PLACEMENT_LOG", value}});
        refusal({{100, url}});
        EXPECT_EQ(log.countStartingWith("KokoroGeneratorFold_100 placement: 1000 Neural Engine, 0 GPU"), lines) << value;
    }
}

}  // namespace
}  // namespace ombrisonic
