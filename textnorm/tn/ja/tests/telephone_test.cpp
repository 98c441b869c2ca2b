/*
 * Checks the Japanese telephone reader, which spells numbers digit by digit and keeps their
 * grouping as commas in the speech. The table covers whole spans; the second test calls the
 * splitting and spelling helpers alone.
 */
#include "textnorm/tn/ja/telephone.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;
namespace telephone = textnorm::tn::ja::telephone;

TEST(JaTelephone, GroupsDigitByDigit) {
    // At least two groups are needed, so unbroken digits are refused even after "+81". "03-1234"
    // with six digits is refused, while "123-4567" with seven is read. Only a leading plus is
    // said; inside, it neither speaks nor splits, so "12+34" is one group. A leading or trailing
    // separator refuses the span.
    const OptionalGolden rows[] = {
        {"+81 3-1234-5678", "purasu hachi ichi, san, ichi ni san yon, go roku nana hachi"},
        {"(03) 1234-5678", "zero san, ichi ni san yon, go roku nana hachi"},
        {"03-1234-5678", "zero san, ichi ni san yon, go roku nana hachi"},
        {"123-4567", "ichi ni san, yon go roku nana"},
        {"030 - 1234567", "zero san zero, ichi ni san yon go roku nana"},
        {"12+34 567", "ichi ni san yon, go roku nana"},
        {"+ 81 3.1234.5678", "purasu hachi ichi, san, ichi ni san yon, go roku nana hachi"},
        {"0312345678", std::nullopt},
        {"-1234567", std::nullopt},
        {"- 123 4567", std::nullopt},
        {". 03-1234-5678", std::nullopt},
        {"+81312345678", std::nullopt},
        {"03-1234", std::nullopt},
        {"03-1234-567x", std::nullopt},
        {"090 1234 5678.", std::nullopt},
        {"03\t1234 5678", std::nullopt},
        {"03/1234/5678", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(telephone::parse, rows);
}

TEST(JaTelephone, DigitGroupsAndWords) {
    // A run of separators gives one break and no empty group.
    EXPECT_EQ(telephone::digit_groups("+81 (3) 12+34--5"), (std::vector<std::string>{"81", "3", "1234", "5"}));
    EXPECT_TRUE(telephone::digit_groups("--").empty());
    const auto words = telephone::digit_words("8");
    ASSERT_EQ(words.size(), 1U);
    EXPECT_EQ(words[0], "hachi");
}

}  // namespace
