/*
 * Checks the Chinese cardinal functions against tables of inputs and expected results. The first
 * tests cover the two value readers, from a lone 零 up to four full groups, including numerals that
 * must be refused. The later ones check comma grouping, compare three formatters on the same
 * inputs, and run the text rewriter over sentences and ill-formed bytes. A run that the cardinal
 * formatter refuses, such as 一万亿, is expected to stay unchanged in running text.
 */
#include "textnorm/itn/zh/cardinal.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace cardinal = textnorm::itn::zh::cardinal;

namespace {

// An expected nullopt means the input is refused, which is distinct from a value of 0: 零 must read
// as 0, the empty string as nullopt.
struct ValueCase {
    std::string_view input;
    std::optional<std::uint64_t> expected;
};

// A digit after a multiplier counts as plain units: 一百一 is 100 + 1 = 101, not 110, and 一千二 is
// 1002, not 1200. The two zero characters are not interchangeable before a multiplier, since 零千 is
// 1000 but 〇千 is 0. The refusal of 参 agrees with digit_value, which lists 參 and 叁 but not that
// form.
TEST(ZhCardinal, ReadsWholeNumerals) {
    const ValueCase cases[] = {
        {"十五", 15},
        {"两千零二十四", 2024},
        {"十一万", 110000},
        {"三亿五千万", 350000000},
        {"一万二千亿", 1200000000000},
        {"万一", 10001},
        {"一万零零一", 10001},
        {"零一", 1},
        {"零", 0},
        {"〇", 0},
        {"三十零", 30},
        {"零千", 1000},
        {"一百一", 101},
        {"一千二", 1002},
        {"百零五", 105},
        {"壹仟贰佰叁拾肆", 1234},
        {"參百", 300},
        {"伍億", 500000000},
        {"一万亿", 1000000000000},
        {"三亿零五", 300000005},
        {"二〇二四", std::nullopt},
        {"一二三", std::nullopt},
        {"万", std::nullopt},
        {"亿万", std::nullopt},
        {"十十", std::nullopt},
        {"十零五", std::nullopt},
        {"三十零零", std::nullopt},
        {"一亿二亿", std::nullopt},
        {"一万二万", std::nullopt},
        {"〇千", 0},
        {"", std::nullopt},
        {"三个", std::nullopt},
        {"参", std::nullopt},
        {"廿", std::nullopt},
        {"3", std::nullopt},
        {"\xFF\xFE", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cardinal::zh_to_number(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(ZhCardinal, LargestValueAndLongestNumeral) {
    // Four full groups: the largest value the reader can produce.
    EXPECT_EQ(cardinal::zh_to_number("九千九百九十九万九千九百九十九亿九千九百九十九万九千九百九十九"),
              9999999999999999ULL);
    // The longest well-formed numeral, 46 characters with every gap "零".
    const std::string group = "零一千零一百零一十一";  // 1111, ten characters
    // Four groups of ten characters and three joins of two make the 46. The 零 of each join meets
    // the leading 零 of the next group, a doubled gap like the one in 一万零零一.
    const std::string longest = group + "万零" + group + "亿零" + group + "万零" + group;
    EXPECT_EQ(cardinal::zh_to_number(longest), 1111111111111111ULL);
    // One more character anywhere makes it no numeral.
    EXPECT_EQ(cardinal::zh_to_number(longest + "一"), std::nullopt);
    // A very long run is refused, not wrapped.
    std::string long_run;
    // This builds 2000 numeral characters; the reader and the formatter must both refuse them.
    for (int i = 0; i < 1000; ++i) long_run += "九千";
    EXPECT_EQ(cardinal::zh_to_number(long_run), std::nullopt);
    EXPECT_EQ(cardinal::format_zh_cardinal(long_run), std::nullopt);
}

// This reader stops short of the 万 group, so 一万 is refused, while a lone 千 still counts as 1000.
TEST(ZhCardinal, BelowTenThousand) {
    const ValueCase cases[] = {
        {"九千九百九十九", 9999}, {"零", 0}, {"千", 1000}, {"一千零五", 1005},
        {"五", 5}, {"十", 10}, {"一万", std::nullopt}, {"", std::nullopt},
        {"一二", std::nullopt}, {"a", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cardinal::parse_below_ten_thousand(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(ZhCardinal, FormatsWithCommas) {
    EXPECT_EQ(cardinal::format_with_commas(0), "0");
    EXPECT_EQ(cardinal::format_with_commas(900), "900");
    EXPECT_EQ(cardinal::format_with_commas(1000), "1,000");
    EXPECT_EQ(cardinal::format_with_commas(1000005), "1,000,005");
    EXPECT_EQ(cardinal::format_with_commas(-1234), "-1,234");
    EXPECT_EQ(cardinal::format_with_commas(-12), "-12");
    // The magnitude of the minimum is one more than int64_t can hold, so a formatter that simply
    // negated its argument would overflow here.
    EXPECT_EQ(cardinal::format_with_commas(std::numeric_limits<std::int64_t>::min()),
              "-9,223,372,036,854,775,808");
    EXPECT_EQ(cardinal::format_with_commas(std::numeric_limits<std::int64_t>::max()),
              "9,223,372,036,854,775,807");
}

// The three formatters differ on commas, kept multipliers and lone multipliers.
TEST(ZhCardinal, CardinalOrdinalAndMoneyFormattersDiffer) {
    struct Case {
        std::string_view input;
        std::optional<std::string_view> cardinal;
        std::optional<std::string_view> ordinal;
        std::optional<std::string_view> money;
    };
    // For 三万 the cardinal and ordinal forms keep the multiplier, while the money form writes
    // 30000. A lone 万 is accepted only as an ordinal, giving 1万. 一万亿 has a value, which the money
    // form prints in full, yet the other two refuse it.
    const Case cases[] = {
        {"一千二百", "1,200", "1200", "1200"},
        {"三万", "3万", "3万", "30000"},
        {"一千万", "1,000万", "1000万", "10000000"},
        {"三萬", "3萬", "3萬", "30000"},
        {"三万五千", "35,000", "35000", "35000"},
        {"一千二百亿", "1,200亿", "1200亿", "120000000000"},
        {"三亿五千万", "350,000,000", "350000000", "350000000"},
        {"零万", "0万", "0万", "0"},
        {"三亿零", "3亿", "3亿", "300000000"},
        {"一万亿", std::nullopt, std::nullopt, "1000000000000"},
        {"万", std::nullopt, "1万", std::nullopt},
        {"亿", std::nullopt, "1亿", std::nullopt},
        {"万万", std::nullopt, std::nullopt, std::nullopt},
        {"万一", "10,001", "10001", "10001"},
        {"九百", "900", "900", "900"},
        {"零", "0", "0", "0"},
        {"一二", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    // The returned view points into the string passed in, so the formatted results are held in
    // named locals until the comparisons are done.
    const auto as_view = [](const std::optional<std::string>& s) -> std::optional<std::string_view> {
        if (!s) return std::nullopt;
        return std::string_view(*s);
    };
    for (const auto& c : cases) {
        const auto cardinal_text = cardinal::format_zh_cardinal(c.input);
        const auto ordinal_text = cardinal::format_zh_ordinal(c.input);
        // This formatter differs from the money rewriter, whose format_integer keeps the 万 of 三万.
        const auto money_text = cardinal::format_zh_money(c.input);
        EXPECT_EQ(as_view(cardinal_text), c.cardinal) << "cardinal: " << c.input;
        EXPECT_EQ(as_view(ordinal_text), c.ordinal) << "ordinal: " << c.input;
        EXPECT_EQ(as_view(money_text), c.money) << "money: " << c.input;
    }
}

// What follows a run matters as well: 一 converts in 一个人 but stays in 一起去 and 一共, and 零 stays in
// 零下.
TEST(ZhCardinal, RewritesEveryNumeralRun) {
    const textnorm::test_support::Golden table[] = {
        {"我有三万五千块", "我有35,000块"},
        {"两千零二十四", "2,024"},
        {"九百", "900"},
        {"十二万", "12万"},
        {"一百零五万", "105万"},
        {"三亿零", "3亿"},
        {"二〇二四年", "二〇二四年"},
        {"一二三", "一二三"},
        {"一万亿", "一万亿"},
        {"一起去", "一起去"},
        {"一共三个", "一共3个"},
        {"气温零下五度", "气温零下5度"},
        {"一个人", "1个人"},
        {"万一", "10,001"},
        {"壹仟贰佰叁拾肆", "1,234"},
        {"參百", "300"},
        {"伍億", "5億"},
        {"十", "10"},
        {"百零五", "105"},
        {"千", "1,000"},
        {"万", "万"},
        {"亿", "亿"},
        {"今天天气很好", "今天天气很好"},
        {"", ""},
        {"三个和五个", "3个和5个"},
        {"abc 十 def", "abc 10 def"},
    };
    textnorm::test_support::expect_table(cardinal::replace_zh_numbers, table);
}

TEST(ZhCardinal, IllFormedBytesPassThrough) {
    // The cut-off sequence before 三 and the stray byte at the end must come out byte for byte,
    // while the 三 next to them is still found as a run.
    const std::string text = std::string("\xE4\xB8") + "三个" + "\xFF";
    EXPECT_EQ(cardinal::replace_zh_numbers(text), std::string("\xE4\xB8") + "3个" + "\xFF");
}

}  // namespace
