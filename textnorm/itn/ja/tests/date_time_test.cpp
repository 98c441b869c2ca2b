/*
 * Runs the date and time rewriters separately, so numerals that belong to the other one stay in
 * kanji, such as the hours in 十時から十一時 in the date table.
 */
#include "textnorm/itn/ja/date.h"
#include "textnorm/itn/ja/time.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace ja = textnorm::itn::ja;

namespace {

// 一月から三月 keeps its から because 月, not a numeral, stands before it. Years get no comma, so 千年 gives
// 1000年.
TEST(JaDate, WritesDateNumbersInPlainDigits) {
    const textnorm::test_support::Golden table[] = {
        {"二千二十四年十二月二十五日", "2024年12月25日"},
        {"二十一世紀", "21世紀"},
        {"九十年代", "90年代"},
        {"月曜日", "(月)"},
        {"二十五日日曜日", "25日(日)"},
        {"三月三日土曜日です", "3月3日(土)です"},
        {"三から五日", "3〜5日"},
        {"八十から九十年代", "80〜90年代"},
        {"一から十二月", "1〜12月"},
        {"一月から三月", "1月から3月"},
        {"十時から十一時", "十時から十一時"},
        {"二から三年", "二から3年"},
        {"二〇二四年", "二〇二四年"},
        {"今年", "今年"},
        {"今月", "今月"},
        {"千年", "1000年"},
        {"一万年", "10000年"},
        {"（日）", "（日）"},
        {"十から二〇日", "十から二〇日"},
        {"から五日", "から5日"},
        {"三から", "三から"},
        {"", ""},
    };
    textnorm::test_support::expect_table(ja::date::process, table);
}

// Any suffix can be passed, here 章. In 三つ章 the つ separates the numeral from the suffix, so nothing
// changes.
TEST(JaDate, ConvertBeforeSuffixTakesOnlyTheRunDirectlyBefore) {
    const textnorm::test_support::Golden table[] = {
        {"第三章と十五章", "第3章と15章"},
        {"三章三章", "3章3章"},
        {"章", "章"},
        {"二〇章", "二〇章"},
        {"三つ章", "三つ章"},
    };
    textnorm::test_support::expect_table(
        [](std::string_view text) { return ja::date::convert_before_suffix(text, "章"); }, table);
}

// 分 followed by の is left for fractions, judged at each occurrence: 三分の一と五分 changes only the
// second 分. Seconds are not handled, so 十五秒 stays.
TEST(JaTime, WritesHoursAndMinutesInPlainDigits) {
    const textnorm::test_support::Golden table[] = {
        {"十時三十分", "10時30分"},
        {"午後三時", "午後3時"},
        {"零時", "0時"},
        {"〇時", "0時"},
        {"二十四時", "24時"},
        {"三時間", "3時間"},
        {"十分", "10分"},
        {"千時", "1000時"},
        {"三分の", "三分の"},
        {"三分の一と五分", "三分の一と5分"},
        {"十五秒", "十五秒"},
        {"三時半", "3時半"},
        {"時計", "時計"},
        {"自分", "自分"},
        {"二〇時", "二〇時"},
        {"", ""},
    };
    textnorm::test_support::expect_table(ja::time::process, table);
}

}  // namespace
