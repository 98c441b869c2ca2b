#include "textnorm/tn/decimal_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::decimal_reader_test {

// Angle brackets mark what the whole-number callback received, and the braces below mark what the
// digit speller received.
std::string words(std::int64_t value) { return "<" + std::to_string(value) + ">"; }
std::string digits(std::string_view text) { return "{" + std::string(text) + "}"; }

constexpr std::array<std::string_view, 2> kScales{"millions", "million"};

TEST(DecimalReader, FirstMarkInPreferenceOrder) {
    static constexpr DecimalWords kPointFirst{.marks = ".,", .scales = kScales, .number_to_words = words,
                                              .spell_digits = digits, .point_word = "pt", .minus_word = "neg"};
    static constexpr DecimalWords kCommaOnly{.marks = ",", .scales = kScales, .number_to_words = words,
                                             .spell_digits = digits, .point_word = "pt", .minus_word = "neg"};
    const struct {
        const DecimalWords* table;
        std::string_view text;
        std::optional<std::string> spoken;
    } cases[] = {
        {&kPointFirst, "3.14", "<3> pt {14}"},
        {&kPointFirst, "3,14", "<3> pt {14}"},
        {&kPointFirst, "1,000.5", std::nullopt},  // the point is the mark; "1,000" is no whole part
        {&kPointFirst, "-0.5", "neg <0> pt {5}"},
        {&kPointFirst, "-2.5", "<-2> pt {5}"},
        {&kPointFirst, ".5", "<0> pt {5}"},
        {&kPointFirst, "2,5 millions", "<2> pt {5} millions"},
        {&kPointFirst, "1.2.3", std::nullopt},
        {&kPointFirst, "3.", std::nullopt},
        {&kPointFirst, "42", std::nullopt},
        {&kCommaOnly, "3.14", std::nullopt},
        {&kCommaOnly, " 3,14 ", "<3> pt {14}"},
    };
    // For "-0.5" the minus word is needed, since a whole part of 0 can't carry the sign; "-2.5"
    // passes -2 to the callback instead. A missing whole part reads as 0, but a missing fraction
    // or mark is refused.
    for (const auto& c : cases) EXPECT_EQ(read_decimal(c.text, *c.table), c.spoken) << c.text;
}

}  // namespace textnorm::tn::decimal_reader_test
