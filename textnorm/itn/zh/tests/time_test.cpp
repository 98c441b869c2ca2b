/*
 * Golden tables fix how the Chinese time pass writes hours, clock times and durations in digits,
 * and which texts it must leave for the decimal pass. 点 marks both the hour and the decimal point,
 * so what follows it decides the reading.
 */
#include "textnorm/itn/zh/time.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace zhtime = textnorm::itn::zh::time;

namespace {

// 三点十五 converts just the hour, because no 分 closes the minutes. Hours are not range-checked: 二十五点
// gives 25点.
TEST(ZhTime, HoursHalvesAndQuarters) {
    const textnorm::test_support::Golden table[] = {
        {"三点", "3点"},
        {"三點", "3点"},
        {"十二点半", "12点半"},
        {"三点一刻", "3点1刻"},
        {"两点一刻钟", "2点1刻钟"},
        {"三点整", "3点整"},
        {"零点", "0点"},
        {"二十五点", "25点"},
        {"三点半和四点一刻", "3点半和4点1刻"},
        {"三点十五", "3点十五"},
    };
    textnorm::test_support::expect_table(zhtime::process, table);
}

// With 分 present the parts are padded to two digits and joined by colons. Values are not
// range-checked, so 六十分 gives 03:60, and seconds count only when 秒 follows them.
TEST(ZhTime, ClockTimes) {
    const textnorm::test_support::Golden table[] = {
        {"三点五分", "03:05"},
        {"三点零五分", "03:05"},
        {"三点零零五分", "03:05"},
        {"三点十分", "03:10"},
        {"十二点零零分", "12:00"},
        {"现在是下午三点二十分", "现在是下午03:20"},
        {"三点六十分", "03:60"},
        {"三点十五分二十秒", "03:15:20"},
        {"二十三点五十九分五十九秒", "23:59:59"},
        {"三点十分二十", "03:10二十"},
        {"三点二十分秒", "03:20秒"},
        {"一百点五分", "100:05"},
    };
    textnorm::test_support::expect_table(zhtime::process, table);
}

// A count is converted only when 钟 closes the unit: 五分钟 changes, 十分 does not.
TEST(ZhTime, Durations) {
    const textnorm::test_support::Golden table[] = {
        {"五分钟", "5分钟"},
        {"三十秒钟", "30秒钟"},
        {"零分钟", "0分钟"},
        {"五分钟后", "5分钟后"},
        {"十分", "十分"},
        {"三十秒", "三十秒"},
        {"一刻钟", "一刻钟"},
        {"分钟", "分钟"},
    };
    textnorm::test_support::expect_table(zhtime::process, table);
}

// A point followed by a digit character is a decimal point: left alone.
TEST(ZhTime, PointBeforeDigitIsLeftForDecimals) {
    // 三点二十 stays because 二 is a digit character, while 三点十五 in the first test converts its hour
    // because 十 is a multiplier.
    const textnorm::test_support::Golden table[] = {
        {"三点五", "三点五"},
        {"三点二十", "三点二十"},
        {"三点零", "三点零"},
        {"三点两", "三点两"},
        {"三点一二分", "三点一二分"},
        {"点五分", "点五分"},
        {"點半", "點半"},
        // A decimal count of minutes or seconds is no clock time.
        {"三点五分钟", "三点五分钟"},
        {"三点零五分钟", "三点零五分钟"},
        {"等三点五秒钟", "等三点五秒钟"},
    };
    textnorm::test_support::expect_table(zhtime::process, table);
}

// An ASCII digit before 点 is not read as an hour, so text that is already written passes through.
TEST(ZhTime, TextWithoutTimesIsUnchanged) {
    const textnorm::test_support::Golden table[] = {{"", ""}, {"你好", "你好"}, {"点", "点"}, {"3点", "3点"}};
    textnorm::test_support::expect_table(zhtime::process, table);
}

}  // namespace
