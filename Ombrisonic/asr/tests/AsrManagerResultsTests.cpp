/*
 * Checks the steps that turn decoded tokens into a result, without loading a model: token timings,
 * removal of unknown tokens, overall confidence, and the pairing of tokens with frames. The inputs
 * are parallel lists of ids, frame timestamps, confidences and optional durations, and many cases
 * give them unequal lengths. Times are frame numbers times 0.08 s, shifted earlier by an emission
 * delay read from the environment, so tests that check timings hold a ScopedEnvironment while they
 * call the manager.
 */
#include "ombrisonic/asr/AsrManager.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace ombrisonic {
namespace {

// Marks a piece that begins a word; buildTokenTimings gives such a piece a leading space instead.
const std::string M = "\u2581";
using Ints = std::vector<int>;
using Floats = std::vector<float>;

std::vector<std::pair<double, double>> spans(const std::vector<TokenTiming>& timings) {
    std::vector<std::pair<double, double>> out;
    for (const TokenTiming& t : timings) out.emplace_back(t.startTime, t.endTime);
    return out;
}

void expectSpans(const std::vector<TokenTiming>& timings, const std::vector<std::pair<double, double>>& expected) {
    const auto actual = spans(timings);
    // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << i;
    }
}

class AsrManagerResultsTest : public ::testing::Test {
protected:
    // Id 42 is left out on purpose; a later case needs an id without a piece.
    void SetUp() override { manager.setVocabulary({{3, "<unk>"}, {5, M + "a"}, {7, "b"}, {8, M + "c"}, {9, "d"}}); }
    AsrManager manager;
};

TEST_F(AsrManagerResultsTest, TimingsWithoutDurationsReachTheNextStart) {
    const ScopedEnvironment environment{};  // default delay of 1 frame
    // With the delay of 1, timestamps 10, 12 and 20 become frames 9, 11 and 19, thus 0.72, 0.88
    // and 1.52 s. The last token has no successor and lasts one frame, to 1.60.
    expectSpans(manager.buildTokenTimings(Ints{5, 7, 9}, Ints{10, 12, 20}, Floats{1, 1, 1}, Ints{}),
                {{0.72, 0.88}, {0.88, 1.52}, {1.52, 1.60}});
}

TEST_F(AsrManagerResultsTest, TimingsWithDurations) {
    const ScopedEnvironment environment{};
    // The last token now ends at frame 19 + 3 = 22, or 1.76 s. A duration of 0 does not give an
    // empty span: the second token still reaches the next start.
    expectSpans(manager.buildTokenTimings(Ints{5, 7, 9}, Ints{10, 12, 20}, Floats{1, 1, 1}, Ints{2, 0, 3}),
                {{0.72, 0.88}, {0.88, 1.52}, {1.52, 1.76}});
}

TEST_F(AsrManagerResultsTest, EmissionDelayFromTheEnvironment) {
    struct Case {
        const char* value;
        double firstStart;
    };
    // Timestamp 10: start frame 10 - delay.
    const Case cases[]{{"3", 0.56}, {"abc", 0.72}, {"2.0", 0.72}, {" 2", 0.72}, {"0", 0.80}, {"+2", 0.64},
                       {"-1", 0.88}, {"30", 0.0}};
    for (const Case& c : cases) {
        // Set anew for each case while the manager stays the same, so the variable must be read at
        // each call.
        const ScopedEnvironment environment{{"TDT_EMISSION_DELAY_FRAMES", c.value}};
        const auto timings = manager.buildTokenTimings(Ints{5, 7}, Ints{10, 40}, Floats{1, 1}, Ints{});
        ASSERT_EQ(timings.size(), 2U);
        EXPECT_NEAR(timings[0].startTime, c.firstStart, 1e-9) << c.value;
    }
}

TEST_F(AsrManagerResultsTest, TimingEdgeCases) {
    const ScopedEnvironment environment{};
    EXPECT_DOUBLE_EQ(manager.buildTokenTimings(Ints{5, 7}, Ints{0, 5}, Floats{1, 1}, Ints{})[0].startTime, 0.0);
    // Ids, timestamps and confidences must agree in length, or no timings come back. Durations are
    // treated differently: two of them for three tokens shorten the result to two.
    EXPECT_TRUE(manager.buildTokenTimings(Ints{5, 7, 9}, Ints{1, 2}, Floats{1, 1, 1}, Ints{}).empty());
    EXPECT_TRUE(manager.buildTokenTimings(Ints{5, 7, 9}, Ints{1, 2, 3}, Floats{1, 1}, Ints{}).empty());
    EXPECT_EQ(manager.buildTokenTimings(Ints{5, 7, 9}, Ints{1, 2, 3}, Floats{1, 1, 1}, Ints{1, 1}).size(), 2U);

    // The result is ordered by time, and each confidence moves with its token.
    const auto unsorted = manager.buildTokenTimings(Ints{5, 7}, Ints{20, 10}, Floats{0.5F, 0.25F}, Ints{});
    ASSERT_EQ(unsorted.size(), 2U);
    EXPECT_EQ(unsorted[0].tokenId, 7);
    EXPECT_EQ(unsorted[0].confidence, 0.25F);
    EXPECT_EQ(unsorted[1].tokenId, 5);

    const auto pieces = manager.buildTokenTimings(Ints{42, 5}, Ints{1, 2}, Floats{1, 1}, Ints{});
    EXPECT_EQ(pieces[0].token, "token_42");
    EXPECT_EQ(pieces[1].token, " a");
}

