/*
 * Pins how repeated tokens are held back before one is picked, and how many decoding steps are
 * allowed. The penalty and the n-gram ban edit the score vector in place, so each case fills a
 * fresh vector, makes one call and reads that vector back.
 */
#include "ombrisonic/asr/cohere/CohereScoreProcessing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

using namespace CohereScoreProcessing;

TEST(CohereScoreProcessing, RepetitionPenaltyOncePerDistinctId) {
    std::vector<float> scores{2.2f, -2.0f, 5.0f, NAN};
    // Id 0 comes three times but its score is divided once: 2.2 / 1.1 = 2. A negative score is
    // multiplied instead, so both move down. Ids 9 and -1 have no score and are skipped.
    applyRepetitionPenalty(scores, {0, 1, 0, 0, 1, 3, 9, -1}, 1.1f);
    EXPECT_FLOAT_EQ(scores[0], 2.2f / 1.1f);
    EXPECT_FLOAT_EQ(scores[1], -2.0f * 1.1f);
    EXPECT_FLOAT_EQ(scores[2], 5.0f);
    EXPECT_TRUE(std::isnan(scores[3]));
    std::vector<float> untouched{1.0f, -1.0f};
    applyRepetitionPenalty(untouched, {0, 1}, 1.0f);
    EXPECT_EQ(untouched, (std::vector<float>{1.0f, -1.0f}));
}

TEST(CohereScoreProcessing, NoRepeatNgramBans) {
    struct Case {
        std::vector<int64_t> history;
        int64_t n;
        std::vector<int64_t> banned;
    };
    // a=1 b=2 c=3 over six scores.
    const std::vector<Case> cases{
        {{1, 2, 3, 4, 1, 2}, 3, {3}},
        {{1, 2, 3, 1, 2, 5, 1, 2}, 3, {3, 5}},
        {{4, 1, 2}, 1, {4, 1, 2}},
        {{1, 2, 1}, 2, {2}},
        {{1, 2, 3}, 0, {}},
        {{1}, 3, {}},
        {{1, 2, 9, 1, 2}, 3, {}},  // banned id outside the scores
    };
    for (const auto& c : cases) {
        std::vector<float> scores(6, 0.5f);
        // With n = 3 the last two ids are the key: in the first case 1, 2 was followed by 3
        // before, so 3 is banned.
        applyNoRepeatNgram(scores, c.history, c.n);
        for (int64_t id = 0; id < 6; ++id) {
            const bool banned = std::find(c.banned.begin(), c.banned.end(), id) != c.banned.end();
            EXPECT_EQ(scores[static_cast<size_t>(id)], banned ? bannedScore : 0.5f) << "n=" << c.n << " id=" << id;
        }
    }
}

TEST(CohereScoreProcessing, ArgmaxAndBudget) {
    EXPECT_EQ(argmax(std::vector<float>{0.1f, 0.9f, 0.9f, 0.2f}), 1);
    EXPECT_EQ(argmax(std::vector<float>{}), 0);
    EXPECT_EQ(argmax(std::vector<float>{-3.0f}), 0);
    EXPECT_EQ(maxSteps(108, 1, 0), 0);
    // 6 + 10 - 1 = 15, kept within 0 and 108; the largest int64 must reach the cap without
    // overflowing.
    EXPECT_EQ(maxSteps(108, 6, 10), 15);
    EXPECT_EQ(maxSteps(108, 6, 500), 108);
    EXPECT_EQ(maxSteps(108, 6, std::numeric_limits<int64_t>::max()), 108);
    EXPECT_EQ(maxSteps(108, 6, -20), 0);
}

}  // namespace
}  // namespace ombrisonic
