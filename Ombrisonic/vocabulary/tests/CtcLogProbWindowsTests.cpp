/*
 * Checks the arithmetic behind long audio without running a model: splitting samples into
 * overlapping ranges, cutting padding rows, averaging two rows and joining windows. Inputs are
 * tables or one-class rows small enough to work out by hand.
 */
#include "ombrisonic/vocabulary/CtcLogProbWindows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// Ranges are half open and start 240000 - 32000 = 208000 apart. A range that reaches the end
// exactly closes the list: 208000 + 240000 = 448000 needs no third range, and one more sample
// opens one at 416000.
TEST(CtcWindowRanges, Table) {
    const std::pair<std::int64_t, Ranges> cases[] = {
        {0, {}},
        {1, {{0, 1}}},
        {240000, {{0, 240000}}},
        {240001, {{0, 240000}, {208000, 240001}}},
        {448000, {{0, 240000}, {208000, 448000}}},
        {448001, {{0, 240000}, {208000, 448000}, {416000, 448001}}},
    };
    for (const auto& [samples, expected] : cases) EXPECT_EQ(ctcWindowRanges(samples, 240000, 32000), expected) << samples;
}

TEST(TrimCtcPaddingFrames, Table) {
    // The duration divides by valid frames while the row count includes the extra one, so 100
    // samples keep two rows but last 100 / 16000 s. The extra row is capped by what exists, so a
    // single row stays one.
    struct Case {
        std::int64_t frames, samples, keptRows;
        double frameDuration;
    } const cases[] = {
        {188, 240000, 188, 15.0 / 188},  // a full window: nothing cut
        {188, 32001, 27, 32001.0 / 26 / 16000},  // ceil(32001 / (240000 / 188)) = 26 valid, one more kept
        {188, 100, 2, 100.0 / 16000},     // less than a frame's share: one valid frame plus one
        {1, 100, 1, 100.0 / 16000},
        {0, 100, 0, 0.0},
    };
    for (const auto& c : cases) {
        const auto result = trimCtcPaddingFrames(CtcLogProbs(static_cast<std::size_t>(c.frames), {0.0f}), c.samples,
                                                 240000, 16000);
        EXPECT_EQ(result.totalFrames, c.keptRows) << c.frames << "/" << c.samples;
        EXPECT_EQ(static_cast<std::int64_t>(result.logProbs.size()), c.keptRows);
        EXPECT_DOUBLE_EQ(result.frameDuration, c.frameDuration) << c.frames << "/" << c.samples;
        EXPECT_EQ(result.audioSamplesUsed, c.samples);
    }
}

TEST(AverageLogProbRows, MeanOfProbabilities) {
    const std::vector<float> row{std::log(0.2f), std::log(0.5f), minusInfinity};
    const auto same = averageLogProbRows(row, row);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(same[i], row[i], 1e-6);
    // Zero probability in both rows must stay minus infinity. Subtracting one infinity from
    // another on the way would give NaN.
    EXPECT_EQ(same[2], minusInfinity);
    const auto half = averageLogProbRows(row, {minusInfinity, minusInfinity});
    ASSERT_EQ(half.size(), 2u);  // common length
    EXPECT_NEAR(half[0], std::log(0.1f), 1e-6);
    // (0.2 + 0.6) / 2 = 0.4, whereas averaging the logs would give about 0.35.
    EXPECT_NEAR(averageLogProbRows({std::log(0.2f)}, {std::log(0.6f)})[0], std::log(0.4f), 1e-6);
}

CtcLogProbResult windowOf(std::vector<float> values, double frameDuration) {
    CtcLogProbs rows;
    for (const auto v : values) rows.push_back({v});
    return {rows, frameDuration, static_cast<std::int64_t>(rows.size()), 0};
}

// The 99 stands for an empty row, so a bad join fails the comparison instead of reading past the
// row.
std::vector<float> column(const CtcLogProbResult& result) {
    std::vector<float> out;
    for (const auto& row : result.logProbs) out.push_back(row.empty() ? 99 : row[0]);
    return out;
}

TEST(JoinCtcWindows, AveragesTheOverlap) {
    // 0.5 s per frame: 32000 overlap samples at 16 kHz are 4 frames.
    const float a = std::log(0.2f), b = std::log(0.6f), m = std::log(0.4f);
    const auto joined = joinCtcWindows({windowOf({0, 0, a, a, a, a}, 0.5), windowOf({b, b, b, b, -1, -2}, 0.5)},
                                       32000, 16000, 999);
    // Six rows plus six, less four shared, make eight. The sample count is the 999 passed in, not
    // a sum over the windows.
    const std::vector<float> expected{0, 0, m, m, m, m, -1, -2};
    ASSERT_EQ(joined.totalFrames, 8);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(column(joined)[i], expected[i], 1e-6) << i;
    EXPECT_DOUBLE_EQ(joined.frameDuration, 0.5);
    EXPECT_EQ(joined.audioSamplesUsed, 999);
}

// The last window has two rows where the overlap asks for four, so the overlap shrinks to two and
// no row is added. The empty window between them is passed over.
TEST(JoinCtcWindows, ShortLastWindowIsOnlyAveraged) {
    const float a = std::log(0.2f), b = std::log(0.6f), m = std::log(0.4f);
    const auto joined =
        joinCtcWindows({windowOf({0, a, a, a, a}, 0.5), windowOf({}, 0.5), windowOf({b, b}, 0.5)}, 32000, 16000, 5);
    ASSERT_EQ(joined.totalFrames, 5);
    const std::vector<float> expected{0, a, a, m, m};  // its two rows average into the last two joined rows
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(column(joined)[i], expected[i], 1e-6) << i;
}

// An empty first window empties the whole result even though the second has rows. With no windows
// at all, the sample count passed in is ignored as well.
TEST(JoinCtcWindows, EmptyFirstWindowGivesNothing) {
    EXPECT_EQ(joinCtcWindows({windowOf({}, 0), windowOf({0, 0}, 0.5)}, 32000, 16000, 9).totalFrames, 0);
    EXPECT_EQ(joinCtcWindows({}, 32000, 16000, 9).audioSamplesUsed, 0);
}

}  // namespace
}  // namespace ombrisonic
