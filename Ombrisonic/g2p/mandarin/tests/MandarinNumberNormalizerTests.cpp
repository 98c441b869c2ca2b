/*
 * Table-driven tests pin the exact Chinese text that normalize gives for dates, clock times,
 * money, percentages, fractions, decimals and integers, alone or inside a sentence. A row holds an
 * input and its expected output, and the input is streamed on a mismatch so that the failing row
 * can be found. The last test calls the digit, integer and decimal readers directly, where they
 * differ on similar text.
 */
#include "ombrisonic/g2p/mandarin/MandarinNumberNormalizer.h"

#include <gtest/gtest.h>

namespace mandarin_number_normalizer_tests {

namespace Numbers = ombrisonic::MandarinNumberNormalizer;

TEST(MandarinNumberNormalizer, Normalize) {
    // A leading zero switches a plain number to digit-by-digit reading (002 is 零零二), yet date and
    // clock fields drop it (08:05 is 八点五分). Length matters too: a 1 with twelve zeros is still
    // counted as 一兆, 17 digits are read one by one, and 21 digits come back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2024年3月5日", "二零二四年三月五日"},
        {"2024年3月5号", "二零二四年三月五日"},
        {"2024-03-05", "二零二四年三月五日"},
        {"2024/3/5", "二零二四年三月五日"},
        {"2024年12月", "二零二四年十二月"},
        {"1999年", "一九九九年"},
        {"10:30", "十点三十分"},
        {"08:05", "八点五分"},
        {"00:00", "零点零分"},
        {"10:30:15", "十点三十分十五秒"},
        {"¥100", "一百元"},
        {"￥100", "一百元"},
        {"$5", "五美元"},
        {"€2.5", "二点五欧元"},
        {"£10", "十英镑"},
        {"50%", "百分之五十"},
        {"12.5%", "百分之十二点五"},
        {"3.0%", "百分之三点零"},
        {"3/4", "四分之三"},
        {"1/2", "二分之一"},
        {"3.14", "三点一四"},
        {"2.50", "二点五零"},
        {"0.05", "零点零五"},
        {"0", "零"},
        {"002", "零零二"},
        {"00399", "零零三九九"},
        {"编号072号", "编号零七二号"},
        {"241.90", "二百四十一点九零"},
        {"$5.50", "五点五零美元"},
        {"10", "十"},
        {"15", "十五"},
        {"20", "二十"},
        {"110", "一百一十"},
        {"105", "一百零五"},
        {"1001", "一千零一"},
        {"1010", "一千零一十"},
        {"1000", "一千"},
        {"2000", "二千"},
        {"10000", "一万"},
        {"10050", "一万零五十"},
        {"100000", "十万"},
        {"100010", "十万零一十"},
        {"12345", "一万二千三百四十五"},
        {"100010000", "一亿零一万"},
        {"100001000", "一亿一千"},
        {"1000000000000", "一兆"},
        {"10000000000000000", "一零零零零零零零零零零零零零零零零"},
        {"123456789012345678901", "123456789012345678901"},
        {"-5", "-五"},
        {"你好，世界。", "你好，世界。"},
        {"", ""},
        {"我有3个苹果和12.0元", "我有三个苹果和十二点零元"},
        {"２０２４年", "二零二四年"},
        {"１２", "１２"},
        {"第1名和第2名", "第一名和第二名"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Numbers::normalize(input), expected) << input;
}

// Commas that group thousands belong to the number, and a currency sign's unit
// follows the whole amount.
TEST(MandarinNumberNormalizer, GroupedAmounts) {
    // In these rows a comma joins when groups of exactly three digits follow. 12,34 has two digits
    // after it and 1,2345 has four, so both sides are read separately and the comma stays in the
    // output.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1,299元", "一千二百九十九元"},
        {"1,400,000人", "一百四十万人"},
        {"¥1,299.50", "一千二百九十九点五零元"},
        {"售价￥12,800起", "售价一万二千八百元起"},
        {"共$2,500,000", "共二百五十万美元"},
        {"€1,000", "一千欧元"},
        {"增长了1,234.5%", "增长了百分之一千二百三十四点五"},
        {"全市有12,345,678人口", "全市有一千二百三十四万五千六百七十八人口"},
        {"面积3,600.75平方米", "面积三千六百点七五平方米"},
        {"1,000,000", "一百万"},
        // Not thousands: a list and a comma before a longer run read each number alone.
        {"1,2,3", "一,二,三"},
        {"12,34", "十二,三十四"},
        {"1,2345", "一,二千三百四十五"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Numbers::normalize(input), expected) << input;
}

TEST(MandarinNumberNormalizer, Readers) {
    EXPECT_EQ(Numbers::readDigits("007"), "零零七");
    EXPECT_EQ(Numbers::readDigits("２０"), "二零");
    // Unlike readDigits, this reader drops leading zeros and leaves a full-width digit as it came.
    EXPECT_EQ(Numbers::readIntegerText("05"), "五");
    EXPECT_EQ(Numbers::readIntegerText("９"), "９");
    EXPECT_EQ(Numbers::readDecimal("10.0"), "十点零");
    // The integer part is too large for a signed 64-bit value, so it is read digit by digit
    // instead of being counted.
    EXPECT_EQ(Numbers::readDecimal("99999999999999999999.5"), "九九九九九九九九九九九九九九九九九九九九点五");
    EXPECT_EQ(Numbers::readInteger(10), "十");
    // Sixteen nines fill four groups of four digits: 兆, 亿, 万 and the units.
    EXPECT_EQ(Numbers::readInteger(9999999999999999), "九千九百九十九兆九千九百九十九亿九千九百九十九万九千九百九十九");
}

}  // namespace mandarin_number_normalizer_tests
