/*
 * Checks how audio becomes speaker embeddings: input shapes are read from the models, silent
 * frames are flagged, features are recentred and spans are cut into windows whose embeddings are
 * averaged. Small fixture models make the result a simple function of the audio level, so the
 * expected numbers can be worked out by hand. The shape helpers, silence flags and cosine
 * similarity are also tested alone, without running a model.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/OfflineEmbeddingExtractor.h"

#include "TestSupport.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"
#include "platform/ml/Model.h"

#include <gtest/gtest.h>

using ombrisonic::OfflineDiarizerConfig;
using ombrisonic::OfflineEmbeddingExtractor;

namespace {

std::shared_ptr<platform::ml::Model> extractorFixture(const std::string& name) {
    return platform::ml::Model::load(tvtest::fixturePath("diarization/offline/" + name));
}

OfflineEmbeddingExtractor fixtureExtractor() {
    // Function-local statics load each model once, on the first call, and later extractors share
    // them. The extractor itself is new each time, so no test sees another's state.
    static const auto fbank = extractorFixture("FBank.onnx");
    static const auto embedding = extractorFixture("Embedding.onnx");
    return OfflineEmbeddingExtractor(fbank, embedding, nullptr, OfflineDiarizerConfig::defaultConfig());
}

// 30 s at 16 kHz: levels 0.1, 0.2 and 0.3 for ten seconds each. The fixture
// embeds a window of constant level a as 998 · a along the first axis.
ombrisonic::ArrayAudioSampleSource extractorRecording() {
    std::vector<float> samples(480000);
    // The integer division gives 0, 1 or 2 for the three blocks: sample 159999 still has level
    // 0.1, and sample 160000 is the first with 0.2.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.1F * static_cast<float>(i / 160000 + 1);
    return ombrisonic::ArrayAudioSampleSource(std::move(samples));
}

}  // namespace

TEST(OfflineEmbeddingExtractorTest, ShapesFromTheModels) {
    auto extractor = fixtureExtractor();
    EXPECT_EQ(extractor.fbankInputShape(), (std::vector<std::int64_t>{1, 1, 160000}));
    EXPECT_EQ(extractor.weightInputShape(), (std::vector<std::int64_t>{1, 589}));
    EXPECT_EQ(extractor.audioSampleCount(), 160000);
    EXPECT_EQ(extractor.weightFrameCount(), 589);
    EXPECT_EQ(extractor.modelBatchLimit(), 32);
    EXPECT_NO_THROW(extractor.warmUp());
}

TEST(OfflineEmbeddingExtractorTest, ModelsWithoutTheirFeaturesAreRefused) {
    const auto embedding = extractorFixture("Embedding.onnx");
    try {
        // The embedding model stands in the filter bank's place and has no input of the required
        // name, so the constructor refuses it before any audio is processed.
        OfflineEmbeddingExtractor(embedding, embedding, nullptr, OfflineDiarizerConfig::defaultConfig());
        FAIL();
    } catch (const ombrisonic::OfflineDiarizationError& error) {
        // detail() is the bare text, without the prefix that what() puts in front.
        EXPECT_EQ(error.detail(), "FBANK model is missing `audio` multiarray input; required for offline pipeline");
    }
}

TEST(OfflineEmbeddingExtractorTest, ShapeHelpers) {
    using E = OfflineEmbeddingExtractor;
    // Positive dimensions are kept, while -1 and 0 count as unknown and are taken from the
    // fallback at the same position, here 1 and 5.
    EXPECT_EQ(E::fillShape({1, -1, 0}, {1, 1, 5}), (std::vector<std::int64_t>{1, 1, 5}));
    // Where the fallback is shorter than the shape, its last value is repeated. An empty shape, as
    // in the next check, takes the fallback whole.
    EXPECT_EQ(E::fillShape({-1, -1, -1}, {2}), (std::vector<std::int64_t>{2, 2, 2}));
    EXPECT_EQ(E::fillShape({}, {3, 4}), (std::vector<std::int64_t>{3, 4}));
    platform::ml::FeatureDescription description;
    description.shape = {1, 400, -1};
    // The search runs from the back and skips unknown entries, so -1 is passed over and 400 is
    // found. If no entry is positive, the given default of 7 is returned.
    EXPECT_EQ(E::resolvedLastDimension(description, 7), 400);
    description.shape = {-1, 0};
    EXPECT_EQ(E::resolvedLastDimension(description, 7), 7);
    description.shape = {0};
    EXPECT_EQ(E::resolvedLastDimension(description, 7), 7);
    // With the shape emptied, the rank has to come from the constraint, whose two size ranges mean
    // two dimensions.
    description.shape = {};
    description.shapeConstraint.type = platform::ml::ShapeConstraint::Type::range;
    description.shapeConstraint.sizeRanges = {{1, 32}, {0, 5}};
    EXPECT_EQ(E::constraintRank(description), 2U);
    EXPECT_EQ(E::chooseInputShape(description, {1, 589}), (std::vector<std::int64_t>{1, 589}));
}

TEST(OfflineEmbeddingExtractorTest, SilentFrames) {
    std::vector<float> audio(1000, 0.0F);
    audio[500] = 1.0F;
    const auto flags = OfflineEmbeddingExtractor::silentFrameFlags(audio, 8);
    // The flags fit frames of 400 samples that start every 160 samples. Sample 500 lies in frames
    // 1 (160 to 559), 2 (320 to 719) and 3 (480 to 879), but not in frame 4, which starts at 640.
    // Frame 7 would start at 1120, beyond the audio, and counts as silent.
    EXPECT_EQ(flags, (std::vector<bool>{true, false, false, false, true, true, true, true}));
}

TEST(OfflineEmbeddingExtractorTest, FeaturesAreRecentredOverVoicedFrames) {
    auto extractor = fixtureExtractor();
    std::vector<float> half(160000, 0.0F);
    std::fill(half.begin(), half.begin() + 80000, 0.5F);
    const auto features = extractor.runFbank(extractor.makeAudioArray(half));
    const float* row0 = features->data<float>();
    // 998 is the number of whole 400-sample frames, 160 apart, in 160,000 samples: 159,600 / 160
    // rounded down, plus 1.
    const auto silent = OfflineEmbeddingExtractor::silentFrameFlags(half, 998);
    double voicedSum = 0.0;
    for (std::size_t t = 0; t < 998; ++t) {
        if (!silent[t]) voicedSum += row0[t];
    }
    // The mean is taken over voiced frames alone, so their sum is zero after it is subtracted. A
    // mean over all frames would be about half as large here and leave a clear remainder.
    EXPECT_NEAR(voicedSum, 0.0, 1e-3);
    EXPECT_NEAR(row0[997], -0.5, 1e-3);  // a silent frame loses the voiced mean
}

TEST(OfflineEmbeddingExtractorTest, SpansAreEmbeddedPieceByPiece) {
    auto extractor = fixtureExtractor();
    const auto source = extractorRecording();
    // The level in the first 10 s is 0.1, and 998 times 0.1 is 99.8. The single-span call ignores
    // the 20 s after that.
    EXPECT_NEAR(extractor.embedSpan(source, 0.0, 30.0).at(0), 99.8, 1e-2);  // first window only
    const auto spans = extractor.embedSpans(source, {{0.0, 30.0}, {10.0, 10.5}, {25.0, 40.0}});
    ASSERT_EQ(spans.size(), 3U);
    // The windows give 99.8, 199.6 and 299.4, whose average is 199.6.
    EXPECT_NEAR(spans[0].at(0), 199.6, 1e-2);  // three windows averaged
    // The 8,000 samples of this span are repeated to fill the 160,000-sample window. Padding with
    // zeros would lower the value, whereas repetition keeps that of level 0.2.
    EXPECT_NEAR(spans[1].at(0), 199.6, 1e-2);  // half a second repeated
    EXPECT_NEAR(spans[2].at(0), 299.4, 1e-2);  // cut at the end of the audio
    EXPECT_EQ(spans[0].size(), 256U);
    EXPECT_TRUE(extractor.embedSpans(source, {}).empty());
    // The second span begins exactly where the audio ends, so no sample is left for it. The whole
    // call fails, although the first span could have been embedded.
    EXPECT_THROW(extractor.embedSpans(source, {{0.0, 1.0}, {30.0, 31.0}}), ombrisonic::OfflineDiarizationError);
}

TEST(OfflineEmbeddingExtractorTest, CosineSimilarity) {
    const std::vector<float> a = {1, 0};
    const std::vector<float> b = {1, 1};
    // The dot product is 1 and the lengths are 1 and the square root of 2, which gives 0.7071.
    EXPECT_NEAR(ombrisonic::cosineSimilarity(a, b), 0.70710678F, 1e-6F);
    // Empty vectors have length zero, and dividing by it would give NaN. The function returns 0
    // for them, and also for vectors of different sizes.
    EXPECT_EQ(ombrisonic::cosineSimilarity({}, {}), 0.0F);
    EXPECT_EQ(ombrisonic::cosineSimilarity(a, std::vector<float>{1, 0, 0}), 0.0F);
}
