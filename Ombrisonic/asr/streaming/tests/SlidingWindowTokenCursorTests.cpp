/*
 * Checks how a cursor counts the tokens a job has published and refuses updates that do not
 * follow, and how a token list rebuilds the same tokens from those updates. The helpers read the
 * cursor's present ordinal and count, so each update has to be built after the one before it was
 * published. Two tables put candidate updates to admits, and the lineage table to publish as well,
 * which moves the cursor or throws. The later tests end a job with makeTerminalUpdate and replay
 * its updates into a list.
 */
#include "ombrisonic/asr/streaming/SlidingWindowTokenCursor.h"
#include "ombrisonic/asr/streaming/SlidingWindowTokenList.h"
#include "ombrisonic/asr/streaming/SlidingWindowTokenStreamError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ombrisonic {
namespace {

// A negative end means that none was given and becomes start + 0.08, so timedToken(0.5) ends at
// 0.58. A case cannot ask for a negative end through this helper.
TokenTiming timedToken(double start, double end = -1, float confidence = 0.9f) {
    return TokenTiming{.token = "x", .tokenId = 7, .startTime = start,
                       .endTime = end < 0 ? start + 0.08 : end, .confidence = confidence};
}

// Starts lie 0.1 apart, so they never go back: tokensFrom(1.0, 3) starts at 1.0, 1.1 and 1.2. A
// count of 0 gives an empty vector.
std::vector<TokenTiming> tokensFrom(double start, int count) {
    std::vector<TokenTiming> tokens;
    for (int i = 0; i < count; ++i) tokens.push_back(timedToken(start + 0.1 * i));
    return tokens;
}

// Job, ordinal and previous count come from the cursor, so the result follows it unless the caller
// passes bad counts or ranges, or alters a field afterwards. Once published, the job holds
// retained + tokens.size() tokens.
SlidingWindowTokenUpdate windowUpdate(const SlidingWindowTokenCursor& cursor, std::int64_t retained,
                                      std::int64_t stable, std::vector<TokenTiming> tokens,
                                      SampleRange window = {0, 160000}, SampleRange center = {0, 112000}) {
    return SlidingWindowTokenUpdate{
        .tokens = std::move(tokens),
        .revision = {.jobID = cursor.jobID, .ordinal = cursor.ordinal + 1,
                     .previousTokenCount = cursor.count, .retainedTokenCount = retained,
                     .stableTokenCount = stable, .window = window, .center = center, .isTerminal = false},
        .isConfirmed = true,
    };
}

// A cursor after one window of `count` tokens with `stable` of them stable.
SlidingWindowTokenCursor cursorAfter(std::int64_t count, std::int64_t stable) {
    auto cursor = SlidingWindowTokenCursor::start();
    // The center starts at 16000 and not at 0, which leaves room for a later center that starts
    // too early, such as the 8000 in the lineage table.
    cursor.publish(windowUpdate(cursor, 0, stable, tokensFrom(0, static_cast<int>(count)),
                                {0, 160000}, {16000, 112000}));
    return cursor;
}

TEST(SlidingWindowTokenCursor, StartsAFreshJobEachTime) {
    const auto first = SlidingWindowTokenCursor::start();
    const auto second = SlidingWindowTokenCursor::start();
    EXPECT_EQ(first.jobID.size(), 36u);
    EXPECT_NE(first.jobID, second.jobID);
    EXPECT_EQ(first.ordinal, 0);
    EXPECT_EQ(first.count, 0);
    EXPECT_EQ(first.stable, 0);
    EXPECT_FALSE(first.isTerminal);
    EXPECT_EQ(first.window, (SampleRange{0, 0}));
    EXPECT_EQ(first.center, (SampleRange{0, 0}));
}

TEST(SlidingWindowTokenCursor, FirstWindowOfFiveTokensAdvancesTheCursor) {
    auto cursor = SlidingWindowTokenCursor::start();
    const auto update = windowUpdate(cursor, 0, 5, tokensFrom(0, 5), {0, 160000}, {0, 112000});
    EXPECT_EQ(update.revision.previousTokenCount, 0);
    cursor.publish(update);
    EXPECT_EQ(cursor.ordinal, 1);
    EXPECT_EQ(cursor.count, 5);
    EXPECT_EQ(cursor.stable, 5);
    EXPECT_EQ(cursor.window, (SampleRange{0, 160000}));
    EXPECT_EQ(cursor.center, (SampleRange{0, 112000}));
}

struct LineageCase {
    const char* name;
    std::int64_t cursorCount, cursorStable;  // the cursor after one window
    std::int64_t previous, retained, stable;  // the candidate's counts
    int newTokens;
    SampleRange window, center;
    bool admitted;
};

class Lineage : public ::testing::TestWithParam<LineageCase> {};

TEST_P(Lineage, FollowsTheRules) {
    const LineageCase& c = GetParam();
    auto cursor = cursorAfter(c.cursorCount, c.cursorStable);
    auto update = windowUpdate(cursor, c.retained, c.stable, tokensFrom(1.0, c.newTokens), c.window, c.center);
    // windowUpdate copied the cursor's own count, so the row's value replaces it here. It differs
    // in previousCountWrong alone, with 4 against 5.
    update.revision.previousTokenCount = c.previous;
    EXPECT_EQ(cursor.admits(update), c.admitted);
    const auto before = cursor;
    if (c.admitted) {
        cursor.publish(update);
        EXPECT_EQ(cursor.ordinal, 2);
        EXPECT_EQ(cursor.count, c.retained + c.newTokens);
        EXPECT_EQ(cursor.stable, c.stable);
    } else {
        try {
            cursor.publish(update);
            // ADD_FAILURE records the failure without leaving the test, so the comparison with the
            // earlier copy still runs.
            ADD_FAILURE() << "published";
        } catch (const SlidingWindowTokenStreamError& error) {
            EXPECT_EQ(error.code(), SlidingWindowTokenStreamError::Code::invalidLineage);
        }
        EXPECT_EQ(cursor, before);
    }
}

// No start or end here lies before the one cursorAfter published, so a row that uses both ranges
// is judged by its counts.
constexpr SampleRange kWindow{16000, 176000};
constexpr SampleRange kCenter{112000, 128000};

// The first row keeps 3 of 5 tokens and adds 3, giving 6. Retained must lie between the stable
// count and the count held, so 3 against 4 stable and 6 against 5 held are refused. Stable must
// not shrink or pass the result: with 5 + 1 = 6 tokens, 6 is admitted and 7 refused. The center
// must not begin before the window (112000 against 120000), nor may its start or end fall below
// the 16000 and 112000 already published; staying at exactly those is admitted, even without a new
// token.
INSTANTIATE_TEST_SUITE_P(Table, Lineage, ::testing::Values(
    LineageCase{"retractTwoAddThree", 5, 3, 5, 3, 3, 3, kWindow, kCenter, true},
    LineageCase{"retractsAStableToken", 5, 4, 5, 3, 4, 3, kWindow, kCenter, false},
    LineageCase{"stableShrinks", 5, 4, 5, 5, 3, 1, kWindow, kCenter, false},
    LineageCase{"stableBeyondResult", 5, 2, 5, 5, 7, 1, kWindow, kCenter, false},
    LineageCase{"stableEqualsResult", 5, 2, 5, 5, 6, 1, kWindow, kCenter, true},
    LineageCase{"previousCountWrong", 5, 2, 4, 4, 2, 1, kWindow, kCenter, false},
    LineageCase{"retainsMoreThanHeld", 5, 2, 5, 6, 2, 1, kWindow, kCenter, false},
    LineageCase{"negativeWindowStart", 5, 2, 5, 5, 2, 1, SampleRange{-1, 100}, kCenter, false},
    LineageCase{"centerBeforeWindow", 5, 2, 5, 5, 2, 1, SampleRange{120000, 176000}, kCenter, false},
    LineageCase{"centerStartGoesBack", 5, 2, 5, 5, 2, 1, kWindow, SampleRange{8000, 128000}, false},
    LineageCase{"centerEndGoesBack", 5, 2, 5, 5, 2, 1, kWindow, SampleRange{112000, 100000}, false},
    LineageCase{"centerUnchanged", 5, 2, 5, 5, 2, 0, kWindow, SampleRange{16000, 112000}, true}),
    [](const auto& param) { return std::string(param.param.name); });

struct TimingCase {
    const char* name;
    std::vector<TokenTiming> tokens;
    bool admitted;
};

class TokenTimingRules : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TokenTimingRules, AreChecked) {
    auto cursor = SlidingWindowTokenCursor::start();
    // The cursor is fresh and both counts are 0, so the tokens alone decide the answer.
    EXPECT_EQ(cursor.admits(windowUpdate(cursor, 0, 0, GetParam().tokens)), GetParam().admitted);
}

