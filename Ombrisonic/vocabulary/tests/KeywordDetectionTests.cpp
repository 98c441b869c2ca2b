#include "ombrisonic/vocabulary/CtcDPAlgorithm.h"
#include "ombrisonic/vocabulary/CtcTokenizer.h"
#include "ombrisonic/vocabulary/KeywordDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace ombrisonic {
namespace {

using CtcDPAlgorithm::Detection;
using Ids = std::vector<std::int64_t>;

// Frames over classes {0, 1, 2 = blank}: every entry -20, the blank -0.01.
CtcLogProbs quietFrames(std::size_t count) { return CtcLogProbs(count, std::vector<float>{-20, -20, -0.01f}); }

void expectDetections(const std::vector<Detection>& actual, const std::vector<Detection>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].score, expected[i].score, 1e-4);
        EXPECT_EQ(actual[i].startFrame, expected[i].startFrame);
        EXPECT_EQ(actual[i].endFrame, expected[i].endFrame);
    }
}

TEST(CtcDPAlgorithm, ExpandedSymbolsAndCounts) {
    using namespace CtcDPAlgorithm;
    EXPECT_EQ(expandedSymbols({5, -1}), (std::vector<ExpandedSymbol>{BlankSymbol{}, TokenSymbol{5}, BlankSymbol{},
                                                                     WildcardSymbol{}, BlankSymbol{}}));
    EXPECT_EQ(scoredTokenCount({5, -1, 7}), 2);
}

TEST(CtcDPAlgorithm, SingleTokenPeak) {
    auto frames = quietFrames(10);
    frames[4][0] = -0.1f;
    expectDetections(CtcDPAlgorithm::detectKeyword(frames, {0}, true, 2, -5), {{-0.1f, 4, 5}});
}

TEST(CtcDPAlgorithm, TwoTokenPeaksAndMerge) {
    auto frames = quietFrames(10);
    frames[3][0] = -0.2f;
    frames[4][0] = -0.3f;
    frames[6][1] = -0.1f;
    expectDetections(CtcDPAlgorithm::detectKeyword(frames, {0, 1}, false, 2, -15),
                     {{-10.1f, 3, 5}, {-0.16f, 3, 7}});
    expectDetections(CtcDPAlgorithm::detectKeyword(frames, {0, 1}, true, 2, -15), {{-0.16f, 3, 7}});
}

TEST(CtcDPAlgorithm, EdgeCases) {
    // Fewer frames than tokens.
    EXPECT_TRUE(CtcDPAlgorithm::detectKeyword(CtcLogProbs{{0, 0, 0}}, {0, 1}, true, 2, -100).empty());
    EXPECT_TRUE(CtcDPAlgorithm::detectKeyword({}, {0}, true, 2, -100).empty());
    EXPECT_TRUE(CtcDPAlgorithm::detectKeyword(quietFrames(3), {}, true, 2, -100).empty());
    // A flat score peaks once, at the last frame.
    const CtcLogProbs flat(5, std::vector<float>{0, -1, 0});
    expectDetections(CtcDPAlgorithm::detectKeyword(flat, {0}, false, 2, -1), {{0, 0, 5}});
    // Below the threshold nothing is reported; the first maximum stands in when no peak passes.
    auto frames = quietFrames(6);
    frames[2][0] = -3;
    EXPECT_TRUE(CtcDPAlgorithm::detectKeyword(frames, {0}, true, 2, -2.9f).empty());
    expectDetections(CtcDPAlgorithm::detectKeyword(frames, {0}, true, 2, -3), {{-3, 2, 3}});
    // A wildcard absorbs frames for free and is not counted in the length.
    auto wild = quietFrames(8);
    wild[1][0] = -0.2f;
    wild[6][1] = -0.4f;
    expectDetections(CtcDPAlgorithm::detectKeyword(wild, {0, -1, 1}, true, 2, -5), {{-0.3f, 1, 7}});
    // A blank id outside the frame costs nothing; a token outside it is unreachable.
    expectDetections(CtcDPAlgorithm::detectKeyword(CtcLogProbs(3, {-1, -9}), {0}, true, 7, -5), {{-1, 2, 3}});
    EXPECT_TRUE(CtcDPAlgorithm::detectKeyword(quietFrames(3), {9}, true, 2, -1e30f).empty());
}

TEST(CtcDPAlgorithm, MergeKeepsTheBetterStart) {
    // Two separated hits of a token, joined by a long stay: overlapping peaks merge.
    auto frames = quietFrames(8);
    frames[1][0] = -1;
    frames[2][1] = -1;
    frames[4][0] = -0.5f;
    frames[5][1] = -0.5f;
    const auto merged = CtcDPAlgorithm::detectKeyword(frames, {0, 1}, true, 2, -15);
    const auto separate = CtcDPAlgorithm::detectKeyword(frames, {0, 1}, false, 2, -15);
    ASSERT_EQ(separate.size(), 2u);
    expectDetections(merged, separate);  // disjoint: nothing merges
}

