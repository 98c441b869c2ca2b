/*
 * Passes the span to the shared scaled-decimal reader with a constant style that holds the pinyin
 * words and the two functions for whole numbers and digit strings.
 */
#include "textnorm/tn/zh/decimal.h"

#include "textnorm/tn/scaled_decimal.h"
#include "textnorm/tn/zh/number_words.h"

namespace textnorm::tn::zh::decimal {

std::optional<std::string> parse(std::string_view span) {
    static constexpr ScaledDecimalStyle kStyle{
        .first_scale = "yi",
        .second_scale = "wan",
        .comma_is_separator = false,
        .number_words = number_to_words,
        .spell_digits = spell_digits,
        .point_word = "dian",
        .minus_word = "fu",
    };
    return parse_scaled_decimal(span, kStyle);
}

}  // namespace textnorm::tn::zh::decimal
