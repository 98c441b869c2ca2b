/*
 * Checks how vocabulary entries become candidates and how logits become sorted probabilities. A
 * small hand-made vocabulary covers the naming rules, and short rows with chosen values make the
 * softmax results easy to work out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ombrisonic/asr/sensevoice/SenseVoiceTagScoring.h"

namespace ombrisonic {
namespace {

namespace Scoring = SenseVoiceTagScoring;

// Ids 0 and 10 lack the markers, 4 has an empty name, 3 contains "itn", and 11 has a capital but
// is in no list. None of these five may become a candidate.
const std::map<std::int64_t, std::string> kSenseVoiceVocabulary{
    {0, "<unk>"},  {1, "<|zh|>"},     {2, "<|en|>"},    {3, "<|withitn|>"}, {4, "<||>"},
    {5, "<|SAD|>"}, {6, "<|HAPPY|>"}, {7, "<|Speech|>"}, {8, "<|BGM|>"},    {9, "<|nospeech|>"},
    {10, "▁hi"},   {11, "<|Unknown|>"}};

TEST(SenseVoiceTagScoringTest, CandidatesFromTheVocabulary) {
    const auto candidates = Scoring::makeCandidates(kSenseVoiceVocabulary);
    EXPECT_EQ(candidates.language,
              (std::vector<Scoring::Candidate>{{1, "zh"}, {2, "en"}, {9, "nospeech"}}));
    // Fixed list order, not id order.
    EXPECT_EQ(candidates.emotion, (std::vector<Scoring::Candidate>{{6, "HAPPY"}, {5, "SAD"}}));
    EXPECT_EQ(candidates.event, (std::vector<Scoring::Candidate>{{7, "Speech"}, {8, "BGM"}}));

    // "<||>" is too short to hold a name and "<|x" has no closing marker, so all three lists stay
    // empty.
    const auto none = Scoring::makeCandidates({{0, "a"}, {1, "<||>"}, {2, "<|x"}});
    EXPECT_TRUE(none.language.empty());
    EXPECT_TRUE(none.emotion.empty());
    EXPECT_TRUE(none.event.empty());
}

// Ids 2 and 3 drop out for nan and infinity, and id 9 lies beyond the row of four. The remaining
// weights stand at 1 to 3, hence 0.25 and 0.75.
TEST(SenseVoiceTagScoringTest, SoftmaxOverFiniteCandidatesInRange) {
    const std::vector<Scoring::Candidate> candidates{{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {9, "far"}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto scores = Scoring::score({1.0f, std::log(3.0f) + 1.0f, nan, inf}, candidates);
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[0].tag, "b");
    EXPECT_NEAR(scores[0].probability, 0.75f, 1e-6);
    EXPECT_EQ(scores[1].tag, "a");
    EXPECT_NEAR(scores[1].probability, 0.25f, 1e-6);

    // With a row of one value, only id 0 is in range and takes the full probability.
    EXPECT_EQ(Scoring::score({5.0f}, candidates), (std::vector<SenseVoiceTagScore>{{"a", 1.0f}}));
    EXPECT_TRUE(Scoring::score({nan, inf}, candidates).empty());
    EXPECT_TRUE(Scoring::score({1.0f}, {}).empty());
}

TEST(SenseVoiceTagScoringTest, TiesKeepCandidateOrderAndOrderMatters) {
    // All logits are equal, so the result must follow the candidate order c, a, b and not the ids.
    const auto scores = Scoring::score({2.0f, 2.0f, 2.0f}, {{2, "c"}, {0, "a"}, {1, "b"}});
    ASSERT_EQ(scores.size(), 3u);
    EXPECT_EQ(scores[0].tag, "c");
    EXPECT_EQ(scores[1].tag, "a");
    EXPECT_EQ(scores[2].tag, "b");
    // Equality compares the lists position by position, so the same two entries in swapped order
    // count as different.
    SenseVoiceTagScores one{{{"en", 0.5f}, {"zh", 0.5f}}, {}, {}};
    SenseVoiceTagScores other{{{"zh", 0.5f}, {"en", 0.5f}}, {}, {}};
    EXPECT_NE(one, other);
    EXPECT_EQ(SenseVoiceTagScores::empty(), SenseVoiceTagScores{});
}

}  // namespace
}  // namespace ombrisonic