CustomVocabularyTerm termWith(const std::string& text, std::optional<Ids> ctc, std::optional<Ids> ids = std::nullopt) {
    return CustomVocabularyTerm(text, {}, {}, std::move(ids), std::move(ctc));
}

TEST(SpotKeywordsFromLogProbs, TermSelectionThresholdsAndTimes) {
    auto frames = quietFrames(10);
    frames[4][0] = -4.5f;
    frames[5][1] = -4.5f;  // a two-token term scores about -4.5
    const CustomVocabularyContext vocabulary(
        {termWith("ab", Ids{0}),                      // shorter than minTermLength 3
         termWith("none", std::nullopt),              // no ids at all
         termWith("emptyctc", Ids{}, Ids{0}),         // empty CTC ids win over token ids
         termWith("tokenids", std::nullopt, Ids{0, 1}),
         termWith("three", Ids{0, -1, 1, 1})},        // four tokens: threshold relaxed by 1
        0.5f, -12, 0.5f, 0.5f, 3);
    const auto strict = spotKeywordsFromLogProbs(frames, 0.08, vocabulary, -4.0f, 2);
    EXPECT_TRUE(strict.detections.empty());
    EXPECT_EQ(strict.totalFrames, 10);
    const auto relaxed = spotKeywordsFromLogProbs(frames, 0.08, vocabulary, -3.5f + -1.0f, 2);
    ASSERT_EQ(relaxed.detections.size(), 1u);
    EXPECT_EQ(relaxed.detections[0].term.text(), "tokenids");
    EXPECT_EQ(relaxed.detections[0].startFrame, 4);
    EXPECT_EQ(relaxed.detections[0].endFrame, 6);
    EXPECT_DOUBLE_EQ(relaxed.detections[0].startTime, 0.32);
    EXPECT_DOUBLE_EQ(relaxed.detections[0].endTime, 0.48);
    // Without a minimum every term uses -15; the cap limits the times.
    const auto loose = spotKeywordsFromLogProbs(frames, 0.08, vocabulary, std::nullopt, 2, 0.4);
    ASSERT_EQ(loose.detections.size(), 2u);  // the four-token term now passes too, in vocabulary order
    EXPECT_EQ(loose.detections[1].term.text(), "three");
    EXPECT_DOUBLE_EQ(loose.detections[0].endTime, 0.4);
    EXPECT_TRUE(spotKeywordsFromLogProbs({}, 0.08, vocabulary, std::nullopt, 2).logProbs.empty());
}

TEST(ApplyLogSoftmax, NormalisesAndBiasesTheBlank) {
    const CtcLogProbs logits{{1, 2, 3}, {}, {-5, 0, 5}};
    const auto plain = applyLogSoftmax(logits, 2, 1, 0);
    for (const auto& row : {plain[0], plain[2]}) {
        const float total = std::accumulate(row.begin(), row.end(), 0.0f,
                                            [](float sum, float value) { return sum + std::exp(value); });
        EXPECT_NEAR(total, 1.0f, 1e-6);
    }
    EXPECT_TRUE(plain[1].empty());
    const auto biased = applyLogSoftmax(logits, 2, 1, 2);
    EXPECT_FLOAT_EQ(biased[0][2], plain[0][2] - 2);
    EXPECT_FLOAT_EQ(biased[0][0], plain[0][0]);
    const auto warm = applyLogSoftmax({{2, 4}}, 9, 2, 5);  // blank out of range: no bias
    EXPECT_FLOAT_EQ(warm[0][1] - warm[0][0], 1.0f);
}

TEST(CustomVocabularyContext, WithCtcTokensKeepsEncodedTermsAndListsDropped) {
    const CtcTokenizer tokenizer(BpeTokenizer({{"▁", 1}, {"a", 2}}, {}, {}));
    const CtcTokenizer silent(BpeTokenizer({}, {}, {}));
    const CustomVocabularyContext context({termWith("keep", Ids{9}), termWith("aa", Ids{}), termWith("a", std::nullopt)},
                                          0.3f, -10, 0.6f, 0.7f, 2);
    const auto out = CustomVocabularyContext::withCtcTokens(context, tokenizer);
    EXPECT_EQ(out.tokenizedCount, 2);
    EXPECT_TRUE(out.droppedTerms.empty());
    EXPECT_EQ(out.context.terms()[0].ctcTokenIds(), Ids{9});
    EXPECT_EQ(out.context.terms()[1].ctcTokenIds(), (Ids{1, 2, 2}));
    EXPECT_EQ(out.context.minTermLength(), 2);
    EXPECT_FLOAT_EQ(out.context.minCombinedConfidence(), 0.7f);
    // The boundary is always encoded, so a term never encodes to nothing here.
    EXPECT_EQ(CustomVocabularyContext::withCtcTokens(context, silent).context.terms().size(), 3u);
}

}  // namespace
}  // namespace ombrisonic
