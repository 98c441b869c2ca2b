/*
 * Checks the helpers that judge the shape of digit groups, and parse_grouped_cardinal, which turns
 * a written whole number into words. The shape tables ask only whether separators stand in allowed
 * places, while the cardinal table adds the value, the sign and the 64-bit range. The helpers
 * don't accept the same texts, so each has its own table.
 */
#include "textnorm/tn/cardinal_family.h"
#include "textnorm/tn/digit_groups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace textnorm::tn {
namespace {

// Commas and points must each be followed by a digit, though one may lead: ".5" passes, "1," and
// "1,,2" do not. Signs, spaces and full-width digits are refused.
TEST(SeparatedDigits, Table) {
    const struct {
        const char* text;
        bool separated;
    } cases[] = {
        {"1,234,567", true}, {"12.345,67", true}, {"1.5", true}, {".5", true}, {",5", true}, {"7", true},
        {"", false},         {"1,", false},       {"1,,2", false}, {"1.,2", false}, {"-5", false}, {"1 234", false},
        {",", false},        {"..5", false},      {"1a", false},   {"\uFF11", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_separated_digits(c.text), c.separated) << c.text;
}

// A space must be followed by exactly three digits, a comma or point need not be: "1 234,56"
// passes and "12 34" fails. The no-break space and the narrow no-break space count as spaces and
// may be mixed.
TEST(GroupedNumber, Table) {
    const struct {
        const char* text;
        bool grouped;
    } cases[] = {
        {"12 345", true},
        {"1 234 567", true},
        {"1 234,56", true},
        {"12 345,67", true},
        {"999", true},
        {"1,234.5", true},
        {".5", true},
        {"1 234.567 890", true},
        {"1\u00A0234", true},
        {"1\u202F234", true},
        {"1\u00A0234\u202F567", true},
        {"12 34", false},
        {"12  345", false},
        {"1 2345", false},
        {"1 234a", false},
        {"1 00", false},
        {"1 0000", false},
        {" 123", false},
        {"123 ", false},
        {"1 ,234", false},
        {"1 234,", false},
        {"", false},
        {"\u00A0", false},
        {"1\u2009234", false},  // thin space is no group separator
    };
    for (const auto& c : cases) EXPECT_EQ(is_grouped_number(c.text), c.grouped) << c.text;
}

// Stand-in number words, so the family's own rules are what is tested.
std::string decimal_words(std::int64_t value) {
    // The brackets enclose the exact value passed in, its sign included.
    return "<" + std::to_string(value) + ">";
}

// Separators are dropped and the digits read as one number, so even "12,34" becomes 1234, but a
// point that may be decimal refuses the text. A negative number is said as the minus word plus its
// positive value. The smallest 64-bit value has no positive counterpart, so it goes to the
// callback as it is, without the minus word. The narrow no-break space is refused here, although
// is_grouped_number accepts it.
TEST(GroupedCardinal, Table) {
    const struct {
        const char* span;
        std::optional<std::string> spoken;
    } cases[] = {
        {"1234", "<1234>"},
        {" 1 234 ", "<1234>"},
        {"1.234", "<1234>"},
        {"1,234", "<1234>"},
        {"12,34", "<1234>"},
        {"1.5", std::nullopt},  // a decimal point: not fifteen
        {"1 234.5", std::nullopt},
        {"12,345.6", std::nullopt},
        {"1.234.567", "<1234567>"},
        {"1\u00A0234", "<1234>"},
        {"1\u202F234", std::nullopt},
        {"12 34", std::nullopt},
        {"-7", "minus <7>"},
        {"-0", "minus <0>"},
        {"-", std::nullopt},
        {",", std::nullopt},
        {"-,.", std::nullopt},
        {"+5", std::nullopt},
        {"--5", std::nullopt},
        {"5a", std::nullopt},
        {"", std::nullopt},
        {"9223372036854775807", "<9223372036854775807>"},
        {"-9223372036854775807", "minus <9223372036854775807>"},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", "<-9223372036854775808>"},  // the words' own negative form
        {"-9223372036854775809", std::nullopt},
        {"9 223 372 036 854 775 808", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_grouped_cardinal(c.span, decimal_words, "minus"), c.spoken) << c.span;
    }
}

}  // namespace
}  // namespace textnorm::tn

namespace textnorm::tn {
namespace {

// Commas alone pass in any grouping, as in "12,34", whereas a point has to be followed by a group
// of three. "1.234,56" fails although its point has three digits right after it, because the comma
// adds more.
TEST(MarksOnlyGroupDigits, DecimalPointsAreNoIntegers) {
    struct Case {
        const char* text;
        bool grouping;
    };
    const Case cases[] = {
        {"1234", true},       {"1.234", true},      {"1.234.567", true}, {"1,234,567", true},
        {"1,234.567", true},  {"12,34", true},      {"1 234", true},     {"1.5", false},
        {"1.2.3", false},     {"1 234.5", false},   {"12,345.6", false}, {"1.234,56", false},
        {"1.2345", false},    {".5", false},
    };
    for (const Case& c : cases) EXPECT_EQ(marks_only_group_digits(c.text), c.grouping) << c.text;
}

}  // namespace
}  // namespace textnorm::tn
