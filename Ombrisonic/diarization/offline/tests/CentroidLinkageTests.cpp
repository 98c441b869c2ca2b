/*
 * Checks centroid linkage against worked trees, a brute-force reference and its own full scan,
 * both through the C entry point and through computeCentroidLinkage(). It also pins the status
 * codes and the rule that a failed call leaves the output buffer as it was.
 */
#include "ombrisonic/diarization/offline/clustering/CentroidLinkage.h"

#include "clustering/CentroidLinkageKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct LinkageCase {
    const char* name;
    std::vector<double> points;
    std::uint64_t dimension;
    // A merge is two node ids, their distance and the size of the new cluster. Points are nodes 0
    // to count - 1, and merge k creates node count + k.
    std::vector<double> rows;  // 4 per merge
};

// Needs at least one point, since count - 1 would wrap at zero. The -7.0 filling exposes slots
// that were not written. EXPECT is used because ASSERT cannot return from a function with a value.
std::vector<double> linkageOf(const std::vector<double>& points, std::uint64_t dimension) {
    const auto count = points.size() / dimension;
    std::vector<double> out(4 * (count - 1), -7.0);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(points.data(), count, dimension, out.data(), out.size()), 0);
    return out;
}

}  // namespace

TEST(CentroidLinkageTest, KnownTrees) {
    // In the first case 0 and 1 merge at 1.0 into node 4 with centre 0.5; 3 joins at 2.5, moving
    // the centre to 4/3, and 7 is then 17/3 away. In the inversion case the second distance, about
    // 3.35, is below the first, about 3.61, so distances need not ascend. In the last case 0 and
    // 10 are both 5 from the merged centre, and the lower id goes first.
    const std::vector<LinkageCase> cases = {
        {"0 1 3 7", {0, 1, 3, 7}, 1, {0, 1, 1.0, 2, 2, 4, 2.5, 3, 3, 5, 17.0 / 3.0, 4}},
        {"inversion", {0, 0, 4, 0, 2, 3}, 2, {0, 2, std::sqrt(13.0), 2, 1, 3, std::sqrt(11.25), 3}},
        {"identical", {5, 5, 5}, 1, {0, 1, 0, 2, 2, 3, 0, 3}},
        {"0 10 4 6", {0, 10, 4, 6}, 1, {2, 3, 2.0, 2, 0, 4, 5.0, 3, 1, 5, 20.0 / 3.0, 4}},
    };
    for (const auto& item : cases) {
        const auto rows = linkageOf(item.points, item.dimension);
        ASSERT_EQ(rows.size(), item.rows.size()) << item.name;
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(rows[i], item.rows[i], 1e-12) << item.name << " " << i;
    }
}

TEST(CentroidLinkageTest, StatusChecks) {
    std::vector<double> points{0, 1, 2};
    std::vector<double> out(8, -1.0);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(nullptr, 3, 1, out.data(), 8), 1);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(points.data(), 3, 1, nullptr, 8), 1);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(points.data(), 0, 0, out.data(), 0), 0);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(points.data(), 3, 0, out.data(), 8), 1);
    // The array holds three values, so the oversized count must be refused before any point is
    // read.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(points.data(), 0x80000000ULL, 1, out.data(), 8), 2);
    // Three points make two merges of four values, so seven slots are one too few.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(points.data(), 3, 1, out.data(), 7), 3);
    // A single point has nothing to merge, so an output size of zero is enough.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(points.data(), 1, 1, out.data(), 0), 0);
    // Covers all the calls above, both the refused ones and those with no merge to write.
    EXPECT_EQ(out, std::vector<double>(8, -1.0));
    EXPECT_EQ(fastcluster_compute_centroid_linkage(points.data(), 3, 1, out.data(), 8), 0);
}

TEST(CentroidLinkageTest, NaNLeavesTheOutputUntouched) {
    std::vector<double> points{0, 1, std::numeric_limits<double>::quiet_NaN(), 4};
    std::vector<double> out(12, -1.0);
    // No partial tree may be left behind, although some of the distances are finite.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(points.data(), 4, 1, out.data(), 12), 5);
    EXPECT_EQ(out, std::vector<double>(12, -1.0));
}

