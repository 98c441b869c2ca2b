/*
 * Exercises spoken-number reading at two levels: readers that turn words into a 128-bit value, and
 * converters that turn a span into written text. The tables go through expect_golden, which wants
 * a function from text to optional text, so two small wrappers format the readers' values. Inputs
 * too long to write out, at the range edge or in deep chains, are built in code. The standard and
 * aviation readings share many phrases but not all results, so the same words may appear in both
 * tables with different answers.
 */
#include "textnorm/itn/en/cardinal.h"

#include "golden.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

namespace cardinal = textnorm::itn::en::cardinal;
using textnorm::Int128;
using textnorm::to_decimal;

// Reader results as text, so a table can hold 128-bit values.
std::optional<std::string> read_standard(std::string_view text) {
    // A decline has to leave before formatting, since dereferencing an empty optional is
    // undefined.
    const auto v = cardinal::words_to_number(text);
    if (!v) return std::nullopt;
    return to_decimal(*v);
}

// Same wrapping for the aviation reading. It needs its own table because results differ: "twenty
// zero" is 20 in the standard reading and 200 here.
std::optional<std::string> read_aviation(std::string_view text) {
    const auto v = cardinal::words_to_number_aviation(text);
    if (!v) return std::nullopt;
    return to_decimal(*v);
}

// Single digit words are strung together ("five six" is 56), while a unit after a tens word is
// added. Groups closed by a scale word are summed in either order: "two thousand one million" is
// 2000 + 1000000 = 1002000.
TEST(EnCardinalReader, ReadsNumberWords) {
    // Two rows that look alike part ways: "twenty five hundred thousand" is 25 * 100 * 1000 =
    // 2500000, but "twenty hundred thousand" comes out as 2000 + 1000 = 3000.
    tvtest::expect_golden(read_standard, {
        {"one hundred twenty three", "123"},
        {"twenty one hundred", "2100"},
        {"twenty five hundred", "2500"},
        {"fifteen hundred", "1500"},
        {"twenty hundred", "2000"},
        {"nineteen hundred eighty four", "1984"},
        {"nineteen hundred oh five", "1905"},
        {"one thousand and five", "1005"},
        {"one hundred and five", "105"},
        {"two thousand and five", "2005"},
        {"nine hundred ninety nine sextillion", "999000000000000000000000"},
        {"a hundred", "100"},
        {"a million", "1000000"},
        {"hundred", "100"},
        {"thousand", "1000"},
        {"zero hundred", "100"},
        {"five lakh", "500000"},
        {"two crore", "20000000"},
        {"twenty-one", "21"},
        {"TWENTY One", "21"},
        {"  seven  ", "7"},
        {"five six", "56"},
        {"zero zero seven", "7"},
        {"one two three", "123"},
        {"zero", "0"},
        {"twenty zero", "20"},
        {"twenty five hundred thousand", "2500000"},
        {"one million two thousand", "1002000"},
        {"two thousand one million", "1002000"},
        {"five thousand six thousand", "11000"},
        {"twenty hundred thousand", "3000"},
        {"hundred five", "105"},
    });
}

// Digits said one by one from a zero keep their leading zeros as written text.
TEST(EnCardinalReader, SpanKeepsLeadingZeros) {
    // The reader is passed in as an argument, and the zeros come from parse_with: the same "zero
    // zero seven" is 7 as a value and "007" as a span. A minus sign goes in front of the kept
    // zeros.
    const auto parse = [](std::string_view text) { return cardinal::parse_with(text, cardinal::words_to_number); };
    tvtest::expect_golden(parse, {
        {"zero zero seven", "007"},
        {"oh one six one", "0161"},
        {"minus oh five", "-05"},
        {"one oh five", "105"},
        {"oh", std::nullopt},
    });
}

