/*
 * Runs the whole v3 pipeline on small test models whose outputs carry markers, so a test can tell
 * from the numbers which model ran. A request goes through encode, which picks an Albert bucket
 * and turns tokens into frames, and then through decode, which takes the folded route, the source
 * generator route or the base chain. The keys of stageMilliseconds show the stages that ran. Many
 * tests change the release directory before they build the pipeline, because the buckets are found
 * at construction. Failures of the folded route are checked through the audio, the log and the
 * buckets left afterwards.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3ModelLoader.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"
#include "platform/concurrency/CancellationError.h"

#include "KokoroV3TestRelease.h"
#include "LogCapture.h"

#include <cblas.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using kokorov3test::TestRelease;
using kokorov3test::testStyle;
using Keys = std::set<std::string>;
using Buckets = std::vector<std::int64_t>;

std::vector<std::int32_t> repeated(std::int32_t id, std::size_t count) { return std::vector<std::int32_t>(count, id); }

// Keeps the stage names and drops the times, which differ from run to run. Comparing the whole set
// also catches a stage that should not have run.
std::set<std::string> keysOf(const KokoroAneV3Pipeline::Milliseconds& m) {
    std::set<std::string> keys;
    for (const auto& [k, v] : m) keys.insert(k);
    return keys;
}

// Compares the whole error, including its text, and not just its type. An exception of another
// type is not caught here and fails the calling test.
void expectV3Error(const std::function<void()>& call, const KokoroAneV3Error& want) {
    try {
        call();
        ADD_FAILURE() << "no error, expected " << want.what();
    } catch (const KokoroAneV3Error& e) {
        EXPECT_EQ(e, want) << e.what();
    }
}

nlohmann::json pipelineReference() {
    std::ifstream in(tvtest::fixturePath("tts/kokoro_v3/reference.json"));
    return nlohmann::json::parse(in);
}

// --- construction ---

TEST(KokoroAneV3Pipeline, FoldedRouteKeepsBucketsWithFoldPackages) {
    TestRelease release;
    const auto p = release.pipeline();
    EXPECT_EQ(p->albertBuckets(), (Buckets{16, 32, 64}));
    // A bucket needs both a decoder and a fold package to be a candidate. Decoder bucket 120 has
    // no fold package here, so it is left out, while the static route below lists it.
    EXPECT_EQ(p->bucketCandidates(), (Buckets{100, 140}));
    EXPECT_EQ(p->foldDirectory(), release.fold());
    EXPECT_TRUE(p->hasNativeSource());
    EXPECT_EQ(p->modelKeys(), (Keys{"Albert_16", "Albert_32", "Albert_64", "Noise", "PostAlbert", "Prosody", "Tail",
                                    "Vocoder"}));
    EXPECT_EQ(p->availableFoldBuckets(), (Buckets{100, 140}));
}

TEST(KokoroAneV3Pipeline, StaticRouteUsesEveryDecoderBucket) {
    TestRelease release;
    const auto p = release.pipeline(KokoroAneComputeUnits::aneTailGpu());
    EXPECT_EQ(p->bucketCandidates(), (Buckets{100, 120, 140}));
    EXPECT_EQ(p->foldDirectory(), std::nullopt);
    EXPECT_TRUE(p->modelKeys().contains("SourceGenerator"));
    EXPECT_TRUE(p->usesFoldedGenerator() == false);
}

TEST(KokoroAneV3Pipeline, ConstructionEdgeCases) {
    {
        TestRelease release;
        const auto p = release.pipeline(KokoroAneComputeUnits::cpuOnly(), false);
        EXPECT_TRUE(p->bucketCandidates().empty());
        EXPECT_FALSE(p->hasNativeSource());
        EXPECT_EQ(p->foldDirectory(), std::nullopt);
    }
    {
        // Fold packages without matching decoder buckets: no candidates, no fold directory.
        TestRelease release;
        fs::remove_all(release.fold());
        fs::create_directory(release.fold());
        // The number comes from the file name: this package is offered as bucket 800, which
        // matches none of the decoder buckets 100, 120 and 140.
        fs::copy_file(tvtest::fixturePath("tts/kokoro_v3/badfold/KokoroGeneratorFold_120.onnx"),
                      release.fold() / "KokoroGeneratorFold_800.onnx");
        const auto p = release.pipeline();
        EXPECT_TRUE(p->bucketCandidates().empty());
        EXPECT_EQ(p->foldDirectory(), std::nullopt);
    }
    {
        TestRelease release;
        // All three Albert buckets have to go, as the error is about having no static bucket at
        // all.
        for (const auto* b : {"16", "32", "64"}) fs::remove(release.fast() / (std::string("KokoroAlbert_") + b + ".onnx"));
        expectV3Error([&] { release.pipeline(); }, KokoroAneV3Error::missingModel("Static buckets"));
    }
    {
        TestRelease release;
        fs::remove_all(release.decoder());
        // The directory is put back empty because this case is about a folder without buckets. A
        // missing folder makes discoverBuckets throw a filesystem_error instead.
        fs::create_directory(release.decoder());
        expectV3Error([&] { release.pipeline(KokoroAneComputeUnits::aneTailGpu()); },
                      KokoroAneV3Error::missingModel("Static buckets"));
    }
    {
        TestRelease release;
        fs::remove(release.base() / "KokoroProsody_v2.onnx");
        expectV3Error([&] { release.pipeline(); }, KokoroAneV3Error::missingModel("KokoroProsody_v2"));
    }
}

// --- encode ---

TEST(KokoroAneV3Pipeline, EncodeValidatesItsInputs) {
    TestRelease release;
    const auto p = release.pipeline();
    const auto style = testStyle();
    // The largest Albert bucket takes 64 tokens. Without the base Albert, the 512-token call below
    // would fail with a missing model, although its length is valid.
    p->setBaseAlbert(
        loadOrCompileCoreMLModel(release.base(), "KokoroAlbert", platform::ml::ComputeUnits::cpuOnly, true).model);
    EXPECT_NO_THROW(p->encode({20, 20}, style, {}, 1.0f));
    EXPECT_NO_THROW(p->encode(repeated(0, 512), style, {}, 1.0f));
    const KokoroAneV3Error bad = KokoroAneV3Error::invalidInput(
        "Expected 2...512 valid tokens, finite 256-value style and positive speed");
    auto nanStyle = style;
    // One bad value among the 256 must be enough for a refusal.
    nanStyle[3] = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<std::int32_t> ids;
        std::vector<float> style;
        float speed;
    };
    // The lengths 1 and 513 lie just outside 2...512, and the ids -1 and 178 just outside the
    // valid ids. The last two speeds are positive and finite as float, but in float16 1e-8 rounds
    // to 0 and 70000 overflows to infinity.
    for (const auto& c : {Case{{20}, style, 1}, Case{repeated(0, 513), style, 1}, Case{{20, 178}, style, 1},
                          Case{{20, -1}, style, 1}, Case{{20, 20}, std::vector<float>(255), 1},
                          Case{{20, 20}, nanStyle, 1}, Case{{20, 20}, style, 0}, Case{{20, 20}, style, -1},
                          Case{{20, 20}, style, std::numeric_limits<float>::quiet_NaN()},
                          Case{{20, 20}, style, 1e-8f}, Case{{20, 20}, style, 70000}}) {
        expectV3Error([&] { p->encode(c.ids, c.style, {}, c.speed); }, bad);
    }
}

TEST(KokoroAneV3Pipeline, EncodePicksTheAlbertBucket) {
    TestRelease release;
    const auto p = release.pipeline();
    const auto style = testStyle();
    // The N curve carries the Albert marker: the bucket size, or 1000 for the base Albert.
    struct Case {
        std::size_t ids;
        float marker;
        std::string key;
    };
    // The smallest bucket that holds the tokens wins: 20 tokens skip 16 and take 32. A length
    // equal to the bucket size still fits, so 64 tokens take 64.
    for (const auto& c : {Case{20, 32, "Albert_32"}, Case{64, 64, "Albert_64"}, Case{2, 16, "Albert_16"}}) {
        const auto e = p->encode(repeated(20, c.ids), style, {}, 1.0f);
        EXPECT_EQ(e.noise.front(), c.marker) << c.ids;
        EXPECT_EQ(keysOf(e.stageMilliseconds), (Keys{c.key, "PostAlbert", "Alignment", "Prosody"}));
    }
    // 65 tokens are one more than the largest bucket holds, and no base Albert has been set yet.
    expectV3Error([&] { p->encode(repeated(20, 65), style, {}, 1.0f); }, KokoroAneV3Error::missingModel("Albert"));
    // The base Albert can be added to a pipeline that is already built, and the next encode uses
    // it. Its stage key is plain "Albert", without a bucket number.
    p->setBaseAlbert(
        loadOrCompileCoreMLModel(release.base(), "KokoroAlbert", platform::ml::ComputeUnits::cpuOnly, true).model);
    const auto e = p->encode(repeated(20, 65), style, {}, 1.0f);
    EXPECT_EQ(e.noise.front(), 1000);
    EXPECT_TRUE(e.stageMilliseconds.contains("Albert"));
}

TEST(KokoroAneV3Pipeline, EncodeCarriesTheAlignment) {
    TestRelease release;
    const auto p = release.pipeline();
    // Durations id / 10: 2 and 3 frames.
    const auto e = p->encode({20, 30}, testStyle(), {}, 1.0f);
    EXPECT_EQ(e.durations, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(e.acousticFrames, 5);
    EXPECT_EQ(e.asrChannels, 1);
    EXPECT_EQ(e.asr.size(), 5u);
    // F0 has two values per acoustic frame, so 5 frames give 10. The test model predicts 10 Hz per
    // id: id 20 fills 2 * 2 values with 200, and id 30 fills 2 * 3 values with 300.
    EXPECT_EQ(e.f0Shape, (std::vector<std::int64_t>{1, 10}));
    EXPECT_EQ(e.f0, (std::vector<float>{200, 200, 200, 200, 300, 300, 300, 300, 300, 300}));
    EXPECT_TRUE(e.silentFrames.empty());
}

TEST(KokoroAneV3Pipeline, PredictedDurationsRoundHalfAwayFromZero) {
    TestRelease release;
    const auto p = release.pipeline();
    // The predictions are 0.2, 1.5, 2.5, 3.5 and 0. Rounding half to even would turn 2.5 into 2,
    // and the expected 3 rules that out. The first and last show the minimum of one frame per
    // token.
    EXPECT_EQ(p->encode({2, 15, 25, 35, 0}, testStyle(), {}, 1.0f).durations,
              (std::vector<std::int32_t>{1, 2, 3, 4, 1}));
    // The prosody style's first value is added to every prediction.
    for (const float offset : {-0.5f, 2001.0f}) {
        // With id 0 the offset is the whole prediction. A negative one and one of 2001 for a
        // single token are both refused as invalid, which is a different error from exceeding the
        // frame cap.
        expectV3Error([&] { p->encode({0, 0}, testStyle(0.5f, offset), {}, 1.0f); },
                      KokoroAneV3Error::invalidInput("Invalid predicted durations"));
    }
    try {
        // Each token alone is acceptable here: 1000.5 rounds to 1001. Only the sum, 2002, goes
        // over the cap, and the error carries that sum.
        p->encode({0, 0}, testStyle(0.5f, 1000.5f), {}, 1.0f);
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_EQ(e.errorCase(), KokoroAneError::Case::acousticFramesExceedCap);
        EXPECT_EQ(e.count(), 2002);
    }
    // Two tokens of 1000 frames reach the cap of 2000 exactly, which is still allowed.
    EXPECT_EQ(p->encode({0, 0}, testStyle(0.5f, 1000.0f), {}, 1.0f).acousticFrames, 2000);
}

TEST(KokoroAneV3Pipeline, SuppliedDurationsSkipPauses) {
    TestRelease release;
    const auto p = release.pipeline();
    const std::vector<KokoroAnePauses::Span> pauses{{{1, 2}, 10, {0, 1}}};
    // Supplied durations replace the predicted ones, which would be 2, 3 and 4 for these ids. The
    // pause is passed in as well but must change neither the durations nor the silent frames.
    const auto e = p->runEncodeStages({20, 30, 40}, testStyle(), std::vector<std::int32_t>{4, 4, 4}, pauses, 1.0f, {});
    EXPECT_EQ(e.durations, (std::vector<std::int32_t>{4, 4, 4}));
    EXPECT_TRUE(e.silentFrames.empty());
}

// --- decode routes ---

void expectNearReference(const std::vector<float>& audio, const std::vector<float>& want, std::size_t stride) {
    // The reference may hold only every stride-th sample, so the length is divided rounding up: 11
    // samples at stride 5 give (11 + 4) / 5 = 3 values, at 0, 5 and 10. The check also keeps the
    // loop inside audio. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ((audio.size() + stride - 1) / stride, want.size());
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(audio[i * stride], want[i], 1e-3) << i * stride;
}

TEST(KokoroAneV3Pipeline, FoldedRouteMatchesTheReference) {
    TestRelease release;
    const auto p = release.pipeline();
    const auto ref = pipelineReference();
    // 10 frames: bucket 100, one row.
    const auto one = p->decode(p->encode({50, 50}, testStyle(), {}, 1.0f));
    EXPECT_TRUE(one.usedFastVocoder);
    // No precision is reported because the base vocoder, the model that has a float16 and a
    // float32 form, does not run on this route.
    EXPECT_EQ(one.vocoderPrecision, std::nullopt);
    expectNearReference(one.samples, ref.at("folded_100").get<std::vector<float>>(), 1);
    // The exact key set shows that none of the base chain's Noise, Vocoder and Tail stages ran.
    // BucketLoad is there because this is the first request for bucket 100.
    EXPECT_EQ(keysOf(one.stageMilliseconds),
              (Keys{"Albert_16", "PostAlbert", "Alignment", "Prosody", "BucketLoad", "Decoder_100", "NativeSource",
                    "FoldedInputs", "FoldedGenerator", "FoldedTail"}));
    // 119 frames: bucket 140, two rows.
    const auto two = p->decode(p->encode(repeated(170, 7), testStyle(), {}, 1.0f));
    EXPECT_TRUE(two.usedFastVocoder);
    expectNearReference(two.samples, ref.at("folded_140_every_5th").get<std::vector<float>>(), 5);
    // A loaded bucket adds no load time.
    EXPECT_FALSE(p->decode(p->encode({50, 50}, testStyle(), {}, 1.0f)).stageMilliseconds.contains("BucketLoad"));
}

// A constant F0 leaves the waveform's edges constant: most of their bins hold no energy, and
// the folded audio there follows those bins' phases. They must not change with the number of
// threads the BLAS library runs (the core count).
TEST(KokoroAneV3Pipeline, FoldedRouteIsTheSameForEveryBlasThreadCount) {
    // The BLAS thread count belongs to the whole process, so a changed value would reach later
    // tests. The destructor puts it back even when a failed check ends the test early.
    struct BlasThreads {
        int saved = openblas_get_num_threads();
        ~BlasThreads() { openblas_set_num_threads(saved); }
    } restore;
    TestRelease release;
    const auto p = release.pipeline();
    const auto want = pipelineReference().at("folded_100").get<std::vector<float>>();
    // Encoding once keeps the input the same for every thread count, so a difference can only come
    // from decode.
    const auto encoded = p->encode({50, 50}, testStyle(), {}, 1.0f);
    for (const int threads : {1, 2, 3, 4}) {
        SCOPED_TRACE(threads);
        openblas_set_num_threads(threads);
        expectNearReference(p->decode(encoded).samples, want, 1);
    }
}

// Base-chain audio: each frame starts with (id, vocoder tag, timbre marker).
void expectBaseChain(const KokoroAneV3Pipeline::Decoded& d, const std::vector<float>& framesIds, float tag) {
    EXPECT_FALSE(d.usedFastVocoder);
    // A base-chain frame is 600 samples long. The length has to be right before the loop indexes
    // into samples, hence ASSERT.
    ASSERT_EQ(d.samples.size(), 600 * framesIds.size());
    for (std::size_t f = 0; f < framesIds.size(); ++f) {
        // The id at the start of each frame also proves that the alignment put the right token
        // there. The tag is 1 for the float16 vocoder and 2 for the float32 one.
        EXPECT_EQ(d.samples[600 * f], framesIds[f]) << f;
        EXPECT_EQ(d.samples[600 * f + 1], tag);
        EXPECT_EQ(d.samples[600 * f + 2], 0.5f);
    }
}

TEST(KokoroAneV3Pipeline, BaseChainWithoutBuckets) {
    TestRelease release;
    const auto p = release.pipeline(KokoroAneComputeUnits::allAne(), false);
    const auto d = p->decode(p->encode({20, 30}, testStyle(), {}, 1.0f));
    expectBaseChain(d, {20, 20, 30, 30, 30}, 1);
    EXPECT_EQ(d.vocoderPrecision, KokoroAneVocoderPrecision(KokoroAneVocoderPrecision::Case::float16));
    // Without bucket candidates decode goes straight to the base chain and must not try to load
    // anything for the folded route.
    EXPECT_FALSE(d.stageMilliseconds.contains("BucketLoad"));
}

TEST(KokoroAneV3Pipeline, FramesAboveEveryBucketTakeTheBaseChain) {
    TestRelease release;
    const auto p = release.pipeline();
    // 9 * 17 = 153 frames, more than the largest candidate, 140.
    const auto d = p->decode(p->encode(repeated(170, 9), testStyle(), {}, 1.0f));  // 153 frames
    expectBaseChain(d, std::vector<float>(153, 170), 1);
}

TEST(KokoroAneV3Pipeline, FailNextPredictFallsBackOnceAndDisables) {
    dltest::LogCapture log;
    TestRelease release;
    const auto p = release.pipeline();
    p->failNextFoldedPredict();
    // The failure stays inside decode: the caller still gets complete audio, made by the base
    // chain in the same call.
    const auto d = p->decode(p->encode({50, 50}, testStyle(), {}, 1.0f));
    expectBaseChain(d, std::vector<float>(10, 50), 1);
    EXPECT_EQ(log.countStartingWith("ANE-v3 folded generator disabled: KokoroGeneratorFold_100 failed "
                                    "(missingOutput(\"failNextFoldedPredict\")); this and later requests"),
              1u);
    EXPECT_FALSE(p->usesFoldedGenerator());
    EXPECT_TRUE(p->availableFoldBuckets().empty());
    // The forced failure applied to one prediction only, yet this request takes the base chain
    // too, because the folded route stays off for the life of the pipeline. The log count of 1
    // shows that the switch-off is reported once.
    expectBaseChain(p->decode(p->encode({50, 50}, testStyle(), {}, 1.0f)), std::vector<float>(10, 50), 1);
    EXPECT_EQ(log.countStartingWith("ANE-v3 folded generator disabled"), 1u);
}

TEST(KokoroAneV3Pipeline, FailedBucketMovesToTheNext) {
    dltest::LogCapture log;
    TestRelease release;
    // Decoder bucket 120 already exists, so adding this package makes 120 a candidate. Its fault
    // is only found when the bucket is loaded for a request, not at construction.
    fs::copy_file(tvtest::fixturePath("tts/kokoro_v3/badfold/KokoroGeneratorFold_120.onnx"),
                  release.fold() / "KokoroGeneratorFold_120.onnx");
    const auto p = release.pipeline();
    EXPECT_EQ(p->bucketCandidates(), (Buckets{100, 120, 140}));
    // 110 frames fit bucket 120 first. When that fails to load, the same request moves on to 140
    // and still uses the folded route.
    const auto first = p->decode(p->encode(repeated(110, 10), testStyle(), {}, 1.0f));  // 110 frames
    EXPECT_TRUE(first.usedFastVocoder);
    EXPECT_TRUE(first.stageMilliseconds.contains("Decoder_140"));
    EXPECT_EQ(log.countStartingWith("ANE-v3 bucket 120 is unavailable (invalidInput(\"KokoroGeneratorFold_120 input"),
              1u);
    // Only the failed bucket is dropped. A failed prediction, in contrast, switches off every
    // bucket.
    EXPECT_EQ(p->availableFoldBuckets(), (Buckets{100, 140}));
    EXPECT_TRUE(p->decode(p->encode(repeated(110, 10), testStyle(), {}, 1.0f)).usedFastVocoder);
    // The second request did not try bucket 120 again, or there would be another log line.
    EXPECT_EQ(log.countStartingWith("ANE-v3 bucket"), 1u);
}

TEST(KokoroAneV3Pipeline, PlacementRefusalSwitchesTheFoldedPathOff) {
    dltest::LogCapture log;
    TestRelease release;
    auto planner = std::make_shared<KokoroAneV3FoldedGenerator::PlacementPlanner>();
    // The stub replaces the real measurement, so the result does not depend on the hardware the
    // test runs on. It has to be set before the pipeline is built with this planner.
    planner->measure = [](const fs::path&, platform::ml::ComputeUnits, std::stop_token) {
        return KokoroAneV3FoldedGenerator::Placement{10, 0, 90, 0, 0};
    };
    const auto p = release.pipeline(KokoroAneComputeUnits::allAne(), true,
                                    KokoroAneVocoderPrecision::Case::automatic, planner);
    const auto d = p->decode(p->encode({50, 50}, testStyle(), {}, 1.0f));
    expectBaseChain(d, std::vector<float>(10, 50), 1);
    EXPECT_EQ(log.countStartingWith("ANE-v3 folded generator disabled: KokoroGeneratorFold_100 failed "
                                    "(KokoroGeneratorFold_100 places 10.0% of its ops"),
              1u);
    // Bucket 140 goes as well: a refused placement turns the whole folded route off and does not
    // lead to a try with the next bucket.
    EXPECT_TRUE(p->availableFoldBuckets().empty());
    // The measured placement is written next to the fold packages, even when it led to a refusal.
    EXPECT_TRUE(fs::exists(release.fold() / "placement-cache.json"));
}

TEST(KokoroAneV3Pipeline, SourceGeneratorRouteScalesItsAudio) {
    TestRelease release;
    const auto p = release.pipeline(KokoroAneComputeUnits::aneTailGpu());
    const auto d = p->decode(p->encode({20, 30}, testStyle(), {}, 1.0f));
    EXPECT_TRUE(d.usedFastVocoder);
    EXPECT_TRUE(d.stageMilliseconds.contains("SourceGenerator"));
    ASSERT_EQ(d.samples.size(), 3000u);
    // Frame f starts with F0 (10 Hz per id) at x_pre frames 2f and 2f + 1, times 2/3.
    const float want[] = {200, 200, 300, 300, 300};
    for (std::size_t f = 0; f < 5; ++f) {
        // For frame 2 this is 300 * 0.6666667 = 200. The product is rounded, so these two samples
        // get a float tolerance, while the third is compared exactly.
        EXPECT_FLOAT_EQ(d.samples[600 * f], want[f] * 0.6666667f);
        EXPECT_FLOAT_EQ(d.samples[600 * f + 1], want[f] * 0.6666667f);
        EXPECT_EQ(d.samples[600 * f + 2], 0.0f);
    }
}

TEST(KokoroAneV3Pipeline, LongPassesUseTheFloat32VocoderOffTheGpu) {
    dltest::LogCapture log;
    TestRelease release;
    const auto p = release.pipeline(KokoroAneComputeUnits::allAne(), false);
    // Id 177 predicts 17.7 frames, which rounds to 18. The total of 639 is the longest pass that
    // still uses float16.
    std::vector<std::int32_t> ids639 = repeated(177, 35);  // 18 frames each: 630
    ids639.push_back(90);                                   // + 9
    const auto shortPass = p->decode(p->encode(ids639, testStyle(), {}, 1.0f));
    EXPECT_EQ(shortPass.acousticFrames, 639);
    EXPECT_EQ(shortPass.samples[1], 1.0f);
    EXPECT_EQ(shortPass.vocoderPrecision, KokoroAneVocoderPrecision(KokoroAneVocoderPrecision::Case::float16));
    auto ids640 = ids639;
    // Id 100 lasts 10 frames instead of 9, which brings the total to 640, where float32 begins.
    ids640.back() = 100;
    for (int pass = 0; pass < 2; ++pass) {
        const auto d = p->decode(p->encode(ids640, testStyle(), {}, 1.0f));
        EXPECT_EQ(d.acousticFrames, 640);
        EXPECT_EQ(d.samples[1], 2.0f);
        EXPECT_EQ(d.vocoderPrecision, KokoroAneVocoderPrecision(KokoroAneVocoderPrecision::Case::float32));
        // The float32 vocoder is loaded when the first long pass needs it and then kept, so only
        // pass 0 reports a load time.
        EXPECT_EQ(d.stageMilliseconds.contains("VocoderLoad"), pass == 0);
    }
    EXPECT_EQ(log.countStartingWith("Loaded KokoroVocoder_v2 (fp32) in "), 1u);
    // On the GPU, and when fixed at float16, long passes stay float16.
    const auto gpu = release.pipeline(KokoroAneComputeUnits::cpuAndGpu(), false);
    // Asking for the precision directly avoids decoding 2000 frames, a length far above the switch
    // at 640.
    EXPECT_EQ(gpu->effectiveVocoderPrecision(2000), KokoroAneVocoderPrecision(KokoroAneVocoderPrecision::Case::float16));
    const auto fixed16 = release.pipeline(KokoroAneComputeUnits::allAne(), false, KokoroAneVocoderPrecision::Case::float16);
    EXPECT_EQ(fixed16->effectiveVocoderPrecision(2000),
              KokoroAneVocoderPrecision(KokoroAneVocoderPrecision::Case::float16));
    // Fixed float32 loads the float32 package as "Vocoder" for every pass.
    const auto fixed32 = release.pipeline(KokoroAneComputeUnits::allAne(), false, KokoroAneVocoderPrecision::Case::float32);
    // Five frames would get float16 in the automatic mode. The tag 2 shows that the fixed setting
    // wins over the length.
    EXPECT_EQ(fixed32->decode(fixed32->encode({20, 30}, testStyle(), {}, 1.0f)).samples[1], 2.0f);
}

TEST(KokoroAneV3Pipeline, ShortAudioIsRefused) {
    TestRelease release;
    // The replacement Tail has to be in place before the pipeline is built. It returns too little
    // audio, and decode must refuse that instead of handing it on.
    fs::copy_file(tvtest::fixturePath("tts/kokoro_v3/badtail/KokoroTail_v2.onnx"), release.base() / "KokoroTail_v2.onnx",
                  fs::copy_options::overwrite_existing);
    const auto p = release.pipeline(KokoroAneComputeUnits::allAne(), false);
    expectV3Error([&] { p->decode(p->encode({20, 30}, testStyle(), {}, 1.0f)); },
                  KokoroAneV3Error::invalidInput("Invalid audio output"));
}

TEST(KokoroAneV3Pipeline, PrewarmRunsEveryBucketShape) {
    TestRelease release;
    const auto p = release.pipeline();
    // The style is checked before any model runs, by the same 256-value rule that encode applies.
    expectV3Error([&] { p->prewarm(std::vector<float>(255, 0.0f)); },
                  KokoroAneV3Error::invalidInput("Expected a finite 256-value style"));
    const auto totals = p->prewarm(testStyle());
    // Both lists must be covered completely although they differ in length: three Albert buckets
    // against two decoder buckets.
    for (const auto* key : {"Albert_16", "Albert_32", "Albert_64", "Decoder_100", "Decoder_140", "BucketLoad",
                            "FoldedGenerator"}) {
        EXPECT_TRUE(totals.contains(key)) << key;
    }
    // Everything is loaded: a request adds no load time.
    EXPECT_FALSE(p->decode(p->encode(repeated(170, 7), testStyle(), {}, 1.0f)).stageMilliseconds.contains("BucketLoad"));
}

TEST(KokoroAneV3Pipeline, CancelledDecodeStopsBeforeAPrediction) {
    TestRelease release;
    const auto p = release.pipeline();
    // Encoding comes before the stop request, so the cancellation can only come from decode.
    const auto encoded = p->encode({50, 50}, testStyle(), {}, 1.0f);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(p->decode(encoded, stop.get_token()), platform::CancellationError);
    // The bucket still loaded for later requests.
    EXPECT_TRUE(p->decode(encoded).usedFastVocoder);
}

}  // namespace
}  // namespace ombrisonic
