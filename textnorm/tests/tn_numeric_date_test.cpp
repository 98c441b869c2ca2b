/*
 * Checks the two steps of reading a numeric date. One picks the separator of the whole text, or
 * gives 0 where neither "/" nor "-" fits; the other splits at a given separator and yields three
 * numbers or nothing, with no check of month or day.
 */
#include "textnorm/tn/numeric_date.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

namespace textnorm::tn {
namespace {

TEST(NumericDate, SeparatorChoice) {
    EXPECT_EQ(numeric_date_separator("5/1/2024"), '/');
    EXPECT_EQ(numeric_date_separator("5-1/2024"), '/');  // any "/" wins
    EXPECT_EQ(numeric_date_separator("2024-01-05"), '-');
    // One "-" makes two fields and three make four; a date needs exactly two.
    EXPECT_EQ(numeric_date_separator("2024-01"), 0);
    EXPECT_EQ(numeric_date_separator("1-2-3-4"), 0);
    EXPECT_EQ(numeric_date_separator("5.1.2024"), 0);
}

TEST(NumericDate, ExactlyThreeDigitFields) {
    using Fields = std::optional<std::array<std::uint32_t, 3>>;
    EXPECT_EQ(read_date_fields("5/1/2024", '/'), (Fields{{5, 1, 2024}}));
    EXPECT_EQ(read_date_fields("2024-01-05", '-'), (Fields{{2024, 1, 5}}));
    EXPECT_EQ(read_date_fields("0/0/0", '/'), (Fields{{0, 0, 0}}));  // ranges are the caller's
    EXPECT_EQ(read_date_fields("1/2", '/'), std::nullopt);
    EXPECT_EQ(read_date_fields("1/2/3/4", '/'), std::nullopt);
    EXPECT_EQ(read_date_fields("1//3", '/'), std::nullopt);
    EXPECT_EQ(read_date_fields("1/2/", '/'), std::nullopt);
    EXPECT_EQ(read_date_fields("1/+2/3", '/'), std::nullopt);
    // 2^32 is one past what a uint32_t field holds, so the text is refused rather than wrapped to
    // 0.
    EXPECT_EQ(read_date_fields("1/2/4294967296", '/'), std::nullopt);
    EXPECT_EQ(read_date_fields("1/2/4294967295", '/'), (Fields{{1, 2, 4294967295U}}));
}

}  // namespace
}  // namespace textnorm::tn
