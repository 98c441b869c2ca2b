/*
 * Golden tables fix how the Chinese money pass turns an amount and the currency name after it into
 * a symbol followed by digits. Most rows run money::process over a whole text through
 * expect_table; the last test calls the single-digit helper directly. Taken together, the tables
 * separate three outcomes: amount converted, symbol moved but amount kept, and text left alone.
 */
#include "textnorm/itn/zh/money.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace money = textnorm::itn::zh::money;

namespace {

// An amount that is a plain count of 万 keeps that unit, so 三百万元 gives ¥300万. Others are written
// out: 三万五千元 is 30000 + 5000, giving ¥35000, and 一万二千亿元 is 12000 times 100000000. A missing count
// reads as one, so 万元 gives ¥1万.
TEST(ZhMoney, RewritesAmountsBeforeCurrencyNames) {
    const textnorm::test_support::Golden table[] = {
        {"我有三百元", "我有¥300"},
        {"人民币五元", "人民币¥5"},
        {"五十元人民币", "¥50人民币"},
        {"五美元和三元", "US$5和¥3"},
        {"五日元", "JPY¥5"},
        {"五印度卢布", "₹5"},
        {"五英镑", "£5"},
        {"五韩元", "₩5"},
        {"五欧元", "€5"},
        {"一万元", "¥1万"},
        {"三百万元", "¥300万"},
        {"三万五千元", "¥35000"},
        {"三百万零五元", "¥3000005"},
        {"三亿五千万元", "¥350000000"},
        {"一万二千亿元", "¥1200000000000"},
        {"三亿元", "¥300000000"},
        {"一万零元", "¥1万"},
        {"万元", "¥1万"},
        {"五元三角", "¥5三角"},
    };
    textnorm::test_support::expect_table(money::process, table);
}

// Digits after the point are copied, not evaluated, so 三点五零元 keeps its last zero. A closing 万 or 亿
// stays as a unit here.
TEST(ZhMoney, DecimalAmounts) {
    const textnorm::test_support::Golden table[] = {
        {"三点五元", "¥3.5"},
        {"零点五元", "¥0.5"},
        {"三点零五元", "¥3.05"},
        {"三点五零元", "¥3.50"},
        {"一千二百三十四点五六美元", "US$1234.56"},
        {"三点五万元", "¥3.5万"},
        {"两点五亿元", "¥2.5亿"},
        {"三點五元", "¥3.5"},
        {"三点万元", "¥三点万"},
    };
    textnorm::test_support::expect_table(money::process, table);
}

// An amount whose fraction is not plain digits is not read: dropping the
// second point or the multiplier would state another amount.
TEST(ZhMoney, FractionWithNonDigitsKeepsItsCharacters) {
    const textnorm::test_support::Golden table[] = {
        {"三点五点五元", "¥三点五点五"},
        {"三点十五元", "¥三点十五"},
        {"三点一百元", "¥三点一百"},
    };
    textnorm::test_support::expect_table(money::process, table);
}

// The symbol still moves to the front when the amount cannot be read; the characters of the amount
// stay as they were.
TEST(ZhMoney, UnreadableAmountsStayBehindTheSymbol) {
    const textnorm::test_support::Golden table[] = {
        {"一二三元", "¥一二三"},
        {"点五元", "¥点五"},
        {"十点元", "¥十点"},
        {"亿元", "¥亿"},
    };
    textnorm::test_support::expect_table(money::process, table);
}

// 元 inside 公元 or 纪元 is no currency, and ASCII digits are no amount: 5元 passes through unchanged.
TEST(ZhMoney, LeavesNamesWithoutAmounts) {
    const textnorm::test_support::Golden table[] = {
        {"公元二零二四", "公元二零二四"},
        {"纪元前", "纪元前"},
        {"三公元", "三公元"},
        {"美元很贵", "美元很贵"},
        {"元", "元"},
        {"十块钱", "十块钱"},
        {"五块五毛", "五块五毛"},
        {"5元", "5元"},
        {"", ""},
    };
    textnorm::test_support::expect_table(money::process, table);
}

// Exactly one digit character is accepted; multipliers such as 十, longer strings and empty input
// give nullopt.
TEST(ZhMoney, DigitCharacters) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"零", "0"}, {"〇", "0"}, {"壹", "1"}, {"两", "2"}, {"兩", "2"}, {"貳", "2"},
        {"參", "3"}, {"肆", "4"}, {"伍", "5"}, {"陸", "6"}, {"柒", "7"}, {"捌", "8"},
        {"玖", "9"}, {"十", std::nullopt}, {"万", std::nullopt}, {"a", std::nullopt},
        {"", std::nullopt}, {"一二", std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(money::digit_char_to_string(input), expected) << "input: " << input;
    }
}

}  // namespace
