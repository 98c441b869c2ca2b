/*
 * Checks how bestSpeakerPermutation matches the speaker columns of two activity matrices, each
 * stored flat, one row of speakers per frame. The table runs small matrices with exact matches,
 * ties and unusable input, where the identity is expected, and a second test uses graded activity.
 * The function is called without an object, so no model has to be loaded.
 */
#include "ombrisonic/diarization/sortformer/OfflineSortformerDiarizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ombrisonic::OfflineSortformerDiarizer;
using Permutation = std::vector<std::int64_t>;

struct PermutationCase {
    const char* name;
    std::vector<float> reference;
    std::vector<float> candidate;
    std::int64_t frames;
    std::int64_t speakers;
    // Indexed by candidate column, with the reference column as value. In "rotated three"
    // candidate column 0 is active in frame 2, as is reference column 2, so the first entry is 2;
    // the opposite direction would give {1, 2, 0}.
    Permutation expected;
};

TEST(SortformerPermutation, Table) {
    const float nan = std::nanf("");
    const std::vector<PermutationCase> cases{
        {"identical", {1, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0}, 2, 4, {0, 1, 2, 3}},
        {"first two swapped", {1, 0, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0}, 2, 4, {1, 0, 2, 3}},
        {"rotated three", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1, 1, 0, 0}, 3, 3, {2, 0, 1}},
        {"all zero", std::vector<float>(8, 0.0F), std::vector<float>(8, 0.0F), 2, 4, {0, 1, 2, 3}},
        {"short reference", {0, 1}, {0, 1, 1, 0}, 2, 2, {0, 1}},
        {"short candidate", {0, 1, 1, 0}, {1, 0}, 2, 2, {0, 1}},
        {"no frames", {0, 1, 1, 0}, {1, 0, 0, 1}, 0, 2, {0, 1}},
        {"no speakers", {}, {}, 3, 0, {}},
        {"one speaker", {0.5F, 0.7F}, {0.2F, 0.9F}, 2, 1, {0}},
        {"NaN keeps identity", {nan, nan, nan, nan}, {0, 1, 1, 0}, 2, 2, {0, 1}},
        // Equal scores: the permutation met first (the identity) stays.
        {"tie", {1, 1}, {1, 1}, 1, 2, {0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OfflineSortformerDiarizer::bestSpeakerPermutation(c.reference, c.candidate, c.frames, c.speakers),
                  c.expected)
            << c.name;
    }
}

TEST(SortformerPermutation, PartialActivityPicksLargestAgreement) {
    // Candidate column 2 overlaps reference column 0 most, column 0 reference column 2.
    const std::vector<float> reference{0.9F, 0.0F, 0.1F, 0.8F, 0.0F, 0.2F, 0.0F, 0.1F, 0.9F};
    // With products as the measure, candidate 2 and reference 0 give 0.9 * 0.9 + 0.7 * 0.8 = 1.37,
    // against 0.23 for candidate 2 and reference 2.
    const std::vector<float> candidate{0.2F, 0.0F, 0.9F, 0.1F, 0.0F, 0.7F, 0.9F, 0.2F, 0.0F};
    EXPECT_EQ(OfflineSortformerDiarizer::bestSpeakerPermutation(reference, candidate, 3, 3), (Permutation{2, 1, 0}));
}

}  // namespace
