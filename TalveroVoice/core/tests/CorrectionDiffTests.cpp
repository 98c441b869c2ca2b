/*
 * Checks which word pairs diffCorrections takes from a delivered text and its edited form, how its
 * limit cuts the list, and how LearnedCorrection compares and hashes. The table takes the
 * acceptance rules one row at a time, with an empty expected list where a pair must be turned
 * down.
 */
#include "talvero/LearnedCorrection.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using talvero::LearnedCorrection;

TEST(CorrectionDiffTest, Golden) {
    struct Row {
        const char* name;
        std::string delivered;
        std::string edited;
        std::vector<LearnedCorrection> expected;
    };
    // The distance rows mark the border: their to there changes two letters (i to r, r to e) and
    // passes, sitting to sittxyz changes three and is refused.
    const std::vector<Row> rows{
        {"one letter added", "I met Jon yesterday", "I met John yesterday", {{"Jon", "John", false}}},
        {"distance two", "their car", "there car", {{"their", "there", false}}},
        {"case only", "the cat", "The cat", {}},
        {"under three characters", "a cat", "an cat", {}},
        {"different word counts", "send it", "send it now", {}},
        {"first letter differs", "cat sat", "bat sat", {}},
        {"distance three", "sitting", "sittxyz", {}},
        {"no letter", "1234 apples", "1235 apples", {}},
        {"end punctuation is not part of the word", "ask Jon's dog-", "ask John's dog-", {{"Jon's", "John's", false}}},
        {"duplicate key once", "Jon and Jon", "John and John", {{"Jon", "John", false}}},
        {"duplicate ignoring case once", "Jon and jon", "John and john", {{"Jon", "John", false}}},
        {"curly apostrophe inside words", "they’r here", "they’re here", {{"they’r", "they’re", false}}},
    };
    // No row expects more than one correction, so the limit of 3 never shapes a result here.
    for (const auto& row : rows)
        EXPECT_EQ(talvero::diffCorrections(row.delivered, row.edited, 3), row.expected) << row.name;
}

TEST(CorrectionDiffTest, StopsAtTheLimit) {
    const std::string delivered = "Jon thier recieve adress";
    const std::string edited = "John their receive address";
    EXPECT_EQ(talvero::diffCorrections(delivered, edited, 10).size(), 4U);
    // All four words differ, so a limit of 3 drops the last one, and index 2 holds the third pair
    // in text order.
    const auto three = talvero::diffCorrections(delivered, edited, 3);
    ASSERT_EQ(three.size(), 3U);
    EXPECT_EQ(three[2], (LearnedCorrection{"recieve", "receive", false}));
    EXPECT_TRUE(talvero::diffCorrections(delivered, edited, 0).empty());
    EXPECT_TRUE(talvero::diffCorrections(delivered, edited, -1).empty());
}

TEST(CorrectionDiffTest, HashAndEqualityTakeAllFields) {
    const LearnedCorrection a{"Jon", "John", false};
    const LearnedCorrection b{"Jon", "John", true};
    EXPECT_NE(a, b);
    // Equal values collapse into one entry, while b, which differs only in the flag, stays apart:
    // three given, two kept.
    std::unordered_set<LearnedCorrection> set{a, a, b};
    EXPECT_EQ(set.size(), 2U);
}

}  // namespace
