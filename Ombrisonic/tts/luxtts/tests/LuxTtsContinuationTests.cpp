#include "ombrisonic/tts/luxtts/LuxTtsContinuation.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace LC = LuxTtsContinuation;

TEST(LuxTtsContinuationTest, SpanTokenBudget) {
    struct Row {
        std::int64_t frames;
        std::int64_t tokens;
        double speed;
        std::int64_t budget;
    };
    const Row rows[] = {
        {120, 20, 1.0, 78},   // 6 frames per token: floor(468 / 6)
        {100, 10, 1.0, 46},   // 10 per token
        {100, 10, 2.0, 93},   // faster speech fits more tokens
        {0, 10, 1.0, 102},    // no estimate: the token caps only
        {10, 200, 1.0, 55},   // 255 - 200
        {10, 254, 1.0, 1},    // never below 1
        {2000, 1, 1.0, 1},
        {100, 10, 0.0, 102},  // no estimate at speed 0
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LC::spanTokenBudget(row.frames, row.tokens, row.speed), row.budget) << row.frames << "/" << row.tokens;
    }
}

TEST(LuxTtsContinuationTest, BalancedSpansCutAfterBreakTokensNearTheIdeal) {
    const auto lengths = [](const std::vector<std::vector<std::int64_t>>& spans) {
        std::vector<std::size_t> out;
        for (const auto& span : spans) out.push_back(span.size());
        return out;
    };
    std::vector<std::int64_t> plain(250, 5);
    // No break token: the cuts stay at 83 and 167 (83.5 rounds away from zero).
    EXPECT_EQ(lengths(LC::balancedSpans(plain, 102, {1})), (std::vector<std::size_t>{83, 84, 83}));
    // Spaces before cuts 70 and 95, both within 58..102: 95 is nearer to 83; no space near the second ideal (173).
    std::vector<std::int64_t> spaced = plain;
    spaced[69] = 1;
    spaced[94] = 1;
    EXPECT_EQ(lengths(LC::balancedSpans(spaced, 102, {1})), (std::vector<std::size_t>{95, 78, 77}));
    // Equal distance: the lower cut.
    std::vector<std::int64_t> tie = plain;
    tie[80] = 1;  // cut 81
    tie[84] = 1;  // cut 85
    EXPECT_EQ(lengths(LC::balancedSpans(tie, 102, {1})).front(), 81U);
    EXPECT_TRUE(LC::balancedSpans(std::vector<std::int64_t>{}, 10, {}).empty());
    EXPECT_EQ(lengths(LC::balancedSpans(plain, 250, {})), (std::vector<std::size_t>{250}));
    // Every span within the limit, every token kept in order.
    std::vector<std::int64_t> counting(1000);
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::int64_t>(i % 7);
    const auto spans = LC::balancedSpans(counting, 46, {0});
    std::vector<std::int64_t> joined;
    for (const auto& span : spans) {
        EXPECT_LE(span.size(), 46U);
        EXPECT_GE(span.size(), 1U);
        joined.insert(joined.end(), span.begin(), span.end());
    }
    EXPECT_EQ(joined, counting);
}

TEST(LuxTtsContinuationTest, PausesTheTextAccountsFor) {
    const LC::TokenSet pauses{10, 11};       // "," "."
    const LC::TokenSet breaks{10, 11, 1};    // and " "
    struct Row {
        std::vector<std::int64_t> span;
        std::int64_t allowed;
        bool endsWithPause;
    };
    const Row rows[] = {
        {{5, 10, 6, 11, 1}, 1, true},  // a full stop then a space: not counted, but the span ends on it
        {{5, 10, 6}, 1, false},
        {{5, 10, 11}, 0, true},
        {{1, 1}, 0, false},
        {{}, 0, false},
        {{10, 5, 10, 5}, 2, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LC::allowedPauses(row.span, pauses, breaks), row.allowed);
        EXPECT_EQ(LC::endsWithPause(row.span, pauses, breaks), row.endsWithPause);
    }
}

TEST(LuxTtsContinuationTest, PauseMarksAndTheirAllowance) {
    // 10 characters: a quotation at 2 and 7.
    EXPECT_EQ(LC::pauseMarkPositions("ab\"cde\"fgh").size(), 2U);
    EXPECT_EQ(LC::pauseMarkPositions("ab\"cdef\"gh"), (std::vector<double>{0.2, 0.7}));
    // Curly quotes give none; "..." once, "...." once and then a full stop; the ellipsis itself.
    EXPECT_TRUE(LC::pauseMarkPositions("a\u201Cb\u201Dc").empty());
    EXPECT_EQ(LC::pauseMarkPositions("a...b"), (std::vector<double>{0.2}));
    EXPECT_EQ(LC::pauseMarkPositions("....").size(), 1U);
    EXPECT_EQ(LC::pauseMarkPositions("a\u2026(b)"), (std::vector<double>{0.2, 0.4, 0.8}));

    const std::vector<std::int64_t> counts{10, 30, 60};
    EXPECT_EQ(LC::distributePauseAllowance(counts, std::vector<double>{0.0, 0.099, 0.1, 0.5, 0.99}),
              (std::vector<std::int64_t>{2, 1, 2}));
    EXPECT_EQ(LC::distributePauseAllowance(std::vector<std::int64_t>{0, 0}, std::vector<double>{0.5}),
              (std::vector<std::int64_t>{0, 0}));
}

