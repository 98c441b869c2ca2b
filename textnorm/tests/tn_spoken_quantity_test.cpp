/*
 * Checks how a written number and a unit become one phrase, and which numbers are refused. The
 * word functions mark their input, so the expected text tells a part read as a value, <1>, from
 * one read digit by digit, [5].
 */
#include "textnorm/tn/spoken_quantity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace textnorm::tn {
namespace tn_spoken_quantity_test {

// Numbers as their decimal text, so each test row shows which value was read.
std::string decimal_words(std::int64_t value) {
    return "<" + std::to_string(value) + ">";
}

std::string spelled(std::string_view digits) {
    return "[" + std::string(digits) + "]";
}

constexpr QuantityWords kWords{
    .number_to_words = decimal_words,
    .spell_digits = spelled,
    .minus = "neg",
    .decimal_point = "pt",
    .minus_zero = "neg <0>",
};

// A comma before a full group of three digits separates thousands ("1,000"), otherwise it is the
// decimal mark ("1,5"). The singular goes with the whole numbers 1 and -1, so "1.0" takes the
// plural.
TEST(SayQuantity, WholeDecimalAndSigned) {
    const struct {
        const char* number;
        std::optional<std::string> spoken;
    } cases[] = {
        {"1", "<1> unit"},
        {"-1", "<-1> unit"},
        {"2", "<2> units"},
        {" 1 000 ", "<1000> units"},
        {"1,000", "<1000> units"},
        {"1,5", "<1> pt [5] units"},
        {"1.0", "<1> pt [0] units"},
        {"- 2,5", "neg <2> pt [5] units"},
        {"-0", "neg <0> units"},
        {"-9223372036854775808", "<-9223372036854775808> units"},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1 00", std::nullopt},
        {"1.234,5,6", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(say_quantity(c.number, "unit", "units", kWords), c.spoken) << c.number;
}

}  // namespace tn_spoken_quantity_test
}  // namespace textnorm::tn