// Equal starts and a token of no length are admitted: the first row has 0 to 0 and then 0.5 twice.
// NaN needs a row of its own because every ordered comparison with it is false, so a check for
// below 0 or above 1 would let it through.
INSTANTIATE_TEST_SUITE_P(Table, TokenTimingRules, ::testing::Values(
    TimingCase{"ordered", {timedToken(0, 0), timedToken(0.5), timedToken(0.5)}, true},
    TimingCase{"endBeforeStart", {timedToken(1.0, 0.5)}, false},
    TimingCase{"negativeStart", {timedToken(-0.1, 0.2)}, false},
    TimingCase{"confidenceAboveOne", {timedToken(0, 0.1, 1.5f)}, false},
    TimingCase{"confidenceBelowZero", {timedToken(0, 0.1, -0.01f)}, false},
    TimingCase{"confidenceNaN", {timedToken(0, 0.1, std::nanf(""))}, false},
    TimingCase{"infiniteEnd", {timedToken(0, std::numeric_limits<double>::infinity())}, false},
    TimingCase{"startsGoBack", {timedToken(1.0), timedToken(0.9)}, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SlidingWindowTokenCursor, RefusesAfterTheEndAndOnOverflow) {
    auto terminal = cursorAfter(3, 1);
    terminal.makeTerminalUpdate();
    // Retaining all 3 tokens with 3 stable fits the counts; it is the ended job that refuses.
    EXPECT_FALSE(terminal.admits(windowUpdate(terminal, 3, 3, {})));

    auto full = cursorAfter(0, 0);
    // Built before the ordinal is raised: windowUpdate adds 1 to it, which would overflow a signed
    // 64-bit integer at its maximum.
    const auto next = windowUpdate(full, 0, 0, {});
    full.ordinal = std::numeric_limits<std::int64_t>::max();
    EXPECT_FALSE(full.admits(next));
    EXPECT_THROW(full.makeTerminalUpdate(), SlidingWindowTokenStreamError);

    auto huge = cursorAfter(0, 0);
    huge.count = std::numeric_limits<std::int64_t>::max();
    // Retained plus one new token would be the maximum plus 1, which the type cannot hold.
    EXPECT_FALSE(huge.admits(windowUpdate(huge, huge.count, 0, tokensFrom(0, 1))));
}

TEST(SlidingWindowTokenCursor, TerminalUpdateSettlesEveryToken) {
    auto cursor = cursorAfter(7, 4);
    const auto before = cursor;
    // Ending adds no token. The 3 tokens not yet stable out of 7 become stable, and window and
    // center repeat the last ones.
    const auto update = cursor.makeTerminalUpdate();
    EXPECT_TRUE(update.tokens.empty());
    EXPECT_FALSE(update.isConfirmed);
    EXPECT_EQ(update.revision, (SlidingWindowTokenRevision{
        .jobID = before.jobID, .ordinal = 2, .previousTokenCount = 7, .retainedTokenCount = 7,
        .stableTokenCount = 7, .window = before.window, .center = before.center, .isTerminal = true}));
    EXPECT_TRUE(cursor.isTerminal);
    EXPECT_EQ(cursor.stable, 7);
    EXPECT_EQ(cursor.count, 7);

    const auto settled = cursor;
    EXPECT_THROW(cursor.makeTerminalUpdate(), SlidingWindowTokenStreamError);
    EXPECT_EQ(cursor, settled);
}

TEST(SlidingWindowTokenCursor, TerminalUpdateOfAFreshCursor) {
    auto cursor = SlidingWindowTokenCursor::start();
    // A job may end before any window was published; the terminal update then takes ordinal 1,
    // with zero counts and empty ranges.
    const auto update = cursor.makeTerminalUpdate();
    EXPECT_EQ(update.revision.ordinal, 1);
    EXPECT_EQ(update.revision.previousTokenCount, 0);
    EXPECT_EQ(update.revision.stableTokenCount, 0);
    EXPECT_EQ(update.revision.window, (SampleRange{0, 0}));
    EXPECT_EQ(update.revision.center, (SampleRange{0, 0}));
}

TEST(SlidingWindowTokenCursor, TerminalUpdateRefusesAnInconsistentCursor) {
    auto cursor = cursorAfter(2, 2);
    // Set by hand, since publish refuses a stable count above the tokens held.
    cursor.stable = 3;
    const auto before = cursor;
    EXPECT_THROW(cursor.makeTerminalUpdate(), SlidingWindowTokenStreamError);
    EXPECT_EQ(cursor, before);
}

TEST(SlidingWindowTokenList, ReplaysAJobAsTheProducerPublishedIt) {
    auto cursor = SlidingWindowTokenCursor::start();
    SlidingWindowTokenList list;
    std::vector<SlidingWindowTokenUpdate> updates;

    updates.push_back(windowUpdate(cursor, 0, 2, tokensFrom(0, 5), kWindow, kCenter));
    // Published before the next update is built, since windowUpdate reads the ordinal and count
    // that this call moves on.
    cursor.publish(updates.back());
    auto revised = tokensFrom(1.0, 3);
    // Keeps 3 of the 5 tokens and adds 3, so 6 are held and 4 of them are stable.
    updates.push_back(windowUpdate(cursor, 3, 4, revised, kWindow, {120000, 140000}));
    cursor.publish(updates.back());
    updates.push_back(cursor.makeTerminalUpdate());

    for (const auto& update : updates) list.apply(update);
    ASSERT_EQ(list.tokens().size(), 6u);
    // Index 2 is the last token retained from the first update; index 3 is the first one the
    // second update put in place of the retracted pair.
    EXPECT_EQ(list.tokens()[2], tokensFrom(0, 5)[2]);
    EXPECT_EQ(list.tokens()[3], revised[0]);
    EXPECT_EQ(list.stableCount(), 6);
    EXPECT_TRUE(list.isFinished());
    EXPECT_THROW(list.apply(updates.back()), SlidingWindowTokenStreamError);
}

TEST(SlidingWindowTokenList, RefusesAnUpdateThatDoesNotFollow) {
    auto cursor = SlidingWindowTokenCursor::start();
    SlidingWindowTokenList list;
    auto first = windowUpdate(cursor, 0, 1, tokensFrom(0, 2));
    list.apply(first);

    auto skipped = first;
    skipped.revision.ordinal = 3;
    // The count matches the 2 tokens held, while the ordinal jumps from 1 to 3.
    skipped.revision.previousTokenCount = 2;
    EXPECT_THROW(list.apply(skipped), SlidingWindowTokenStreamError);

    auto wrongCount = first;
    wrongCount.revision.ordinal = 2;
    // Here the ordinal does follow, but the count claims 5 tokens where the list holds 2.
    wrongCount.revision.previousTokenCount = 5;
    EXPECT_THROW(list.apply(wrongCount), SlidingWindowTokenStreamError);
    EXPECT_EQ(list.tokens().size(), 2u);
    EXPECT_EQ(list.stableCount(), 1);
}

}  // namespace
}  // namespace ombrisonic
