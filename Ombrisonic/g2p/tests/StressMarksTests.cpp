/*
 * Checks the helpers that look past the marks ˈ and ˌ in UTF-8 phoneme strings: they work on whole
 * scalars, and text with nothing but marks counts as empty.
 */
#include "ombrisonic/g2p/StressMarks.h"

#include <gtest/gtest.h>

namespace stress_marks_tests {

using namespace ombrisonic;

TEST(StressMarks, StripKeepsEveryOtherScalar) {
    EXPECT_EQ(stripStressMarks("ˈbɔ̃ʒˌuʁ"), "bɔ̃ʒuʁ");
    EXPECT_EQ(stripStressMarks("ˈˌˈ"), "");
    EXPECT_EQ(stripStressMarks(""), "");
    EXPECT_EQ(stripStressMarks("aːˈ"), "aː");
}

TEST(StressMarks, FirstNonStressScalar) {
    EXPECT_EQ(firstNonStressScalar("ˈami"), U'a');
    // The combining tilde is a scalar of its own, so only its base vowel is returned.
    EXPECT_EQ(firstNonStressScalar("ˌˈɛ̃"), U'ɛ');
    EXPECT_FALSE(firstNonStressScalar("ˈˌ"));
    EXPECT_FALSE(firstNonStressScalar(""));
}

TEST(StressMarks, LastNonStressIndexPointsAtTheScalar) {
    const std::string sis = "sˈis";
    ASSERT_EQ(lastNonStressIndex(sis), sis.size() - 1);
    const std::string nasal = "bˈɔ̃ˈ";  // ends in a combining tilde, then a mark
    const auto index = lastNonStressIndex(nasal);
    ASSERT_TRUE(index);
    // The index is a byte offset, and U+0303 takes two bytes.
    EXPECT_EQ(nasal.substr(*index, 2), "\u0303");
    EXPECT_FALSE(lastNonStressIndex("ˈˌ"));
    EXPECT_FALSE(lastNonStressIndex(""));
}

}  // namespace stress_marks_tests
