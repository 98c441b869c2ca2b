#include "textnorm/itn/ja/decimal.h"
#include "textnorm/itn/ja/fraction.h"
#include "textnorm/itn/ja/ordinal.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace ja = textnorm::itn::ja;

namespace {

TEST(JaDecimal, ReadsPointAndDigitByDigitFractions) {
    const textnorm::test_support::Golden table[] = {
        {"三点五", "3.5"},
        {"零点五", "0.5"},
        {"十二点三四", "12.34"},
        {"三点〇五", "3.05"},
        {"マイナス三点五", "-3.5"},
        {"マイナス", "マイナス"},
        {"マイナス三", "マイナス三"},
        {"一万点五", "10000.5"},
        {"三点", "三点"},
        {"三点十", "三点十"},
        {"二〇点五", "二0.5"},
        {"三時十五点五", "三時15.5"},
        {"約三点五キロ", "約3.5キロ"},
        {"三点五と四点二", "3.5と4.2"},
        {"マイナス二〇点五", "マイナス二0.5"},
        {"点五", "点五"},
        // The digits run into a multiplier: no decimal reading.
        {"三点五十", "三点五十"},
        {"", ""},
    };
    textnorm::test_support::expect_table(ja::decimal::process, table);
}

TEST(JaDecimal, ParseDecimalReportsTheBytesConsumed) {
    const auto match = ja::decimal::parse_decimal("十二点三四です");
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->text, "12.34");
    EXPECT_EQ(match->consumed, std::string_view("十二点三四").size());
    for (const std::string_view text : {"", "点五", "三", "三点", "三点十", "三時五点五", "二〇点五"}) {
        EXPECT_FALSE(ja::decimal::parse_decimal(text).has_value()) << text;
    }
}

TEST(JaOrdinal, WritesOrdinalNumbersInPlainDigits) {
    const textnorm::test_support::Golden table[] = {
        {"三番目", "3番目"},
        {"第三", "第3"},
        {"第十二回", "第12回"},
        {"第千", "第1000"},
        {"第三番目", "第3番目"},
        {"次第", "次第"},
        {"何番目", "何番目"},
        {"第二〇", "第二〇"},
        {"第一と第二", "第1と第2"},
        {"", ""},
    };
    textnorm::test_support::expect_table(ja::ordinal::process, table);
}

TEST(JaFraction, WritesNumeratorFirst) {
    const textnorm::test_support::Golden table[] = {
        {"三分の一", "1/3"},
        {"四分の三", "3/4"},
        {"十分の七", "7/10"},
        {"二と三分の一", "2 1/3"},
        {"二荷三分の一", "2 1/3"},
        {"マイナス二と三分の一", "-2 1/3"},
        {"マイナス三分の一", "-1/3"},
        {"約三分の一", "約1/3"},
        {"三分の一と四分の三", "1/3と3/4"},
        {"半分の", "半分の"},
        {"三分の", "三分の"},
        {"二〇分の一", "二〇分の一"},
        {"百分の九十九です", "99/100です"},
        {"分の一", "分の一"},
        // Words between the separator and the denominator are kept, so the
        // whole number is not joined.
        {"二とは三分の一", "二とは1/3"},
        {"彼は二と言ったが三分の一", "彼は二と言ったが1/3"},
        {"", ""},
    };
    textnorm::test_support::expect_table(ja::fraction::process, table);
}

}  // namespace