std::vector<float> tone(std::size_t count, float level) { return std::vector<float>(count, level); }

TEST(LuxTtsContinuationTest, SpeechRunsAndPauses) {
    struct Row {
        const char* name;
        std::size_t gapSamples;
        std::int64_t runs;
        std::int64_t pauses;
    };
    // Two 200 ms runs at 48 kHz with a silent gap between them.
    const Row rows[] = {{"80 ms", 3840, 2, 1}, {"70 ms", 3360, 2, 0}, {"no gap", 0, 1, 0}};
    for (const Row& row : rows) {
        std::vector<float> samples = tone(9600, 0.5F);
        const auto gap = tone(row.gapSamples, 0.0F);
        samples.insert(samples.end(), gap.begin(), gap.end());
        const auto second = tone(9600, -0.5F);
        samples.insert(samples.end(), second.begin(), second.end());
        const auto runs = LC::speechRuns(samples, 48000);
        EXPECT_EQ(runs.windowSize, 480);
        EXPECT_EQ(static_cast<std::int64_t>(runs.runs.size()), row.runs) << row.name;
        EXPECT_EQ(runs.pauseCount(48000), row.pauses) << row.name;
    }
    EXPECT_TRUE(LC::speechRuns(tone(48000, 0.0F), 48000).runs.empty());
    EXPECT_TRUE(LC::speechRuns(tone(100, 0.5F), 48000).runs.empty());
    EXPECT_TRUE(LC::speechRuns(tone(48000, 0.5F), 0).runs.empty());
    // A burst shorter than 50 ms is dropped; a level 50 dB down is silence.
    std::vector<float> burst = tone(9600, 0.5F);
    const auto quiet = tone(9600, 0.5F * 0.003F);
    burst.insert(burst.end(), quiet.begin(), quiet.end());
    const auto click = tone(1920, 0.5F);  // 40 ms
    burst.insert(burst.end(), click.begin(), click.end());
    const auto runs = LC::speechRuns(burst, 48000);
    ASSERT_EQ(runs.runs.size(), 1U);
    EXPECT_EQ(runs.runs[0], (std::pair<std::int64_t, std::int64_t>{0, 20}));
}

TEST(LuxTtsContinuationTest, FittingAndCrossfading) {
    std::vector<float> samples(1000, 1.0F);
    LC::fitToFrames(samples, 3);
    EXPECT_EQ(samples.size(), 768U);
    LC::fitToFrames(samples, 5);
    EXPECT_EQ(samples.size(), 1280U);
    EXPECT_EQ(samples.back(), 0.0F);
    LC::fitToFrames(samples, -2);
    EXPECT_TRUE(samples.empty());

    std::vector<float> into;
    LC::appendCrossfaded(std::vector<float>{1, 2}, into, 1440);
    EXPECT_EQ(into, (std::vector<float>{1, 2}));
    LC::appendCrossfaded(std::vector<float>{}, into, 1440);
    EXPECT_EQ(into, (std::vector<float>{1, 2}));
    LC::appendCrossfaded(std::vector<float>{4, 8}, into, 1);
    EXPECT_EQ(into, (std::vector<float>{1, 3, 8}));
    // Over three samples: weights 0, 0.5, 1 for the slice.
    std::vector<float> base{0, 0, 0, 0};
    LC::appendCrossfaded(std::vector<float>{2, 2, 2, 5}, base, 3);
    EXPECT_EQ(base, (std::vector<float>{0, 0, 1, 2, 5}));
    // 1,440-sample crossfades at 48 kHz: the joined length loses the overlap.
    std::vector<float> first(4800, 0.25F);
    LC::appendCrossfaded(std::vector<float>(4800, 0.75F), first, 1440);
    EXPECT_EQ(first.size(), 4800U + 4800U - 1440U);
    EXPECT_FLOAT_EQ(first[4800 - 1440], 0.25F);
    EXPECT_FLOAT_EQ(first[4799], 0.75F);
}

}  // namespace
}  // namespace ombrisonic