// The word "and" needs a number on both sides and is refused after a tens word, so "twenty and
// five" declines while "one hundred and five" reads. A run of digit words cannot lead "hundred":
// "five five hundred" declines.
TEST(EnCardinalReader, DeclinesWhatIsNoNumber) {
    tvtest::expect_golden(read_standard, {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"oh", std::nullopt},
        {"and", std::nullopt},
        {"a", std::nullopt},
        {"five and", std::nullopt},
        {"and five", std::nullopt},
        {"twenty and five", std::nullopt},
        {"one a hundred", std::nullopt},
        {"a five", std::nullopt},
        {"a hundred a", std::nullopt},
        {"fifteen five", std::nullopt},
        {"twenty thirty", std::nullopt},
        {"twenty ten", std::nullopt},
        {"five five hundred", std::nullopt},
        {"one hundred hundred", std::nullopt},
        {"twelve apples", std::nullopt},
        {"five oh", "50"},  // digit words: oh is a zero between digits
    });
}

// Values up to the largest signed 128-bit number must read exactly, and larger ones must decline
// rather than wrap. In the repeated sextillion case the groups are 999 and 1 of that scale, which
// sum to a one followed by 24 zeros.
TEST(EnCardinalReader, StaysInsideTheSignedRangeOrDeclines) {
    // 2^127 - 1 has 39 digits; digit-word readings at and past the edge.
    const std::string max = to_decimal(std::numeric_limits<Int128>::max());
    // An assertion rather than an expectation, because the edits of this string below depend on
    // its exact digits.
    ASSERT_EQ(max, "170141183460469231731687303715884105727");
    const char* names[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    // Spells a digit string one word per digit. The index c - '0' is valid for '0' to '9' only, so
    // a sign in the input would read outside the array.
    auto spell = [&](const std::string& digits) {
        std::string words;
        for (char c : digits) {
            if (!words.empty()) words += ' ';
            words += names[c - '0'];
        }
        return words;
    };
    EXPECT_EQ(read_standard(spell(max)), max);
    std::string over = max;
    // Changing the last digit from 7 to 8 gives 2^127, the first value that does not fit.
    over.back() = '8';
    EXPECT_EQ(read_standard(spell(over)), std::nullopt);
    // An appended zero makes the value ten times the maximum, so it misses by a whole digit rather
    // than by one.
    EXPECT_EQ(read_standard(spell(max + "0")), std::nullopt);
    EXPECT_EQ(read_aviation(spell(over)), std::nullopt);

    // Every scale adds its group to the total; many of them still read.
    EXPECT_EQ(read_standard("nine hundred ninety nine sextillion sextillion"),
              "1000000000000000000000000");
    // The head rule's sum: a digit string at the edge after "hundred".
    EXPECT_EQ(read_standard("nineteen hundred " + spell(max)), std::nullopt);
    // The same head with a small tail gives 1900 + 1 = 1901, which shows that the decline above
    // comes from the size of the sum and not from the phrase shape.
    EXPECT_EQ(read_standard("nineteen hundred " + spell("1")), "1901");
}

TEST(EnCardinalReader, LongHeadChainsAreReadWithoutDeepNesting) {
    // Each "nineteen hundred" pair nests the head rule once; a long chain must
    // neither exhaust the stack nor take quadratic time.
    std::string text;
    // The trailing space keeps neighbouring pairs apart; the loop yields 400000 words.
    for (int i = 0; i < 200000; ++i) text += "nineteen hundred ";
    // One word that is no number, placed at the very end, makes the whole chain decline.
    text += "apples";
    EXPECT_EQ(read_standard(text), std::nullopt);
    // A short chain checks the nested sum: 1900 + (2000 + 5) = 3905.
    EXPECT_EQ(read_standard("nineteen hundred twenty hundred five"), "3905");
}

// Groups are written side by side instead of being summed: "seven forty seven" is 7 then 47, and
// "ten ten" is 1010. "hundred" still multiplies, so "two hundred" stays 200.
TEST(EnCardinalReader, AviationReadsDigitGroups) {
    tvtest::expect_golden(read_aviation, {
        {"seven forty seven", "747"},
        {"one twenty three", "123"},
        {"twelve thirty", "1230"},
        {"twenty zero", "200"},
        {"ten ten", "1010"},
        {"one two three", "123"},
        {"two hundred", "200"},
        {"forty seven", "47"},
        {"twelve", "12"},
        {"a hundred", "100"},
        {"seven forty apples", std::nullopt},
        {"and", std::nullopt},
    });
}

// The lookup is case-sensitive, as "One" shows, so mixed-case text has to be lowered before it
// gets here.
TEST(EnCardinalReader, DigitWords) {
    EXPECT_EQ(cardinal::digit_of("o"), '0');
    EXPECT_EQ(cardinal::digit_of("oh"), '0');
    EXPECT_EQ(cardinal::digit_of("zero"), '0');
    EXPECT_EQ(cardinal::digit_of("one"), '1');
    EXPECT_EQ(cardinal::digit_of("nine"), '9');
    EXPECT_EQ(cardinal::digit_of("ten"), std::nullopt);
    EXPECT_EQ(cardinal::digit_of("One"), std::nullopt);
    // An empty word list is no number, not zero.
    EXPECT_EQ(cardinal::accumulate_words({}), std::nullopt);
    // The starting "x" proves that collect_digits appends to the string it is given and does not
    // clear it.
    std::string digits = "x";
    cardinal::collect_digits({"oh", "seven", "zero"}, digits);
    EXPECT_EQ(digits, "x070");
}

// A lone "zero" stays a word, trimmed but in its own case. "Twelve" and "TWELVE" also stay, while
// "twelve" and "Eleven" become digits. With a sign even zero is written in digits: "-0".
TEST(EnCardinalConverter, Golden) {
    tvtest::expect_golden(cardinal::parse, {
        {"zero", "zero"},
        {"Zero", "Zero"},
        {"  zero ", "zero"},
        {"Twelve", "Twelve"},
        {"TWELVE", "TWELVE"},
        {"twelve", "12"},
        {"Twelve apples", std::nullopt},
        {"minus five", "-5"},
        {"Negative twenty", "-20"},
        {"minus zero", "-0"},
        {"minus", std::nullopt},
        {"minus and", std::nullopt},
        {"one hundred twenty three", "123"},
        {"Eleven", "11"},
        {"hello", std::nullopt},
    });
}

// The sign is put before the joined groups, so "minus seven forty" is "-740". A lone "zero" stays
// a word here too.
TEST(EnCardinalConverter, AviationGolden) {
    tvtest::expect_golden(cardinal::parse_aviation, {
        {"seven forty seven", "747"},
        {"twelve thirty", "1230"},
        {"two hundred", "200"},
        {"one two three", "123"},
        {"minus seven forty", "-740"},
        {"zero", "zero"},
    });
}

}  // namespace

namespace {

// Two numbers around a lone dash, or around "to" after a word about a result:
// a score or a range, each side read on its own.
TEST(EnCardinal, PairsOfNumbers) {
    // Inside a pair zero becomes the digit 0, unlike zero alone. After a word about a result "to"
    // turns into a dash, while "zero to sixty" keeps its "to". A third number makes the whole text
    // decline.
    tvtest::expect_golden(cardinal::parse, {
        {"eleven - one", "11-1"},
        {"twenty - zero", "20-0"},
        {"won five to three", "won 5-3"},
        {"Lost two to zero", "Lost 2-0"},
        {"drew eleven to eleven", "drew 11-11"},
        {"zero to sixty", "0 to 60"},
        {"five to three", std::nullopt},  // the sides are read apart
        {"won five", std::nullopt},
        {"won five to three to two", std::nullopt},
        {"eleven - one - two", std::nullopt},
        {"eleven -", std::nullopt},
    });
}

}  // namespace
