/*
 * Checks the readers for plain numbers and for codes that mix letters and digits, by tables of
 * spans and spoken forms. A separate test pins the largest number the cardinal reader takes. The
 * two readers differ in how they treat a run of digits, and the rows put near-identical inputs
 * side by side to show where the reading changes.
 */
#include "textnorm/tn/en/cardinal.h"
#include "textnorm/tn/en/serial.h"
#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::en {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;
using std::nullopt;

// Length, sign and grouping choose the reading: "1234" is a number, "12345" is spelled by digits,
// but "-12345" and "12,345" are numbers again. An ungrouped leading zero forces digits, as in
// "0123", while "0,123" is read as 123. Groups after the first need three digits, so "1,23" and
// "12 34" fail.
TEST(EnglishCardinal, GoldenTable) {
    const OptionalGolden rows[] = {
        {"1,234", "one thousand two hundred and thirty four"},
        {"1234", "one thousand two hundred and thirty four"},
        {" 7 ", "seven"},
        {"-12345", "minus twelve thousand three hundred and forty five"},
        {"-0", "minus zero"},
        {"0", "zero"},
        {"00", "zero zero"},
        {"0123", "zero one two three"},
        {"12345", "one two three four five"},
        {"12,345", "twelve thousand three hundred and forty five"},
        {"0,123", "one hundred and twenty three"},
        {"1,000,000", "one million"},
        {"1,23", nullopt},
        {"1234,567", nullopt},
        {",123", nullopt},
        {"123,", nullopt},
        {"1,,234", nullopt},
        {"1.5", nullopt},
        {"+5", nullopt},
        {"12 345", "twelve thousand three hundred and forty five"},
        {"1 234 567", "one million two hundred thirty four thousand five hundred and sixty seven"},
        {"12 34", nullopt},
        {"012 345", nullopt},
        {"-", nullopt},
        {"", nullopt},
        {"-,", nullopt},
    };
    expect_table(cardinal::parse, rows);
}

TEST(EnglishCardinal, LimitsOf128Bits) {
    // Negative bodies are never spelled digit by digit, so the 128-bit reader decides.
    const auto top = cardinal::parse("-340282366920938463463374607431768211455");
    // Stops the test here, since the next line would otherwise dereference an empty optional.
    ASSERT_TRUE(top.has_value());
    EXPECT_TRUE(top->starts_with("minus three hundred forty undecillion")) << *top;
    // 2^128 - 1 ends in 455 and was read above; one more no longer fits and must be refused, not
    // wrapped to zero.
    EXPECT_EQ(cardinal::parse("-340282366920938463463374607431768211456"), nullopt);
    // Commas also keep a long number from being spelled by digits, so the same limit is checked on
    // this path.
    const auto grouped = cardinal::parse("340,282,366,920,938,463,463,374,607,431,768,211,455");
    ASSERT_TRUE(grouped.has_value());
    EXPECT_TRUE(grouped->starts_with("three hundred forty undecillion")) << *grouped;
    EXPECT_EQ(cardinal::parse("340,282,366,920,938,463,463,374,607,431,768,211,456"), nullopt);
}

// Round runs are read as numbers and others by digits: "A300" is "three hundred" but "A320" is
// "three two zero", and "A1000" differs from "A1001" in the same way. Two-digit runs such as 19
// are numbers unless they open with zero. "A1", "AB2" and "CO2" are refused, yet "A3" and "a1" are
// read. After a number, "/s" and "/m" become rates, while "/sec" keeps its slash.
TEST(EnglishSerial, GoldenTable) {
    const OptionalGolden rows[] = {
        {"A300", "A three hundred"},
        {"A320", "A three two zero"},
        {"XR19", "XR nineteen"},
        {"2FA", "two FA"},
        {"4x4", "four x four"},
        {"B07", "B zero seven"},
        {"QRX-320i", "QRX-three two zero i"},
        {"24/7", "twenty four/seven"},
        {"Q-12345", "Q-one two three four five"},
        {"C#5", "C hash five"},
        {"5-A", "five-A"},
        {"A1", nullopt},
        {"AB2", nullopt},
        {"ABC0", nullopt},
        {"CO2", nullopt},
        {"A3", "A three"},
        {"MP3", "MP three"},
        {"a1", "a one"},
        {"5/s", "five per S"},
        {"60/m", "sixty per M"},
        {"5/sec", "five/sec"},
        {"5/6", "five/six"},
        {"/5", "/five"},
        // A rate too large for 64 bits is no serial at all.
        {"99999999999999999999/s", nullopt},
        {"A1000", "A one thousand"},
        {"A1001", "A one zero zero one"},
        {"1000", "one thousand"},
        {"10000", "one zero zero zero zero"},
        {"aBc15", "aBc fifteen"},
        {"X-1-Y", "X-one-Y"},
        {"A--1", "A--one"},
        {"ABC", nullopt},
        {"A-B", nullopt},
        {"A 1", nullopt},
        {"A.1", nullopt},
        {"\u20AC5", "euro five"},
        {"5\u00A3x", "five pound x"},
        // A round run with letters is read as a number, and 10^20 does not fit.
        {"A100000000000000000000", nullopt},
        {"", nullopt},
    };
    expect_table(serial::parse, rows);
}

}  // namespace
}  // namespace textnorm::tn::en
