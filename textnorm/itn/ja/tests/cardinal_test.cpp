/*
 * Tests the kanji cardinal functions: parsing a whole numeral, parsing the part below ten
 * thousand, comma grouping, replacing numerals inside running text, and the lookups for single
 * characters. Most tests walk a table of inputs and expected results, and the value checks do not
 * stop at a failed row, so one run shows each mismatch.
 */
#include "textnorm/itn/ja/cardinal.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace cardinal = textnorm::itn::ja::cardinal;

namespace {

// An empty value means that the text must be rejected, which is different from an expected 0.
struct NumberCase {
    std::string_view text;
    std::optional<std::uint64_t> value;
};

// A multiplier without a digit counts once, so 万 is 10,000. The large units must descend without
// repeating: 二兆三億 parses, while 一億一兆 and 一万一万 do not. 千, 百 and 十 follow the same rule within a
// group, and start afresh after a large unit: 一千万千 is 10,000,000 + 1,000. Digits written by
// position, as in 二〇二四, are not a numeral here.
TEST(JaKanjiToNumber, ReadsWellFormedNumeralsAndRejectsTheRest) {
    const NumberCase cases[] = {
        {"十五", 15},
        {"二千二十四", 2024},
        {"十一万", 110'000},
        {"三億五千万", 350'000'000},
        {"千百十一", 1111},
        {"一十", 10},
        {"万", 10'000},
        {"億", 100'000'000},
        {"兆", 1'000'000'000'000},
        {"〇", 0},
        {"零", 0},
        {"零百", 0},
        {"〇千", 0},
        {"千", 1000},
        {"九百", 900},
        {"一兆一", 1'000'000'000'001},
        {"二兆三億", 2'000'300'000'000},
        {"五万五", 50'005},
        {"九千九百九十九兆九千九百九十九億九千九百九十九万九千九百九十九", 9'999'999'999'999'999},
        // Not one numeral.
        {"", std::nullopt},
        {"二〇二四", std::nullopt},
        {"三四", std::nullopt},
        {"百百", std::nullopt},
        {"二二千", std::nullopt},
        {"十十", std::nullopt},
        {"千千", std::nullopt},
        {"二十三百", std::nullopt},
        {"十千", std::nullopt},
        {"兆兆", std::nullopt},
        {"一兆一兆", std::nullopt},
        {"一億一兆", std::nullopt},
        {"万億", std::nullopt},
        {"一万一万", std::nullopt},
        {"一万兆", std::nullopt},
        {"一万千百十一兆", std::nullopt},
        {"一千万千", 10'001'000},
        {"三つ", std::nullopt},
        {"3", std::nullopt},
        {"一 二", std::nullopt},
        {"\xE4\xB8", std::nullopt},  // 一 cut short
    };
    for (const auto& row : cases) {
        EXPECT_EQ(cardinal::kanji_to_number(row.text), row.value) << "text: " << row.text;
    }
}

// The largest numeral has 31 characters: four groups of seven, as in 九千九百九十九, plus 兆, 億 and 万.
TEST(JaKanjiToNumber, RunsLongerThanTheLargestNumeralNeverParse) {
    // 32 characters: the largest numeral with one more digit in front.
    EXPECT_EQ(cardinal::kanji_to_number("一九千九百九十九兆九千九百九十九億九千九百九十九万九千九百九十九"),
              std::nullopt);
    std::string long_run;
    for (int i = 0; i < 10'000; ++i) long_run += "一";
    EXPECT_EQ(cardinal::kanji_to_number(long_run), std::nullopt);
}

// Empty text is 0 here, whereas kanji_to_number rejects it. 万 and 億 are out of range for this
// parser even in front of nothing else.
TEST(JaParseBelowTenThousand, ReadsThousandsHundredsTensAndUnits) {
    const NumberCase cases[] = {
        {"九千九百九十九", 9999},
        {"千", 1000},
        {"〇千", 0},
        {"二千五", 2005},
        {"百一", 101},
        {"十", 10},
        {"七", 7},
        {"", 0},
        {"万", std::nullopt},
        {"一万", std::nullopt},
        {"千億", std::nullopt},
        {"十千", std::nullopt},
        {"一二千", std::nullopt},
        {"千一二", std::nullopt},
        {"九九", std::nullopt},
        {"千九百九十九九", std::nullopt},
        {"九千九百九十九一", std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(cardinal::parse_below_ten_thousand(row.text), row.value) << "text: " << row.text;
    }
}

// The row for -999 checks that no comma follows the sign. The smallest int64 value has no positive
// counterpart in that type, so its row fails if the formatter simply negates the value.
TEST(JaFormatWithCommas, GroupsThreeDigitsFromTheRight) {
    const struct {
        std::int64_t value;
        std::string_view text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1005, "1,005"},
        {2024, "2,024"},
        {100'000, "100,000"},
        {350'000'000, "350,000,000"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {9'999'999'999'999'999, "9,999,999,999,999,999"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(cardinal::format_with_commas(row.value), row.text) << "value: " << row.value;
    }
}

// A run is converted whole or left whole: 一兆一兆円 does not parse, so neither half changes. Context
// is mostly ignored, as 万が一 shows, but the 一 of 一緒 is kept while 三 later in the same text is still
// converted.
TEST(JaReplaceKanjiNumbers, ConvertsEveryRunThatParses) {
    const textnorm::test_support::Golden table[] = {
        {"三千五百円", "3,500円"},
        {"一万", "10,000"},
        {"九百", "900"},
        {"二〇二四", "二〇二四"},
        {"三四", "三四"},
        {"一緒", "一緒"},
        {"一緒に三人", "一緒に3人"},
        {"万が一", "10,000が1"},
        {"〇", "0"},
        {"零", "0"},
        {"零百", "0"},
        {"千", "1,000"},
        {"億", "100,000,000"},
        {"九千九百九十九兆九千九百九十九億九千九百九十九万九千九百九十九",
         "9,999,999,999,999,999"},
        {"りんごを三つと二〇二四年の十五日", "りんごを3つと二〇二四年の15日"},
        {"", ""},
        {"今日は晴れです。", "今日は晴れです。"},
        {"abc 123", "abc 123"},
        {"一兆一兆円", "一兆一兆円"},
    };
    textnorm::test_support::expect_table(cardinal::replace_kanji_numbers, table);
}

TEST(JaNumeralCharacters, RecogniseExactlyTheSeventeen) {
    const std::string_view numerals = "〇零一二三四五六七八九十百千万億兆";
    // Each numeral takes 3 bytes in UTF-8, so this visits 17 character starts.
    for (std::size_t pos = 0; pos < numerals.size(); pos += 3) {
        EXPECT_EQ(cardinal::numeral_length_at(numerals, pos), 3u) << "at " << pos;
    }
    // Both zeros come first, so the digit n from 1 to 9 starts at byte 3 × (n + 1), which puts 九
    // at 30.
    EXPECT_EQ(cardinal::digit_at(numerals, 0), 0);
    EXPECT_EQ(cardinal::digit_at(numerals, 3), 0);
    EXPECT_EQ(cardinal::digit_at(numerals, 30), 9);
    EXPECT_EQ(cardinal::digit_at(numerals, 33), std::nullopt);  // 十
    // 两 and 壱 also denote numbers but are not in the accepted set. The last entry is a character
    // cut short, which must give 0 as well.
    for (const std::string_view other : {"两", "壱", "点", "つ", "1", "", "\xE4\xB8"}) {
        EXPECT_EQ(cardinal::numeral_length_at(other, 0), 0u) << other;
    }
    // Past the end and in the middle of a character.
    EXPECT_EQ(cardinal::numeral_length_at("一", 3), 0u);
    EXPECT_EQ(cardinal::numeral_length_at("一", 1), 0u);
}

}  // namespace
