/*
 * Checks the Chinese date rewriter on years, months, days, era words and text that must stay. No
 * calendar range is expected of it: 十三月 becomes 13月 and 三十二日 becomes 32日. The last test calls the
 * suffix helper directly.
 */
#include "textnorm/itn/zh/date.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace date = textnorm::itn::zh::date;

namespace {

TEST(ZhDate, YearsDigitByDigitMonthsAndDaysAsNumbers) {
    const textnorm::test_support::Golden table[] = {
        {"二〇二四年", "2024年"},
        {"二零二四年", "2024年"},
        {"一九四九年十月一日", "1949年10月1日"},
        {"二零二四年三月十五日", "2024年3月15日"},
        {"二〇二四年三月十五日", "2024年3月15日"},
        {"二零二四年的三月", "2024年的3月"},
        {"十二月二十五日", "12月25日"},
        {"三十一日", "31日"},
        {"一月", "1月"},
        {"零月", "0月"},
        {"十三月", "13月"},
        {"三十二日", "32日"},
        {"五年", "5年"},
        {"两年", "2年"},
    };
    textnorm::test_support::expect_table(date::process, table);
}

// A year needs digits alone, so the 十 in 十年 blocks it. A month is read as a number, which 一二 is
// not.
TEST(ZhDate, MultipliersAreNoYearDigits) {
    const textnorm::test_support::Golden table[] = {
        {"十年", "十年"},
        {"二十年前", "二十年前"},
        {"一万年", "一万年"},
        {"一二月", "一二月"},
    };
    textnorm::test_support::expect_table(date::process, table);
}

// 纪元 is expected to come out as 公元, while a 公元 already present stays.
TEST(ZhDate, EraWords) {
    const textnorm::test_support::Golden table[] = {
        {"纪元前二二一年", "公元前221年"},
        {"纪元二〇二四年", "公元2024年"},
        {"公元前二二一年", "公元前221年"},
    };
    textnorm::test_support::expect_table(date::process, table);
}

TEST(ZhDate, WordsWithoutNumbersStay) {
    const textnorm::test_support::Golden table[] = {
        {"星期日", "星期日"}, {"今日", "今日"}, {"三个月", "三个月"}, {"年", "年"}, {"", ""},
    };
    textnorm::test_support::expect_table(date::process, table);
}

// Only runs directly before the given suffix change, so 日 leaves 三月 alone; an empty suffix changes
// nothing.
TEST(ZhDate, ConvertBeforeSuffix) {
    EXPECT_EQ(date::convert_before_suffix("三月和四月", "月"), "3月和4月");
    EXPECT_EQ(date::convert_before_suffix("三月四日", "日"), "三月4日");
    EXPECT_EQ(date::convert_before_suffix("一二日", "日"), "一二日");
    EXPECT_EQ(date::convert_before_suffix("三月", ""), "三月");
}

}  // namespace
