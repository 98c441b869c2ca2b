/*
 * Pins the Japanese decimal reader with tables that pair each input with its romaji reading, or
 * with nullopt where it must be refused. The shared thousands-comma check and the shared
 * scaled-decimal parser are also called directly. For the parser a style is built here, with its
 * own scale words and a marker function for the integer part, so the output shows which piece of
 * the style produced which word.
 */
#include "textnorm/tn/ja/decimal.h"
#include "textnorm/tn/ja/number_words.h"
#include "textnorm/tn/scaled_decimal.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;

TEST(JaDecimal, ReadsIntegerWordsAndFractionDigits) {
    // The integer part is read as a number and has to fit a signed 64-bit value, hence
    // 9223372036854775807.1 is read and the same with ...808.1 is refused. The fraction is spelled
    // digit by digit with trailing zeros kept: 0.050 ends in "zero go zero". A missing integer
    // part is said as "zero", but a missing fraction ("5.") is refused.
    const OptionalGolden rows[] = {
        {"0.25", "zero ten ni go"},
        {"-0.5", "mainasu zero ten go"},
        {"0,5", "zero ten go"},
        {"1,5", "ichi ten go"},
        {".5", "zero ten go"},
        {"-.5", "mainasu zero ten go"},
        {"  3.14 ", "san ten ichi yon"},
        {"0.050", "zero ten zero go zero"},
        {"0.5man", "zero ten go man"},
        {"1.5 man", "ichi ten go man"},
        {"1.5oku", "ichi ten go oku"},
        {"2,5man", "ni ten go man"},
        {"9223372036854775807.1", "kyuu hyaku ni juu ni kei sanzen sanbyaku nana juu ni chou sanbyaku roku juu "
                                  "hachi oku go sen yon hyaku nana juu nana man go sen happyaku nana ten ichi"},
        // Refused forms.
        {"9223372036854775808.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"5.", std::nullopt},
        {"1,234.5", std::nullopt},
        {"+1.5", std::nullopt},
        {"1.5x", std::nullopt},
        {"man", std::nullopt},
        {"oku", std::nullopt},
        {"15", std::nullopt},
        {"", std::nullopt},
        {"1. 5", std::nullopt},
        // Commas grouping thousands are no decimal mark; the cardinal reads them.
        {"1,234", std::nullopt},
        {"1,000", std::nullopt},
        {"-12,345,678", std::nullopt},
        {"1,000man", std::nullopt},
        // Not three-digit groups: a decimal comma.
        {"12,34", "juu ni ten san yon"},
        {"1234,567", "sen ni hyaku san juu yon ten go roku nana"},
    };
    expect_table(textnorm::tn::ja::decimal::parse, rows);
}

// Grouping means one to three leading digits, then groups of exactly three. "1234,567" fails on
// its four leading digits and "1,000,00" on its last group of two, while "12,345.6" passes because
// a fraction may follow the groups. Plain "1000" is false, as it has no comma.
TEST(ScaledDecimal, ThousandsCommas) {
    struct Case {
        const char* text;
        bool grouped;
    };
    const Case cases[] = {
        {"1,000", true},     {"12,345.6", true}, {"123,456,789", true}, {"1,5", false},   {"1,50", false},
        {"1234,567", false}, {",123", false},    {"1,2345", false},     {"1,23a", false}, {"1,000,00", false},
        {"", false},         {"1000", false},
    };
    // The streamed text names the failing row; without it, all rows would report the same line.
    for (const auto& c : cases) EXPECT_EQ(textnorm::tn::has_thousands_commas(c.text), c.grouped) << c.text;
}

// Marks the integer part, so a test can tell words made by the style's number function from
// fraction digits and fixed words.
std::string bracket_number(std::int64_t value) {
    return "<" + std::to_string(value) + ">";
}

// A style with a full stop only and other scale words, as the Chinese class
// uses it: the comma is never a separator and the suffix order holds.
TEST(ScaledDecimal, StyleDecidesSeparatorsScalesAndWords) {
    // The fraction digits use the Japanese speller, so "ni go" follows "dian" in the expected
    // text. Designated initialisers must stay in the order in which the struct declares its
    // members.
    constexpr textnorm::tn::ScaledDecimalStyle style{
        .first_scale = "yi",
        .second_scale = "wan",
        .comma_is_separator = false,
        .number_words = bracket_number,
        .spell_digits = textnorm::tn::ja::spell_digits,
        .point_word = "dian",
        .minus_word = "fu",
    };
    // In "-.5" the number function gets a plain 0 and "fu" comes from the style: an integer zero
    // could not carry the sign.
    const OptionalGolden rows[] = {
        {"0.25", "<0> dian ni go"},
        {"-.5", "fu <0> dian go"},
        {"0.5 yi", "<0> dian go yi"},
        {"1.5wan", "<1> dian go wan"},
        {"1,5", std::nullopt},
        {"yi", std::nullopt},
    };
    // The table passes one argument, the text; the lambda supplies the style as the second.
    expect_table([&](std::string_view span) { return textnorm::tn::parse_scaled_decimal(span, style); }, rows);
}

}  // namespace
