/*
 * Checks the Chinese decimal rewriter, its minus handling and its two helpers. A rewrite needs a
 * readable integer before the point and at least one digit after it; otherwise the text stays.
 */
#include "textnorm/itn/zh/decimal.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace decimal = textnorm::itn::zh::decimal;

namespace {

// When the whole run before the point is no numeral, a readable tail is used: 一二点五 keeps 一 and
// gives 2.5. A second point ends the number, so 三点五点六 becomes 3.5点六.
TEST(ZhDecimal, RewritesDecimals) {
    const textnorm::test_support::Golden table[] = {
        {"三点五", "3.5"},
        {"三點五", "3.5"},
        {"零点零五", "0.05"},
        {"五点零", "5.0"},
        {"三点五六七八", "3.5678"},
        {"三点壹", "3.1"},
        {"一千二百三十四点五六", "1,234.56"},
        {"两千零二十四点五", "2,024.5"},
        {"一万点五", "10,000.5"},
        {"他跑了三点五公里", "他跑了3.5公里"},
        {"三点五万", "3.5万"},
        {"三点五点六", "3.5点六"},
        {"一二点五", "一2.5"},
        {"二〇点五", "二0.5"},
    };
    textnorm::test_support::expect_table(decimal::process, table);
}

// Only the minus word next to the number becomes a sign, so 负负三点五 keeps its first 负.
TEST(ZhDecimal, MinusWords) {
    const textnorm::test_support::Golden table[] = {
        {"负三点五", "-3.5"},
        {"負三點五", "-3.5"},
        {"负点五", "负点五"},
        {"负负三点五", "负-3.5"},
        {"负", "负"},
    };
    textnorm::test_support::expect_table(decimal::process, table);
}

TEST(ZhDecimal, NoFractionDigitsLeavesText) {
    const textnorm::test_support::Golden table[] = {
        {"三点", "三点"}, {"点五", "点五"}, {"三点十", "三点十"}, {"十一点半", "十一点半"}, {"", ""},
    };
    textnorm::test_support::expect_table(decimal::process, table);
}

TEST(ZhDecimal, ParseDecimalCoversIntegerPointAndDigits) {
    const auto parsed = decimal::parse_decimal("三点五万元");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->first, "3.5");
    // The second member is a length in UTF-8 bytes: three characters of three bytes make 9, with
    // 万元 left out.
    EXPECT_EQ(parsed->second, std::string_view("三点五").size());
    EXPECT_FALSE(decimal::parse_decimal("点五").has_value());
    EXPECT_FALSE(decimal::parse_decimal("三个点五").has_value());
    EXPECT_FALSE(decimal::parse_decimal("").has_value());
}

TEST(ZhDecimal, DigitsToString) {
    EXPECT_EQ(decimal::digits_to_string("零五〇两"), "0502");
    EXPECT_EQ(decimal::digits_to_string(""), "");
}

}  // namespace
