/*
 * Supplies the Japanese words and number readers with which the shared scaled-decimal parser
 * speaks a span, for example "1,5" as "ichi ten go".
 */
#include "textnorm/tn/ja/decimal.h"

#include "textnorm/tn/ja/number_words.h"
#include "textnorm/tn/scaled_decimal.h"

namespace textnorm::tn::ja::decimal {

namespace {

std::string say_number(std::int64_t value) {
    return number_to_words(value);
}

std::string say_digits(std::string_view digits) {
    return spell_digits(digits);
}

// Both callbacks end in number_words.cpp, so digits sound the same here as in whole numbers.
constexpr ScaledDecimalStyle kStyle{
    .first_scale = "oku",
    .second_scale = "man",
    .comma_is_separator = true,
    .number_words = say_number,
    .spell_digits = say_digits,
    .point_word = "ten",
    .minus_word = "mainasu",
};

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    return parse_scaled_decimal(span, kStyle);
}

}  // namespace textnorm::tn::ja::decimal