TEST(CentroidLinkageTest, MatchesBruteForceOnRandomPoints) {
    // A straightforward quadratic-per-merge search as the reference.
    std::uint64_t state = 12345;
    const auto next = [&] {
        // The 64-bit state wraps modulo 2^64. Its top 53 bits divided by 2^53 give an exact double
        // in [0, 1), the same on every platform.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    const std::size_t n = 60;
    const std::size_t d = 3;
    std::vector<double> points(n * d);
    for (auto& x : points) x = next();
    const auto rows = linkageOf(points, d);

    // centroid and size are indexed by node id and grow with each merge, while alive lists the ids
    // still unmerged. New ids are the largest and go to the end, so alive stays ascending and a is
    // always below b.
    std::vector<std::vector<double>> centroid;
    std::vector<double> size;
    std::vector<std::size_t> alive;
    for (std::size_t i = 0; i < n; ++i) {
        centroid.emplace_back(points.begin() + static_cast<long>(i * d), points.begin() + static_cast<long>(i * d + d));
        size.push_back(1);
        alive.push_back(i);
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        double best = std::numeric_limits<double>::infinity();
        std::size_t ba = 0;
        std::size_t bb = 0;
        for (std::size_t x = 0; x < alive.size(); ++x) {
            for (std::size_t y = x + 1; y < alive.size(); ++y) {
                double s = 0;
                for (std::size_t c = 0; c < d; ++c) {
                    const double diff = centroid[alive[x]][c] - centroid[alive[y]][c];
                    s += diff * diff;
                }
                // On equal distances the first pair found is kept, the one with the lowest ids.
                if (s < best) {
                    best = s;
                    ba = x;
                    bb = y;
                }
            }
        }
        const auto a = alive[ba];
        const auto b = alive[bb];
        EXPECT_NEAR(rows[4 * k + 2], std::sqrt(best), 1e-12) << k;
        EXPECT_EQ(rows[4 * k], static_cast<double>(a)) << k;
        EXPECT_EQ(rows[4 * k + 1], static_cast<double>(b)) << k;
        std::vector<double> merged(d);
        for (std::size_t c = 0; c < d; ++c) {
            // Mean weighted by size: centre 0.5 of two points and 3 of one give (1 + 3) / 3 = 4/3.
            merged[c] = (centroid[a][c] * size[a] + centroid[b][c] * size[b]) / (size[a] + size[b]);
        }
        centroid.push_back(merged);
        size.push_back(size[a] + size[b]);
        // bb lies after ba, so it is erased first; the other order would shift the entry bb refers
        // to.
        alive.erase(alive.begin() + static_cast<long>(bb));
        alive.erase(alive.begin() + static_cast<long>(ba));
        // Equals the index at which the merged centroid was just stored.
        alive.push_back(n + k);
    }
}

// The bounded search builds the full scan's tree bit for bit: every merge, its
// tie-breaks and every distance, on points with many exact ties (few integer
// values), on embedding-like unit rows and on rows far from the origin, at
// dimensions with and without a partial group of four, with and without bounds.
TEST(CentroidLinkageTest, BoundedSearchBuildsTheFullScanTree) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t dimension;
        int kind;  // 0 integers 0..2, 1 unit rows around five directions, 2 offset by 1e6
    };
    const Case cases[] = {{"ties, 37 dims", 500, 37, 0},      {"ties, 8 dims", 300, 8, 0},
                          {"unit rows, 256 dims", 700, 256, 1}, {"unit rows, 130 dims", 257, 130, 1},
                          {"far rows, 64 dims", 300, 64, 2}};
    std::uint64_t state = 99;
    const auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (const auto& c : cases) {
        std::vector<double> points(c.count * c.dimension);
        for (std::size_t i = 0; i < c.count; ++i) {
            double norm = 0.0;
            for (std::size_t k = 0; k < c.dimension; ++k) {
                auto& x = points[i * c.dimension + k];
                if (c.kind == 0) {
                    // next() stays below 1, so the result is 0, 1 or 2 and many distances tie
                    // exactly.
                    x = std::floor(3.0 * next());
                } else {
                    // Adding one where the residues match gives rows with equal i % 5 a common
                    // direction, with noise of up to 0.5 per coordinate.
                    x = next() - 0.5 + (i % 5 == k % 5 ? 1.0 : 0.0);
                    norm += x * x;
                }
            }
            // A second pass, because the norm is complete only after all coordinates are drawn.
            // Integer rows skip it through the loop condition.
            for (std::size_t k = 0; k < c.dimension && c.kind != 0; ++k) {
                auto& x = points[i * c.dimension + k];
                x = c.kind == 1 ? x / std::sqrt(norm) : x + 1e6;
            }
        }
        std::vector<double> full(4 * (c.count - 1), -1.0);
        // A different filling from full, so a slot that neither search wrote shows up as a
        // mismatch.
        std::vector<double> bounded(4 * (c.count - 1), -2.0);
        ASSERT_EQ(ombrisonic::computeCentroidLinkage(points.data(), c.count, c.dimension, full.data(), full.size(),
                                                     ombrisonic::LinkageSearch::fullScan),
                  0);
        ASSERT_EQ(ombrisonic::computeCentroidLinkage(points.data(), c.count, c.dimension, bounded.data(),
                                                     bounded.size(), ombrisonic::LinkageSearch::bounded),
                  0);
        // Compared without tolerance: a different rounding or tie-break anywhere fails the test.
        EXPECT_EQ(bounded, full) << c.name;
        // The C entry point has to give this same tree as well.
        EXPECT_EQ(linkageOf(points, c.dimension), full) << c.name;
    }
}

TEST(CentroidLinkageTest, BoundedSearchReportsNaN) {
    std::vector<double> points(40 * 50, 1.0);
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = static_cast<double>((i * 7919) % 13);
    // One NaN in row 23 of 40 is enough to fail the whole call.
    points[23 * 50 + 2] = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> out(4 * 39, -1.0);
    EXPECT_EQ(ombrisonic::computeCentroidLinkage(points.data(), 40, 50, out.data(), out.size(),
                                                 ombrisonic::LinkageSearch::bounded),
              5);
    EXPECT_EQ(out, std::vector<double>(4 * 39, -1.0));
}
