/*
 * Checks how a signed value becomes the zero word, or an optional minus word and its magnitude,
 * using a speaker that prints the magnitude it was given.
 */
#include "textnorm/tn/signed_number_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace textnorm::tn {
namespace {

std::string digits(std::uint64_t magnitude) {
    return "<" + std::to_string(magnitude) + ">";
}

TEST(SignedNumberWords, ZeroSignAndTheWholeRange) {
    EXPECT_EQ(signed_number_words(0, "zero", "minus", digits), "zero");
    EXPECT_EQ(signed_number_words(7, "zero", "minus", digits), "<7>");
    EXPECT_EQ(signed_number_words(-7, "zero", "minus", digits), "minus <7>");
    EXPECT_EQ(signed_number_words(std::numeric_limits<std::int64_t>::max(), "zero", "minus", digits),
              "<9223372036854775807>");
    // The magnitude is 2^63, one above INT64_MAX, so it fits only the unsigned type that digits
    // takes.
    EXPECT_EQ(signed_number_words(std::numeric_limits<std::int64_t>::min(), "zero", "minus", digits),
              "minus <9223372036854775808>");
}

}  // namespace
}  // namespace textnorm::tn