TEST_F(AsrManagerResultsTest, RemoveUnknownTokens) {
    const auto removed = manager.removeUnknownTokens(Ints{3, 8, 3}, Ints{1, 2, 3}, Floats{0.9F, 0.8F, 0.7F}, Ints{});
    EXPECT_EQ(removed, (AsrManager::TokenSequences{Ints{8}, Ints{2}, Floats{0.8F}, Ints{}}));
    // A list is filtered only if it is as long as the ids. The single confidence does not match
    // two ids and stays, while the timestamps and durations are emptied.
    const auto allUnknown = manager.removeUnknownTokens(Ints{3, 3}, Ints{1, 2}, Floats{0.9F}, Ints{4, 4});
    EXPECT_EQ(allUnknown, (AsrManager::TokenSequences{Ints{}, Ints{}, Floats{0.9F}, Ints{}}));

    // The unknown token is found by its piece text, not by id 3, so nothing is removed here.
    AsrManager withoutUnknown;
    withoutUnknown.setVocabulary({{3, "x"}});
    const auto unchanged = withoutUnknown.removeUnknownTokens(Ints{3, 8}, Ints{1, 2}, Floats{0.9F, 0.8F}, Ints{});
    EXPECT_EQ(unchanged, (AsrManager::TokenSequences{Ints{3, 8}, Ints{1, 2}, Floats{0.9F, 0.8F}, Ints{}}));
}

TEST_F(AsrManagerResultsTest, Confidence) {
    std::vector<std::string> warnings;
    std::mutex warningsMutex;
    // The sink refers to local variables, so it is removed before they are read without the lock
    // and go out of scope.
    AppLogger::setRecordSink([&](AppLogger::Level level, std::string_view, std::string_view category,
                                 std::string_view message) {
        if (level == AppLogger::Level::warning && category == "ASR") {
            std::lock_guard lock(warningsMutex);
            warnings.emplace_back(message);
        }
    });
    // An empty text gives 0.1 whatever the confidences are. Four tokens against three confidences
    // give a fixed 0.5. Otherwise the mean counts, with 0.1 as its lower limit: 0.02 and 0.04
    // average 0.03 and are raised.
    EXPECT_FLOAT_EQ(manager.calculateConfidence(2, true, Floats{0.9F, 0.9F}), 0.1F);
    EXPECT_FLOAT_EQ(manager.calculateConfidence(4, false, Floats{0.9F, 0.9F, 0.9F}), 0.5F);
    EXPECT_FLOAT_EQ(manager.calculateConfidence(2, false, Floats{0.02F, 0.04F}), 0.1F);
    EXPECT_FLOAT_EQ(manager.calculateConfidence(2, false, Floats{1.0F, 1.0F}), 1.0F);
    EXPECT_FLOAT_EQ(manager.calculateConfidence(2, false, Floats{0.6F, 0.8F}), 0.7F);
    AppLogger::setRecordSink(nullptr);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Expected token confidences but got none - this should not happen"}));
}

TEST(AsrManagerTimedTokensTest, MakeAndMatch) {
    // One frame for two tokens cannot be paired up, so both get -1, meaning no known frame.
    EXPECT_EQ(AsrManager::makeTimedTokens(Ints{4, 6}, std::span<const int>(Ints{10})),
              (std::vector<TimedToken>{{4, -1}, {6, -1}}));
    const Ints frames{10, 12};
    EXPECT_EQ(AsrManager::makeTimedTokens(Ints{4, 6}, std::span<const int>(frames)),
              (std::vector<TimedToken>{{4, 10}, {6, 12}}));
    EXPECT_TRUE(AsrManager::makeTimedTokens(Ints{}, std::nullopt).empty());
    // The tolerance is inclusive: frames 10 and 12 match at 2 but not at 1. A frame of -1 matches
    // any other, even at tolerance 0, but differing ids never match.
    EXPECT_TRUE(timedTokensMatch({4, 10}, {4, 12}, 2));
    EXPECT_FALSE(timedTokensMatch({4, 10}, {4, 12}, 1));
    EXPECT_TRUE(timedTokensMatch({4, -1}, {4, 500}, 0));
    EXPECT_FALSE(timedTokensMatch({4, 10}, {5, 10}, 10));
}

}  // namespace
}  // namespace ombrisonic
