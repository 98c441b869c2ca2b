/*
 * Checks the vectorised search for a row's first maximum and its sum of exponentials against
 * std::max_element and std::exp. Both functions run at every lane width the machine supports, over
 * one table of row lengths with values planted at block edges. Rows come from seeded generators,
 * so a failure repeats on the next run with the same standard library.
 */
#include "../src/ScoreRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {
namespace {

using scorerow::Lanes;

// Four lanes are tested everywhere; eight only where the processor reports them.
std::vector<Lanes> lanesHere() {
    std::vector<Lanes> lanes{Lanes::four};
    if (scorerow::hasEightLanes()) lanes.push_back(Lanes::eight);
    return lanes;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Positions must lie below `size`, since rowFor writes them unchecked.
struct RowCase {
    const char* what;
    std::size_t size;
    std::vector<std::pair<std::size_t, float>> planted;  // (position, value) over N(0, 4) scores
};

// Lengths around every block edge of both widths, the maximum at the edges.
const RowCase kRows[]{
    {"one value", 1, {}},
    {"shorter than a vector", 3, {{2, 30.0F}}},
    {"one short of a block", 15, {{14, 30.0F}}},
    {"one four-lane block", 16, {{0, 30.0F}}},
    {"past a four-lane block", 17, {{16, 30.0F}}},
    {"one short of an eight-lane block", 31, {{30, 30.0F}}},
    {"past an eight-lane block", 33, {{32, 30.0F}}},
    {"v3's tokens, maximum in the first block", 8193, {{5, 30.0F}}},
    {"v3's tokens, maximum the last value", 8193, {{8192, 30.0F}}},
    {"tie: the first wins", 8193, {{700, 30.0F}, {6000, 30.0F}}},
    {"tie inside one block", 100, {{41, 30.0F}, {43, 30.0F}}},
    {"NaNs are passed over", 8193, {{3, kNaN}, {4000, 30.0F}, {4001, kNaN}, {8192, kNaN}}},
    {"a NaN in front stays", 8193, {{0, kNaN}, {10, 30.0F}}},
    {"-infinity scores", 8193, {{1, -kInfinity}, {33, -kInfinity}, {500, 30.0F}}},
    {"all -infinity but one", 40, {{39, 1.0F}}},
    {"no planted maximum", 8193, {}},
};

std::vector<float> rowFor(const RowCase& c, std::mt19937& random) {
    std::normal_distribution<float> logit(0.0F, 4.0F);
    std::vector<float> row(c.size);
    // One case is recognised by its label, so renaming it in the table means changing it here too.
    for (float& value : row) value = std::string_view(c.what) == "all -infinity but one" ? -kInfinity : logit(random);
    // Planted last, over the random scores. A value of 30 is 7.5 standard deviations above the
    // mean of 0, so it is the row's maximum in practice.
    for (const auto& [at, value] : c.planted) row[at] = value;
    return row;
}

TEST(ScoreRowTest, FirstMaximumIsWhatMaxElementFinds) {
    std::mt19937 random(7);
    for (const Lanes lanes : lanesHere()) {
        for (const RowCase& c : kRows) {
            SCOPED_TRACE(std::string(c.what) + (lanes == Lanes::eight ? ", eight lanes" : ", four lanes"));
            for (int trial = 0; trial < 10; ++trial) {
                const std::vector<float> row = rowFor(c, random);
                const float* found = scorerow::firstMaximum(row.data(), row.data() + row.size(), lanes);
                // max_element compares with less-than, which is false for NaN. A later NaN is
                // therefore never chosen, one at the front is never replaced (index 0), and of
                // equal values the first wins: 700, not 6000.
                EXPECT_EQ(found - row.data(), std::max_element(row.begin(), row.end()) - row.begin());
            }
        }
        const float none = 0;
        // An empty range has to give back its end pointer without reading a value.
        EXPECT_EQ(scorerow::firstMaximum(&none, &none, lanes), &none);
    }
}

TEST(ScoreRowTest, ExponentialSumIsThePlainSumToAFloat) {
    std::mt19937 random(8);
    for (const Lanes lanes : lanesHere()) {
        for (const RowCase& c : kRows) {
            SCOPED_TRACE(std::string(c.what) + (lanes == Lanes::eight ? ", eight lanes" : ", four lanes"));
            for (int trial = 0; trial < 10; ++trial) {
                const std::vector<float> row = rowFor(c, random);
                const float best = *std::max_element(row.begin(), row.end());
                double plain = 0;
                for (const float score : row) plain += std::exp(score - best);
                const double fast = scorerow::exponentialSum(row.data(), row.data() + row.size(), best, lanes);
                // A NaN anywhere in the row makes the plain sum NaN, and the fast one must not
                // hide it. EXPECT_NEAR would fail on two NaNs, hence the separate branch.
                if (std::isnan(plain)) {
                    EXPECT_TRUE(std::isnan(fast));
                    continue;
                }
                // Each term within a unit in the last place of a float: so is their sum.
                EXPECT_NEAR(fast, plain, plain * 1.2e-7);
            }
        }
    }
}

TEST(ScoreRowTest, ExponentialsHoldFromOneDownToWhereTheyVanish) {
    // Single terms across the whole range, each against the float exponential.
    for (const Lanes lanes : lanesHere()) {
        // Stops at -87, where the exponential is about 1.6e-38 and still a normal float.
        for (float x = 0.0F; x > -87.0F; x -= 0.37F) {
            const std::vector<float> row(17, x);  // a full block of either width and a tail value
            // Sixteen equal terms divided by 16 give the single term back.
            const double fast = scorerow::exponentialSum(row.data(), row.data() + 16, 0.0F, lanes) / 16.0;
            const float expected = std::exp(x);
            // The allowance is the distance to the next float towards 1. At x = 0 that distance is
            // zero, so the result must be exactly 1.
            EXPECT_LE(std::abs(static_cast<float>(fast) - expected), std::abs(std::nextafter(expected, 1.0F) - expected))
                << x;
        }
        // Far below: a term under 2^-125 (the maximum's term is 1 in any real row).
        const std::vector<float> far(16, -300.0F);
        // The true terms are far below the range of a float, but a tiny remainder is accepted:
        // under 2.72e-37 for all 16 together.
        EXPECT_LT(scorerow::exponentialSum(far.data(), far.data() + far.size(), 0.0F, lanes), 16 * 1.7e-38);
    }
}

}  // namespace
}  // namespace ombrisonic
