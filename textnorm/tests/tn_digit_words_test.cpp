/*
 * Checks that text gives one word per ASCII digit in its original order, and that such words are
 * then joined with single spaces.
 */
#include "textnorm/tn/digit_words.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace textnorm::tn {
namespace {

// The index is the digit's value, so each word names the entry it came from.
constexpr std::array<std::string_view, 10> kWords{"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9"};

TEST(DigitWords, AsciiDigitsOnlyInOrder) {
    using Words = std::vector<std::string_view>;
    // Signs, brackets and spaces are skipped without leaving a gap.
    EXPECT_EQ(collect_digit_words("+1 (20)-9", kWords), (Words{"d1", "d2", "d0", "d9"}));
    EXPECT_TRUE(collect_digit_words("abc \uFF11\u0967", kWords).empty());  // full-width and Devanagari digits
    EXPECT_TRUE(collect_digit_words("", kWords).empty());
    // A table with fewer words says only the digits it has.
    EXPECT_EQ(collect_digit_words("0123", std::span(kWords).first(2)), (Words{"d0", "d1"}));
}

TEST(DigitWords, JoinedBySingleSpaces) {
    EXPECT_EQ(join_words(collect_digit_words("907", kWords)), "d9 d0 d7");
    // No words give empty text, not a space.
    EXPECT_EQ(join_words(std::vector<std::string_view>{}), "");
    EXPECT_EQ(join_words(std::vector<std::string_view>{"one"}), "one");
}

}  // namespace
}  // namespace textnorm::tn
