/*
 * Runs keyword spotting and CTC log-probability computation on fixture models, with synthetic
 * samples whose frames are coded for chosen tokens, so scores, frame indices and times can be
 * checked against exact numbers. The helpers build the audio, load a model set and wrap token ids
 * as a vocabulary; the tests then follow samples to rows of log probabilities and rows to
 * detections. Audio longer than one window goes through the chunked path, and the last test calls
 * ctcHeadRows directly on hand-built arrays.
 */
#include "CtcFrameCode.h"
#include "TestSupport.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/vocabulary/CtcKeywordSpotter.h"
#include "platform/ml/Float16.h"
#include "platform/ml/MultiArray.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrisonic {
namespace ctc_keyword_spotter_tests {

using ctctest::codeFrame;
using ctctest::kBlankId;
using ctctest::silentFrames;
using platform::ml::DataType;
using platform::ml::MultiArray;

constexpr std::int64_t kKubernetes = 18;  // "▁kubernetes" in the fixture vocabulary
// The same word in three pieces, for tests where one detection has to run through several tokens.
constexpr std::int64_t kKub = 15, kEr = 12, kNetes = 17;

// Loads through loadDirect, so no hub is involved, and passes the blank id explicitly because the
// spotter does not take it from the vocabulary here.
CtcKeywordSpotter spotterFor(const std::string& set) {
    return CtcKeywordSpotter(CtcModels::loadDirect(tvtest::fixturePath("vocabulary/ctc/" + set)), kBlankId);
}

// 3.2 s with "▁kubernetes" in frames 15 ... 19 (1.20 to 1.60 s).
std::vector<float> kubernetesAudio() {
    auto samples = silentFrames(40);
    // The range is half open: frames 15 to 19 carry the token, so a detection is expected to end
    // at frame 20. At 1280 samples a frame (51200 / 40) that is 20 * 0.08 = 1.60 s.
    for (std::size_t frame = 15; frame < 20; ++frame) codeFrame(samples, frame, kKubernetes);
    return samples;
}

// The ids go into the fifth constructor argument, the CTC token ids. The fourth, for the other
// token ids, stays unset.
CustomVocabularyContext vocabularyOf(const std::string& text, std::vector<std::int64_t> ids) {
    return CustomVocabularyContext({CustomVocabularyTerm(text, std::nullopt, std::nullopt, std::nullopt, ids)});
}

TEST(CtcKeywordSpotter, FieldsAreFixedAtConstruction) {
    const auto spotter = spotterFor("base");
    EXPECT_EQ(spotter.blankId(), kBlankId);
    EXPECT_EQ(spotter.sampleRate(), 16000);
    // 240000 samples at 16 kHz are 15 s and the overlap of 32000 is 2 s, so consecutive windows
    // start 208000 samples apart.
    EXPECT_EQ(spotter.maxModelSamples(), 240000);
    EXPECT_EQ(spotter.chunkOverlapSamples(), 32000);
    EXPECT_FALSE(spotter.debugMode());
    EXPECT_EQ(spotter.temperature(), 1.0f);
    EXPECT_EQ(spotter.blankBias(), 0.0f);
}

TEST(CtcKeywordSpotter, TermCodedAtOnePointTwoSecondsIsFoundThere) {
    const auto spotter = spotterFor("base");
    const auto samples = kubernetesAudio();
    const auto logProbs = spotter.computeLogProbs(samples);
    EXPECT_EQ(logProbs.totalFrames, 41);  // 40 valid frames and one beyond
    // The frame duration divides by the valid frames, not by the kept rows: 51200 / 40 / 16000 =
    // 0.08 s, although 41 rows come back.
    EXPECT_EQ(logProbs.audioSamplesUsed, 51200);
    EXPECT_DOUBLE_EQ(logProbs.frameDuration, 0.08);
    // Log probability 0 means probability 1. The coded token wins its frame outright with blank at
    // -30, and in an uncoded frame such as 10 blank wins instead.
    EXPECT_EQ(logProbs.logProbs[15][kKubernetes], 0.0f);
    EXPECT_EQ(logProbs.logProbs[15][kBlankId], -30.0f);
    EXPECT_EQ(logProbs.logProbs[10][kBlankId], 0.0f);

    const auto result = spotter.spotKeywordsWithLogProbs(samples, vocabularyOf("Kubernetes", {kKubernetes}), -6.5f);
    ASSERT_EQ(result.detections.size(), 1u);
    const auto& found = result.detections[0];
    EXPECT_EQ(found.term.text(), "Kubernetes");
    EXPECT_EQ(found.score, 0.0f);
    // The end frame is exclusive, so five coded frames give 15 to 20, and both times are the frame
    // index times 0.08 s.
    EXPECT_EQ(found.startFrame, 15);
    EXPECT_EQ(found.endFrame, 20);
    EXPECT_NEAR(found.startTime, 1.20, 1e-9);
    EXPECT_NEAR(found.endTime, 1.60, 1e-9);
    EXPECT_EQ(found.totalFrames, 41);
    EXPECT_EQ(result.totalFrames, 41);
    EXPECT_DOUBLE_EQ(result.frameDuration, 0.08);
}

// Every other layout of the same scores gives the same answer.
TEST(CtcKeywordSpotter, ModelVariantsGiveTheSameAnswer) {
    const auto samples = kubernetesAudio();
    for (const char* set : {"f16-audio", "no-mel-length", "rank4-features", "head-output", "head-rank4",
                            "head-float16"}) {
        const auto spotter = spotterFor(set);
        const auto logProbs = spotter.computeLogProbs(samples);
        // Asserted rather than expected, because the next checks index row 15 and would read out
        // of range on a short result.
        ASSERT_EQ(logProbs.totalFrames, 41) << set;
        // The base set must match exactly; the tolerance here leaves room for rounding in the
        // other element types and outputs.
        EXPECT_NEAR(logProbs.logProbs[15][kKubernetes], 0.0f, 1e-5) << set;
        EXPECT_NEAR(logProbs.logProbs[15][kBlankId], -30.0f, 1e-5) << set;
        const auto result = spotter.spotKeywordsWithLogProbs(samples, vocabularyOf("Kubernetes", {kKubernetes}), -6.5f);
        ASSERT_EQ(result.detections.size(), 1u) << set;
        EXPECT_EQ(result.detections[0].startFrame, 15) << set;
        EXPECT_EQ(result.detections[0].endFrame, 20) << set;
    }
}

// The message has to carry the offending shape, here 187 frames by 33 classes without a batch
// dimension. FAIL sits after the call so that a silent return is caught too.
TEST(CtcKeywordSpotter, HeadOfRankTwoIsRejected) {
    const auto spotter = spotterFor("head-rank2");
    try {
        spotter.computeLogProbs(kubernetesAudio());
        FAIL();
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Unexpected CTC output rank: [187, 33]");
    }
}

// "▁kub er netes" in frames 15, 16, 17; the middle token costs `middle`:
// the score is middle / 3, against a threshold of exactly -6.5 for three tokens.
TEST(CtcKeywordSpotter, DetectionThresholdTable) {
    const auto spotter = spotterFor("base");
    // The threshold is inclusive: -19.5 / 3 = -6.5 is kept, while -19.8 / 3 = -6.6 is dropped.
    const struct {
        float middle;
        bool kept;
    } cases[] = {{-19.5f, true}, {-19.8f, false}};
    for (const auto& c : cases) {
        auto samples = silentFrames(40);
        codeFrame(samples, 15, kKub);
        codeFrame(samples, 16, kEr, c.middle, 30.0f);
        codeFrame(samples, 17, kNetes);
        const auto result =
            spotter.spotKeywordsWithLogProbs(samples, vocabularyOf("kubernetes", {kKub, kEr, kNetes}), -6.5f);
        ASSERT_EQ(result.detections.size(), c.kept ? 1u : 0u) << c.middle;
        if (c.kept) {
            // Exact comparison works because -19.5, 3 and -6.5 are all exactly representable as
            // floats.
            EXPECT_EQ(result.detections[0].score, -6.5f);
            EXPECT_EQ(result.detections[0].startFrame, 15);
            EXPECT_EQ(result.detections[0].endFrame, 18);
        }
    }
}

TEST(CtcKeywordSpotter, EmptyAudioRunsNoModel) {
    const auto spotter = spotterFor("base");
    // The run count lives in the model object, so it is cleared first; a count of 0 afterwards
    // shows that empty input returns before the mel stage.
    spotter.models().melSpectrogram()->resetRunStatistics();
    const auto result = spotter.spotKeywordsWithLogProbs({}, vocabularyOf("Kubernetes", {kKubernetes}));
    EXPECT_TRUE(result.detections.empty());
    EXPECT_TRUE(result.logProbs.empty());
    EXPECT_EQ(result.totalFrames, 0);
    // With no frames there is nothing to divide by, so the duration is reported as 0.
    EXPECT_EQ(result.frameDuration, 0.0);
    EXPECT_EQ(spotter.models().melSpectrogram()->runStatistics().calls, 0u);
}

TEST(CtcKeywordSpotter, FullWindowIsNotTrimmed) {
    const auto spotter = spotterFor("base");
    const std::vector<float> samples(240000, 0.0f);
    const auto result = spotter.computeLogProbs(samples);
    EXPECT_EQ(result.totalFrames, 187);
    // A full window has no padding, so its length is spread over all 187 rows. That gives about
    // 0.0802 s a frame rather than 0.08.
    EXPECT_DOUBLE_EQ(result.frameDuration, 15.0 / 187);
    EXPECT_EQ(result.audioSamplesUsed, 240000);
}

// 240,001 samples: windows [0, 240000) and [208000, 240001). Window 2's row i
// is averaged into joined row 163 + i (24 overlap frames); its 26 kept rows
// add two. Window 1 codes token 5 in row 170, window 2 token 7 in its row 7.
TEST(CtcKeywordSpotter, LongAudioAveragesTheOverlap) {
    const auto spotter = spotterFor("base");
    std::vector<float> samples(240001, 0.0f);
    codeFrame(samples, 170, 5);
    // The last argument moves the coding to the start of window 2, so its frame 7 lands in joined
    // row 163 + 7 = 170, the row window 1 codes with token 5.
    codeFrame(samples, 7, 7, 0.0f, 0.0f, 208000);
    spotter.models().encoder()->resetRunStatistics();
    const auto result = spotter.computeLogProbsChunked(samples);
    EXPECT_EQ(spotter.models().encoder()->runStatistics().calls, 2u);
    // The overlap is 2 s / (15 / 187 s) = 24.9, cut to 24 frames. Window 2 has 32001 samples,
    // which make 25 valid frames plus one, so the total is 187 + 26 - 24 = 189.
    EXPECT_EQ(result.totalFrames, 189);
    EXPECT_EQ(result.audioSamplesUsed, 240001);
    EXPECT_DOUBLE_EQ(result.frameDuration, 15.0 / 187);
    // This is ln 0.5. In row 170 each token has probability 1 in one window and almost 0 in the
    // other, and the mean is taken over probabilities, not over logs.
    const float halved = -0.6931472f;
    EXPECT_NEAR(result.logProbs[170][5], halved, 1e-6);
    EXPECT_NEAR(result.logProbs[170][7], halved, 1e-6);
    EXPECT_NEAR(result.logProbs[170][kBlankId], -30.0f, 1e-5);
    EXPECT_NEAR(result.logProbs[169][kBlankId], 0.0f, 1e-6);  // blank in both windows
    EXPECT_NEAR(result.logProbs[186][kBlankId], 0.0f, 1e-6);
    // Compared exactly, because rows past the overlap are copied without a round trip through exp
    // and log.
    EXPECT_EQ(result.logProbs[187][kBlankId], 0.0f);  // window 2 alone

    // The long path of the spotter is the chunked one.
    const auto spotted = spotter.spotKeywordsWithLogProbs(samples, vocabularyOf("a", {5}));
    EXPECT_EQ(spotted.totalFrames, 189);
}

// Rank 3 is laid out as [1, T, V] and rank 4 as [1, V, 1, T], so the class and frame indices swap
// places. With strides 8, 4, 1 frame 1 starts at offset 4, not 3, so reading the storage as if it
// were packed would return the padding.
TEST(CtcHeadRows, LayoutsAndElementTypesThroughStrides) {
    // Frame t, class v holds 10t + v; T = 2, V = 3. Rank 3 rows padded to 4.
    auto rank3 = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 2, 3}, DataType::float32,
                                              std::vector<std::int64_t>{8, 4, 1});
    auto rank4 = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 3, 1, 2}, DataType::float16);
    auto doubles = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 2, 3}, DataType::float64);
    auto ints = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 2, 3}, DataType::int32);
    auto longs = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 3, 1, 2}, DataType::int64);
    for (std::int64_t t = 0; t < 2; ++t) {
        for (std::int64_t v = 0; v < 3; ++v) {
            const double value = 10.0 * static_cast<double>(t) + static_cast<double>(v);
            for (auto* array : {rank3.get(), doubles.get(), ints.get()}) array->setValue({0, t, v}, value);
            for (auto* array : {rank4.get(), longs.get()}) array->setValue({0, v, 0, t}, value);
        }
    }
    const CtcLogProbs expected{{0, 1, 2}, {10, 11, 12}};
    for (const auto* array : {rank3.get(), rank4.get(), doubles.get(), ints.get(), longs.get()})
        EXPECT_EQ(ctcHeadRows(*array), expected) << array->describe();

    // Zero frames and zero classes both give no rows at all, not a list of empty rows.
    EXPECT_TRUE(ctcHeadRows(MultiArray({1, 0, 3}, DataType::float32)).empty());
    EXPECT_TRUE(ctcHeadRows(MultiArray({1, 2, 0}, DataType::float32)).empty());
    EXPECT_THROW(ctcHeadRows(MultiArray({2, 3}, DataType::float32)), ASRError);
}

}  // namespace ctc_keyword_spotter_tests
}  // namespace ombrisonic
